#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace robustness {

// The worker (tests/robustness/worker.cpp) running in a process of its own.
class Worker {
public:
    // Starts it at once. Unprivileged: as the user "nobody" when the tests run as root, who
    // may write anything whatever its permissions say.
    explicit Worker(const QStringList& arguments, bool unprivileged = false);
    ~Worker(); // kills it if it still runs

    // The next line it says; empty when it ends or says nothing within timeoutMs.
    QString nextLine(int timeoutMs = 15000);
    // Waits for its end; its exit code, or -1 when it was killed or does not end in time.
    int finish(int timeoutMs = 30000);
    // SIGKILL, then waits until it is gone.
    void kill();

private:
    QProcess m_process;
};

// The exit code of a worker that could not become the unprivileged user.
inline constexpr int CannotDropPrivileges = 77;

} // namespace robustness
