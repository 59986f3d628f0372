#pragma once

#include <QString>

namespace notes {

// Removes leading and trailing space characters only: tabs and line breaks are part of
// a note's body and stay (QString::trimmed would take them too).
inline QString Trim(const QString& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first] == u' ')
        ++first;
    while (last > first && text[last - 1] == u' ')
        --last;
    return text.sliced(first, last - first);
}

} // namespace notes
