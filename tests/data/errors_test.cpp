// Files that are not a Vedivad database, values that do not fit, a locked database:
// each is a DataError a person can act on, and nothing is changed by it.
#include "tests/data/DataTest.h"

#include "data/Connection.h"
#include "data/Schema.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <sqlite3.h>

namespace {

using datatest::errorOf;

using testsupport::connectionStringFor;

TEST(DatabaseFile, WhatIsNotAVedivadDatabaseIsNamedAndLeftAlone)
{
    // 256 zero bytes with the text "Standard Jet DB" written over bytes 4 to 18, so the file
    // carries the marking that the expected message names as an Access (Jet) database.
    QByteArray jet(256, '\0');
    jet.replace(4, 15, "Standard Jet DB");
    const struct {
        const char* what;
        // QByteArray() is null while "" is a non-null empty array. That is how "missing" (nothing
        // written) and "empty" (a zero-byte file) differ in the loop below.
        QByteArray content; // no file at all when null
        QString says;
    } cases[] = {
        {"missing", QByteArray(), "was not found"},
        {"Access", jet, "is an Access (Jet) database"},
        {"text", "a shopping list\n", "is not a Vedivad database (it is not an SQLite database file)"},
        {"empty", "", "is not a Vedivad database"},
    };
    for (const auto& c : cases) {
        // A new temporary folder for each case, so no file from one case is left for the next.
        QTemporaryDir dir;
        const QString path = dir.filePath("Vedivad.mdb");
        if (!c.content.isNull()) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.content);
        }
        data::DataControl control;
        // connectionStringFor is given the folder, not the file. The engine is expected to find
        // Vedivad.mdb inside it, which is the path every message must quote.
        control.setConnectionString(connectionStringFor(dir.path()));
        control.setRecordSource("SELECT * FROM [tblCat]");
        // errorOf runs the lambda and returns the text of the error it raised.
        const QString error = errorOf([&] { control.Refresh(); });
        EXPECT_TRUE(error.contains(c.says) && error.contains(path)) << c.what << ": " << error.toStdString();
        // For the missing case the file must still be absent afterwards: a failed open must not
        // leave a new database behind.
        EXPECT_EQ(QFileInfo::exists(path), !c.content.isNull()) << c.what << ": the attempt creates no file";
        if (!c.content.isNull()) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            // Compared byte for byte, so a failed open that touched even a header would show here.
            EXPECT_EQ(file.readAll(), c.content) << c.what;
        }
        // Exactly the file written or none: the failed open leaves no journal, log or other side
        // file in the folder.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), c.content.isNull() ? 0 : 1) << c.what;
    }
}

// The file is built with plain sqlite3 calls, so it has tblCat without UniqueID and tblVedivad
// with only two fields. Each missing field must be reported by name when it is used.
TEST(DatabaseFile, AnSqliteFileWithoutOurTablesOrFieldsSaysWhatIsMissing)
{
    QTemporaryDir dir;
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(dir.filePath("Vedivad.mdb").toUtf8().constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE tblVedivad (UniqueID INTEGER PRIMARY KEY, Title TEXT)", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE tblCat (Name TEXT)", nullptr, nullptr, nullptr), SQLITE_OK);
    // One row, so the recordset over tblVedivad below has a current row whose Title can be read.
    ASSERT_EQ(sqlite3_exec(db, "INSERT INTO tblVedivad (Title) VALUES ('x')", nullptr, nullptr, nullptr), SQLITE_OK);
    // Closed before the engine opens the file, so no handle of the test holds it meanwhile.
    sqlite3_close(db);

    data::DataControl control;
    control.setConnectionString(connectionStringFor(dir.path()));
    control.setRecordSource("SELECT * FROM [tblCat]");
    // The message names the table, the quoted path and the missing field.
    EXPECT_TRUE(errorOf([&] { control.Refresh(); })
                    .contains("The table tblCat of the database file \"" + dir.filePath("Vedivad.mdb")
                              + "\" has no field UniqueID"));
    control.setRecordSource("SELECT * FROM [tblVedivad]");
    // This Refresh succeeds although tblVedivad lacks most fields. A missing field such as Body is
    // an error only when it is read.
    control.Refresh();
    EXPECT_EQ(control.recordset().Field("Title"), QVariant(QString("x")));
    EXPECT_TRUE(
        errorOf([&] { control.recordset().Field("Body"); }).contains("The field Body is not in table tblVedivad"));

    // The engine keeps the file in WAL mode, whatever made it.
    ASSERT_EQ(sqlite3_open(dir.filePath("Vedivad.mdb").toUtf8().constData(), &db), SQLITE_OK);
    sqlite3_stmt* mode = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &mode, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(mode), SQLITE_ROW);
    // The file was made in SQLite's default journal mode. Reading "wal" through a new connection
    // shows that the engine switched the mode and that the setting stays in the file.
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(mode, 0)), "wal");
    sqlite3_finalize(mode);
    sqlite3_close(db);
}

class FieldValuesTest : public datatest::DataTest {
protected:
    void SetUp() override
    {
        // The fixture's one note. The control's recordset is refreshed after it, so every test
        // starts standing on that row.
        note = db.addNote({1, "title", "body"});
        control.setRecordSource("SELECT * FROM [tblVedivad]");
        control.Refresh();
    }
    qint64 note = 0;
};

TEST_F(FieldValuesTest, ValuesThatDoNotFitAreRefusedAndNothingIsWritten)
{
    // All rows, compared once after every case, so a partial write by any of them shows.
    const QVector<QVector<QVariant>> before = db.rows("SELECT * FROM tblVedivad");
    const struct {
        const char* field;
        QVariant value;
        QString says;
    } cases[] = {
        {"Title", QString(256, 'x'),
         "does not fit the field Title of table tblVedivad: it is 256 characters long, and the field holds at most "
         "255"},
        {"WindowTop", "abc", "field WindowTop of table tblVedivad: a whole number is expected"},
        {"CatID", qint64(1) << 31, "out of the range of a 32-bit whole number"},
        {"DateID", "2/30/2008", "a date between the years 100 and 9999 is expected"},
        {"DateID", 5, "a date between"},
        {"UniqueID", 7, "numbered by the database; it cannot be written"},
        {"Colour", "red", "The field Colour is not in table tblVedivad"},
    };
    // The same recordset and row take every case in turn.
    data::Recordset& rs = control.recordset();
    for (const auto& c : cases) {
        const QString error = errorOf([&] {
            rs.setField(c.field, c.value);
            rs.Update();
        });
        EXPECT_TRUE(error.contains(c.says)) << c.field << ": " << error.toStdString();
    }
    EXPECT_EQ(db.rows("SELECT * FROM tblVedivad"), before);

    // The limit counts characters: 255 copies of U+00E4 are 510 bytes in UTF-8 and are still
    // accepted.
    rs.setField("Title", QString(255, QChar(0xe4)));
    // A month/day/year date with a 12-hour time. The check below expects it stored as 2008-03-01
    // 17:30:00.
    rs.setField("DateID", "3/1/2008 5:30:00 PM");
    rs.Update();
    // SQLite's length() counts the characters of a text, so 255 shows the whole title was stored.
    EXPECT_EQ(db.rows("SELECT length(Title), DateID FROM tblVedivad"),
              (QVector<QVector<QVariant>>{{255, "2008-03-01 17:30:00"}}));
}

TEST_F(FieldValuesTest, TextIsCountedInCharactersAsTheDatabaseCountsThem)
{
    // U+1F600 lies outside the Basic Multilingual Plane, so QString holds it as a surrogate pair:
    // size() is 2 but length() in SQLite is 1. For example, 200 of them are 400 UTF-16 units yet
    // fit in 255.
    const QString emoji = QString::fromUcs4(U"\U0001F600"); // one character, two UTF-16 units
    const struct {
        QString title;
        QString says; // empty when it is stored
    } cases[] = {
        {emoji.repeated(200), ""},
        {emoji.repeated(255), ""},
        {QString(254, 'x') + emoji, ""},
        {emoji.repeated(256), "it is 256 characters long, and the field holds at most 255"},
        {"x" + emoji.repeated(300),
         "The value \"x" + emoji.repeated(19)
             + "...\" does not fit the field Title of table tblVedivad: it is 301 characters long"},
    };
    // The last case shows the message quotes only the start of a long value: "x" and 19 emoji, 20
    // characters, then "...". It is cut by characters, so no emoji is split.
    data::Recordset& rs = control.recordset();
    for (const auto& c : cases) {
        // The title before this case. A refused value must leave it in place.
        const QString before = db.scalar("SELECT Title FROM tblVedivad").toString();
        const QString error = errorOf([&] {
            rs.setField("Title", c.title);
            rs.Update();
        });
        // An empty says means the write must succeed with no error; otherwise the error must
        // contain it.
        EXPECT_TRUE(c.says.isEmpty() ? error.isEmpty() : error.contains(c.says)) << error.toStdString();
        // A stored title reads back whole; a refused one leaves the previous case's title.
        EXPECT_EQ(db.scalar("SELECT Title FROM tblVedivad").toString(), c.says.isEmpty() ? c.title : before);
    }
}

TEST_F(FieldValuesTest, ARefusalByTheDatabaseNamesItsCause)
{
    // The trigger aborts only when the title is 'refused', and its RAISE text is the cause the
    // message must repeat.
    db.exec("CREATE TRIGGER refuse BEFORE INSERT ON tblVedivad WHEN NEW.Title = 'refused' BEGIN SELECT RAISE(ABORT, "
            "'no more notes'); END");
    // NOT NULL UNIQUE on Code and the reference on CatID give the null, duplicate and missing-row
    // cases.
    db.exec("CREATE TABLE tblExtra (Code TEXT NOT NULL UNIQUE, CatID INTEGER REFERENCES tblCat (UniqueID))");
    const qint64 category = db.addCategory("Work");
    data::Connection connection(db.path());
    connection.execute("PRAGMA foreign_keys = ON", {});
    // Row 'a' refers to the category. It makes the second 'a' a duplicate and the delete of that
    // category a broken reference.
    connection.execute("INSERT INTO tblExtra (Code, CatID) VALUES ('a', ?)", {category});
    const QString file = "the database file \"" + db.path() + "\"";
    const struct {
        const char* sql;
        QVariant value;
        QString says;
    } cases[] = {
        {"INSERT INTO tblCat (Name) VALUES (?)", QString(256, 'x'),
         "a value does not meet the rule \"Name is text of at most 255 characters\" of " + file},
        {"UPDATE tblVedivad SET WindowTop = ?", "high",
         "a value does not meet the rule \"WindowTop is a 32-bit whole number\" of " + file},
        {"INSERT INTO tblVedivad (Title) VALUES (?)", "refused",
         "a rule of " + file + " refused the change: no more notes."},
        {"INSERT INTO tblExtra (Code) VALUES (?)", QVariant(), "the field tblExtra.Code must have a value in " + file},
        {"INSERT INTO tblExtra (Code) VALUES (?)", "a",
         file + " already holds a row with this value of tblExtra.Code."},
        {"INSERT INTO tblExtra (Code, CatID) VALUES ('b', ?)", 99,
         "the change would leave a row that refers to a row " + file + " does not hold."},
        {"DELETE FROM tblCat WHERE UniqueID = ?", category,
         "the change would leave a row that refers to a row " + file + " does not hold."},
    };
    // Rows of all three tables touched by the cases, in one two-column result, compared after the
    // loop so that any write shows.
    const auto before = db.rows("SELECT * FROM tblExtra UNION ALL SELECT UniqueID, Name FROM tblCat UNION ALL SELECT "
                                "UniqueID, WindowTop FROM tblVedivad");
    for (const auto& c : cases) {
        const QString error = errorOf([&] { connection.execute(c.sql, {c.value}); });
        // startsWith: the message must open with this prefix, not merely contain the cause.
        EXPECT_TRUE(error.startsWith("Could not store the changes: " + c.says)) << c.sql << ": " << error.toStdString();
    }
    EXPECT_EQ(db.rows("SELECT * FROM tblExtra UNION ALL SELECT UniqueID, Name FROM tblCat UNION ALL SELECT UniqueID, "
                      "WindowTop FROM tblVedivad"),
              before);
}

TEST_F(FieldValuesTest, AWriteTheDatabaseRefusesLeavesTheFileAsItWas)
{
    // This trigger has no condition, so every insert into tblVedivad fails.
    db.exec("CREATE TRIGGER refuse BEFORE INSERT ON tblVedivad BEGIN SELECT RAISE(ABORT, 'no more notes'); END");
    data::Recordset& rs = control.recordset();
    rs.AddNew();
    rs.setField("Title", "new");
    EXPECT_TRUE(errorOf([&] { rs.Update(); }).contains("no more notes"));
    EXPECT_EQ(db.scalar("SELECT count(*) FROM tblVedivad"), QVariant(qint64(1)));
    // No counter in sqlite_sequence passes 1, so the aborted insert used up no UniqueID.
    EXPECT_EQ(db.scalar("SELECT count(*) FROM sqlite_sequence WHERE seq > 1"), QVariant(qint64(0)));
}

TEST_F(FieldValuesTest, ALockedDatabaseIsReportedAfterWaiting)
{
    // BEGIN IMMEDIATE takes SQLite's write lock at once and keeps it until ROLLBACK, so the
    // recordset's write must wait.
    db.exec("BEGIN IMMEDIATE"); // another program is writing and does not finish
    data::Recordset& rs = control.recordset();
    rs.setField("Body", "mine");
    EXPECT_TRUE(errorOf([&] {
                    rs.Update();
                }).contains("the database file \"" + db.path() + "\" is locked by another program (waited 5 seconds)"));
    db.exec("ROLLBACK");
    // No new setField: the value set before the failed Update is still pending and is written now.
    rs.Update();
    EXPECT_EQ(db.scalar("SELECT Body FROM tblVedivad"), QVariant(QString("mine")));
}

TEST(CreateDatabase, RefusesAnExistingFileAndLeavesItAlone)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Vedivad.mdb");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Bytes that are not a database, so the check below shows whether CreateDatabase overwrote
        // them.
        file.write("precious");
    }
    EXPECT_TRUE(
        errorOf([&] { data::CreateDatabase(path); }).contains("\"" + path + "\" already exists; it was left as it is"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "precious");
}

} // namespace
