#include "data/JetLike.h"

#include "data/DataError.h"
#include "data/StoredText.h"

#include <QList>
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <unordered_map>

namespace data {

namespace {

char32_t fold(char32_t c)
{
    if (c < 128)
        return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
    return QChar::toCaseFolded(c);
}

// The code point at s[i] and its length in bytes; a malformed byte stands for itself.
char32_t decodeAt(const unsigned char* s, size_t size, size_t i, int& length)
{
    const unsigned char b = s[i];
    length = 1;
    const int n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    if (n == 1 || i + n > size)
        return b;
    char32_t c = n == 4 ? b & 0x07 : n == 3 ? b & 0x0F : b & 0x1F;
    for (int k = 1; k < n; ++k) {
        if ((s[i + k] & 0xC0) != 0x80)
            return b;
        c = (c << 6) | (s[i + k] & 0x3F);
    }
    length = n;
    return c;
}

// Writes c as UTF-8 at out and moves out past it.
void encodeUtf8(char*& out, char32_t c)
{
    if (c < 0x80) {
        *out++ = char(c);
    } else if (c < 0x800) {
        *out++ = char(0xC0 | (c >> 6));
        *out++ = char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *out++ = char(0xE0 | (c >> 12));
        *out++ = char(0x80 | ((c >> 6) & 0x3F));
        *out++ = char(0x80 | (c & 0x3F));
    } else {
        *out++ = char(0xF0 | (c >> 18));
        *out++ = char(0x80 | ((c >> 12) & 0x3F));
        *out++ = char(0x80 | ((c >> 6) & 0x3F));
        *out++ = char(0x80 | (c & 0x3F));
    }
}

// The text case-folded, still UTF-8, so that a run of plain characters is found with memmem.
void foldUtf8(const unsigned char* s, size_t size, std::string& folded)
{
    folded.resize(size * 2); // folding grows a text by half at most (a two-byte letter may fold to three bytes)
    char* out = folded.data();
    for (size_t i = 0; i < size;) {
        const unsigned char b = s[i];
        if (b < 0x80) {
            *out++ = char(b >= 'A' && b <= 'Z' ? b + ('a' - 'A') : b);
            ++i;
            continue;
        }
        int length = 1;
        const char32_t c = decodeAt(s, size, i, length);
        if (length == 1)
            *out++ = char(b);
        else
            encodeUtf8(out, fold(c));
        i += length;
    }
    folded.resize(size_t(out - folded.data()));
}

// The folded form of the text last matched: the terms of a search test one field against
// several patterns in a row, and fold it once.
const std::string& foldedText(const char* utf8, qsizetype size)
{
    thread_local std::string lastText;
    thread_local std::string folded;
    if (size_t(size) != lastText.size() || std::memcmp(utf8, lastText.data(), size_t(size)) != 0) {
        lastText.assign(utf8, size_t(size));
        foldUtf8(reinterpret_cast<const unsigned char*>(utf8), size_t(size), folded);
    }
    return folded;
}

[[noreturn]] void invalidPattern(QStringView pattern, const char* why)
{
    throw DataError(
        QStringLiteral("Invalid pattern string \"%1\" after LIKE: %2.").arg(pattern, QLatin1String(why)).toStdString());
}

} // namespace

bool LikePattern::Element::accepts(char32_t c) const
{
    switch (kind) {
    case Kind::Any:
    case Kind::One:
        return true;
    case Kind::Char:
        return c == ch;
    case Kind::Set:
        for (const auto& [low, high] : ranges)
            if (c >= low && c <= high)
                return !negated;
        return negated;
    }
    return false;
}

LikePattern::LikePattern(QStringView pattern)
{
    const QList<uint> chars = pattern.toUcs4();
    m_beyondAscii = std::any_of(chars.begin(), chars.end(), [](uint c) { return c > 0x7F; });
    for (qsizetype i = 0; i < chars.size(); ++i) {
        const char32_t c = chars[i];
        if (c == '%') {
            if (m_elements.empty() || m_elements.back().kind != Element::Kind::Any)
                m_elements.emplace_back(Element::Kind::Any);
        } else if (c == '_') {
            m_elements.emplace_back(Element::Kind::One);
        } else if (c == '[') {
            qsizetype end = i + 1;
            while (end < chars.size() && chars[end] != ']')
                ++end;
            if (end == chars.size())
                invalidPattern(pattern, "a [ is not closed by ]");
            Element set(Element::Kind::Set);
            qsizetype k = i + 1;
            if (end - k > 1 && chars[k] == '!') {
                set.negated = true;
                ++k;
            }
            if (k == end)
                invalidPattern(pattern, "[] holds no character");
            for (; k < end; ++k) {
                char32_t low = fold(chars[k]), high = low;
                if (k + 2 < end && chars[k + 1] == '-') {
                    high = fold(chars[k + 2]);
                    k += 2;
                    if (high < low)
                        invalidPattern(pattern, "a range [x-y] runs backwards");
                }
                set.ranges.emplace_back(low, high);
            }
            m_elements.push_back(std::move(set));
            i = end;
        } else {
            m_elements.emplace_back(Element::Kind::Char, fold(c));
        }
    }
    // Runs of plain characters between %, the shape of every search term, are found directly.
    m_literals = std::all_of(m_elements.begin(), m_elements.end(), [](const Element& e) {
        return e.kind != Element::Kind::One && e.kind != Element::Kind::Set;
    });
    if (!m_literals || m_elements.empty())
        return;
    m_anchoredStart = m_elements.front().kind != Element::Kind::Any;
    m_anchoredEnd = m_elements.back().kind != Element::Kind::Any;
    std::string segment;
    for (const Element& e : m_elements) {
        if (e.kind == Element::Kind::Char) {
            char bytes[4];
            char* end = bytes;
            encodeUtf8(end, e.ch);
            segment.append(bytes, size_t(end - bytes));
        } else if (!segment.empty()) {
            m_segments.push_back(segment);
            segment.clear();
        }
    }
    if (!segment.empty())
        m_segments.push_back(segment);
}

bool LikePattern::matches(const char* utf8, qsizetype size) const
{
    const std::string& text = foldedText(utf8, size);
    return m_literals ? matchesLiterals(text) : matchesElements(text);
}

bool LikePattern::matchesLiterals(std::string_view text) const
{
    if (m_elements.empty())
        return text.empty();
    size_t from = 0, end = text.size();
    size_t first = 0, last = m_segments.size();
    if (m_anchoredStart) {
        if (!text.starts_with(m_segments.front()))
            return false;
        from = m_segments.front().size();
        first = 1;
    }
    if (m_anchoredEnd) {
        if (last == first) // the one segment stands at both ends
            return from == end;
        const std::string& tail = m_segments.back();
        if (end - from < tail.size() || !text.ends_with(tail))
            return false;
        end -= tail.size();
        --last;
    }
    for (size_t i = first; i < last; ++i) {
        const std::string& segment = m_segments[i];
        const void* found = memmem(text.data() + from, end - from, segment.data(), segment.size());
        if (!found)
            return false;
        from = size_t(static_cast<const char*>(found) - text.data()) + segment.size();
    }
    return true;
}

bool LikePattern::matchesElements(std::string_view text) const
{
    // Greedy match that backtracks to the last % only: linear in practice, never exponential.
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size(), none = size_t(-1);
    size_t p = 0, t = 0, starP = none, starT = 0;
    while (t < n) {
        int length = 1;
        const char32_t c = decodeAt(s, n, t, length);
        if (p < m_elements.size() && m_elements[p].kind == Element::Kind::Any) {
            starP = ++p;
            starT = t;
        } else if (p < m_elements.size() && m_elements[p].accepts(c)) {
            ++p;
            t += length;
        } else if (starP != none) {
            p = starP;
            decodeAt(s, n, starT, length);
            starT += length;
            t = starT;
        } else {
            return false;
        }
    }
    while (p < m_elements.size() && m_elements[p].kind == Element::Kind::Any)
        ++p;
    return p == m_elements.size();
}

namespace {

// The compiled patterns of a connection, by their text. (SQLite's auxdata would keep them per
// statement, but its lookup walks every pattern of the statement: a search of N words cost
// N lookups per pattern and row, and a pasted paragraph took minutes.)
class PatternCache {
public:
    // The compiled pattern of the text; throws DataError on a malformed one.
    const LikePattern& pattern(std::string_view text)
    {
        if (const auto known = m_patterns.find(text); known != m_patterns.end())
            return *known->second;
        if (m_patterns.size() >= MaxPatterns)
            m_patterns.clear();
        auto compiled = std::make_unique<LikePattern>(QString::fromUtf8(text.data(), qsizetype(text.size())));
        return *m_patterns.emplace(std::string(text), std::move(compiled)).first->second;
    }

private:
    static constexpr size_t MaxPatterns = 10000;
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    std::unordered_map<std::string, std::unique_ptr<LikePattern>, Hash, std::equal_to<>> m_patterns;
};

void jetLike(sqlite3_context* context, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    auto& cache = *static_cast<PatternCache*>(sqlite3_user_data(context));
    const std::string_view text(reinterpret_cast<const char*>(sqlite3_value_text(argv[1])),
                                size_t(sqlite3_value_bytes(argv[1])));
    try {
        const LikePattern& pattern = cache.pattern(text);
        const auto* value = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
        const int size = sqlite3_value_bytes(argv[0]);
        bool matched = pattern.matches(value, size);
        // A value stored as Latin-1 reads as its letters (see StoredText): a pattern beyond
        // ASCII finds them there too. Only then, and only where nothing matched: the check
        // of the bytes is not paid on the usual search.
        if (!matched && pattern.beyondAscii() && !QByteArrayView(value, size).isValidUtf8()) {
            const QByteArray utf8 = StoredText(QByteArrayView(value, size)).toUtf8();
            matched = pattern.matches(utf8.constData(), utf8.size());
        }
        sqlite3_result_int(context, matched ? 1 : 0);
    } catch (const DataError& error) {
        sqlite3_result_error(context, error.what(), -1);
    }
}

} // namespace

void RegisterJetLike(sqlite3* db)
{
    sqlite3_create_function_v2(db, "jet_like", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, new PatternCache, jetLike,
                               nullptr, nullptr, [](void* cache) { delete static_cast<PatternCache*>(cache); });
}

} // namespace data
