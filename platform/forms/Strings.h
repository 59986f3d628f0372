#pragma once

#include <QString>

namespace forms {

// The runtime's Trim: removes leading and trailing space characters only. Tabs and line
// breaks are text (QString::trimmed would take them too).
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

} // namespace forms
