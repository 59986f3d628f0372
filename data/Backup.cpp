/*
 * Backs a SQLite database up into a temporary file beside the target, filled through SQLite's
 * backup API, then renamed over the target, with the folder synced afterwards. BackgroundBackup
 * runs this on a std::thread that first passes a shared StartGate. The thread stores its error in
 * a State held by both the owner and the thread, and queues delivery onto the application's event
 * thread. A delivered flag under the State's mutex means `done` runs at most once, whether through
 * the queued call or through wait(), and never after the destructor.
 */
#include "data/Backup.h"

#include "data/Connection.h"
#include "data/DataError.h"
#include "data/StartGate.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sqlite3.h>
#include <thread>
#include <unistd.h>

namespace data {

namespace {

StartGate& gate()
{
    // Built on first use. All background backups and holdBackups share this one gate.
    static StartGate gate;
    return gate;
}

QString reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Copies source's database into the file at `copy` (there already, empty).
void copyInto(const QString& source, const QByteArray& copy)
{
    sqlite3* from = nullptr;
    sqlite3* to = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(source).constData(), &from, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    if (rc == SQLITE_OK) {
        // Lets the read wait out a writer's lock instead of failing at once.
        sqlite3_busy_timeout(from, Connection::BusyTimeoutSeconds * 1000);
        rc = sqlite3_open_v2(copy.constData(), &to, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    }
    QString detail;
    if (rc == SQLITE_OK) {
        // All pages in one step: one read transaction, so the copy is one moment of the file.
        sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
        if (!backup) {
            rc = sqlite3_errcode(to);
        } else {
            // A count of -1 copies every page in one step. On BUSY or LOCKED, the comma expression
            // sleeps 50 ms and yields true, so the step is retried; any other code ends the loop.
            do
                rc = sqlite3_backup_step(backup, -1);
            while (rc == SQLITE_BUSY || rc == SQLITE_LOCKED ? (sqlite3_sleep(50), true) : false);
            // finish is always called to free the backup object. Its code replaces DONE, so an
            // error at finish is reported, and success becomes SQLITE_OK.
            const int finished = sqlite3_backup_finish(backup);
            if (rc == SQLITE_DONE)
                rc = finished;
        }
    }
    // If a handle exists, the message comes from `to` when it holds an error, else from `from`;
    // without a handle, it is SQLite's generic text for rc.
    if (rc != SQLITE_OK)
        detail = Connection::describe(
            rc,
            QString::fromUtf8(from ? sqlite3_errmsg(to && sqlite3_errcode(to) != SQLITE_OK ? to : from)
                                   : sqlite3_errstr(rc)),
            source);
    // Both handles are closed before refuse throws, on success and on failure alike.
    sqlite3_close(to);
    sqlite3_close(from);
    if (rc != SQLITE_OK)
        refuse(detail);
}

} // namespace

void BackUpDatabase(const QString& source, const QString& target)
{
    const QFileInfo info(target);
    if (!QFileInfo(source).isFile())
        refuse(QStringLiteral("Could not back up \"%1\": the file is not there.").arg(source));
    // In the copy's folder, so that the rename puts it in place in one step.
    QByteArray temporary
        = QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX"));
    // mkostemp writes the chosen name into `temporary` in place. The descriptor is closed at once
    // because SQLite opens the file by its path.
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC); // mode 0600
    if (fd < 0)
        refuse(QStringLiteral("Could not back up \"%1\" to \"%2\": creating a file in its folder failed (%3).")
                   .arg(source, target, reason(errno)));
    ::close(fd);
    // Only DataError is caught here, so the temporary file is removed and the error is thrown
    // again naming both files.
    try {
        copyInto(source, temporary);
    } catch (const DataError& error) {
        ::unlink(temporary.constData());
        refuse(QStringLiteral("Could not back up \"%1\" to \"%2\": %3")
                   .arg(source, target, QString::fromStdString(error.what())));
    }
    if (::rename(temporary.constData(), QFile::encodeName(target).constData()) != 0) {
        // errno is saved first, since unlink may overwrite it.
        const int error = errno;
        ::unlink(temporary.constData());
        refuse(QStringLiteral("Could not back up \"%1\" to \"%2\": putting the copy in its place failed (%3).")
                   .arg(source, target, reason(error)));
    }
    // Syncing the folder makes the rename itself durable. If the folder cannot be opened, the
    // backup still counts as done.
    const int folder = ::open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

struct BackgroundBackup::State {
    std::function<void(const QString&)> done;
    std::mutex mutex;
    bool delivered = false;
    QString error;
    std::thread thread;

    // Hands the outcome on, once, on the calling thread.
    void deliver()
    {
        // `done` is called after the lock is released, so a `done` that reaches deliver again just
        // finds delivered set and returns.
        QString outcome;
        {
            std::lock_guard lock(mutex);
            if (delivered)
                return;
            delivered = true;
            outcome = error;
        }
        done(outcome);
    }
};

BackgroundBackup::BackgroundBackup(const QString& source, const QString& target,
                                   std::function<void(const QString&)> done)
    : m_state(std::make_shared<State>())
{
    m_state->done = std::move(done);
    // Both this lambda and the queued call hold the shared State, so a delivery queued after the
    // owner is gone still has valid state to check.
    m_state->thread = std::thread([state = m_state, source, target] {
        gate().pass();
        QString error;
        try {
            BackUpDatabase(source, target);
        } catch (const std::exception& failure) {
            error = QString::fromStdString(failure.what());
        }
        {
            std::lock_guard lock(state->mutex);
            state->error = error;
        }
        // Without a QCoreApplication nothing is queued, and the outcome arrives only through
        // wait().
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app, [state] { state->deliver(); }, Qt::QueuedConnection);
    });
}

BackgroundBackup::~BackgroundBackup()
{
    if (m_state->thread.joinable())
        m_state->thread.join();
    std::lock_guard lock(m_state->mutex);
    // A delivery still queued finds this flag and drops the outcome.
    m_state->delivered = true; // nobody is there to hear of it any more
}

void BackgroundBackup::wait()
{
    if (m_state->thread.joinable())
        m_state->thread.join();
    // The join comes first, so the error is final. If the queued call already delivered it, this
    // does nothing.
    m_state->deliver();
}

namespace testing {

void holdBackups(bool hold)
{
    gate().hold(hold);
}

} // namespace testing

} // namespace data
