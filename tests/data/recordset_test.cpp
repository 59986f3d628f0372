// The recordset over a keyset (rows fixed at their first use or counted before it, values read at first use): walking,
// reading, adding, updating, deleting, transactions, closing.
#include "tests/data/DataTest.h"

#include "data/Schema.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <sqlite3.h>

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
    const qint64 id
        = db.addNote({3, "Title", "Body", QDateTime(QDate(2008, 3, 1), QTime(17, 30, 5)), 10, 20, 3000, 4000});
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
    EXPECT_EQ(
        db.rows("SELECT UniqueID, DateID, Title FROM tblVedivad ORDER BY UniqueID"),
        (QVector<QVector<QVariant>>{{first, "2008-03-01 17:30:05", "first"}, {third, "2008-03-01 17:30:05", "third"}}));
}

TEST_F(RecordsetTest, UpdateOfAFetchedRowIsStoredWhenItReturns)
{
    const qint64 id = addNote("note");
    data::Recordset& rs = open("SELECT * FROM [tblVedivad] WHERE [UniqueID] = " + QString::number(id));
    rs.setField("Body", "changed ä");
    rs.setField("WindowTop", 1234.5); // rounded as VB rounds: halves to even
    rs.setField("windowleft", "-15");
    rs.Update();
    EXPECT_EQ(rs.Field("Body"), QVariant(QString("changed ä")));
    EXPECT_EQ(db.rows("SELECT Body, WindowTop, WindowLeft, Title FROM tblVedivad"),
              (QVector<QVector<QVariant>>{{"changed ä", 1234, -15, "note"}}));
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

// A count reads no rows; the rows read after it are the rows it counted, less those another
// program deleted in between: a row added after the count is not among them.
TEST_F(RecordsetTest, TheRowsReadAfterACountAreTheRowsItCounted)
{
    const struct {
        const char* what;
        bool moveLast; // before the rows are read
        QString deleted;
        QVector<QString> walked; // titles, from where the recordset stands
    } cases[] = {
        {"walked from the first row", false, "b", {"a", "c"}},
        {"moved to the last row first", true, "b", {"c"}},
        {"moved to the last row, which is deleted", true, "c", {"b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        db.exec("DELETE FROM tblVedivad");
        for (const char* title : {"a", "b", "c"})
            addNote(title);
        data::Recordset& rs = open("SELECT * FROM [tblVedivad] WHERE [CatID] = 1");
        EXPECT_EQ(rs.RecordCount(), 3);
        if (c.moveLast)
            rs.MoveLast();
        db.exec("DELETE FROM tblVedivad WHERE Title = '" + c.deleted + "'");
        db.addNote({1, "added later", ""});
        EXPECT_EQ(rs.RecordCount(), 3) << "the count stands until the rows are read";

        QVector<QString> walked;
        while (!rs.Eof()) {
            walked.append(rs.Field("Title").toString());
            rs.MoveNext();
        }
        EXPECT_EQ(walked, c.walked);
        EXPECT_EQ(rs.RecordCount(), 2);
    }
}

// Another program writes between the refresh and the rows' use.
TEST_F(RecordsetTest, TheRowsAreFixedAtTheirFirstUseAndEachRowsValuesAreThoseAtItsFirstUse)
{
    const qint64 a = addNote("a"), b = addNote("b");
    data::Recordset& rs = open("SELECT * FROM [tblVedivad] WHERE [CatID] = 1");
    EXPECT_EQ(rs.Field("Title"), QVariant(QString("a")));
    db.exec("UPDATE tblVedivad SET Title = Title || ' changed', CatID = 2");
    db.addNote({1, "added later", ""});

    EXPECT_EQ(rs.RecordCount(), 2);
    EXPECT_EQ(rs.Field("Title"), QVariant(QString("a"))); // read before the change, kept
    rs.MoveNext();
    EXPECT_EQ(rs.Field("UniqueID"), QVariant(b)); // in the result, though it no longer matches
    EXPECT_EQ(rs.Field("Title"), QVariant(QString("b changed")));
    EXPECT_EQ(rs.Field("CatID"), QVariant(qint64(2)));
    rs.MoveNext();
    EXPECT_TRUE(rs.Eof());
    Q_UNUSED(a);
}

TEST_F(RecordsetTest, AWalkPassesOverRowsDeletedByAnotherProgramAfterRefresh)
{
    // Rows 0, 1, 2 in category 1, row 3 alone in category 2.
    const struct {
        const char* what;
        int category;
        QVector<int> deleted;
        QVector<int> remaining;
    } cases[] = {
        {"first", 1, {0}, {1, 2}},        {"middle", 1, {1}, {0, 2}}, {"last", 1, {2}, {0, 1}},
        {"two in a row", 1, {0, 1}, {2}}, {"all", 1, {0, 1, 2}, {}},  {"the only row", 2, {3}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        db.exec("DELETE FROM tblVedivad");
        const QVector<qint64> ids
            = {db.addNote({1, "0", ""}), db.addNote({1, "1", ""}), db.addNote({1, "2", ""}), db.addNote({2, "3", ""})};
        data::Recordset& rs = open("SELECT * FROM [tblVedivad] WHERE [CatID] = " + QString::number(c.category));
        const long refreshed = rs.RecordCount();
        for (const int row : c.deleted)
            db.exec("DELETE FROM tblVedivad WHERE UniqueID = " + QString::number(ids[row]));
        EXPECT_EQ(rs.RecordCount(), refreshed) << "the count stands until the rows are read";

        QVector<qint64> walked, expected;
        while (!rs.Eof()) {
            walked.append(rs.Field("UniqueID").toLongLong());
            EXPECT_EQ(rs.Field("Title"), QVariant(QString::number(ids.indexOf(walked.last()))));
            rs.MoveNext();
        }
        for (const int row : c.remaining)
            expected.append(ids[row]);
        EXPECT_EQ(walked, expected);
        EXPECT_EQ(rs.RecordCount(), expected.size());
        if (!expected.isEmpty()) {
            rs.MoveLast();
            EXPECT_EQ(rs.Field("UniqueID"), QVariant(expected.last())) << "MoveLast passes over the rows found deleted";
        }
    }
}

// Whichever use reads the current row first finds it gone and moves on to the next one.
TEST_F(RecordsetTest, AnyFirstUseOfARowDeletedByAnotherProgramMovesOnToTheNextRow)
{
    const struct {
        const char* use;
        std::function<void(data::Recordset&)> act;
        QVector<QVector<QVariant>> stored; // titles
        long count;
    } cases[] = {
        {"Field", [](data::Recordset& rs) { EXPECT_EQ(rs.Field("Title"), QVariant(QString("c"))); }, {{"a"}, {"c"}}, 2},
        {"setField and Update",
         [](data::Recordset& rs) {
             rs.setField("Title", "written");
             rs.Update();
         },
         {{"a"}, {"written"}},
         2},
        {"Update", [](data::Recordset& rs) { rs.Update(); }, {{"a"}, {"c"}}, 2},
        {"Delete", [](data::Recordset& rs) { rs.Delete(); }, {{"a"}}, 1},
    };
    for (const auto& use : cases) {
        SCOPED_TRACE(use.use);
        db.exec("DELETE FROM tblVedivad");
        addNote("a");
        const qint64 b = addNote("b");
        addNote("c");
        data::Recordset& rs = open("SELECT * FROM [tblVedivad]");
        rs.MoveNext(); // onto b, not read yet
        db.exec("DELETE FROM tblVedivad WHERE UniqueID = " + QString::number(b));
        EXPECT_EQ(errorOf([&] { use.act(rs); }), QString());
        EXPECT_EQ(rs.RecordCount(), use.count);
        EXPECT_EQ(db.rows("SELECT Title FROM tblVedivad ORDER BY UniqueID"), use.stored);
    }
}

TEST_F(RecordsetTest, TextThatIsNotUtf8ReadsAsLatin1)
{
    const struct {
        const char* stored; // the bytes, in hex
        QString read;
    } cases[] = {
        {"636166E9", "caf\u00e9"}, // Latin-1
        {"636166C3A9", "caf\u00e9"}, // UTF-8
        {"E9C3A9", "\u00e9\u00c3\u00a9"}, // not UTF-8 as a whole: every byte is a character
        {"E282AC", "\u20ac"}, // UTF-8 of three bytes
    };
    addNote("note");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        db.exec(QStringLiteral("UPDATE tblVedivad SET Body = CAST(X'%1' AS TEXT)").arg(c.stored));
        data::Recordset& rs = open("SELECT * FROM [tblVedivad]");
        EXPECT_EQ(rs.Field("Body"), QVariant(c.read));
        // A save that leaves the body alone leaves its bytes alone.
        rs.setField("Title", "saved");
        rs.Update();
        EXPECT_EQ(db.rows("SELECT hex(Body), Title FROM tblVedivad"),
                  (QVector<QVector<QVariant>>{{c.stored, "saved"}}));
    }
}

TEST_F(RecordsetTest, AfterTheLastCloseTheFileAloneHoldsEverySave)
{
    // The program's two controls, and another program that has the file open throughout: with
    // it there, SQLite does not copy the log into the file by itself at the last close.
    data::DataControl counter;
    counter.setConnectionString(db.connectionString());
    const qint64 first = addNote("first");
    const qint64 second = db.addNote({1, "second", ""});
    for (int i = 0; i < 5; ++i) {
        data::Recordset& rs = open("SELECT * FROM [tblVedivad] WHERE [UniqueID] = " + QString::number(first));
        rs.setField("Body", "saved " + QString::number(i));
        rs.Update();
    }
    counter.setRecordSource("SELECT * FROM [tblVedivad] WHERE [UniqueID] = " + QString::number(second));
    counter.Refresh();
    counter.recordset().Delete();
    counter.Close();
    control.Close();
    EXPECT_TRUE(errorOf([&] { control.recordset().Eof(); }).contains("The recordset is closed"));

    const QFileInfo wal(db.path() + "-wal");
    EXPECT_TRUE(!wal.exists() || wal.size() == 0) << wal.size();
    QTemporaryDir copy;
    ASSERT_TRUE(QFile::copy(db.path(), copy.filePath("Vedivad.mdb")));
    sqlite3* alone = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(copy.filePath("Vedivad.mdb")).constData(), &alone, SQLITE_OPEN_READONLY,
                              nullptr),
              SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(alone,
                                 "SELECT group_concat(UniqueID || ' ' || Title || ' ' || Body, ', ') FROM tblVedivad",
                                 -1, &statement, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    EXPECT_EQ(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))),
              QString::number(first) + " first saved 4");
    sqlite3_finalize(statement);
    sqlite3_close(alone);

    // A closed control opens a new connection at its next refresh.
    EXPECT_EQ(uniqueIds(control, "SELECT * FROM [tblVedivad]"), (QVector<qint64>{first}));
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
        counter.setRecordSource("SELECT * FROM [tblVedivad] WHERE [CatID] = "
                                + categories.Field("UniqueID").toString());
        counter.Refresh();
        if (counter.recordset().RecordCount() != 0)
            counter.recordset().MoveLast();
        captions << categories.Field("Name").toString() + " (" + QString::number(counter.recordset().RecordCount())
                + ")";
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
    control.setConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + db.dir()
                                + "\\\\Vedivad.mdb;Persist Security Info=False");
    EXPECT_EQ(uniqueIds(control, "SELECT * FROM [tblCat]").size(), 1);

    QTemporaryDir parent;
    const QString folder = parent.filePath("my;notes");
    ASSERT_TRUE(QDir().mkpath(folder));
    data::CreateDatabase(folder + "/Vedivad.mdb");
    control.setConnectionString(testsupport::connectionStringFor(folder));
    EXPECT_TRUE(uniqueIds(control, "SELECT * FROM [tblCat]").isEmpty());

    control.setConnectionString("Provider=Other.Provider;Data Source=" + db.path());
    EXPECT_TRUE(errorOf([&] { control.Refresh(); }).contains("names the provider \"Other.Provider\""));
}

// The connection string joins the program's folder and "\Vedivad.mdb" as they stand. The
// database found is the one in that folder, whatever its name holds, even where reading its
// backslashes as separators names another database (a decoy here).
TEST(DataSourceTest, TheDatabaseInTheProgramsFolderIsFoundWhateverItsNameHolds)
{
    const QString names[] = {
        "back\\slash", // back\slash: the decoy in back/slash
        "\\", // a folder named \ in the root: two backslashes in a row; the decoy in the root
        "ends in\\", // the decoy in "ends in"
        "two\\\\in a row", // the decoy in "two/in a row"
        "my;notes",
        "  spaces  around  ",
        "Заметки 笔记 ملاحظات",
        "ü\\;=x", // the decoy in "ü/;=x"
    };
    // A database whose one category is named `category`.
    const auto makeDatabase = [](const QString& path, const QString& category) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        data::CreateDatabase(path);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
        const QString insert = "INSERT INTO tblCat(Name) VALUES('" + QString(category).replace("'", "''") + "')";
        EXPECT_EQ(sqlite3_exec(db, insert.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    };
    for (const QString& name : names) {
        QTemporaryDir root;
        const QString folder = root.path() + "/" + name;
        makeDatabase(folder + "/Vedivad.mdb", name);
        const QString separators = QDir::cleanPath(QString(folder + "\\Vedivad.mdb").replace('\\', '/'));
        if (!QFileInfo::exists(separators))
            makeDatabase(separators, "decoy");

        data::DataControl control;
        control.setConnectionString(testsupport::connectionStringFor(folder));
        control.setRecordSource("SELECT * FROM [tblCat]");
        control.Refresh();
        ASSERT_FALSE(control.recordset().Eof()) << name.toStdString();
        EXPECT_EQ(control.recordset().Field("Name").toString().toStdString(), name.toStdString());
    }
}

} // namespace
