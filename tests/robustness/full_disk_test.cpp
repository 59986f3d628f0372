// A full disk at a save: a clear message, and what was stored before is intact.
#include "tests/robustness/Files.h"

#include "data/DataControl.h"
#include "data/DataError.h"
#include "data/Schema.h"

#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sqlite3.h>
#include <sys/mount.h>

namespace {

// A folder on a disk that the test fills up and frees again.
class Disk {
public:
    // Virtual so that destroying the unique_ptr<Disk> the test holds runs the derived destructor,
    // which unmounts the tmpfs or unregisters the VFS.
    virtual ~Disk() = default;
    virtual QString dir() const = 0;
    // After fill, writes that make a database file longer fail; free gives the room back. The test
    // calls each once, in that order.
    virtual void fill() = 0;
    virtual void free() = 0;
};

// A small tmpfs of its own: a real disk that runs out of room. Needs root and a system
// that lets the tests mount.
class Tmpfs : public Disk {
public:
    // Returns nullptr when the temporary folder cannot be made or the mount fails, and the test
    // then skips. The 4 MB size holds the twenty 3000-character notes but not the 1 MiB body
    // written later.
    static std::unique_ptr<Disk> make()
    {
        auto disk = std::make_unique<Tmpfs>();
        if (!disk->m_dir.isValid()
            || ::mount("tmpfs", QFile::encodeName(disk->m_dir.path()).constData(), "tmpfs", 0, "size=4m") != 0)
            return nullptr;
        // Set only after a successful mount, so the destructor never unmounts a folder that was
        // not mounted.
        disk->m_mounted = true;
        return disk;
    }
    ~Tmpfs() override
    {
        // The destructor body runs before m_dir is destroyed, so the tmpfs is detached before
        // QTemporaryDir removes the folder under it. MNT_DETACH detaches it even if a file on it
        // is still open.
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
    QString dir() const override { return m_dir.path(); }
    // Fills the tmpfs by appending 4096-byte blocks until a write comes back short or a flush
    // fails, which is when it has run out of room. A failed ASSERT_TRUE returns from fill only,
    // not from the test.
    void fill() override
    {
        QFile filler(m_dir.filePath("filler"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size() && filler.flush()) { }
    }
    // Deleting the filler file is what gives the tmpfs its room back.
    void free() override { QFile::remove(m_dir.filePath("filler")); }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
};

// SQLite's own file access with one change: while the disk is "full", a write that would
// make a file longer fails with SQLITE_FULL, as the system's write does on a full disk.
class InjectedFull : public Disk {
public:
    static std::unique_ptr<Disk> make() { return std::make_unique<InjectedFull>(); }
    // Copies the default VFS, swaps in only xOpen, and registers the copy as the new default
    // (second argument 1), so connections opened after this go through it.
    InjectedFull()
    {
        s_real = sqlite3_vfs_find(nullptr);
        m_vfs = *s_real;
        m_vfs.zName = "vedivad-test-full";
        // SQLite allocates szOsFile bytes per open file: room for our File header followed by the
        // real VFS's file, which File::real() finds right after the header.
        m_vfs.szOsFile = int(sizeof(File)) + s_real->szOsFile;
        m_vfs.xOpen = open;
        sqlite3_vfs_register(&m_vfs, 1);
    }
    // Removes the VFS from SQLite's registry before m_vfs, which that registry points to, is
    // destroyed.
    ~InjectedFull() override { sqlite3_vfs_unregister(&m_vfs); }
    QString dir() const override { return m_dir.path(); }
    // No disk fills here. The flag only makes the write wrapper refuse writes that would grow a
    // file.
    void fill() override { s_full = true; }
    void free() override { s_full = false; }

private:
    // Our file, followed in memory by the real VFS's file it passes every call to.
    struct File {
        // base comes first, so SQLite's sqlite3_file* can be cast to File*.
        sqlite3_file base;
        sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
    };
    static sqlite3_file* real(sqlite3_file* file) { return reinterpret_cast<File*>(file)->real(); }

    // The real VFS opens into the memory after our header. On failure pMethods is left null, so
    // SQLite calls none of the wrappers, xClose included, on a file that never opened.
    static int open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
    {
        // Version 3 table, with every method up to xFetch/xUnfetch. Each one forwards to the real
        // file, except that a write is checked first.
        static const sqlite3_io_methods methods = {
            3,
            [](sqlite3_file* f) { return real(f)->pMethods ? real(f)->pMethods->xClose(real(f)) : SQLITE_OK; },
            [](sqlite3_file* f, void* b, int n, sqlite3_int64 at) {
                return real(f)->pMethods->xRead(real(f), b, n, at);
            },
            [](sqlite3_file* f, const void* b, int n, sqlite3_int64 at) {
                // Example with an 8192-byte file: a 4096-byte write at 4096 ends at 8192, not past
                // the size, so it goes through. The same write at 8192 ends at 12288 and gets
                // SQLITE_FULL. If xFileSize fails, the write is passed on.
                sqlite3_int64 size = 0;
                if (s_full && real(f)->pMethods->xFileSize(real(f), &size) == SQLITE_OK && at + n > size)
                    return SQLITE_FULL;
                return real(f)->pMethods->xWrite(real(f), b, n, at);
            },
            [](sqlite3_file* f, sqlite3_int64 size) { return real(f)->pMethods->xTruncate(real(f), size); },
            [](sqlite3_file* f, int flags) { return real(f)->pMethods->xSync(real(f), flags); },
            [](sqlite3_file* f, sqlite3_int64* size) { return real(f)->pMethods->xFileSize(real(f), size); },
            [](sqlite3_file* f, int lock) { return real(f)->pMethods->xLock(real(f), lock); },
            [](sqlite3_file* f, int lock) { return real(f)->pMethods->xUnlock(real(f), lock); },
            [](sqlite3_file* f, int* out) { return real(f)->pMethods->xCheckReservedLock(real(f), out); },
            [](sqlite3_file* f, int op, void* arg) { return real(f)->pMethods->xFileControl(real(f), op, arg); },
            [](sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); },
            [](sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); },
            [](sqlite3_file* f, int page, int size, int extend, void volatile** out) {
                return real(f)->pMethods->xShmMap(real(f), page, size, extend, out);
            },
            [](sqlite3_file* f, int offset, int n, int flags) {
                return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
            },
            [](sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); },
            [](sqlite3_file* f, int remove) { return real(f)->pMethods->xShmUnmap(real(f), remove); },
            [](sqlite3_file* f, sqlite3_int64 at, int n, void** out) {
                return real(f)->pMethods->xFetch(real(f), at, n, out);
            },
            [](sqlite3_file* f, sqlite3_int64 at, void* p) { return real(f)->pMethods->xUnfetch(real(f), at, p); },
        };
        const int rc = s_real->xOpen(s_real, name, real(file), flags, outFlags);
        file->pMethods = rc == SQLITE_OK ? &methods : nullptr;
        return rc;
    }

    // Static because the method table's lambdas capture nothing (they become plain function
    // pointers) and can reach only statics.
    static inline sqlite3_vfs* s_real = nullptr;
    static inline bool s_full = false;
    sqlite3_vfs m_vfs;
    QTemporaryDir m_dir;
};

using robustness::errorOf;

// Every note as the program reads it: UniqueID, Title and Body.
QVector<QStringList> notes(const QString& connectionString)
{
    // Returns each row as [UniqueID, Title, Body], in the order the recordset yields them. The
    // test compares these lists whole and takes before[3][0] as the fourth note's id.
    data::DataControl control;
    control.setConnectionString(connectionString);
    control.setRecordSource("SELECT * FROM [tblVedivad]");
    control.Refresh();
    QVector<QStringList> rows;
    for (data::Recordset& rs = control.recordset(); !rs.Eof(); rs.MoveNext())
        rows.append({rs.Field("UniqueID").toString(), rs.Field("Title").toString(), rs.Field("Body").toString()});
    return rows;
}

struct DiskKind {
    const char* name;
    std::function<std::unique_ptr<Disk>()> make;
};

// Found by gtest through argument-dependent lookup, so failure messages show the disk's name
// rather than the struct's bytes.
void PrintTo(const DiskKind& kind, std::ostream* out)
{
    *out << kind.name;
}

class FullDiskTest : public ::testing::TestWithParam<DiskKind> { };

TEST_P(FullDiskTest, ASaveThatDoesNotFitIsReportedAndWhatWasStoredBeforeIsIntact)
{
    // Only Tmpfs::make can return nullptr.
    const std::unique_ptr<Disk> disk = GetParam().make();
    if (!disk)
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root and a system that allows it)";
    const QString path = disk->dir() + "/Vedivad.mdb";
    const QString connectionString = robustness::connectionStringFor(disk->dir());
    data::CreateDatabase(path);
    data::DataControl control;
    control.setConnectionString(connectionString);
    control.setRecordSource("SELECT * FROM [tblVedivad]");
    control.Refresh();
    // Twenty notes of 3000 characters each, with bodies 'a' to 't', so each note's content
    // differs.
    for (int i = 0; i < 20; ++i) {
        control.recordset().AddNew();
        control.recordset().setField("Title", QStringLiteral("note %1").arg(i));
        control.recordset().setField("Body", QString(3000, QChar(u'a' + i)));
        control.recordset().Update();
    }
    const QVector<QStringList> before = notes(connectionString);

    disk->fill();
    const QString full = "the disk that holds the database file \"" + path + "\" is full";
    // 1 << 20 = 1,048,576 characters, more than the 4 MB tmpfs has left after fill and longer than
    // any file, so it trips the injected check too.
    const QString big(1 << 20, u'x');
    control.setRecordSource("SELECT * FROM [tblVedivad] WHERE [UniqueID] = " + before[3][0]);
    control.Refresh();
    control.recordset().setField("Body", big);
    EXPECT_TRUE(errorOf([&] { control.recordset().Update(); }).contains(full)) << "a save";
    data::DataControl adding;
    adding.setConnectionString(connectionString);
    adding.setRecordSource("SELECT * FROM [tblVedivad]");
    adding.Refresh();
    adding.recordset().AddNew();
    adding.recordset().setField("Body", big);
    EXPECT_TRUE(errorOf([&] { adding.recordset().Update(); }).contains(full)) << "a new note";
    // Both refused saves left no partial rows: the reads match what was stored before the disk
    // filled.
    EXPECT_EQ(notes(connectionString), before) << "read while the disk is full";

    disk->free();
    EXPECT_EQ(notes(connectionString), before) << "read once there is room again";
    control.recordset().Update(); // the program started again, with room on the disk
    // The retried Update stored the 1 MiB body in note index 3. Column 2 is Body.
    EXPECT_EQ(notes(connectionString)[3][2], big);
}

// One run per disk kind, each named by its DiskKind::name.
INSTANTIATE_TEST_SUITE_P(Disks, FullDiskTest,
                         ::testing::Values(DiskKind{"Tmpfs", Tmpfs::make},
                                           DiskKind{"InjectedFull", InjectedFull::make}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
