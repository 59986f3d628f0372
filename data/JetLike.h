#pragma once

#include <QString>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace data {

// A LIKE pattern in Jet's ANSI-92 form: % any run of characters, _ one character,
// [abc] [a-z] one of a set, [!abc] one not in it; [%] [_] [[] match the character itself.
// Comparison ignores case beyond ASCII (ä matches Ä).
class LikePattern {
public:
    // Throws DataError on a malformed pattern (an unclosed or empty [ ]).
    explicit LikePattern(QStringView pattern);

    bool matches(const char* utf8, qsizetype size) const;
    bool beyondAscii() const { return m_beyondAscii; } // holds a character beyond ASCII

private:
    struct Element {
        enum class Kind { Any, One, Char, Set };
        explicit Element(Kind k, char32_t c = 0)
            : kind(k)
            , ch(c)
        {
        }

        Kind kind;
        char32_t ch;
        bool negated = false;
        std::vector<std::pair<char32_t, char32_t>> ranges;

        bool accepts(char32_t c) const;
    };
    bool matchesLiterals(std::string_view text) const;
    bool matchesElements(std::string_view text) const;

    std::vector<Element> m_elements;
    bool m_literals = false; // only % and plain characters: matched as m_segments
    bool m_beyondAscii = false;
    bool m_anchoredStart = false, m_anchoredEnd = false;
    std::vector<std::string> m_segments; // case-folded UTF-8, between the %
};

// Registers jet_like(value, pattern) on a connection: true when the text value matches, NULL
// when the value is NULL.
void RegisterJetLike(sqlite3* db);

} // namespace data
