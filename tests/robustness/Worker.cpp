/*
 * Runs the robustness worker binary in a QProcess with the given arguments. Its stdout is read
 * line by line, and its stderr goes to the test's own. When asked to run unprivileged under root,
 * it runs a copy that others may execute, and the child drops to group and user 65534 before exec.
 * The other methods wait for the exit code or kill the process. The destructor kills a worker that
 * still runs.
 */
#include "tests/robustness/Worker.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <grp.h>
#include <unistd.h>

namespace robustness {

namespace {

constexpr uid_t Nobody = 65534;

// A copy of the worker that "nobody" may run wherever the build directory lies.
QString unprivilegedWorker()
{
    // Static, so one copy is made per test process and reused by every unprivileged worker. It is
    // removed with the directory when the process exits.
    static QTemporaryDir dir;
    static const QString copy = [] {
        const QString path = dir.filePath("worker");
        QFile::copy(ROBUSTNESS_WORKER, path);
        // Others get read and execute on the directory and the file, so user 65534 can reach and
        // run the copy. The file itself is not writable.
        QFile::setPermissions(
            dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
        return path;
    }();
    return copy;
}

} // namespace

Worker::Worker(const QStringList& arguments, bool unprivileged)
{
    QString program = ROBUSTNESS_WORKER;
    if (unprivileged && ::geteuid() == 0) {
        program = unprivilegedWorker();
        // Runs in the child between fork and exec. Groups must be dropped before the user, because
        // once setuid succeeds the process can no longer change them. On failure the exit code
        // tells the caller why.
        m_process.setChildProcessModifier([] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(Nobody) != 0 || ::setuid(Nobody) != 0)
                ::_exit(CannotDropPrivileges);
        });
    }
    // stderr passes straight through, so only stdout is buffered for nextLine.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(program, arguments);
}

Worker::~Worker()
{
    if (m_process.state() != QProcess::NotRunning)
        kill();
}

QString Worker::nextLine(int timeoutMs)
{
    // One deadline covers every wait, so partial reads cannot stretch the total beyond timeoutMs.
    const QDeadlineTimer deadline(timeoutMs);
    // Data may arrive without a full line yet, so this keeps waiting until a newline comes, the
    // process ends or the deadline passes.
    while (!m_process.canReadLine() && m_process.state() != QProcess::NotRunning) {
        if (!m_process.waitForReadyRead(int(deadline.remainingTime())))
            break;
    }
    // A whole line still buffered after the process ended is returned. A trailing fragment with no
    // newline gives an empty string.
    if (!m_process.canReadLine())
        return QString();
    // canReadLine ensures the line ends in a newline, and chopped(1) drops it.
    return QString::fromUtf8(m_process.readLine()).chopped(1);
}

int Worker::finish(int timeoutMs)
{
    // waitForFinished returns false for a process already ended, so that case still reports its
    // status.
    if (!m_process.waitForFinished(timeoutMs) && m_process.state() != QProcess::NotRunning)
        return -1;
    // A crash or a kill gives -1 whatever exit code is recorded.
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
}

void Worker::kill()
{
    m_process.kill();
    // The wait lets the kill complete, and lines written before it can still be read afterwards
    // with nextLine.
    m_process.waitForFinished(10000);
}

} // namespace robustness
