#pragma once

#include <QString>
#include <functional>
#include <memory>

namespace data {

// Writes a consistent copy of the database at `source` to `target` with SQLite's online
// backup: one read of the file, on a connection of its own, so that the program's saves go on
// meanwhile and the copy holds the saves made before it began (its write-ahead log too). The
// copy is written to a new file (mode 0600) beside target and takes target's place in one
// rename: it is there whole or not at all. Throws DataError naming the file and what failed.
void BackUpDatabase(const QString& source, const QString& target);

// BackUpDatabase on a thread of its own. `done` receives the outcome once: an empty text
// when the copy was written, else why not. It runs on the thread of the program's events when
// the copy is over, or inside wait() when that comes first.
class BackgroundBackup {
public:
    BackgroundBackup(const QString& source, const QString& target, std::function<void(const QString& error)> done);
    ~BackgroundBackup(); // waits for the copy; `done` is not called from here on
    BackgroundBackup(const BackgroundBackup&) = delete;
    BackgroundBackup& operator=(const BackgroundBackup&) = delete;

    // Waits until the copy is over, and hands its outcome to `done` if that has not been done.
    void wait();

    struct State;

private:
    std::shared_ptr<State> m_state;
};

namespace testing {
// While held, no background backup gets past its start, so a test can see the program go on
// before a copy is written.
void holdBackups(bool hold);
} // namespace testing

} // namespace data
