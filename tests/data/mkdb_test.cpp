// vedivad-mkdb as a person runs it.
#include "tests/data/DataTest.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <sys/stat.h>

namespace {

struct MkdbRun {
    int exitCode;
    QString errors;
};

// VEDIVAD_MKDB gives the program's path. The wait is at most 30 seconds, and any exit other than a
// normal one yields -1.
MkdbRun mkdb(const QStringList& arguments)
{
    QProcess process;
    process.start(VEDIVAD_MKDB, arguments);
    process.waitForFinished(30000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAllStandardError())};
}

TEST(Mkdb, MakesADatabaseWithBothTablesAndEveryField)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Vedivad.mdb");
    const MkdbRun run = mkdb({path});
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();

    testsupport::TestDatabase reader; // only for its plain sqlite3 reading
    reader.exec("ATTACH '" + path + "' AS made");
    EXPECT_EQ(reader.rows("SELECT name FROM made.pragma_table_info('tblCat')"),
              (QVector<QVector<QVariant>>{{"UniqueID"}, {"Name"}}));
    EXPECT_EQ(reader.rows("SELECT name FROM made.pragma_table_info('tblVedivad')"),
              (QVector<QVector<QVariant>>{{"UniqueID"},
                                          {"CatID"},
                                          {"DateID"},
                                          {"Title"},
                                          {"Body"},
                                          {"WindowTop"},
                                          {"WindowLeft"},
                                          {"WindowHeight"},
                                          {"WindowWidth"}}));
    EXPECT_EQ(reader.rows("SELECT name FROM made.pragma_index_info('idxVedivadCatID')"),
              (QVector<QVector<QVariant>>{{"CatID"}}));

    data::DataControl control;
    control.setConnectionString(testsupport::connectionStringFor(dir.path()));
    control.setRecordSource("SELECT * FROM [tblCat]");
    control.Refresh();
    // A new database holds no categories, so the recordset stands at EOF at once.
    EXPECT_TRUE(control.recordset().Eof());
}

TEST(Mkdb, RefusesAnExistingFileWithAMessageAndNonZeroExit)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Vedivad.mdb");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("my notes");
    }
    const MkdbRun run = mkdb({path});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.errors.contains("already exists; it was left as it is")) << run.errors.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "my notes");

    // Run without a path, the program exits with 2, unlike the 1 of a refusal.
    EXPECT_EQ(mkdb({}).exitCode, 2) << "no path: usage";
}

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// An absent file gives -1, which never equals an expected mode.
int modeOf(const QString& path)
{
    struct stat status;
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 07777) : -1;
}

// A journal or log left beside the path belongs to an earlier database of that name: SQLite
// would replay it into the new file.
TEST(Mkdb, RefusesWhenAJournalOfThePathIsThereAndDeletesNothing)
{
    const struct {
        const char* beside;
        bool database; // the path itself is there too
    } cases[] = {{"-wal", false}, {"-shm", false}, {"-journal", false}, {"-wal", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.beside) + (c.database ? " and the database" : " alone"));
        QTemporaryDir dir;
        const QString path = dir.filePath("Vedivad.mdb");
        const QString journal = path + c.beside;
        for (const QString& file : c.database ? QStringList{path, journal} : QStringList{journal}) {
            QFile made(file);
            ASSERT_TRUE(made.open(QIODevice::WriteOnly));
            // Each file holds text naming itself, so a rewrite or a swap would show.
            made.write("saves of " + file.toUtf8());
        }
        const QStringList before = QDir(dir.path()).entryList(QDir::Files);

        const MkdbRun run = mkdb({path});
        EXPECT_EQ(run.exitCode, 1);
        // The message must quote the journal and the path it lies beside.
        EXPECT_TRUE(run.errors.contains("\"" + journal + "\" is there beside \"" + path + "\""))
            << run.errors.toStdString();
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), before);
        EXPECT_EQ(contentOf(journal), "saves of " + journal.toUtf8());
        // Where only the journal was made, the database path stays absent and reads as empty.
        EXPECT_EQ(contentOf(path), c.database ? "saves of " + path.toUtf8() : QByteArray());
    }
}

TEST(Mkdb, TheDatabaseAndItsLogAreForTheOwnerOnlyWhateverTheUmask)
{
    for (const mode_t umask : {0, 0277}) {
        SCOPED_TRACE(umask);
        QTemporaryDir dir;
        const QString path = dir.filePath("Vedivad.mdb");
        // The umask is inherited by the child process. It is set just for the run and put back at
        // once, so the engine's own writes below use the test's umask.
        const mode_t ours = ::umask(umask);
        const MkdbRun run = mkdb({path});
        ::umask(ours);
        ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
        // 0600 under both umasks: 0 would allow more, and 0277 alone would leave the owner only
        // read.
        EXPECT_EQ(modeOf(path), 0600);

        data::DataControl control;
        control.setConnectionString(testsupport::connectionStringFor(dir.path()));
        control.setRecordSource("SELECT * FROM [tblCat]");
        control.Refresh();
        control.recordset().AddNew();
        control.recordset().setField("Name", "Work");
        control.recordset().Update();
        // The Update has written in WAL mode, so the log and its index now exist and must be
        // owner-only too.
        EXPECT_EQ(modeOf(path + "-wal"), 0600);
        EXPECT_EQ(modeOf(path + "-shm"), 0600);
        control.Close();
        // After Close, the -wal and -shm checked just above are gone from the folder.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"Vedivad.mdb"})
            << "the last close leaves the file alone";
    }
}

} // namespace
