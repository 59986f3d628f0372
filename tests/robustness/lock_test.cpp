// A database locked by another program: a lock shorter than the busy timeout is waited out
// without a word; a longer one is reported clearly, and nothing stored by either program is lost.
#include "tests/robustness/Files.h"
#include "tests/robustness/Worker.h"

#include "data/DataControl.h"
#include "data/Schema.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using robustness::errorOf;
using robustness::scalarOf;

TEST(LockedDatabase, AShortLockIsWaitedOutALongOneIsReportedAndNothingIsLost)
{
    const struct {
        const char* what;
        int holdMs;
        bool exclusive; // the other program keeps readers out too: the start-up meets it
        QString says; // empty when the save goes through
    } cases[] = {
        {"another program writes for half a second", 500, false, ""},
        {"another program writes for longer than the timeout", 8000, false,
         "Could not start writing to the database: the database file \"%1\" is locked by another program (waited 5 "
         "seconds)"},
        {"another program holds the file for itself", 8000, true,
         "Could not open the database: the database file \"%1\" is locked by another program (waited 5 seconds)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A file that no connection of the test holds open: a program that wants it for itself
        // gets it only when nobody else has it open.
        QTemporaryDir dir;
        const QString path = dir.filePath("Vedivad.mdb");
        data::CreateDatabase(path);
        ASSERT_EQ(
            scalarOf(path, "INSERT INTO tblVedivad (Body) VALUES ('stored before') RETURNING UniqueID").toLongLong(),
            1);
        data::DataControl control;
        control.setConnectionString(robustness::connectionStringFor(dir.path()));
        // The note window's save: select the row, write it, Update.
        const auto save = [&] {
            control.setRecordSource("SELECT * FROM [tblVedivad] WHERE [UniqueID] = 1");
            control.Refresh();
            control.recordset().setField("Body", "saved while locked");
            control.recordset().Update();
        };
        if (!c.exclusive) { // the program is running when the other one comes
            control.setRecordSource("SELECT * FROM [tblCat]");
            control.Refresh();
        }

        robustness::Worker other({"lock", path, QString::number(c.holdMs), c.exclusive ? "exclusive" : ""});
        ASSERT_EQ(other.nextLine(), "locked");
        const QString error = errorOf(save);
        EXPECT_EQ(other.nextLine(), "released");
        EXPECT_EQ(other.finish(), 0);

        EXPECT_EQ(
            scalarOf(path, "SELECT count(*) FROM tblCat WHERE Name = 'written by the other program'").toLongLong(), 1)
            << "the other program's write is kept";
        if (c.says.isEmpty()) {
            EXPECT_EQ(error, "");
        } else {
            EXPECT_TRUE(error.startsWith(c.says.arg(path))) << error.toStdString();
            EXPECT_EQ(scalarOf(path, "SELECT Body FROM tblVedivad").toString().toStdString(), "stored before");
            save(); // the program started again once the other let go
        }
        EXPECT_EQ(scalarOf(path, "SELECT Body FROM tblVedivad").toString().toStdString(), "saved while locked");
        EXPECT_EQ(scalarOf(path, "PRAGMA integrity_check").toString().toStdString(), "ok");
    }
}

} // namespace
