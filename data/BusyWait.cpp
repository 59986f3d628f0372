/*
 * Bounds how long this process's SQLite connections wait for another program's lock. A
 * BusyDeadline saves the shared deadline, narrows it to the earlier of that and its own, and
 * restores it when destroyed, so nested ones must end in reverse order. BusyWait sleeps in short
 * steps as a connection's busy handler until its own limit, that deadline or cancellation ends the
 * wait.
 */
#include "data/BusyWait.h"

#include <sqlite3.h>
#include <thread>

namespace data {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto NoDeadline = Clock::time_point::max();

// Set on the user-interface thread, read by every connection's wait (the file check's thread too).
std::atomic<Clock::rep> deadline{NoDeadline.time_since_epoch().count()};

constexpr auto Step = std::chrono::milliseconds(10);

} // namespace

Clock::time_point BusyDeadline::current()
{
    return Clock::time_point(Clock::duration(deadline.load()));
}

BusyDeadline::BusyDeadline(std::chrono::milliseconds fromNow)
    : m_outer(current())
{
    // An outer deadline 2 s away beats a new 5 s one: the earlier holds.
    deadline = std::min(m_outer, Clock::now() + fromNow).time_since_epoch().count();
}

BusyDeadline::~BusyDeadline()
{
    deadline = m_outer.time_since_epoch().count();
}

BusyWait::BusyWait(std::chrono::milliseconds longest, const std::atomic<bool>* cancelled)
    : m_longest(longest)
    , m_cancelled(cancelled)
{
}

void BusyWait::install(sqlite3* db)
{
    sqlite3_busy_handler(db, &BusyWait::wait, this);
}

int BusyWait::wait(void* self, int count)
{
    auto* busy = static_cast<BusyWait*>(self);
    const auto now = Clock::now();
    // SQLite passes 0 on the first call for a lock, restarting the wait's clock.
    if (count == 0)
        busy->m_start = now;
    const auto end = std::min(busy->m_start + busy->m_longest, BusyDeadline::current());
    if (now >= end || (busy->m_cancelled && *busy->m_cancelled)) {
        busy->m_waited = std::chrono::duration_cast<std::chrono::milliseconds>(now - busy->m_start);
        // 0 makes SQLite give up with a busy error; 1 makes it retry.
        return 0;
    }
    // The last sleep shrinks to the time left, so it never passes end.
    std::this_thread::sleep_for(std::min<Clock::duration>(Step, end - now));
    return 1;
}

} // namespace data
