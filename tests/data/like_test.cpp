// Jet's ANSI-92 LIKE, case-insensitive beyond ASCII.
#include "tests/data/DataTest.h"

#include "data/JetLike.h"

namespace {

using datatest::errorOf;
using datatest::uniqueIds;

// Each pattern is matched against the UTF-8 bytes of its text. "_" matching "é" but "__" not shows
// that the matching counts characters, not bytes.
TEST(LikePattern, MatchesAsJetDoes)
{
    const struct {
        const char* pattern;
        const char* text;
        bool matches;
    } cases[] = {
        {"", "", true},
        {"", "x", false},
        {"%", "", true},
        {"%%", "", true},
        {"%meet%", "Team meeting", true},
        {"%tin", "meeting", false},
        {"%ting", "meeting", true},
        {"MEETING", "meeting", true},
        {"meet", "meeting", false},
        {"a_c", "abc", true},
        {"a_c", "ac", false},
        {"_", "é", true},
        {"__", "é", false},
        {"[abc]x", "bx", true},
        {"[abc]x", "dx", false},
        {"[!abc]x", "dx", true},
        {"[!abc]x", "ax", false},
        {"[a-f]1", "c1", true},
        {"[a-f]1", "C1", true},
        {"[a-f]1", "g1", false},
        {"[!a-f]1", "g1", true},
        {"100[%]", "100%", true},
        {"100[%]", "1000", false},
        {"a[_]b", "a_b", true},
        {"a[_]b", "axb", false},
        {"[[]x]", "[x]", true},
        {"x]", "x]", true},
        {"[!]", "!", true},
        {"%ä%", "BÄR", true},
        {"%Ä%", "bär", true},
        {"[à-ä]", "Ã", true},
        {"ü", "u", false},
        {"%€%", "cost 5€", true},
        {"%a%b%", "xaxxbx", true},
        {"%a%b%", "xbxxax", false},
        {"%aab", "aaab", true},
        {"a%b", "ab", true},
        {"a%b", "a", false},
        {"ab%ba", "aba", false},
        {"ab%ba", "abba", true},
        {"%a%a%a%", "banana", true},
        {"%a%a%a%a%", "banana", false},
    };
    // strlen gives the byte length of the UTF-8 text handed to matches.
    for (const auto& c : cases)
        EXPECT_EQ(data::LikePattern(QString::fromUtf8(c.pattern)).matches(c.text, qsizetype(strlen(c.text))), c.matches)
            << c.pattern << " LIKE " << c.text;
}

TEST(LikePattern, MalformedPatternsAreErrors)
{
    // An unclosed bracket, an empty set, a bare "[!" and a reversed range each make the
    // constructor fail.
    for (const char* pattern : {"[abc", "%[", "[]", "[!", "[z-a]"})
        EXPECT_TRUE(
            errorOf([&] { data::LikePattern{QString::fromUtf8(pattern)}; }).startsWith("Invalid pattern string"))
            << pattern;
}

class LikeStatementTest : public datatest::DataTest { };

TEST_F(LikeStatementTest, EmptyPatternMatchesEmptyTextButNotNull)
{
    const qint64 empty = db.addNote({1, "empty", ""});
    const qint64 none = db.addNote({1, "none", ""});
    const qint64 umlaut = db.addNote({1, "Bär", "ÄRGER"});
    // Both notes are added with an empty Body. This one is then set to NULL, which "%%" must not
    // match.
    db.exec("UPDATE tblVedivad SET Body = NULL WHERE UniqueID = " + QString::number(none));
    EXPECT_EQ(uniqueIds(control, R"(SELECT * FROM [tblVedivad] WHERE ( [Body] LIKE "%%" ))"),
              (QVector<qint64>{empty, umlaut}));
    // Case folding beyond ASCII: "%ärg%" finds ÄRGER and "%BÄ%" finds Bär.
    EXPECT_EQ(
        uniqueIds(control, R"(SELECT * FROM [tblVedivad] WHERE ( [Body] LIKE "%ärg%" ) AND ( [Title] LIKE "%BÄ%" ))"),
        (QVector<qint64>{umlaut}));
}

// A body converted from an older database holds Latin-1 bytes: what the recordset reads as
// "Café" is found as such.
TEST_F(LikeStatementTest, TextStoredAsLatin1IsFoundByItsLetters)
{
    const qint64 latin1 = db.addNote({1, "latin1", "x"});
    const qint64 utf8 = db.addNote({1, "utf8", "Café au lait"});
    // The stored Body is exactly the bytes of the hex literal, cast to TEXT with no conversion.
    db.exec("UPDATE tblVedivad SET Body = CAST(X'436166E920636F6E76657274' AS TEXT) WHERE UniqueID = "
            + QString::number(latin1));
    const auto found = [&](const char* pattern) {
        return uniqueIds(control, QString(R"(SELECT * FROM [tblVedivad] WHERE ( [Body] LIKE "%1" ))").arg(pattern));
    };
    // Both notes are found through the letter whichever bytes hold it, and upper-case É in the
    // pattern finds it as well.
    EXPECT_EQ(found("%é%"), (QVector<qint64>{latin1, utf8}));
    EXPECT_EQ(found("%CAFÉ%"), (QVector<qint64>{latin1, utf8}));
    EXPECT_EQ(found("caf_ c%"), (QVector<qint64>{latin1}));
    EXPECT_EQ(found("%convert"), (QVector<qint64>{latin1}));
    // No body holds ü, so nothing is found.
    EXPECT_EQ(found("%ü%"), (QVector<qint64>{}));
}

} // namespace
