/*
 * Translates a Jet-dialect SELECT into a SQLite condition with bound parameters. The Translator
 * tokenizes the whole statement in its constructor, then select() walks the tokens by recursive
 * descent: orExpression calls andExpression, which calls factor, which recurses into orExpression
 * for each opening parenthesis, up to MaxDepth. Each comparison or LIKE appends its literal to
 * m_result.parameters in the same order as its ? appears in the generated text, and appends its
 * field to m_result.fields. Malformed input throws DataError through fail(), quoting the statement
 * and giving a 1-based position.
 */
#include "data/JetSql.h"

#include "data/DataError.h"
#include "data/JetDate.h"
#include "data/JetLike.h"

#include <QSet>
#include <span>

namespace data {

namespace {

// One lexical unit of the statement; position and length index into the original text, so error
// messages can quote the token exactly as it was written.
struct Token {
    enum class Kind { Word, Name, String, Date, Number, Symbol, End };
    // A default token is End; tokenize() appends one such token at the end of the statement, so
    // the parser meets End instead of running off the vector.
    Kind kind = Kind::End;
    QString text; // the word, name, string's value, date's text or symbol
    qsizetype position = 0;
    qsizetype length = 0; // of its text in the statement
    QVariant value; // a number as qint64, a date as its stored text
};

class Translator {
public:
    explicit Translator(const QString& sql)
        : m_sql(sql)
    {
        // Tokenizing first means a lexical error anywhere in the text is reported before any
        // grammar error, and lets the parser look ahead with peek().
        tokenize();
    }

    // Only SELECT * FROM name, optionally followed by WHERE condition, is accepted, and keywords
    // match in any case; e.g. select * from [My Table] where Age >= 18 gives table My Table, where
    // "Age" >= ? and parameters {18}.
    JetSelect select()
    {
        expectWord("SELECT");
        expectSymbol("*");
        expectWord("FROM");
        m_result.table = identifier("a table name");
        if (peek().kind != Token::Kind::End) {
            expectWord("WHERE");
            // Depth 0 means the outermost condition, which is not yet inside any parenthesis.
            m_result.where = orExpression(0);
        }
        // Tokens left after a complete condition, such as a second WHERE, are rejected rather than
        // ignored.
        if (peek().kind != Token::Kind::End)
            fail(QStringLiteral("unexpected %1").arg(describe(peek())));
        return m_result;
    }

private:
    static constexpr int MaxDepth = 32;

    // Marked noreturn so callers may end a path with it, as identifier() does without a return
    // statement.
    [[noreturn]] void fail(const QString& detail) const
    {
        throw DataError(QStringLiteral("Syntax error in the SQL text \"%1\": %2.").arg(m_sql, detail).toStdString());
    }

    // Quotes the token's original text rather than its value, so a string is shown with its quotes
    // and a date with its # signs; positions are 1-based.
    QString describe(const Token& token) const
    {
        if (token.kind == Token::Kind::End)
            return QStringLiteral("the end of the text");
        return QStringLiteral("\"%1\" at position %2")
            .arg(m_sql.mid(token.position, token.length), QString::number(token.position + 1));
    }

    void tokenize()
    {
        qsizetype i = 0;
        const qsizetype n = m_sql.size();
        // Digits count as word characters, so a word may hold digits after its first character, as
        // in Field2.
        const auto isWordChar = [](QChar c) { return c.isLetterOrNumber() || c == u'_'; };
        while (true) {
            while (i < n && m_sql[i].isSpace())
                ++i;
            if (i == n)
                break;
            Token token;
            token.position = i;
            const QChar c = m_sql[i];
            // Keywords are not told apart here; a keyword is only a Word that isWord later
            // matches.
            if (c.isLetter() || c == u'_') {
                const qsizetype start = i;
                while (i < n && isWordChar(m_sql[i]))
                    ++i;
                token.kind = Token::Kind::Word;
                token.text = m_sql.mid(start, i - start);
            } else if (c.isDigit()) {
                const qsizetype start = i;
                while (i < n && m_sql[i].isDigit())
                    ++i;
                bool ok = false;
                const qint64 number = m_sql.mid(start, i - start).toLongLong(&ok);
                // Fails when the number overflows qint64, which makes toLongLong clear ok, and
                // when digits run straight into a letter, as in 12ab; the quoted text includes the
                // one character after the digits.
                if (!ok || (i < n && isWordChar(m_sql[i])))
                    fail(QStringLiteral("\"%1\" at position %2 is not a whole number the engine can read")
                             .arg(m_sql.mid(start, i - start + 1), QString::number(start + 1)));
                token.kind = Token::Kind::Number;
                token.value = number;
            } else if (c == u'[') {
                // A bracketed name runs to the first ], so the name cannot itself contain ]; its
                // inner text is kept exactly, spaces included.
                const qsizetype close = m_sql.indexOf(u']', i + 1);
                if (close < 0)
                    fail(QStringLiteral("the [ at position %1 is not closed by ]").arg(i + 1));
                token.kind = Token::Kind::Name;
                token.text = m_sql.mid(i + 1, close - i - 1);
                // A name of spaces only, such as [  ], is rejected just like [].
                if (token.text.trimmed().isEmpty())
                    fail(QStringLiteral("empty name [] at position %1").arg(i + 1));
                i = close + 1;
            } else if (c == u'"' || c == u'\'') {
                token.kind = Token::Kind::String;
                ++i;
                while (true) {
                    if (i == n)
                        fail(
                            QStringLiteral("the quote %1 at position %2 is not closed").arg(c).arg(token.position + 1));
                    // e.g. 'it''s' yields the value it's.
                    if (m_sql[i] == c) {
                        if (i + 1 < n && m_sql[i + 1] == c) { // a doubled quote is a quote
                            token.text += c;
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    token.text += m_sql[i++];
                }
            } else if (c == u'#') {
                // A date runs to the next #. Its text is checked here so a bad date fails at
                // translation, and value keeps the stored date text that becomes the bound
                // parameter.
                const qsizetype close = m_sql.indexOf(u'#', i + 1);
                if (close < 0)
                    fail(QStringLiteral("the # at position %1 is not closed by #").arg(i + 1));
                token.kind = Token::Kind::Date;
                token.text = m_sql.mid(i + 1, close - i - 1);
                const auto date = ParseDateText(token.text);
                if (!date)
                    fail(QStringLiteral("#%1# at position %2 is not a valid date")
                             .arg(token.text, QString::number(i + 1)));
                token.value = StoredDateText(*date);
                i = close + 1;
            } else {
                // Two-character operators come before their one-character prefixes, so <= is read
                // as one symbol and not as < followed by =.
                static const QString symbols[] = {"<=", ">=", "<>", "=", "<", ">", "(", ")", "*", "-"};
                const auto match = std::find_if(std::begin(symbols), std::end(symbols), [&](const QString& s) {
                    return QStringView(m_sql).mid(i).startsWith(s);
                });
                if (match == std::end(symbols))
                    fail(QStringLiteral("unexpected character \"%1\" at position %2").arg(c).arg(i + 1));
                token.kind = Token::Kind::Symbol;
                token.text = *match;
                i += match->size();
            }
            // The length includes any delimiters, so describe() quotes the whole [name], 'string'
            // or #date#.
            token.length = i - token.position;
            m_tokens.append(token);
        }
        // The End token sits at position n, just past the last character.
        Token end;
        end.position = n;
        m_tokens.append(end);
    }

    const Token& peek() const { return m_tokens[m_next]; }
    const Token& take() { return m_tokens[m_next++]; }

    // Only Word tokens can match, and in any case, so a bracketed [Where] is a Name and is never
    // taken for a keyword.
    bool isWord(const Token& token, const char* word) const
    {
        return token.kind == Token::Kind::Word && token.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }
    bool isSymbol(const Token& token, const char* symbol) const
    {
        // Symbols compare exactly, with no case folding.
        return token.kind == Token::Kind::Symbol && token.text == QLatin1String(symbol);
    }
    void expectWord(const char* word)
    {
        if (!isWord(peek(), word))
            fail(QStringLiteral("%1 expected, found %2").arg(QLatin1String(word), describe(peek())));
        take();
    }
    void expectSymbol(const char* symbol)
    {
        if (!isSymbol(peek(), symbol))
            fail(QStringLiteral("\"%1\" expected, found %2").arg(QLatin1String(symbol), describe(peek())));
        take();
    }

    // A bracketed name may be anything, a keyword included; a bare word is a name only when it is
    // not one of the listed keywords, so FROM Where fails while FROM [Where] is accepted.
    QString identifier(const char* what)
    {
        const Token& token = peek();
        static const char* keywords[] = {"SELECT", "FROM", "WHERE", "AND", "OR", "LIKE", "NOT"};
        const bool keyword
            = std::any_of(std::begin(keywords), std::end(keywords), [&](const char* k) { return isWord(token, k); });
        if (token.kind == Token::Kind::Name || (token.kind == Token::Kind::Word && !keyword))
            return take().text;
        fail(QStringLiteral("%1 expected, found %2").arg(QLatin1String(what), describe(token)));
    }

    // A chain of AND or OR is nested as a balanced tree: SQLite refuses an expression deeper
    // than 1000, and a search for many words is one long chain of OR.
    static QByteArray balanced(std::span<const QByteArray> terms, const char* op)
    {
        // A single term needs no operator or parentheses; each chain holds at least one term,
        // because its first term is always appended.
        if (terms.size() == 1)
            return terms.front();
        const auto group = [op](std::span<const QByteArray> part) {
            return part.size() == 1 ? part.front() : '(' + balanced(part, op) + ')';
        };
        // Splitting at size/2 turns five terms a..e into (a OR b) OR (c OR (d OR e)), so the
        // nesting depth grows with the logarithm of the term count.
        const size_t half = terms.size() / 2;
        return group(terms.first(half)) + op + group(terms.subspan(half));
    }

    // A term that repeats an earlier one of its chain, parameters and all, is left out: it
    // cannot change the result, and a pasted paragraph repeats many words.
    QByteArray orExpression(int depth)
    {
        QList<QByteArray> terms;
        QSet<QByteArray> seen;
        do {
            // Every pass after the first consumes the OR that ended the previous pass.
            if (!terms.isEmpty())
                take();
            // Remembers where this term's parameters begin, so the key can include their values
            // and a dropped duplicate can remove them again.
            const qsizetype firstParameter = m_result.parameters.size();
            QByteArray term = andExpression(depth);
            // The key is the term's SQL followed by each parameter's type and value, so [a] = 1
            // and [a] = 2, which share the text "a" = ?, stay distinct, while a repeated [a] LIKE
            // "x" collapses into one term.
            QByteArray key = term;
            for (qsizetype i = firstParameter; i < m_result.parameters.size(); ++i)
                key += '\0' + QByteArray::number(m_result.parameters[i].typeId()) + ':'
                    + m_result.parameters[i].toString().toUtf8();
            if (seen.contains(key)) {
                // Removing the duplicate's parameters keeps the ? marks and the parameter list
                // aligned once its text is discarded; continue in a do-while still tests for OR,
                // so the chain goes on.
                m_result.parameters.resize(firstParameter);
                continue;
            }
            seen.insert(key);
            terms.append(term);
        } while (isWord(peek(), "OR"));
        return balanced(terms, " OR ");
    }

    // AND binds tighter than OR, because each OR term is a whole AND chain; unlike OR chains, AND
    // terms are not deduplicated.
    QByteArray andExpression(int depth)
    {
        QList<QByteArray> terms{factor(depth)};
        while (isWord(peek(), "AND")) {
            take();
            terms.append(factor(depth));
        }
        return balanced(terms, " AND ");
    }

    QByteArray factor(int depth)
    {
        if (isSymbol(peek(), "(")) {
            // Each parenthesis level adds one to depth, so the 33rd nested ( fails; this bounds
            // the recursion between orExpression and factor.
            if (depth == MaxDepth)
                fail(QStringLiteral("parentheses nested too deeply"));
            take();
            const QByteArray inner = orExpression(depth + 1);
            expectSymbol(")");
            // The parentheses are kept in the output, so SQLite groups the inner chain as it was
            // written.
            return '(' + inner + ')';
        }
        const QString field = identifier("a field name or (");
        // Every field named is recorded, repeats included, so the caller can check each one
        // against the table.
        m_result.fields.append(field);
        if (isWord(peek(), "LIKE")) {
            take();
            const Token& pattern = take();
            if (pattern.kind != Token::Kind::String)
                fail(QStringLiteral("a quoted pattern expected after LIKE, found %1").arg(describe(pattern)));
            LikePattern{pattern.text}; // a malformed pattern fails here, before the statement runs
            // The pattern is bound as its raw text and passed as jet_like's second argument.
            m_result.parameters.append(pattern.text);
            // The field is the first argument, so a NULL value makes jet_like return NULL and the
            // row fails the condition.
            return "jet_like(" + QuoteIdentifier(field) + ", ?)";
        }
        static const char* operators[] = {"=", "<>", "<=", ">=", "<", ">"};
        const auto op = std::find_if(std::begin(operators), std::end(operators),
                                     [&](const char* o) { return isSymbol(peek(), o); });
        if (op == std::end(operators))
            fail(QStringLiteral("LIKE or a comparison expected after [%1], found %2").arg(field, describe(peek())));
        take();
        // A minus is accepted only before a number: -5 becomes the parameter -5, while -#1/1/2000#
        // fails below.
        const bool negative = isSymbol(peek(), "-");
        if (negative)
            take();
        // Comparisons take only a number or a date; a string is accepted only after LIKE.
        const Token& value = take();
        if (value.kind == Token::Kind::Number)
            m_result.parameters.append(negative ? -value.value.toLongLong() : value.value.toLongLong());
        else if (value.kind == Token::Kind::Date && !negative)
            m_result.parameters.append(value.value);
        else
            fail(QStringLiteral("a number or a #date# expected after %1, found %2")
                     .arg(QLatin1String(*op), describe(value)));
        // e.g. [Price] <> -3 gives "Price" <> ? and appends -3 to the parameters.
        return QuoteIdentifier(field) + ' ' + *op + " ?";
    }

    // A reference to the caller's string, which must outlive the Translator; positions in tokens
    // index into it.
    const QString& m_sql;
    QVector<Token> m_tokens;
    // The index of the next token take() returns; the End token stops look-ahead at the end of the
    // text.
    qsizetype m_next = 0;
    JetSelect m_result;
};

} // namespace

// The temporary Translator refers to sql, which outlives it for this single expression.
JetSelect TranslateSelect(const QString& sql)
{
    return Translator(sql).select();
}

// Doubles every embedded double quote and wraps the name in double quotes, so a"b becomes "a""b";
// the result is UTF-8, ready to splice into SQL text.
QByteArray QuoteIdentifier(const QString& name)
{
    QByteArray quoted = name.toUtf8();
    quoted.replace('"', "\"\"");
    return '"' + quoted + '"';
}

} // namespace data
