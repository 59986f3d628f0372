// Files that are not a Vedivad database, values that do not fit, a locked database:
// each is a DataError a person can act on, and nothing is changed by it.
#include "tests/data/DataTest.h"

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
    QByteArray jet(256, '\0');
    jet.replace(4, 15, "Standard Jet DB");
    const struct {
        const char* what;
        QByteArray content;   // no file at all when null
        QString says;
    } cases[] = {
        {"missing", QByteArray(), "was not found"},
        {"Access", jet, "is an Access (Jet) database"},
        {"text", "a shopping list\n", "is not a Vedivad database (it is not an SQLite database file)"},
        {"empty", "", "is not a Vedivad database"},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath("Vedivad.mdb");
        if (!c.content.isNull()) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.content);
        }
        data::DataControl control;
        control.setConnectionString(connectionStringFor(dir.path()));
        control.setRecordSource("SELECT * FROM [tblCat]");
        const QString error = errorOf([&] { control.Refresh(); });
        EXPECT_TRUE(error.contains(c.says) && error.contains(path)) << c.what << ": " << error.toStdString();
        EXPECT_EQ(QFileInfo::exists(path), !c.content.isNull()) << c.what << ": the attempt creates no file";
        if (!c.content.isNull()) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), c.content) << c.what;
        }
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), c.content.isNull() ? 0 : 1) << c.what;
    }
}

TEST(DatabaseFile, AnSqliteFileWithoutOurTablesOrFieldsSaysWhatIsMissing)
{
    QTemporaryDir dir;
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(dir.filePath("Vedivad.mdb").toUtf8().constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE tblVedivad (UniqueID INTEGER PRIMARY KEY, Title TEXT)", nullptr, nullptr, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE tblCat (Name TEXT)", nullptr, nullptr, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "INSERT INTO tblVedivad (Title) VALUES ('x')", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    data::DataControl control;
    control.setConnectionString(connectionStringFor(dir.path()));
    control.setRecordSource("SELECT * FROM [tblCat]");
    EXPECT_TRUE(errorOf([&] { control.Refresh(); }).contains("The table tblCat of the database file \"" + dir.filePath("Vedivad.mdb") + "\" has no field UniqueID"));
    control.setRecordSource("SELECT * FROM [tblVedivad]");
    control.Refresh();
    EXPECT_EQ(control.recordset().Field("Title"), QVariant(QString("x")));
    EXPECT_TRUE(errorOf([&] { control.recordset().Field("Body"); }).contains("The field Body is not in table tblVedivad"));

    // The engine keeps the file in WAL mode, whatever made it.
    ASSERT_EQ(sqlite3_open(dir.filePath("Vedivad.mdb").toUtf8().constData(), &db), SQLITE_OK);
    sqlite3_stmt* mode = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &mode, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(mode), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(mode, 0)), "wal");
    sqlite3_finalize(mode);
    sqlite3_close(db);
}

class FieldValuesTest : public datatest::DataTest {
protected:
    void SetUp() override
    {
        note = db.addNote({1, "title", "body"});
        control.setRecordSource("SELECT * FROM [tblVedivad]");
        control.Refresh();
    }
    qint64 note = 0;
};

TEST_F(FieldValuesTest, ValuesThatDoNotFitAreRefusedAndNothingIsWritten)
{
    const QVector<QVector<QVariant>> before = db.rows("SELECT * FROM tblVedivad");
    const struct {
        const char* field;
        QVariant value;
        QString says;
    } cases[] = {
        {"Title", QString(256, 'x'), "does not fit the field Title of table tblVedivad: it is 256 characters long, and the field holds at most 255"},
        {"WindowTop", "abc", "field WindowTop of table tblVedivad: a whole number is expected"},
        {"CatID", qint64(1) << 31, "out of the range of a 32-bit whole number"},
        {"DateID", "2/30/2008", "a date between the years 100 and 9999 is expected"},
        {"DateID", 5, "a date between"},
        {"UniqueID", 7, "numbered by the database; it cannot be written"},
        {"Colour", "red", "The field Colour is not in table tblVedivad"},
    };
    data::Recordset& rs = control.recordset();
    for (const auto& c : cases) {
        const QString error = errorOf([&] {
            rs.setField(c.field, c.value);
            rs.Update();
        });
        EXPECT_TRUE(error.contains(c.says)) << c.field << ": " << error.toStdString();
    }
    EXPECT_EQ(db.rows("SELECT * FROM tblVedivad"), before);

    rs.setField("Title", QString(255, QChar(0xe4)));
    rs.setField("DateID", "3/1/2008 5:30:00 PM");
    rs.Update();
    EXPECT_EQ(db.rows("SELECT length(Title), DateID FROM tblVedivad"), (QVector<QVector<QVariant>>{{255, "2008-03-01 17:30:00"}}));
}

TEST_F(FieldValuesTest, AWriteTheDatabaseRefusesLeavesTheFileAsItWas)
{
    db.exec("CREATE TRIGGER refuse BEFORE INSERT ON tblVedivad BEGIN SELECT RAISE(ABORT, 'no more notes'); END");
    data::Recordset& rs = control.recordset();
    rs.AddNew();
    rs.setField("Title", "new");
    EXPECT_TRUE(errorOf([&] { rs.Update(); }).contains("no more notes"));
    EXPECT_EQ(db.scalar("SELECT count(*) FROM tblVedivad"), QVariant(qint64(1)));
    EXPECT_EQ(db.scalar("SELECT count(*) FROM sqlite_sequence WHERE seq > 1"), QVariant(qint64(0)));
}

TEST_F(FieldValuesTest, ALockedDatabaseIsReportedAfterWaiting)
{
    db.exec("BEGIN IMMEDIATE");   // another program is writing and does not finish
    data::Recordset& rs = control.recordset();
    rs.setField("Body", "mine");
    EXPECT_TRUE(errorOf([&] { rs.Update(); }).contains("the database file \"" + db.path() + "\" is locked by another program (waited 5 seconds)"));
    db.exec("ROLLBACK");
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
        file.write("precious");
    }
    EXPECT_TRUE(errorOf([&] { data::CreateDatabase(path); }).contains("\"" + path + "\" already exists; it was left as it is"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "precious");
}

} // namespace
