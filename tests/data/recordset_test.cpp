// The recordset over a keyset (rows fixed at refresh, values read at first use): walking, reading, adding, updating, deleting, transactions.
#include "tests/data/DataTest.h"

#include "data/Schema.h"

#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>

namespace {

using datatest::errorOf;
using datatest::uniqueIds;

class RecordsetTest : public datatest::DataTest {
protected:
    data::Recordset& open(const QString& sql)
    {
        control.setRecordSource(sql);
        control.Refresh();
        return control.recordset();
    }

    qint64 addNote(const QString& title)
    {
        data::Recordset& rs = open("SELECT * FROM [tblVedivad]");
        rs.AddNew();
        rs.setField("CatID", 1);
        rs.setField("DateID", QDateTime(QDate(2008, 3, 1), QTime(17, 30, 5)));
        rs.setField("Title", title);
        rs.setField("Body", "text");
        rs.setField("WindowTop", 0);
        rs.setField("WindowLeft", 0);
        rs.setField("WindowHeight", 2000);
        rs.setField("WindowWidth", 2000);
        rs.Update();
        return rs.Field("UniqueID").toLongLong();
    }
};

TEST_F(RecordsetTest, AnEmptyResultIsAtEofWithCountZero)
{
    data::Recordset& rs = open("SELECT * FROM [tblVedivad] WHERE [CatID] = 7");
    EXPECT_TRUE(rs.Eof());
    EXPECT_EQ(rs.RecordCount(), 0);
    EXPECT_TRUE(errorOf([&] { rs.MoveNext(); }).contains("at its end (EOF)"));
    EXPECT_TRUE(errorOf([&] { rs.MoveLast(); }).contains("holds no rows"));
    EXPECT_TRUE(errorOf([&] { rs.Field("Title"); }).contains("no current row"));
    EXPECT_TRUE(errorOf([&] { rs.Delete(); }).contains("no current row"));
}

TEST_F(RecordsetTest, FieldsReadByNameInAnyCaseWithTheirTypes)
{
    const qint64 id = db.addNote({3, "Title", "Body", QDateTime(QDate(2008, 3, 1), QTime(17, 30, 5)), 10, 20, 3000, 4000});
    db.exec("UPDATE tblVedivad SET Body = NULL");
    data::Recordset& rs = open("SELECT * FROM [tblVedivad]");
    EXPECT_EQ(rs.RecordCount(), 1);
    EXPECT_EQ(rs.Field("uniqueid"), QVariant(id));
    EXPECT_EQ(rs.Field("CATID"), QVariant(qint64(3)));
    EXPECT_EQ(rs.Field("DateID"), QVariant(QDateTime(QDate(2008, 3, 1), QTime(17, 30, 5))));
    EXPECT_EQ(rs.Field("title"), QVariant(QString("Title")));
    EXPECT_TRUE(rs.Field("Body").isNull());
    EXPECT_EQ(rs.Field("WindowWidth"), QVariant(qint64(4000)));
}

TEST_F(RecordsetTest, AddNewAssignsIncreasingIdsNeverReused)
{
    const qint64 first = addNote("first");
    const qint64 second = addNote("second");
    EXPECT_GT(second, first);
    data::Recordset& rs = open("SELECT * FROM [tblVedivad] WHERE [UniqueID] = " + QString::number(second));
    rs.Delete();
    const qint64 third = addNote("third");
    EXPECT_GT(third, second);

    // The new row stands in the snapshot as stored: the count grew, the fields read back.
    data::Recordset& all = control.recordset();
    EXPECT_EQ(all.RecordCount(), 2);
    EXPECT_EQ(all.Field("DateID"), QVariant(QDateTime(QDate(2008, 3, 1), QTime(17, 30, 5))));
    EXPECT_EQ(db.rows("SELECT UniqueID, DateID, Title FROM tblVedivad ORDER BY UniqueID"),
              (QVector<QVector<QVariant>>{{first, "2008-03-01 17:30:05", "first"}, {third, "2008-03-01 17:30:05", "third"}}));
}

TEST_F(RecordsetTest, UpdateOfAFetchedRowIsStoredWhenItReturns)
{
    const qint64 id = addNote("note");
    data::Recordset& rs = open("SELECT * FROM [tblVedivad] WHERE [UniqueID] = " + QString::number(id));
    rs.setField("Body", "changed ä");
    rs.setField("WindowTop", 1234.5);   // rounded as VB rounds: halves to even
    rs.setField("windowleft", "-15");
    rs.Update();
    EXPECT_EQ(rs.Field("Body"), QVariant(QString("changed ä")));
    EXPECT_EQ(db.rows("SELECT Body, WindowTop, WindowLeft, Title FROM tblVedivad"), (QVector<QVector<QVariant>>{{"changed ä", 1234, -15, "note"}}));
}

TEST_F(RecordsetTest, DeleteRemovesOnlyTheCurrentRow)
{
    const qint64 a = addNote("a"), b = addNote("b"), c = addNote("c");
    data::Recordset& rs = open("SELECT * FROM [tblVedivad]");
    rs.MoveNext();
    rs.Delete();
    EXPECT_EQ(rs.RecordCount(), 2);
    EXPECT_TRUE(errorOf([&] { rs.Field("Title"); }).contains("has been deleted"));
    rs.MoveNext();
    EXPECT_EQ(rs.Field("UniqueID"), QVariant(c));
    rs.MoveNext();
    EXPECT_TRUE(rs.Eof());
    EXPECT_EQ(db.rows("SELECT UniqueID FROM tblVedivad"), (QVector<QVector<QVariant>>{{a}, {c}}));
    Q_UNUSED(b);
}

TEST_F(RecordsetTest, MoveLastStandsOnTheLastRow)
{
    addNote("a");
    const qint64 last = addNote("b");
    data::Recordset& rs = open("SELECT * FROM [tblVedivad]");
    rs.MoveLast();
    EXPECT_EQ(rs.Field("UniqueID"), QVariant(last));
    EXPECT_EQ(rs.RecordCount(), 2);
}

// Another program writes between the refresh and the rows' use.
TEST_F(RecordsetTest, TheRowsAreFixedAtRefreshAndEachRowsValuesAreThoseAtItsFirstUse)
{
    const qint64 a = addNote("a"), b = addNote("b");
    data::Recordset& rs = open("SELECT * FROM [tblVedivad] WHERE [CatID] = 1");
    EXPECT_EQ(rs.Field("Title"), QVariant(QString("a")));
    db.exec("UPDATE tblVedivad SET Title = Title || ' changed', CatID = 2");
    db.addNote({1, "added later", ""});

    EXPECT_EQ(rs.RecordCount(), 2);
    EXPECT_EQ(rs.Field("Title"), QVariant(QString("a")));   // read before the change, kept
    rs.MoveNext();
    EXPECT_EQ(rs.Field("UniqueID"), QVariant(b));   // in the result, though it no longer matches
    EXPECT_EQ(rs.Field("Title"), QVariant(QString("b changed")));
    EXPECT_EQ(rs.Field("CatID"), QVariant(qint64(2)));
    rs.MoveNext();
    EXPECT_TRUE(rs.Eof());
    Q_UNUSED(a);
}

TEST_F(RecordsetTest, ARowDeletedByAnotherProgramAfterRefreshIsAnErrorAtItsUse)
{
    const qint64 a = addNote("a"), b = addNote("b"), c = addNote("c");
    data::Recordset& rs = open("SELECT * FROM [tblVedivad]");
    db.exec("DELETE FROM tblVedivad WHERE UniqueID = " + QString::number(b));
    EXPECT_EQ(rs.RecordCount(), 3);
    rs.MoveNext();
    const QString deleted = "The row with UniqueID " + QString::number(b) + " of table tblVedivad was deleted by another program after the result was read.";
    const QVector<std::function<void()>> uses = {
        [&] { rs.Field("Title"); },
        [&] { rs.setField("Title", "written"); },
        [&] { rs.Update(); },
        [&] { rs.Delete(); },
    };
    for (const auto& use : uses)
        EXPECT_TRUE(errorOf(use).contains(deleted)) << qPrintable(errorOf(use));
    rs.MoveNext();
    EXPECT_EQ(rs.Field("UniqueID"), QVariant(c));
    rs.MoveLast();
    EXPECT_EQ(rs.Field("Title"), QVariant(QString("c")));
    EXPECT_EQ(db.rows("SELECT UniqueID, Title FROM tblVedivad"), (QVector<QVector<QVariant>>{{a, "a"}, {c, "c"}}));
}

TEST_F(RecordsetTest, TwoControlsOnOneFileKeepTheirPlaces)
{
    const qint64 work = db.addCategory("Work"), home = db.addCategory("Home"), idle = db.addCategory("Idle");
    for (int i = 0; i < 3; ++i)
        db.addNote({work, "w", ""});
    db.addNote({home, "h", ""});

    data::DataControl counter;
    counter.setConnectionString(db.connectionString());
    data::Recordset& categories = open("SELECT * FROM [tblCat]");
    QStringList captions;
    for (; !categories.Eof(); categories.MoveNext()) {
        counter.setRecordSource("SELECT * FROM [tblVedivad] WHERE [CatID] = " + categories.Field("UniqueID").toString());
        counter.Refresh();
        if (counter.recordset().RecordCount() != 0)
            counter.recordset().MoveLast();
        captions << categories.Field("Name").toString() + " (" + QString::number(counter.recordset().RecordCount()) + ")";
    }
    EXPECT_EQ(captions, (QStringList{"Work (3)", "Home (1)", "Idle (0)"}));

    // A write through one control is there for the other's next refresh.
    data::Recordset& rs = open("SELECT * FROM [tblCat] WHERE [UniqueID] = " + QString::number(idle));
    rs.Delete();
    EXPECT_EQ(uniqueIds(counter, "SELECT * FROM [tblCat]"), (QVector<qint64>{work, home}));
}

TEST_F(RecordsetTest, AConnectionStringWithADoubledBackslashOrASemicolonInTheFolderWorks)
{
    db.addCategory("Work");
    control.setConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + db.dir() + "\\\\Vedivad.mdb;Persist Security Info=False");
    EXPECT_EQ(uniqueIds(control, "SELECT * FROM [tblCat]").size(), 1);

    QTemporaryDir parent;
    const QString folder = parent.filePath("my;notes");
    ASSERT_TRUE(QDir().mkpath(folder));
    data::CreateDatabase(folder + "/Vedivad.mdb");
    control.setConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + folder + "\\Vedivad.mdb;Persist Security Info=False");
    EXPECT_TRUE(uniqueIds(control, "SELECT * FROM [tblCat]").isEmpty());

    control.setConnectionString("Provider=Other.Provider;Data Source=" + db.path());
    EXPECT_TRUE(errorOf([&] { control.Refresh(); }).contains("names the provider \"Other.Provider\""));
}

} // namespace
