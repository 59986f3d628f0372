#pragma once

#include <QString>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

struct sqlite3;

namespace data {

// The check that a database file is sound (SQLite's quick_check of every page, and a length
// of whole pages), once per file and process. It runs on a read-only connection of its own, in
// a thread of its own, so that opening the file waits for none of it: reads go on meanwhile,
// and every write waits for the verdict first (require()), so a damaged file is never written.
//
// The connections of the process to one file share one check. When the last of them lets go
// of a check still under way, the check is interrupted and its thread joined.
class SoundCheck {
public:
    // The check of `file` (its canonical path and identity; `path` as the user named it):
    // the one under way or decided, or a new one started now. A file found sound once is
    // never checked again by this process.
    static std::shared_ptr<SoundCheck> of(const QString& file, const QString& path);

    ~SoundCheck();
    SoundCheck(const SoundCheck&) = delete;
    SoundCheck& operator=(const SoundCheck&) = delete;

    // Waits for the verdict (under a BusyDeadline, until its deadline at most). Throws a
    // DataError describing what is wrong when the file is damaged, when it could not be checked
    // (the check is tried again at the next call), or when the deadline came first.
    void require();

    // Without waiting: the file was found sound; the file was found damaged.
    bool sound();
    bool damaged();

    struct Private; // the registry of checks, by file

private:
    enum class State { Running, Sound, Damaged, Failed, Cancelled };
    SoundCheck(const QString& file, const QString& path, bool knownSound);
    void run();
    // Runs the check on a connection of its own: the verdict, and the description of a refusal.
    State check(QString& message);

    const QString m_file;
    const QString m_path;
    std::mutex m_mutex;
    std::condition_variable m_decided;
    State m_state;
    QString m_message; // why the file is refused, when it is
    sqlite3* m_db = nullptr; // the check's connection while it runs, for sqlite3_interrupt
    std::atomic<bool> m_cancelled = false;
    std::thread m_thread;
};

namespace testing {
// While held, no check gets past its start (a check cancelled meanwhile ends at once), so a
// test can observe what happens before a verdict.
void holdChecks(bool hold);
// The writes now waiting for a verdict, over every file.
int writesWaiting();
} // namespace testing

} // namespace data
