#pragma once

#include <atomic>
#include <chrono>
#include <utility>

struct sqlite3;

namespace data {

// While one lives (on the user-interface thread), every wait of this process's connections for
// another program's lock ends by its deadline: the writes of its scope share that time. Nested
// ones: the earliest deadline holds.
class BusyDeadline {
public:
    explicit BusyDeadline(std::chrono::milliseconds fromNow);
    ~BusyDeadline();
    BusyDeadline(const BusyDeadline&) = delete;
    BusyDeadline& operator=(const BusyDeadline&) = delete;

    // The deadline that holds now; time_point::max() while none lives.
    static std::chrono::steady_clock::time_point current();

private:
    std::chrono::steady_clock::time_point m_outer; // the deadline before this one
};

// How a connection waits for another program's lock: in short sleeps, at most `longest` for one
// lock and never past the deadline of a BusyDeadline alive; `cancelled`, when given, ends the
// wait too. Installed on the connection as SQLite's busy handler.
class BusyWait {
public:
    explicit BusyWait(std::chrono::milliseconds longest, const std::atomic<bool>* cancelled = nullptr);
    void install(sqlite3* db);
    // How long the last wait given up lasted; none once told.
    std::chrono::milliseconds takeWaited() { return std::exchange(m_waited, std::chrono::milliseconds(0)); }

private:
    static int wait(void* self, int count);

    const std::chrono::milliseconds m_longest;
    const std::atomic<bool>* m_cancelled;
    std::chrono::steady_clock::time_point m_start;
    std::chrono::milliseconds m_waited{0};
};

} // namespace data
