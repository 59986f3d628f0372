#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>

namespace data {

// What a thread of the engine's background work (the check that a file is sound, a backup)
// passes before it starts. Always open in the program; a test holds it (through the work's
// data::testing function) to see what happens before the work is done.
class StartGate {
public:
    void hold(bool held)
    {
        {
            std::lock_guard lock(m_mutex);
            m_held = held;
        }
        m_opened.notify_all();
    }

    // Returns once the gate is open, or once `stop` says the work is no longer wanted; stop is
    // asked again at each wakeUp().
    void pass(const std::function<bool()>& stop = [] { return false; })
    {
        std::unique_lock lock(m_mutex);
        m_opened.wait(lock, [&] { return !m_held || stop(); });
    }

    // A work waiting here asks its stop again (it was cancelled).
    void wakeUp()
    {
        {
            std::lock_guard lock(m_mutex); // a work between its question and its wait sees it
        }
        m_opened.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_opened;
    bool m_held = false;
};

} // namespace data
