// The SQL texts the program issues, the worked search statements, and what falls outside them.
#include "tests/data/DataTest.h"

#include "data/JetDate.h"
#include "data/JetSql.h"

namespace {

using datatest::errorOf;
using datatest::uniqueIds;

// Four notes in two categories, each with a known date, title and body, give every statement below
// a known set of matching UniqueIDs.
class StatementsTest : public datatest::DataTest {
protected:
    void SetUp() override
    {
        // Ids come from the inserts rather than being assumed, and the SQL texts below build their
        // WHERE values from these members.
        work = db.addCategory("Work");
        home = db.addCategory("Home");
        // The times are chosen for the date test: tax falls late on 3/1 at 17:30, and shopping
        // falls exactly at midnight starting 3/2.
        const auto at = [](int month, int day, int hour, int minute) {
            return QDateTime(QDate(2008, month, day), QTime(hour, minute));
        };
        // The texts overlap: "bank" is in two bodies, "phone" is in two bodies in different case,
        // and "tax" and "notes" are each in two titles in different case. A case below gets its
        // expected ids only if LIKE ignores case.
        meeting = db.addNote({work, "Meeting notes", "call the bank", at(2, 28, 9, 0)});
        tax = db.addNote({work, "Tax return", "phone the bank about the loan", at(3, 1, 17, 30)});
        shopping = db.addNote({home, "Shopping", "milk, PHONE charger", at(3, 2, 0, 0)});
        taxNotes = db.addNote({home, "notes on TAX", "", at(3, 5, 12, 0)});
    }

    // Zero until SetUp runs; each then holds the id returned by its insert.
    qint64 work = 0, home = 0, meeting = 0, tax = 0, shopping = 0, taxNotes = 0;
};

TEST_F(StatementsTest, EverySqlTextOfTheProgramReturnsItsRows)
{
    // Each case pairs a record source with the ids it must yield, listed in the order the notes
    // were added.
    const struct {
        QString sql;
        QVector<qint64> ids;
    } cases[] = {
        {"SELECT * FROM [tblCat]", {work, home}},
        {"SELECT * FROM [tblVedivad] WHERE [CatID] = " + QString::number(home), {shopping, taxNotes}},
        {"SELECT * FROM [tblVedivad] WHERE [UniqueID] = " + QString::number(tax), {tax}},
        {"SELECT * FROM [tblCat] WHERE [UniqueID] = " + QString::number(home), {home}},
        {"SELECT * FROM [tblVedivad] WHERE [UniqueID] = 999", {}},
        {"SELECT * FROM [tblVedivad]", {meeting, tax, shopping, taxNotes}},
        // The worked statements of the search.
        {R"(SELECT * FROM [tblVedivad] WHERE ( [Title] LIKE "%meeting%" OR [Title] LIKE "%notes%" ))",
         {meeting, taxNotes}},
        {R"(SELECT * FROM [tblVedivad] WHERE [DateID] >= #3/1/2008# AND ( [Body] LIKE "%phone%" ))", {tax, shopping}},
        {"SELECT * FROM [tblVedivad] WHERE [DateID] >= #" + data::DateText(QDateTime(QDate(2008, 2, 1), QTime(0, 0)))
             + "# AND [DateID] <= #" + data::DateText(QDateTime(QDate(2008, 3, 31), QTime(0, 0)))
             + R"(# AND ( [Title] LIKE "%tax%" ) AND ( [Body] LIKE "%bank%" OR [Body] LIKE "%loan%" ))",
         {tax}},
        // An empty word of the search matches every title that is not NULL.
        {R"(SELECT * FROM [tblVedivad] WHERE ( [Title] LIKE "%a%" OR [Title] LIKE "%%" OR [Title] LIKE "%b%" ))",
         {meeting, tax, shopping, taxNotes}},
        // Keywords in any case, bare names, single quotes with a doubled quote.
        {"select * from tblVedivad where CatID = " + QString::number(work) + " and Body like 'phone%'", {tax}},
        {R"(SELECT * FROM [tblVedivad] WHERE [Body] LIKE "%""%" OR [Body] LIKE '%''%')", {}},
    };
    // Worked case: the range 2/1 to 3/31 keeps all four notes, and Title LIKE "%tax%" keeps tax
    // and taxNotes. Body "bank" or "loan" then drops taxNotes, whose body is empty, leaving {tax}.
    // The doubled-quote case looks for a literal " or ' in a body, and no body has one.
    for (const auto& c : cases)
        EXPECT_EQ(uniqueIds(control, c.sql), c.ids) << c.sql.toStdString();
}

TEST_F(StatementsTest, ASearchForThousandsOfWordsRuns)
{
    // The search's body box takes 30000 characters: thousands of words, one LIKE each, all in
    // one chain of OR, deeper than an expression SQLite accepts as it stands (1000).
    QStringList terms;
    // These 2500 terms match no body. The last term, "loan", is found only in tax's body. With
    // CatID and UniqueID conditions around the chain, the expected result is just {tax}.
    for (int i = 0; i < 2500; ++i)
        terms.append(QStringLiteral("[Body] LIKE \"%w%1%\"").arg(i));
    terms.append(R"([Body] LIKE "%loan%")");
    const QString sql = "SELECT * FROM [tblVedivad] WHERE [CatID] = " + QString::number(work) + " AND ( "
        + terms.join(" OR ") + " ) AND [UniqueID] > 0";
    EXPECT_EQ(uniqueIds(control, sql), QVector<qint64>{tax});
}

// A word repeated in a search is one term of its chain; the rows are the same.
TEST(TranslateSelect, ATermRepeatedInItsOrChainIsLeftOut)
{
    const struct {
        QString condition;
        QByteArray where;
        QVector<QVariant> parameters;
    } cases[] = {
        {R"(( [Body] LIKE "%a%" OR [Body] LIKE "%b%" OR [Body] LIKE "%a%" ))",
         R"((jet_like("Body", ?) OR jet_like("Body", ?)))",
         {"%a%", "%b%"}},
        {R"(( [Title] LIKE "%a%" ) AND ( [Body] LIKE "%a%" OR [Body] LIKE "%a%" ))",
         R"((jet_like("Title", ?)) AND (jet_like("Body", ?)))",
         {"%a%", "%a%"}},
        {R"([CatID] = 1 OR [CatID] = 2 OR [CatID] = 1)", R"("CatID" = ? OR "CatID" = ?)", {1, 2}},
        {R"([CatID] = 1 AND [CatID] = 1)", R"("CatID" = ? AND "CatID" = ?)", {1, 1}},
    };
    // Column names come out double-quoted, and each literal becomes a ? parameter. Only a repeat
    // within one OR chain is dropped. In the second case each chain keeps its own %a%, and an AND
    // of equal terms stays whole with both parameters.
    for (const auto& c : cases) {
        const data::JetSelect translated = data::TranslateSelect("SELECT * FROM [tblVedivad] WHERE " + c.condition);
        EXPECT_EQ(translated.where, c.where) << c.condition.toStdString();
        EXPECT_EQ(translated.parameters, c.parameters) << c.condition.toStdString();
    }
}

TEST_F(StatementsTest, ASearchWithRepeatedWordsFindsWhatItsWordsFind)
{
    // "loan" finds tax and "milk" finds shopping, so the repeated "loan" adds no row and no
    // duplicate.
    EXPECT_EQ(
        uniqueIds(
            control,
            R"(SELECT * FROM [tblVedivad] WHERE ( [Body] LIKE "%loan%" OR [Body] LIKE "%milk%" OR [Body] LIKE "%loan%" ))"),
        (QVector<qint64>{tax, shopping}));
}

TEST_F(StatementsTest, RowsComeInUniqueIdOrderWhateverIndexServesTheQuery)
{
    // A descending index on DateID could hand rows back in date order, yet the expected order
    // stays that of the ids.
    db.exec("CREATE INDEX byDate ON tblVedivad (DateID DESC)");
    EXPECT_EQ(uniqueIds(control, "SELECT * FROM [tblVedivad] WHERE [DateID] >= #1/1/2008#"),
              (QVector<qint64>{meeting, tax, shopping, taxNotes}));
}

TEST_F(StatementsTest, ANoteStoredLateInADayIsBeforeTheEndOfThatDay)
{
    // tax is stored at 17:30 on 3/1/2008.
    const struct {
        QString condition;
        QVector<qint64> ids;
    } cases[] = {
        {"[DateID] <= #3/1/2008#", {meeting}},
        {"[DateID] >= #3/1/2008#", {tax, shopping, taxNotes}},
        {"[DateID] = #3/1/2008 5:30:00 PM#", {tax}},
        {"[DateID] = #3/1/2008 5:30 pm#", {tax}},
        {"[DateID] = #3/1/2008 17:30#", {tax}},
        {"[DateID] = #03/01/2008 17:30:00#", {tax}},
        {"[DateID] = #2008-03-01 17:30:00#", {tax}},
        {"[DateID] = #3/2/2008 12:00:00 AM#", {shopping}},
        {"[DateID] = #2008-3-2#", {shopping}},
        {"[DateID] < #3/5/2008 12:00:00 PM# AND [DateID] > #2/28/2008 9:00:00 AM#", {tax, shopping}},
        {"[DateID] <> #3/2/2008#", {meeting, tax, taxNotes}},
    };
    // A bare date means midnight, so <= #3/1/2008# ends at 00:00 on 3/1. That leaves only meeting,
    // and tax at 17:30 falls on the >= side. Shopping sits exactly at #3/2/2008#, which is why <>
    // drops only shopping. The = cases show the same instant written in 12-hour, 24-hour and
    // year-first forms.
    for (const auto& c : cases)
        EXPECT_EQ(uniqueIds(control, "SELECT * FROM [tblVedivad] WHERE " + c.condition), c.ids)
            << c.condition.toStdString();
}

TEST_F(StatementsTest, TextsOutsideTheProgramsShapesAreErrorsThatSayWhy)
{
    // Positions count from 1. In "SELECT * FROM [tblCat" the [ is the fifteenth character, and in
    // the date cases the # is the forty-sixth.
    const struct {
        QString sql;
        QString says;
    } cases[] = {
        {"DELETE FROM [tblCat]", "SELECT expected"},
        {"SELECT Name FROM [tblCat]", "\"*\" expected"},
        {"SELECT * FROM [tblCat", "[ at position 15 is not closed"},
        {"SELECT * FROM [tblCat] ORDER BY [Name]", "WHERE expected"},
        {"SELECT * FROM [tblCat] WHERE [UniqueID] = 1;", "unexpected character \";\""},
        {R"(SELECT * FROM [tblVedivad] WHERE [Title] LIKE "%a)", "quote \" at position 47 is not closed"},
        {R"(SELECT * FROM [tblVedivad] WHERE ( [Title] LIKE "%a"b%" ))", "unexpected character \"%\""},
        {"SELECT * FROM [tblVedivad] WHERE [DateID] >= #3/1/2008", "# at position 46 is not closed"},
        {"SELECT * FROM [tblVedivad] WHERE [DateID] >= #2/30/2008#", "#2/30/2008# at position 46 is not a valid date"},
        {"SELECT * FROM [tblVedivad] WHERE [DateID] >= #13/1/2008#", "not a valid date"},
        {"SELECT * FROM [tblVedivad] WHERE [DateID] >= #3/1/2008 25:00#", "not a valid date"},
        {"SELECT * FROM [tblVedivad] WHERE [DateID] >= #3/1/2008 13:00 PM#", "not a valid date"},
        {"SELECT * FROM [tblVedivad] WHERE [DateID] >= #yesterday#", "not a valid date"},
        {R"(SELECT * FROM [tblVedivad] WHERE [Title] = "x")", "a number or a #date# expected"},
        {"SELECT * FROM [tblVedivad] WHERE ( [CatID] = 1", "\")\" expected, found the end of the text"},
        {"SELECT * FROM [tblVedivad] WHERE [CatID] = ", "found the end of the text"},
        {"SELECT * FROM [tblVedivad] WHERE [CatID] = 99999999999999999999", "not a whole number"},
        {R"(SELECT * FROM [tblVedivad] WHERE [Title] LIKE "[abc")", "Invalid pattern string \"[abc\""},
        {"", "SELECT expected, found the end of the text"},
    };
    for (const auto& c : cases) {
        control.setRecordSource(c.sql);
        const QString error = errorOf([&] { control.Refresh(); });
        EXPECT_TRUE(error.contains(c.says)) << c.sql.toStdString() << "\n  gave: " << error.toStdString();
        // Whatever came before, a failed Refresh leaves no open recordset to read from.
        EXPECT_TRUE(errorOf([&] { control.recordset().Eof(); }).contains("closed"))
            << "no result stands after a failed refresh";
    }
}

TEST_F(StatementsTest, AFieldOrTableThatIsNotThereIsNamed)
{
    control.setRecordSource("SELECT * FROM [tblVedivad] WHERE [Colour] = 1");
    EXPECT_TRUE(errorOf([&] {
                    control.Refresh();
                }).contains("The field [Colour] is not in table tblVedivad of the database file \"" + db.path()));
    control.setRecordSource("SELECT * FROM [tblNotes]");
    EXPECT_TRUE(errorOf([&] { control.Refresh(); }).contains("has no table tblNotes"));
    control.setRecordSource("SELECT * FROM [tblCat]");
    control.Refresh();
    // With a valid source open, asking the recordset for an unknown field also fails and names the
    // table.
    EXPECT_TRUE(
        errorOf([&] { control.recordset().Field("Colour"); }).contains("The field Colour is not in table tblCat"));
}

TEST(DateText, IsMonthDayYearWithATwelveHourTimeUnlessMidnight)
{
    const struct {
        QDateTime value;
        const char* text;
    } cases[] = {
        {QDateTime(QDate(2008, 3, 1), QTime(0, 0)), "3/1/2008"},
        {QDateTime(QDate(2008, 3, 1), QTime(17, 30)), "3/1/2008 5:30:00 PM"},
        {QDateTime(QDate(2008, 12, 31), QTime(0, 5, 9)), "12/31/2008 12:05:09 AM"},
        {QDateTime(QDate(2008, 3, 1), QTime(12, 0)), "3/1/2008 12:00:00 PM"},
        {QDateTime(QDate(2008, 3, 1), QTime(9, 7, 3)), "3/1/2008 9:07:03 AM"},
    };
    // For each case the text must parse back to the same value, so what DateText writes is read
    // back exactly.
    for (const auto& c : cases) {
        EXPECT_EQ(data::DateText(c.value), QString(c.text));
        EXPECT_EQ(data::ParseDateText(data::DateText(c.value)), std::optional(c.value)) << c.text;
    }
}

} // namespace
