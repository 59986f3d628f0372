// Another database put in the place of the open one (mv other.mdb Vedivad.mdb, as a restore
// from a backup or a sync tool does): nothing more is written into the old file, and nothing of
// it (its rows, its write-ahead log) reaches the new file.
#include "tests/robustness/Files.h"

#include "data/DataControl.h"
#include "data/DataError.h"
#include "data/Schema.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

namespace {

using robustness::scalarOf;

// The names of the categories in the file at path, in the order they were added.
QStringList categoriesOf(const QString& path)
{
    sqlite3* db = nullptr;
    sqlite3_stmt* statement = nullptr;
    QStringList names;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK
        && sqlite3_prepare_v2(db, "SELECT Name FROM tblCat ORDER BY UniqueID", -1, &statement, nullptr) == SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW)
            names.append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))));
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return names;
}

// A Vedivad database whose last rows are in its write-ahead log only, as a program that
// was killed leaves it.
void makeDatabaseWithLog(const QString& path, const QStringList& categories)
{
    data::CreateDatabase(path);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    for (const QString& name : categories)
        ASSERT_EQ(sqlite3_exec(db,
                               QStringLiteral("INSERT INTO tblCat (Name) VALUES ('%1')").arg(name).toUtf8().constData(),
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
    sqlite3_close(db);
    ASSERT_GT(QFileInfo(path + "-wal").size(), 0);
    QFile::remove(path + "-shm");
}

void addCategory(data::DataControl& control, const QString& name)
{
    control.setRecordSource("SELECT * FROM [tblCat]");
    control.Refresh();
    control.recordset().AddNew();
    control.recordset().setField("Name", name);
    control.recordset().Update();
}

QString replacedError(const std::function<void()>& write)
{
    try {
        write();
    } catch (const data::FileReplaced& error) {
        return QString::fromStdString(error.what());
    } catch (const data::DataError& error) {
        return "not FileReplaced: " + QString::fromStdString(error.what());
    }
    return QString();
}

TEST(ReplacedDatabase, NothingMoreIsWrittenAndTheOldLogNeverReachesTheNewFile)
{
    const struct {
        const char* what;
        bool withLog; // the new file comes with its own write-ahead log, moved over the old one's
        bool openAnother; // a connection is opened after the replace
    } cases[] = {
        {"the file alone is replaced, and a window opened then", false, true},
        {"the file and its write-ahead log are replaced", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = dir.filePath("Vedivad.mdb");
        const QString other = dir.filePath("other.mdb");
        data::CreateDatabase(path);
        ASSERT_NO_FATAL_FAILURE(makeDatabaseWithLog(other, {"other 1", "other 2"}));
        if (!c.withLog)
            scalarOf(other, "SELECT count(*) FROM tblCat"); // its last connection copies the log into it

        // The program runs with two connections (a note window and the menu) and has saved
        // into the write-ahead log.
        data::DataControl first, second;
        first.setConnectionString(robustness::connectionStringFor(dir.path()));
        second.setConnectionString(robustness::connectionStringFor(dir.path()));
        addCategory(first, "saved before");
        second.setRecordSource("SELECT * FROM [tblCat]");
        second.Refresh();
        ASSERT_GT(QFileInfo(path + "-wal").size(), 0);
        // A second name keeps the old file to look at afterwards.
        ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(dir.filePath("old.mdb")).constData()),
                  0);

        ASSERT_EQ(std::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()), 0);
        if (c.withLog) {
            ASSERT_EQ(std::rename(QFile::encodeName(other + "-wal").constData(),
                                  QFile::encodeName(path + "-wal").constData()),
                      0);
        }

        const QString says = "The database file \"" + path + "\" was replaced or moved while Vedivad was running";
        for (data::DataControl* control : {&first, &second, &first}) {
            const QString error = replacedError([&] { addCategory(*control, "saved after"); });
            EXPECT_TRUE(error.startsWith(says)) << error.toStdString();
        }
        data::DataControl third;
        if (c.openAnother) {
            // A window opened now (a new connection) would take the old file's log for the new one's.
            third.setConnectionString(robustness::connectionStringFor(dir.path()));
            third.setRecordSource("SELECT * FROM [tblCat]");
            const QString error = replacedError([&] { third.Refresh(); });
            EXPECT_TRUE(error.startsWith(says)) << error.toStdString();
            EXPECT_EQ(categoriesOf(path), (QStringList{"other 1", "other 2"})) << "while the program runs";
        }

        first.Close();
        second.Close();
        third.Close();
        EXPECT_EQ(scalarOf(path, "PRAGMA integrity_check").toString().toStdString(), "ok");
        EXPECT_EQ(categoriesOf(path), (QStringList{"other 1", "other 2"}));
        EXPECT_EQ(categoriesOf(dir.filePath("old.mdb")), QStringList{"saved before"})
            << "the old file alone holds its saves";
    }
}

} // namespace
