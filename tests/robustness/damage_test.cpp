// A damaged file, or one that is not ours: a clear message, and the file is never written,
// "repaired" or replaced behind the user's back.
#include "tests/robustness/Files.h"

#include "data/BusyWait.h"
#include "data/DataControl.h"
#include "data/DataError.h"
#include "data/Schema.h"
#include "data/SoundCheck.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <thread>

namespace {

using robustness::connectionStringFor;
using robustness::contentOf;
using robustness::errorOf;

constexpr int PageSize = 4096;

void write(const QString& path, const QByteArray& content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(content), content.size());
}

// A Vedivad database of many pages, written through the engine and closed, so that the
// whole of it is in the one file.
QByteArray soundDatabase()
{
    QTemporaryDir dir;
    data::CreateDatabase(dir.filePath("Vedivad.mdb"));
    {
        data::DataControl control;
        control.setConnectionString(connectionStringFor(dir.path()));
        control.BeginTrans();
        control.setRecordSource("SELECT * FROM [tblVedivad]");
        control.Refresh();
        for (int i = 0; i < 300; ++i) {
            control.recordset().AddNew();
            control.recordset().setField("CatID", i % 7);
            control.recordset().setField("Title", QStringLiteral("note %1").arg(i));
            control.recordset().setField("Body", QString(1000, QChar(u'a' + i % 26)));
            control.recordset().Update();
        }
        control.CommitTrans();
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Vedivad.mdb"});
    return contentOf(dir.filePath("Vedivad.mdb"));
}

QByteArray foreignDatabase()
{
    QTemporaryDir dir;
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(dir.filePath("other.db").toUtf8().constData(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db,
                           "CREATE TABLE contacts (name TEXT, phone TEXT); INSERT INTO contacts VALUES ('Ann', '555')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    return contentOf(dir.filePath("other.db"));
}

QByteArray garbled(QByteArray content, qsizetype from, qsizetype length)
{
    for (qsizetype i = from; i < from + length; ++i)
        content[i] = char((i * 7919) ^ 0x5a);
    return content;
}

// A Vedivad database of `notes` notes of 1000 characters each (about that many KB), made with
// plain SQLite and still open on the connection returned.
sqlite3* largeDatabase(const QString& path, int notes)
{
    data::CreateDatabase(path);
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    const QByteArray fill = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
        + QByteArray::number(notes)
        + ") INSERT INTO tblVedivad (CatID, Title, Body) SELECT i % 50, 'note ' || i, printf('%.1000c', 'x') FROM n";
    EXPECT_EQ(sqlite3_exec(db, fill.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    return db;
}

void addNote(data::DataControl& control)
{
    control.setRecordSource("SELECT * FROM [tblVedivad]");
    control.Refresh();
    control.recordset().AddNew();
    control.recordset().setField("CatID", 1);
    control.recordset().setField("Title", QStringLiteral("written"));
    control.recordset().Update();
}

// Holds every check of a file at its start while it lives.
struct HeldChecks {
    HeldChecks() { data::testing::holdChecks(true); }
    ~HeldChecks() { data::testing::holdChecks(false); }
};

TEST(DamagedDatabase, IsReportedClearlyAndNeverWritten)
{
    const QByteArray sound = soundDatabase();
    ASSERT_GT(sound.size(), 20 * PageSize);
    const struct {
        const char* what;
        QByteArray content;
        QString says; // %1 the file
    } cases[] = {
        {"empty", "", "The file \"%1\" is not a Vedivad database (it is not an SQLite database file)"},
        {"cut inside its header", sound.left(60), "the database file \"%1\" is damaged"},
        {"cut in half", sound.left(sound.size() / 2), "the database file \"%1\" is damaged"},
        {"cut at an odd length", sound.left(sound.size() - 1000), "the database file \"%1\" is damaged"},
        {"garbled pages of notes", garbled(sound, 10 * PageSize, 3 * PageSize), "the database file \"%1\" is damaged"},
        {"garbled list of tables", garbled(sound, 100, PageSize - 100), "the database file \"%1\" is damaged"},
        {"garbled header", garbled(sound, 16, 84), "the database file \"%1\" is damaged"},
        {"a stranger's SQLite file", foreignDatabase(),
         "The database file \"%1\" has no table tblCat: it is not a Vedivad database"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = dir.filePath("Vedivad.mdb");
        write(path, c.content);

        QString error;
        {
            data::DataControl control;
            control.setConnectionString(connectionStringFor(dir.path()));
            // The start-up's first read, then every note, as far as the program gets, and a
            // new note, which waits for the check of the whole file.
            try {
                for (const char* sql : {"SELECT * FROM [tblCat]", "SELECT * FROM [tblVedivad]"}) {
                    control.setRecordSource(sql);
                    control.Refresh();
                }
                addNote(control);
            } catch (const data::DataError& e) {
                error = QString::fromStdString(e.what());
            }
        }
        EXPECT_TRUE(error.contains(QString(c.says).arg(path))) << error.toStdString();
        EXPECT_TRUE(contentOf(path) == c.content) << "the file is left exactly as it was";
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Vedivad.mdb"})
            << "nothing is left beside it";
    }
}

// The check of the whole file is held at its start: opening, reading and closing go on
// without it, so none of them can have waited for it.
TEST(DamagedDatabase, OpeningReadingAndClosingWaitForNoCheck)
{
    const QByteArray sound = soundDatabase();
    QTemporaryDir dir;
    const QString path = dir.filePath("Vedivad.mdb");
    write(path, sound);
    HeldChecks held;
    {
        data::DataControl control;
        control.setConnectionString(connectionStringFor(dir.path()));
        control.setRecordSource("SELECT * FROM [tblVedivad] WHERE [CatID] = 3");
        control.Refresh();
        EXPECT_EQ(control.recordset().RecordCount(), 300 / 7 + 1);
        EXPECT_EQ(control.recordset().Field("Title").toString(), "note 3");
        EXPECT_EQ(data::testing::writesWaiting(), 0);
    }
    EXPECT_TRUE(contentOf(path) == sound);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Vedivad.mdb"})
        << "the log is gone with the last connection";
}

// A write waits for the check's verdict, then stores (a sound file) or is refused with the
// damage described and the file left exactly as it was; reads before the verdict go on, and
// once the file is known to be damaged, a read reports it too.
TEST(DamagedDatabase, AWriteWaitsForTheVerdictAndObeysIt)
{
    const QByteArray sound = soundDatabase();
    const struct {
        const char* what;
        QByteArray content;
        QString says; // %1 the file; empty when the write is stored
    } cases[] = {
        {"sound", sound, ""},
        {"garbled pages of notes", garbled(sound, 10 * PageSize, 3 * PageSize),
         "Could not open the database: the database file \"%1\" is damaged ("},
        {"ending inside a page", sound + QByteArray(100, '\0'),
         "Could not open the database: the database file \"%1\" is damaged (it ends in the middle of a page)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = dir.filePath("Vedivad.mdb");
        write(path, c.content);
        auto held = std::make_unique<HeldChecks>();
        data::DataControl control;
        control.setConnectionString(connectionStringFor(dir.path()));
        control.setRecordSource("SELECT * FROM [tblCat]");
        control.Refresh(); // reads before the verdict, of pages that are whole

        // The control is the writer's alone until it is joined.
        std::atomic<bool> written = false;
        QString error;
        const auto addCategory = [&] {
            control.recordset().AddNew();
            control.recordset().setField("Name", QStringLiteral("written"));
            control.recordset().Update();
        };
        std::thread writer([&] {
            try {
                addCategory();
            } catch (const data::DataError& e) {
                error = QString::fromStdString(e.what());
            }
            written = true;
        });
        const bool waiting = QTest::qWaitFor([] { return data::testing::writesWaiting() == 1; }, 10000);
        EXPECT_TRUE(waiting) << "the write waits for the verdict";
        EXPECT_FALSE(written);
        EXPECT_TRUE(contentOf(path) == c.content) << "nothing is written while the verdict is out";
        held.reset();
        writer.join();
        EXPECT_EQ(data::testing::writesWaiting(), 0);
        if (c.says.isEmpty()) {
            EXPECT_EQ(error.toStdString(), "");
            control.Close();
            EXPECT_EQ(robustness::scalarOf(path, "SELECT count(*) FROM tblCat WHERE Name = 'written'").toLongLong(), 1);
        } else {
            EXPECT_TRUE(error.startsWith(QString(c.says).arg(path))) << error.toStdString();
            EXPECT_EQ(errorOf(addCategory).toStdString(), error.toStdString()) << "and every later write";
            EXPECT_EQ(errorOf([&] { control.Refresh(); }).toStdString(), error.toStdString())
                << "and every later read, once the damage is known";
            control.Close();
            EXPECT_TRUE(contentOf(path) == c.content) << "the file is left exactly as it was";
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Vedivad.mdb"});
        }
    }
}

// Closing the file while its check reads it ends the check (interrupted, its thread joined):
// the close returns, the file is left as it was with nothing beside it, and the next opening
// checks the file again before its first write.
TEST(DamagedDatabase, ClosingEndsACheckUnderWay)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Vedivad.mdb");
    // About 40 MB: long enough to check that a close comes while it runs.
    sqlite3_close(largeDatabase(path, 40000));
    const QByteArray content = contentOf(path);
    for (int opening = 0; opening < 3; ++opening) {
        data::DataControl control;
        control.setConnectionString(connectionStringFor(dir.path()));
        control.setRecordSource("SELECT * FROM [tblCat]");
        control.Refresh();
    }
    EXPECT_TRUE(contentOf(path) == content);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Vedivad.mdb"});

    HeldChecks held;
    data::DataControl control;
    control.setConnectionString(connectionStringFor(dir.path()));
    control.setRecordSource("SELECT * FROM [tblCat]");
    control.Refresh();
    std::atomic<bool> written = false;
    std::thread writer([&] { written = errorOf([&] { addNote(control); }).isEmpty(); });
    EXPECT_TRUE(QTest::qWaitFor([] { return data::testing::writesWaiting() == 1; }, 10000))
        << "a check cancelled is no verdict";
    data::testing::holdChecks(false);
    writer.join();
    EXPECT_TRUE(written) << "stored once the new check found the file sound";
}

// Saves left in the write-ahead log by an earlier run, and a close while the check of a large
// file still reads: the close waits for the verdict and copies the log into the file, so that
// the file alone holds every save.
TEST(DamagedDatabase, ClosingRightAfterTheStartLeavesTheFileWholeOnItsOwn)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Vedivad.mdb");
    {
        sqlite3* db = largeDatabase(path, 20000);
        // The earlier run's last save stays in the log, as when it ended before its check did.
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        EXPECT_EQ(sqlite3_exec(db, "INSERT INTO tblCat (Name) VALUES ('saved last')", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    ASSERT_GT(QFileInfo(path + "-wal").size(), 0);
    {
        data::DataControl control;
        control.setConnectionString(connectionStringFor(dir.path()));
        control.setRecordSource("SELECT * FROM [tblCat]");
        control.Refresh();
    }
    EXPECT_EQ(QFileInfo(path + "-wal").size(), 0) << "absent or empty";
    QTemporaryDir copy;
    ASSERT_TRUE(QFile::copy(path, copy.filePath("Vedivad.mdb")));
    EXPECT_EQ(
        robustness::scalarOf(copy.filePath("Vedivad.mdb"), "SELECT count(*) FROM tblCat WHERE Name = 'saved last'")
            .toLongLong(),
        1);
}

// At the end of a session the writes share one deadline: one that comes before the verdict
// stores nothing, and the file is left as it was.
TEST(DamagedDatabase, AWriteWaitsForTheVerdictNoLongerThanItsDeadline)
{
    const QByteArray sound = soundDatabase();
    QTemporaryDir dir;
    const QString path = dir.filePath("Vedivad.mdb");
    write(path, sound);
    auto held = std::make_unique<HeldChecks>();
    data::DataControl control;
    control.setConnectionString(connectionStringFor(dir.path()));
    QElapsedTimer timer;
    timer.start();
    {
        data::BusyDeadline deadline(std::chrono::milliseconds(300));
        EXPECT_EQ(errorOf([&] { addNote(control); }),
                  "Vedivad had not finished checking that the database file \"" + path
                      + "\" is sound when the time for saving ran out: nothing was written.");
    }
    EXPECT_LT(timer.elapsed(), 2000);
    EXPECT_TRUE(contentOf(path) == sound);
    held.reset();
    EXPECT_EQ(errorOf([&] { addNote(control); }), "");
}

// A file found sound is not checked again by the same process: with checks held, a write to
// a file checked before goes through at once.
TEST(DamagedDatabase, AFileFoundSoundIsCheckedOncePerProcess)
{
    QTemporaryDir dir;
    write(dir.filePath("Vedivad.mdb"), soundDatabase());
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        std::unique_ptr<HeldChecks> held;
        if (opening == 1)
            held = std::make_unique<HeldChecks>();
        data::DataControl control;
        control.setConnectionString(connectionStringFor(dir.path()));
        EXPECT_EQ(errorOf([&] { addNote(control); }).toStdString(), "");
        EXPECT_EQ(data::testing::writesWaiting(), 0);
    }
    EXPECT_EQ(
        robustness::scalarOf(dir.filePath("Vedivad.mdb"), "SELECT count(*) FROM tblVedivad WHERE Title = 'written'")
            .toLongLong(),
        2);
}

} // namespace
