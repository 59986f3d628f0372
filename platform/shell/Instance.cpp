#include "platform/shell/Instance.h"
#include "platform/forms/App.h"
#include "platform/forms/ErrorBoundary.h"
#include "platform/forms/Form.h"
#include "platform/forms/MsgBox.h"
#include "platform/shell/Log.h"
#include "platform/shell/SessionEnd.h"
#include "platform/shell/ShellPrivate.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QThread>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace shell {
namespace {

// How long a later start tries to reach the holder: it binds its socket right after it took
// the lock, so only a holder that hangs takes this long.
constexpr int kReachHolderMs = 2000;
// How long the holder waits for a request's line once the later start has connected.
constexpr int kReadRequestMs = 1000;
constexpr qsizetype kMaxRequestBytes = 4096;

std::function<void(const Request&)>& requestHandler()
{
    static std::function<void(const Request&)> handler;
    return handler;
}

// A folder that only this user can reach: a real directory (no symbolic link) of the user's
// own, closed to everyone else.
bool onlyOurs(const QByteArray& folder)
{
    struct stat status = {};
    return ::lstat(folder.constData(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::geteuid()
        && (status.st_mode & 077) == 0;
}

QByteArray runtimeFolder()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && onlyOurs(runtime))
        return runtime;
    // Without one (a session without systemd's login manager, say): a folder of our own.
    const QByteArray own
        = QFile::encodeName(QDir::tempPath()) + "/vedivad-" + QByteArray::number(qulonglong(::geteuid()));
    ::mkdir(own.constData(), 0700);
    return onlyOurs(own) ? own : QByteArray();
}

sockaddr_un addressOf(const QByteArray& path)
{
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size())); // path fits: see requestSocketPath
    return address;
}

QString reason(const struct stat& status)
{
    if (S_ISDIR(status.st_mode))
        return QStringLiteral("is a folder");
    if (S_ISLNK(status.st_mode))
        return QStringLiteral("is a symbolic link");
    if (status.st_uid != ::geteuid())
        return QStringLiteral("belongs to another user");
    return QStringLiteral("is not a plain file");
}

[[noreturn]] void refuseToStart(const QString& lockPath, const QString& why)
{
    forms::MsgBox(QStringLiteral("Vedivad cannot start: its lock file\n%1\n%2, so Vedivad cannot make sure that it "
                                 "is the only program writing these notes.\n\nRemove or rename it, then start "
                                 "Vedivad again.")
                      .arg(QDir::toNativeSeparators(lockPath), why),
                  forms::vbCritical | forms::vbOKOnly, forms::App::Title());
    forms::End(1);
}

// The lock file, opened without following a symbolic link, created readable by its owner
// only. -1: none can be made (the folder is read-only or missing): the program runs unguarded.
int openLockFile(const QString& lockPath)
{
    const QByteArray path = QFile::encodeName(lockPath);
    // Not inherited: a child such as xdg-open would keep the lock after we end.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    const int openError = errno;
    struct stat status = {};
    if (fd < 0) {
        if (::lstat(path.constData(), &status) != 0) {
            qCWarning(lcShell,
                      "No lock file can be made at \"%s\" (%s): a second Vedivad over these notes is not kept out",
                      path.constData(), std::strerror(openError));
            return -1;
        }
        refuseToStart(lockPath, reason(status));
    }
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid()) {
        ::close(fd);
        refuseToStart(lockPath, reason(status));
    }
    ::fchmod(fd, 0600);
    return fd;
}

// Requests heard while the program starts (its about box, its wait for a notification area),
// before it can act on them: a shortcut pressed right after logging in is not lost.
std::vector<Request>& keptRequests()
{
    static std::vector<Request> requests;
    return requests;
}

void carryOut(const Request& request)
{
    if (SessionEnding())
        return;
    const std::function<void(const Request&)> handler = requestHandler(); // it may replace itself
    if (!handler) {
        keptRequests().push_back(request);
        forms::BringModalForward();
        return;
    }
    // A menu or a dialog over a modal window would let the user start a second action inside
    // the first: that window comes forward instead.
    if (forms::BringModalForward())
        return;
    forms::guard([&] { handler(request); });
}

void carryOutKeptRequests()
{
    for (const Request& request : std::exchange(keptRequests(), {}))
        carryOut(request);
}

// One request from a later start: a line, read within a moment. Only a process of this user
// is heard.
void serve(int listening)
{
    const int fd = ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0)
        return;
    ucred peer = {};
    socklen_t size = sizeof peer;
    QByteArray line;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::geteuid()) {
        QElapsedTimer waited;
        waited.start();
        char buffer[512];
        while (!line.endsWith('\n') && line.size() < kMaxRequestBytes && waited.elapsed() < kReadRequestMs) {
            pollfd readable = {fd, POLLIN, 0};
            if (::poll(&readable, 1, int(kReadRequestMs - waited.elapsed())) <= 0)
                break;
            const ssize_t count = ::read(fd, buffer, sizeof buffer);
            if (count <= 0)
                break;
            line.append(buffer, count);
        }
    }
    ::close(fd);
    if (const std::optional<Request> request = decodeRequest(line))
        carryOut(*request);
    else
        qCWarning(lcShell, "A request to this Vedivad was not heard (another user's, or not one line of a request)");
}

void listenForRequests(const QString& lockPath)
{
    const QByteArray path = QFile::encodeName(requestSocketPath(lockPath));
    if (path.isEmpty())
        return;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return;
    // A socket left there by a holder that was killed: we hold the lock now.
    struct stat status = {};
    if (::lstat(path.constData(), &status) == 0 && S_ISSOCK(status.st_mode))
        ::unlink(path.constData());
    const sockaddr_un address = addressOf(path);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0
        || ::chmod(path.constData(), 0600) != 0 || ::listen(fd, 16) != 0) {
        qCWarning(lcShell, "Later starts cannot reach this Vedivad: its socket \"%s\" could not be made (%s)",
                  path.constData(), std::strerror(errno));
        ::close(fd);
        return;
    }
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [fd] { serve(fd); });
}

bool hand(const QString& lockPath, const Request& request)
{
    const QByteArray path = QFile::encodeName(requestSocketPath(lockPath));
    if (path.isEmpty())
        return false;
    const sockaddr_un address = addressOf(path);
    QElapsedTimer waited;
    waited.start();
    // A plain start brings up the holder's menu.
    const QByteArray line = encodeRequest(request.option.isEmpty() ? Request{QStringLiteral("--menu"), {}} : request);
    do {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            const bool sent = ::write(fd, line.constData(), size_t(line.size())) == line.size();
            ::close(fd);
            return sent;
        }
        ::close(fd);
        QThread::msleep(50);
    } while (waited.elapsed() < kReachHolderMs);
    return false;
}

} // namespace

QString requestSocketPath(const QString& lockPath)
{
    const QByteArray folder = runtimeFolder();
    if (folder.isEmpty())
        return {};
    // Named after the lock's real path, short enough for any folder a socket's address can name.
    const QFileInfo lock(lockPath);
    const QString key = QFileInfo(lock.absolutePath()).canonicalFilePath() + '/' + lock.fileName();
    const QByteArray hash
        = QCryptographicHash::hash(QFile::encodeName(key), QCryptographicHash::Sha256).toHex().left(24);
    const QByteArray path = folder + "/vedivad-" + hash + ".socket";
    if (size_t(path.size()) >= sizeof sockaddr_un::sun_path)
        return {};
    return QFile::decodeName(path);
}

Instance ClaimInstance(const QString& lockPath, const Request& request)
{
    // The locks this process holds: it never gives one back. (A child forked from it does
    // not hold them.)
    static std::map<QString, pid_t> held;
    if (const auto it = held.find(lockPath); it != held.end() && it->second == ::getpid())
        return Instance::First;
    const int fd = openLockFile(lockPath);
    if (fd < 0)
        return Instance::First;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        // The descriptor is never closed: the kernel lets go of the lock when this process
        // ends, however it ends.
        held[lockPath] = ::getpid();
        listenForRequests(lockPath);
        return Instance::First;
    }
    const int error = errno;
    ::close(fd);
    if (error != EWOULDBLOCK) {
        qCWarning(lcShell,
                  "The lock file \"%s\" cannot be locked (%s): a second Vedivad over these notes is not kept out",
                  qPrintable(lockPath), std::strerror(error));
        return Instance::First;
    }
    if (hand(lockPath, request))
        return Instance::Handed;
    forms::MsgBox(QStringLiteral("Vedivad is already running over these notes, but it does not answer.\n\n"
                                 "Wait a moment and try again, or end the other Vedivad."),
                  forms::vbCritical | forms::vbOKOnly, forms::App::Title());
    forms::End(1);
}

void onInstanceRequest(std::function<void(const Request&)> handler)
{
    requestHandler() = std::move(handler);
    if (requestHandler() && !keptRequests().empty())
        QMetaObject::invokeMethod(qApp, carryOutKeptRequests, Qt::QueuedConnection);
}

namespace detail {
void resetInstanceRequests()
{
    requestHandler() = nullptr;
    keptRequests().clear();
}
} // namespace detail

} // namespace shell
