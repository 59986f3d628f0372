// A database the program may not write: refused at start-up, with the file and the cause
// named, and the file left as it was. The check runs in a worker process as an ordinary user
// (root writes whatever the permission bits say).
#include "tests/robustness/Files.h"
#include "tests/robustness/Worker.h"

#include "data/Schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using robustness::contentOf;

TEST(ReadOnlyDatabase, IsRefusedWithTheFileAndTheCauseNamedAndLeftAsItWas)
{
    const struct {
        const char* what;
        mode_t file, folder;
        QString says; // %1 the file, %2 its folder; empty when the program starts
    } cases[] = {
        {"file and folder writable", 0666, 0777, ""},
        {"read-only file", 0444, 0777, "The database file \"%1\" cannot be written (Permission denied)"},
        {"read-only folder", 0666, 0555,
         "The folder \"%2\" that holds the database file \"%1\" cannot be written (Permission denied)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = dir.filePath("Vedivad.mdb");
        data::CreateDatabase(path);
        const QByteArray before = contentOf(path);
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), c.file), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), c.folder), 0);

        robustness::Worker worker({"open", robustness::connectionStringFor(dir.path())}, true);
        const QString said = worker.nextLine();
        const int exitCode = worker.finish();
        ::chmod(QFile::encodeName(dir.path()).constData(), 0700);
        if (exitCode == robustness::CannotDropPrivileges)
            GTEST_SKIP() << "running as root, and cannot become the user nobody";

        if (c.says.isEmpty()) {
            EXPECT_EQ(said, "opened");
            EXPECT_EQ(exitCode, 0);
            continue;
        }
        EXPECT_TRUE(said.startsWith(QString(c.says).replace("%1", path).replace("%2", dir.path())))
            << said.toStdString();
        EXPECT_EQ(exitCode, 1);
        EXPECT_EQ(contentOf(path), before);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Vedivad.mdb"})
            << "no journal left beside it";
    }
}

} // namespace
