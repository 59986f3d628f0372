// Files written whole or not at all, and room kept on the disk for later.
#include "tests/data/DataTest.h"

#include "data/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using datatest::errorOf;

// Returns an empty array when the file cannot be opened, so a missing file and an empty one read
// alike.
QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed stat is recorded as a test failure, not an abort, and the zeroed struct is returned.
struct stat statusOf(const QString& path)
{
    struct stat status = {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0) << path.toStdString();
    return status;
}

QStringList entries(const QString& dir)
{
    // Hidden and system entries are listed too, so a leftover file whose name starts with a dot is
    // still caught.
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// While it lives, no file of this process can grow beyond `bytes`: a write past that fails
// (EFBIG), whoever runs the test, root included.
class FileSizeLimit {
public:
    // Only the soft limit is lowered; the hard limit is kept as it was. A write past the soft
    // limit raises SIGXFSZ, which ends the process by default. With the signal ignored, the write
    // fails with EFBIG instead.
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        // std::signal returns the previous handler, which the destructor puts back.
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit = {bytes, m_saved.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The limit is restored before the handler, so no write in between can exceed it while SIGXFSZ
    // has its default action again.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_signal);
    }

private:
    rlimit m_saved = {};
    void (*m_signal)(int) = nullptr;
};

TEST(WriteWholeFile, WritesAndReplacesAFileForItsOwnerOnly)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("settings.ini");
    // 3 << 20 is 3145728 bytes. It is followed by a short and an empty content, so a large file
    // must also shrink correctly when replaced.
    const QByteArray large(3 << 20, 'x');
    for (const QByteArray& content : {QByteArray("first\n"), large, QByteArray("third\n"), QByteArray()}) {
        data::WriteWholeFile(path, content);
        EXPECT_EQ(contentOf(path), content);
        // The mask 07777 keeps the permission, setuid, setgid and sticky bits and drops the
        // file-type bits.
        EXPECT_EQ(statusOf(path).st_mode & 07777, 0600u);
        EXPECT_EQ(entries(dir.path()), QStringList{"settings.ini"}) << "no temporary file is left behind";
    }
}

TEST(WriteWholeFile, AFailureLeavesTheFileAsItWasAndNoTemporaryFile)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("notes.txt");
    const QString folder = dir.filePath("folder");
    data::WriteWholeFile(file, "old content");
    ASSERT_TRUE(QDir().mkdir(folder));
    // A file inside the folder, checked after each case, so replacing the folder fails without
    // disturbing what it holds.
    data::WriteWholeFile(folder + "/inside", "kept");
    const QStringList before = entries(dir.path());

    const struct {
        const char* what;
        QString path;
        QByteArray content;
        QString says;
    } cases[] = {
        {"in a folder that is not there", dir.filePath("missing/notes.txt"), "new",
         "creating a temporary file in its folder failed (No such file or directory)"},
        {"over a folder", folder, "new", "putting the new file in its place failed (Is a directory)"},
        {"failing part way", file, QByteArray(1 << 20, 'n'),
         "writing the new content to a temporary file failed (File too large)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // 64 KiB is 65536 bytes. The third case writes 1 MiB and fails part way; the first two
        // write three bytes and fail for other reasons.
        const FileSizeLimit limit(64 * 1024);
        const QString error = errorOf([&] { data::WriteWholeFile(c.path, c.content); });
        EXPECT_TRUE(error.startsWith("Could not write \"" + c.path + "\": ") && error.contains(c.says))
            << error.toStdString();
        // The same entries as before, so each failure removed its temporary file.
        EXPECT_EQ(entries(dir.path()), before);
        EXPECT_EQ(contentOf(file), "old content");
        EXPECT_EQ(entries(folder), QStringList{"inside"});
        EXPECT_EQ(contentOf(folder + "/inside"), "kept");
    }
}

TEST(ReserveDiskSpace, MakesAFileOfThatSizeWithItsBlocksAllocated)
{
    // 1 << 20 is 1048576 bytes. The cases reserve it over no file, a shorter file and a longer
    // one, which must be cut down to it.
    constexpr qint64 Reserved = 1 << 20;
    const struct {
        const char* what;
        QByteArray before; // no file when null
    } cases[] = {
        {"absent", QByteArray()},
        {"shorter", "a little"},
        {"longer", QByteArray(Reserved + 4096, 'l')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = dir.filePath("reserve");
        if (!c.before.isNull())
            data::WriteWholeFile(path, c.before);
        data::ReserveDiskSpace(path, Reserved);
        const struct stat status = statusOf(path);
        EXPECT_EQ(status.st_size, Reserved);
        // st_blocks counts 512-byte units, so 2048 of them cover 1 MiB. A sparse file of that size
        // would fail this check.
        EXPECT_GE(qint64(status.st_blocks) * 512, Reserved);
        EXPECT_EQ(status.st_mode & 07777, 0600u);
    }
}

TEST(ReserveDiskSpace, AFileOfThatSizeIsLeftAsItIs)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("reserve");
    QFile sparse(path);
    ASSERT_TRUE(sparse.open(QIODevice::WriteOnly) && sparse.resize(1 << 20));
    sparse.close();
    const blkcnt_t blocks = statusOf(path).st_blocks;
    // The test relies on the file system leaving holes on resize. Where it does not, this
    // precondition fails.
    ASSERT_LT(qint64(blocks) * 512, 1 << 20) << "the file system keeps holes";
    data::ReserveDiskSpace(path, 1 << 20);
    // An unchanged block count shows the reserve allocated nothing for a file already of that
    // size.
    EXPECT_EQ(statusOf(path).st_blocks, blocks);
    EXPECT_EQ(statusOf(path).st_size, 1 << 20);
}

TEST(ReserveDiskSpace, AFailureNamesTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("missing/reserve");
    EXPECT_EQ(errorOf([&] { data::ReserveDiskSpace(path, 4096); }),
              "Could not reserve 4096 bytes of disk space in \"" + path
                  + "\": opening it failed (No such file or directory).");
}

TEST(SideFiles, ASymbolicLinkIsNeverFollowed)
{
    QTemporaryDir dir, elsewhere;
    const QString outside = elsewhere.filePath("outside");
    data::WriteWholeFile(outside, "precious");
    // 0644 differs from the 0600 these writes give, so following the link would show in the mode
    // as well as the content.
    ASSERT_EQ(::chmod(QFile::encodeName(outside).constData(), 0644), 0);
    const struct {
        const char* what;
        std::function<void(const QString&)> write;
        QString says;
    } cases[] = {
        {"a file written whole", [](const QString& path) { data::WriteWholeFile(path, "new"); },
         "Could not write \"%1\": it is a symbolic link, which Vedivad does not follow."},
        {"the reserve", [](const QString& path) { data::ReserveDiskSpace(path, 4096); },
         "Could not reserve 4096 bytes of disk space in \"%1\": it is a symbolic link, which Vedivad does not follow."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString link = dir.filePath("link");
        // The link is made afresh for each case and removed at its end.
        ASSERT_TRUE(QFile::link(outside, link));
        const QString error = errorOf([&] { c.write(link); });
        EXPECT_TRUE(error.startsWith(c.says.arg(link))) << error.toStdString();
        EXPECT_EQ(QFileInfo(link).symLinkTarget(), outside);
        EXPECT_EQ(contentOf(outside), "precious");
        EXPECT_EQ(statusOf(outside).st_mode & 07777, 0644u);
        EXPECT_EQ(entries(dir.path()), QStringList{"link"});
        QFile::remove(link);
    }
}

TEST(SideFiles, ADatabaseAndTheFilesBesideItBecomeTheirOwnersAlone)
{
    testsupport::TestDatabase db;
    db.addCategory("Work"); // the test's connection keeps the log and its index open
    const struct {
        const char* suffix;
        mode_t mode;
        bool othersFile; // of another user (when the test may give it away)
    } cases[] = {
        {"", 0644, false}, // as sqlite3 and its .backup make it
        {"-wal", 0640, false},     {"-shm", 0664, false},
        {"-journal", 0666, false}, // an empty journal, which no one reads
        {"-journal", 0644, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.suffix) + (c.othersFile ? " of another user" : ""));
        const QString path = db.path() + c.suffix;
        // An absent side file is made empty, then given the case's mode.
        if (!QFileInfo::exists(path))
            data::WriteWholeFile(path, "");
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), c.mode), 0);
        // chown to another user's id succeeds only for a privileged run. Otherwise givenAway is
        // false and the file is expected to become 0600 like the rest.
        const bool givenAway = c.othersFile && ::chown(QFile::encodeName(path).constData(), 65534, 65534) == 0;
        {
            data::DataControl control;
            control.setConnectionString(db.connectionString());
            control.setRecordSource("SELECT * FROM [tblCat]");
            control.Refresh();
            EXPECT_EQ(control.recordset().Field("Name").toString(), "Work");
        }
        for (const char* file : {"", "-wal", "-shm"})
            EXPECT_EQ(statusOf(db.path() + file).st_mode & 07777, 0600u) << file;
        // Only a file still present after the open is checked.
        if (QFileInfo::exists(path)) {
            EXPECT_EQ(statusOf(path).st_mode & 07777, givenAway ? c.mode : 0600u);
        }
        // Removed so the next case starts with no journal. The second -journal case then makes it
        // again.
        QFile::remove(db.path() + "-journal");
    }
}

} // namespace
