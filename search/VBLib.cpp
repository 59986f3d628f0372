#include "search/VBLib.h"

#include "platform/forms/Strings.h"

// Positions are 1-based, as the procedures are described.
namespace {

// Position of the first Delimiter in s at or after position p.
int InStr(int p, const QString& s, const QString& Delimiter)
{
    return int(s.indexOf(Delimiter, p - 1)) + 1;
}

} // namespace

namespace VBLib {

int16_t CountTokens(const QString& Delimiter, const QString& Text)
{
    const QString s = forms::Trim(Text) + Delimiter;
    if (s.size() == 1)
        return 0;
    int p = 1;
    int16_t c = 1;
    do {
        const int f = InStr(p, s, Delimiter);
        ++c;
        p = f + 1;
    } while (p < s.size());
    return c - 1;
}

QString GetToken(const QString& Delimiter, const QString& Text, int16_t Number)
{
    const QString s = forms::Trim(Text) + Delimiter;
    if (s.size() == 1)
        return QString();
    int p = 1;
    int16_t c = 1;
    do {
        const int f = InStr(p, s, Delimiter);
        if (c == Number)
            return s.mid(p - 1, f - p);
        ++c;
        p = f + 1;
    } while (p < s.size());
    return QString();
}

} // namespace VBLib
