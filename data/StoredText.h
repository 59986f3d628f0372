#pragma once

#include <QByteArrayView>
#include <QString>

namespace data {

// Text as the database holds it: UTF-8, or, in text converted from older databases, Latin-1
// (one byte a character), which is never valid UTF-8 once it holds a letter beyond ASCII.
inline QString StoredText(QByteArrayView bytes)
{
    return bytes.isValidUtf8() ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
}

} // namespace data
