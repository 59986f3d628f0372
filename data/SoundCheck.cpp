#include "data/SoundCheck.h"

#include "data/BusyWait.h"
#include "data/Connection.h"
#include "data/DataError.h"
#include "data/StartGate.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <chrono>
#include <malloc.h>
#include <pthread.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

namespace data {

// The checks by file, and the files found sound. Never destroyed: a connection may close
// after the static objects of the program are gone.
struct SoundCheck::Private {
    std::mutex mutex;
    QHash<QString, std::weak_ptr<SoundCheck>> checks;
    QSet<QString> soundFiles;

    static Private& instance()
    {
        static Private* registry = new Private;
        return *registry;
    }
};

namespace {

StartGate& gate()
{
    static auto* held = new StartGate;
    return *held;
}

std::atomic<int> waitingWrites{0};

constexpr int CheckNiceness = 10;

} // namespace

std::shared_ptr<SoundCheck> SoundCheck::of(const QString& file, const QString& path)
{
    Private& registry = Private::instance();
    std::lock_guard lock(registry.mutex);
    if (std::shared_ptr<SoundCheck> known = registry.checks.value(file).lock())
        return known;
    std::shared_ptr<SoundCheck> check(new SoundCheck(file, path, registry.soundFiles.contains(file)));
    registry.checks.insert(file, check);
    return check;
}

SoundCheck::SoundCheck(const QString& file, const QString& path, bool knownSound)
    : m_file(file)
    , m_path(path)
    , m_state(knownSound ? State::Sound : State::Running)
{
    if (!knownSound)
        m_thread = std::thread(&SoundCheck::run, this);
}

SoundCheck::~SoundCheck()
{
    {
        std::lock_guard lock(m_mutex);
        m_cancelled = true;
        if (m_db)
            sqlite3_interrupt(m_db);
    }
    gate().wakeUp();
    if (m_thread.joinable())
        m_thread.join();
    Private& registry = Private::instance();
    std::lock_guard lock(registry.mutex);
    if (registry.checks.value(m_file).expired())
        registry.checks.remove(m_file);
}

bool SoundCheck::sound()
{
    std::lock_guard lock(m_mutex);
    return m_state == State::Sound;
}

bool SoundCheck::damaged()
{
    std::lock_guard lock(m_mutex);
    return m_state == State::Damaged;
}

void SoundCheck::require()
{
    std::unique_lock lock(m_mutex);
    if (m_state == State::Failed) {
        // The file could not be read through (a lock held too long, a read error): again.
        // The thread has published its verdict; all it has left to do is to notify.
        m_thread.join();
        m_state = State::Running;
        m_thread = std::thread(&SoundCheck::run, this);
    }
    if (m_state == State::Running) {
        // Under a BusyDeadline the writes wait for the verdict no longer than for a lock.
        const auto decided = [this] { return m_state != State::Running; };
        const auto deadline = BusyDeadline::current();
        ++waitingWrites;
        if (deadline == std::chrono::steady_clock::time_point::max())
            m_decided.wait(lock, decided);
        else
            m_decided.wait_until(lock, deadline, decided);
        --waitingWrites;
        if (!decided())
            refuse(QStringLiteral("Vedivad had not finished checking that the database file \"%1\" is sound when the "
                                  "time for saving ran out: nothing was written.")
                       .arg(m_path));
    }
    if (m_state != State::Sound)
        refuse(m_message);
}

void SoundCheck::run()
{
    pthread_setname_np(pthread_self(), "file check");
    // Behind the program's own thread when both want the processor: the check is what may wait.
    setpriority(PRIO_PROCESS, gettid(), CheckNiceness);
    gate().pass([this] { return bool(m_cancelled); });
    QString message;
    const State state = check(message);
    if (state == State::Sound) {
        Private& registry = Private::instance();
        std::lock_guard lock(registry.mutex);
        registry.soundFiles.insert(m_file);
    }
    // What the check's connection held (its page cache) goes back to the system.
    malloc_trim(0);
    {
        std::lock_guard lock(m_mutex);
        m_state = state;
        m_message = message;
    }
    m_decided.notify_all();
}

SoundCheck::State SoundCheck::check(QString& message)
{
    const QString prefix = QStringLiteral("Could not open the database: ");
    sqlite3* db = nullptr;
    // Read-only, and a connection of this thread alone.
    int rc = sqlite3_open_v2(QFile::encodeName(m_path).constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    {
        std::lock_guard lock(m_mutex);
        m_db = rc == SQLITE_OK ? db : nullptr;
    }
    BusyWait busy(std::chrono::seconds(Connection::BusyTimeoutSeconds), &m_cancelled);
    QString result;
    QString pageSize;
    if (rc == SQLITE_OK && !m_cancelled) {
        // As a connection of the program waits for a lock; a cancel ends the wait too.
        busy.install(db);
        // Each page is read once: the system's file cache serves it, a small cache of
        // SQLite's own the inner pages of each tree.
        sqlite3_exec(db, "PRAGMA cache_size=-256", nullptr, nullptr, nullptr);
        // quick_check reads every page of the file.
        rc = Connection::firstValue(db, "PRAGMA quick_check(1)", result);
        if (rc == SQLITE_OK)
            rc = Connection::firstValue(db, "PRAGMA page_size", pageSize);
    }
    const QString detail = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    {
        std::lock_guard lock(m_mutex);
        m_db = nullptr;
    }
    sqlite3_close(db);

    if (m_cancelled)
        return State::Cancelled;
    if (rc != SQLITE_OK) {
        message = prefix + Connection::describe(rc, detail, m_path, busy.takeWaited());
        return (rc & 0xff) == SQLITE_CORRUPT || (rc & 0xff) == SQLITE_NOTADB ? State::Damaged : State::Failed;
    }
    if (result != u"ok") {
        message = prefix + Connection::damaged(m_path, result);
        return State::Damaged;
    }
    // SQLite writes whole pages. A file cut inside a page passes the check, and the bytes cut
    // off would read as zeros.
    const qint64 size = QFileInfo(m_path).size();
    if (pageSize.toLongLong() <= 0 || size % pageSize.toLongLong() != 0) {
        message = prefix + Connection::damaged(m_path, QStringLiteral("it ends in the middle of a page"));
        return State::Damaged;
    }
    return State::Sound;
}

namespace testing {

void holdChecks(bool hold)
{
    gate().hold(hold);
}

int writesWaiting()
{
    return waitingWrites;
}

} // namespace testing

} // namespace data
