#include "data/JetLike.h"

#include "data/DataError.h"

#include <QList>
#include <sqlite3.h>

#include <memory>

namespace data {

namespace {

char32_t fold(char32_t c)
{
    if (c < 128)
        return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
    return QChar::toCaseFolded(c);
}

// Decodes UTF-8 into case-folded code points; a malformed byte stands for itself.
void decodeFolded(const unsigned char* s, qsizetype size, std::u32string& out)
{
    out.clear();
    for (qsizetype i = 0; i < size;) {
        const unsigned char b = s[i];
        if (b < 0x80) {
            out.push_back(fold(b));
            ++i;
            continue;
        }
        const int length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        char32_t c = length == 4 ? b & 0x07 : length == 3 ? b & 0x0F : b & 0x1F;
        bool valid = length > 1 && i + length <= size;
        for (int k = 1; valid && k < length; ++k) {
            valid = (s[i + k] & 0xC0) == 0x80;
            c = (c << 6) | (s[i + k] & 0x3F);
        }
        out.push_back(valid ? fold(c) : char32_t(b));
        i += valid ? length : 1;
    }
}

[[noreturn]] void invalidPattern(QStringView pattern, const char* why)
{
    throw DataError(QStringLiteral("Invalid pattern string \"%1\" after LIKE: %2.").arg(pattern, QLatin1String(why)).toStdString());
}

} // namespace

bool LikePattern::Element::accepts(char32_t c) const
{
    switch (kind) {
    case Kind::Any:
    case Kind::One: return true;
    case Kind::Char: return c == ch;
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
}

bool LikePattern::matches(const char* utf8, qsizetype size) const
{
    thread_local std::u32string text;
    decodeFolded(reinterpret_cast<const unsigned char*>(utf8), size, text);

    // Greedy match that backtracks to the last % only: linear in practice, never exponential.
    const size_t none = size_t(-1);
    size_t p = 0, t = 0, starP = none, starT = 0;
    while (t < text.size()) {
        if (p < m_elements.size() && m_elements[p].kind == Element::Kind::Any) {
            starP = ++p;
            starT = t;
        } else if (p < m_elements.size() && m_elements[p].accepts(text[t])) {
            ++p;
            ++t;
        } else if (starP != none) {
            p = starP;
            t = ++starT;
        } else {
            return false;
        }
    }
    while (p < m_elements.size() && m_elements[p].kind == Element::Kind::Any)
        ++p;
    return p == m_elements.size();
}

namespace {

void jetLike(sqlite3_context* context, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    // The pattern is a bound constant: compiled once per run of the statement.
    auto* pattern = static_cast<LikePattern*>(sqlite3_get_auxdata(context, 1));
    std::unique_ptr<LikePattern> compiled;
    if (!pattern) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
        try {
            compiled = std::make_unique<LikePattern>(QString::fromUtf8(text, sqlite3_value_bytes(argv[1])));
        } catch (const DataError& error) {
            sqlite3_result_error(context, error.what(), -1);
            return;
        }
        pattern = compiled.get();
    }
    const auto* value = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    sqlite3_result_int(context, pattern->matches(value, sqlite3_value_bytes(argv[0])) ? 1 : 0);
    // Last: SQLite may destroy the pattern before this returns.
    if (compiled)
        sqlite3_set_auxdata(context, 1, compiled.release(), [](void* p) { delete static_cast<LikePattern*>(p); });
}

} // namespace

void RegisterJetLike(sqlite3* db)
{
    sqlite3_create_function_v2(db, "jet_like", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, jetLike, nullptr, nullptr, nullptr);
}

} // namespace data
