/*
 * Table-driven tests of BuildSearchStatement and of the VBLib word functions CountTokens and
 * GetToken. Each StatementCase gives the two date bounds, where a null QVariant means no bound,
 * together with the title and body texts, the expected SQL and the expected title group. Each
 * TokenCase gives a delimiter, a text, and the word GetToken returns for each index from 1 to the
 * count. The case's name field names each generated test, so a failure points to its row.
 */
#include "search/SearchStatement.h"
#include "search/VBLib.h"
#include "tests/support/PrintQString.h"

#include <QDateTime>
#include <QStringList>
#include <gtest/gtest.h>

using modVedivad::BuildSearchStatement;

namespace {

// A null variant adds no date bound, as the "Nothing" case shows.
const QVariant NoDate;
const QVariant March1 = QDateTime(QDate(2008, 3, 1), QTime(0, 0));
// The 17:30 time checks that the last date keeps its time of day, written as "5:30:00 PM".
const QVariant Dec31Evening = QDateTime(QDate(2008, 12, 31), QTime(17, 30));

struct StatementCase {
    const char* name;
    QVariant begin, end;
    QString title, body;
    QString statement;
    // This is the title part alone, followed by " AND ", or empty when there are no title words.
    // It is the text the search box shows.
    QString titleGroup;
};

class StatementTest : public ::testing::TestWithParam<StatementCase> { };

TEST_P(StatementTest, BuildsTheStatementAndTitleGroup)
{
    const StatementCase& c = GetParam();
    const auto search = BuildSearchStatement(c.begin, c.end, c.title, c.body);
    EXPECT_EQ(search.Statement, c.statement);
    EXPECT_EQ(search.TitleGroup, c.titleGroup);
}

// Terms are joined by AND in this order: first date, last date, title group, body group. The words
// within a group are joined by OR. A midnight date is written as #3/1/2008#, without a time.
// Inside a word, % becomes [%], _ becomes [_], [ becomes [[], and " is doubled, so "" becomes
// """". A tab stays inside its word.
INSTANTIATE_TEST_SUITE_P(
    Search, StatementTest,
    ::testing::Values(
        StatementCase{"Nothing", NoDate, NoDate, "", "", "SELECT * FROM [tblVedivad]", ""},
        StatementCase{"TitleWordsAmongSpaces", NoDate, NoDate, "  meeting notes ", "",
                      R"(SELECT * FROM [tblVedivad] WHERE ( [Title] LIKE "%meeting%" OR [Title] LIKE "%notes%" ))",
                      R"(( [Title] LIKE "%meeting%" OR [Title] LIKE "%notes%" ) AND )"},
        StatementCase{"FirstDateAndBodyWord", March1, NoDate, "", "phone",
                      R"(SELECT * FROM [tblVedivad] WHERE [DateID] >= #3/1/2008# AND ( [Body] LIKE "%phone%" ))", ""},
        StatementCase{
            "EverythingInItsOrder", March1, Dec31Evening, "tax", "bank loan",
            R"(SELECT * FROM [tblVedivad] WHERE [DateID] >= #3/1/2008# AND [DateID] <= #12/31/2008 5:30:00 PM# AND )"
            R"(( [Title] LIKE "%tax%" ) AND ( [Body] LIKE "%bank%" OR [Body] LIKE "%loan%" ))",
            R"(( [Title] LIKE "%tax%" ) AND )"},
        StatementCase{"SpacesOnlyAreNoGroup", NoDate, NoDate, "   ", " ", "SELECT * FROM [tblVedivad]", ""},
        // Two spaces in a row make an empty word, which is no term: "%%" would match every note.
        StatementCase{
            "AnEmptyWordIsNoTerm", NoDate, NoDate, "a  b", "x   y",
            R"(SELECT * FROM [tblVedivad] WHERE ( [Title] LIKE "%a%" OR [Title] LIKE "%b%" ) AND ( [Body] LIKE "%x%" OR [Body] LIKE "%y%" ))",
            R"(( [Title] LIKE "%a%" OR [Title] LIKE "%b%" ) AND )"},
        StatementCase{"TabsBelongToWords", NoDate, NoDate, "", "\tsee\tyou ",
                      "SELECT * FROM [tblVedivad] WHERE ( [Body] LIKE \"%\tsee\tyou%\" )", ""},
        StatementCase{"OnlyFirstDate", March1, NoDate, "", "",
                      "SELECT * FROM [tblVedivad] WHERE [DateID] >= #3/1/2008#", ""},
        StatementCase{"OnlyLastDate", NoDate, Dec31Evening, "", "",
                      "SELECT * FROM [tblVedivad] WHERE [DateID] <= #12/31/2008 5:30:00 PM#", ""},
        StatementCase{"WordsAreLiteral", NoDate, NoDate, "50% a_b", R"(a"b [x] "")",
                      R"(SELECT * FROM [tblVedivad] WHERE ( [Title] LIKE "%50[%]%" OR [Title] LIKE "%a[_]b%" ) AND )"
                      R"(( [Body] LIKE "%a""b%" OR [Body] LIKE "%[[]x]%" OR [Body] LIKE "%""""%" ))",
                      R"(( [Title] LIKE "%50[%]%" OR [Title] LIKE "%a[_]b%" ) AND )"}),
    [](const auto& info) { return std::string(info.param.name); });

// A test case for the word splitter: the delimiter, the text, and the words expected at indexes 1
// to CountTokens.
struct TokenCase {
    const char* name;
    QString delimiter;
    QString text;
    QStringList words; // what GetToken gives for 1 .. CountTokens
};

class TokenTest : public ::testing::TestWithParam<TokenCase> { };

TEST_P(TokenTest, CountsAndCutsWords)
{
    const TokenCase& c = GetParam();
    // The count is an int16_t, and the words are indexed from 1.
    const int16_t count = VBLib::CountTokens(c.delimiter, c.text);
    ASSERT_EQ(count, c.words.size());
    for (int16_t i = 1; i <= count; ++i)
        EXPECT_EQ(VBLib::GetToken(c.delimiter, c.text, i), c.words[i - 1]) << "word " << i;
    // Index 0, an index past the count, and a negative index each give an empty text.
    EXPECT_EQ(VBLib::GetToken(c.delimiter, c.text, 0), QString());
    EXPECT_EQ(VBLib::GetToken(c.delimiter, c.text, count + 1), QString());
    EXPECT_EQ(VBLib::GetToken(c.delimiter, c.text, -1), QString());
}

// Only spaces at the two ends of the whole text are trimmed, whatever the delimiter is. Each extra
// delimiter inside the text gives one empty word, so "a   b" has 4 words. With ",", the text " a,
// b,,c " gives "a", " b", "", "c". Tabs and line breaks are ordinary text.
INSTANTIATE_TEST_SUITE_P(VBLib, TokenTest,
                         ::testing::Values(TokenCase{"Empty", " ", "", {}}, TokenCase{"SpacesOnly", " ", "    ", {}},
                                           TokenCase{"OneWord", " ", "word", {"word"}},
                                           TokenCase{"TwoWords", " ", "two words", {"two", "words"}},
                                           TokenCase{
                                               "TwoSpacesMakeAnEmptyWord", " ", "two  words", {"two", "", "words"}},
                                           TokenCase{"ThreeSpacesMakeTwo", " ", "a   b", {"a", "", "", "b"}},
                                           TokenCase{"OuterSpacesTrimmed", " ", "  a b  ", {"a", "b"}},
                                           TokenCase{"OneCharacterWord", " ", " x ", {"x"}},
                                           TokenCase{"TabsAndLineBreaksAreText", " ", "\ta\nb c\t", {"\ta\nb", "c\t"}},
                                           TokenCase{"OtherDelimiter", ",", " a, b,,c ", {"a", " b", "", "c"}}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
