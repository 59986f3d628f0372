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

// Characters as the database counts them (code points): a character beyond the Basic
// Multilingual Plane (an emoji, say) is one, though it takes two UTF-16 units.
inline qsizetype CharCount(const QString& text)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i)
        count += text[i].isLowSurrogate() && i > 0 && text[i - 1].isHighSurrogate() ? 0 : 1;
    return count;
}

// The first `chars` characters of text, never half of one.
inline QString LeftChars(const QString& text, qsizetype chars)
{
    qsizetype units = 0;
    for (qsizetype taken = 0; units < text.size() && taken < chars; ++taken)
        units += text[units].isHighSurrogate() && units + 1 < text.size() && text[units + 1].isLowSurrogate() ? 2 : 1;
    return text.left(units);
}

// What an edit that turned `before` into `after` leaves in a box of at most maxChars
// characters: the excess is cut from the end of what the edit put in, never inside a
// character; the cursor goes after what was kept of it.
struct LimitedEdit {
    QString text;
    qsizetype cursor = 0;
    bool cut = false;
};

inline LimitedEdit LimitEdit(const QString& before, const QString& after, qsizetype maxChars)
{
    const qsizetype excess = CharCount(after) - maxChars;
    if (excess <= 0)
        return {after, -1, false};
    // What the edit put in lies between the part both texts begin with and the part both end with.
    qsizetype head = 0;
    while (head < before.size() && head < after.size() && before[head] == after[head])
        ++head;
    if (head > 0 && after[head - 1].isHighSurrogate())
        --head;
    qsizetype tail = 0;
    while (tail < before.size() - head && tail < after.size() - head
           && before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
        ++tail;
    if (tail > 0 && after[after.size() - tail].isLowSurrogate())
        --tail;
    const QString added = after.mid(head, after.size() - head - tail);
    const qsizetype keep = CharCount(added) - excess;
    if (keep < 0) { // the box held too much before the edit: the text's end goes
        const QString left = LeftChars(after, maxChars);
        return {left, left.size(), true};
    }
    const QString kept = after.left(head) + LeftChars(added, keep);
    return {kept + after.right(tail), kept.size(), true};
}

} // namespace forms
