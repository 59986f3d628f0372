#include "search/SearchStatement.h"

#include "data/JetDate.h"
#include "platform/forms/Strings.h"
#include "search/VBLib.h"

namespace {

// A word inside a LIKE pattern in double quotes, matched as typed: the quote is doubled,
// and the pattern characters %, _ and [ become one-character sets.
QString LiteralWord(const QString& Word)
{
    QString Literal;
    for (const QChar ch : Word) {
        if (ch == u'"')
            Literal += "\"\"";
        else if (ch == u'%' || ch == u'_' || ch == u'[')
            Literal += QString("[") + ch + "]";
        else
            Literal += ch;
    }
    return Literal;
}

// "( " + one term per word joined by " OR " + " ) AND ", or the empty text when the text
// holds no word. The empty word that two spaces in a row make is no term: its pattern "%%"
// would match every note, and a slip of the thumb would open them all.
QString WordGroup(const QString& TermHead, const QString& Text)
{
    const QString Delimiter = " ";
    const QString T = forms::Trim(Text);
    if (T.isEmpty())
        return QString();
    QString Group = "( ";
    const int16_t n = VBLib::CountTokens(Delimiter, T);
    for (int16_t i = 1; i <= n; ++i) {
        const QString Word = VBLib::GetToken(Delimiter, T, i);
        if (!Word.isEmpty())
            Group += TermHead + "\"" + "%" + LiteralWord(Word) + "%" + "\"" + " OR ";
    }
    Group.chop(4);
    Group += " ) AND ";
    return Group;
}

} // namespace

namespace modVedivad {

SearchStatement BuildSearchStatement(const QVariant& BeginValue, const QVariant& EndValue, const QString& TitleText,
                                     const QString& BodyText)
{
    SearchStatement Search;
    QString Conditions;
    if (!BeginValue.isNull())
        Conditions += "[DateID] >= #" + data::DateText(BeginValue.toDateTime()) + "# AND ";
    if (!EndValue.isNull())
        Conditions += "[DateID] <= #" + data::DateText(EndValue.toDateTime()) + "# AND ";
    Search.TitleGroup = WordGroup("[Title] LIKE ", TitleText);
    Conditions += Search.TitleGroup;
    Conditions += WordGroup("[Body] LIKE ", BodyText);
    if (!forms::Trim(Conditions).isEmpty())
        Search.Statement = "SELECT * FROM [tblVedivad] WHERE " + Conditions.left(Conditions.size() - 5);
    else
        Search.Statement = "SELECT * FROM [tblVedivad]";
    return Search;
}

} // namespace modVedivad
