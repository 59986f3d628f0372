#include "platform/shell/SessionEnd.h"
#include "platform/forms/ErrorBoundary.h"
#include "platform/shell/Log.h"
#include "platform/shell/ShellPrivate.h"

#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QThread>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace shell {
namespace {

struct State {
    std::function<void()> sessionEnd;
    bool sessionEnded = false;
};

State& state()
{
    static State s;
    return s;
}

// Signals reach the UI thread through a pipe: the handler only writes one byte. A session's
// end also goes down a second pipe, to the thread that watches for a busy UI.
constexpr char kSessionEndByte = 1;
int signalPipe[2] = {-1, -1};
int busyPipe[2] = {-1, -1};

void signalled(int signal)
{
    const int savedErrno = errno;
    (void)signal;
    const char byte = kSessionEndByte;
    [[maybe_unused]] ssize_t written = ::write(signalPipe[1], &byte, 1);
    if (busyPipe[1] >= 0)
        written = ::write(busyPipe[1], &byte, 1);
    errno = savedErrno;
}

// What the UI thread and the busy watcher share. The watcher runs its handler holding the
// lock, so the UI thread begins the end either before the handler or after it, never during.
struct BusyWatch {
    std::mutex lock;
    std::condition_variable endBegun;
    bool begun = false;
    std::function<void()> handler;
    int afterMs = 0;
};

BusyWatch& busyWatch()
{
    static auto* watch = new BusyWatch; // the watcher thread outlives every static
    return *watch;
}

void watchBusy()
{
    for (;;) {
        char byte;
        const ssize_t count = ::read(busyPipe[0], &byte, 1);
        if (count < 0 && errno == EINTR)
            continue;
        if (count != 1)
            return;
        BusyWatch& watch = busyWatch();
        std::unique_lock held(watch.lock);
        // Cut short again every afterMs until the UI thread begins the end: the work it goes
        // on with after a cut, or before the long statement starts, may hold it as long.
        while (watch.handler && !watch.endBegun.wait_for(held, std::chrono::milliseconds(watch.afterMs), [&] {
            return watch.begun;
        })) {
            forms::quietErrorsFromNow();
            watch.handler();
        }
    }
}

void endSession()
{
    State& s = state();
    if (s.sessionEnded || !s.sessionEnd)
        return;
    {
        BusyWatch& watch = busyWatch();
        std::lock_guard held(watch.lock);
        watch.begun = true;
    }
    busyWatch().endBegun.notify_all();
    s.sessionEnded = true;
    qCInfo(lcShell, "The session ends: every note is saved, or kept, before Vedivad ends");
    forms::guard(s.sessionEnd);
}

void readSignalPipe()
{
    bool sessionEnd = false;
    char buffer[16];
    while (::read(signalPipe[0], buffer, sizeof buffer) > 0)
        sessionEnd = true;
    if (sessionEnd)
        endSession();
}

bool catchSignal(int signal)
{
    static const bool piped = [] {
        if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
            return false;
        auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, qApp);
        QObject::connect(notifier, &QSocketNotifier::activated, qApp, readSignalPipe);
        return true;
    }();
    if (!piped)
        return false;
    struct sigaction action = {};
    action.sa_handler = signalled;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return sigaction(signal, &action, nullptr) == 0;
}

// Qt's xcb platform calls exit(1) on the user-interface thread when its connection to the X
// server breaks ("The X11 connection broke", seen with Qt 6.4.2 when the X server is killed,
// as a session may end): that ends the session too. The program itself ends with _Exit (forms::End), so
// only such an exit() comes here, and not after main() (no application then). There is no
// screen left for a box.
void endSessionAtExit()
{
    if (!qApp || QThread::currentThread() != qApp->thread())
        return;
    forms::quietErrorsFromNow();
    endSession();
}

void watchSessionEnd()
{
    static bool watching = false;
    if (watching)
        return;
    watching = true;
    for (int signal : {SIGTERM, SIGHUP, SIGINT, SIGQUIT})
        catchSignal(signal);
    std::atexit(endSessionAtExit);
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, qApp, [](QSessionManager&) { endSession(); });
}

} // namespace

void onSessionEnd(std::function<void()> handler)
{
    state().sessionEnd = std::move(handler);
    state().sessionEnded = false;
    {
        BusyWatch& watch = busyWatch();
        std::lock_guard held(watch.lock);
        watch.begun = false;
    }
    watchSessionEnd();
}

void onSessionEndWhileBusy(std::function<void()> handler, int afterMs)
{
    {
        BusyWatch& watch = busyWatch();
        std::lock_guard held(watch.lock);
        watch.handler = std::move(handler);
        watch.afterMs = afterMs;
    }
    static const bool started = [] {
        if (::pipe2(busyPipe, O_CLOEXEC) != 0)
            return false;
        std::thread(watchBusy).detach();
        return true;
    }();
    (void)started;
    watchSessionEnd();
}

bool SessionEnding()
{
    return state().sessionEnded;
}

namespace detail {

void resetSessionEnd()
{
    state().sessionEnd = nullptr;
    state().sessionEnded = false;
    BusyWatch& watch = busyWatch();
    std::lock_guard held(watch.lock);
    watch.handler = nullptr;
    watch.begun = false;
}

} // namespace detail
} // namespace shell
