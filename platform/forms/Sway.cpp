/*
 * Moves an X window under sway by sending one run-command message over the i3 IPC socket named by
 * $SWAYSOCK and reading back one reply. moveWindow builds the command text and runCommand opens a
 * new connection for each call. runCommand sends the message that ipcMessage frames, then reads a
 * fixed header and a payload of the length that header gives. moveWindow then reads the reply's
 * JSON array of results. Timeouts on sending and receiving bound each call, so a silent or absent
 * compositor yields an empty reply and false.
 */
#include "platform/forms/Sway.h"
#include "platform/forms/Log.h"

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstring>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace forms::sway {
namespace {

// Message type 0 asks sway to run the payload as a command.
constexpr uint32_t kRunCommand = 0;
constexpr char kMagic[] = "i3-ipc";
// sizeof counts the string's terminating zero, hence the minus one: six bytes of magic, then 4
// bytes of length and 4 of type make a 14-byte header.
constexpr int kMagicSize = sizeof kMagic - 1;
constexpr int kHeaderSize = kMagicSize + 8;
constexpr int kReplyTimeoutMs = 500;

// Loops because send may take only part of the buffer. MSG_NOSIGNAL turns a closed peer into an
// error instead of SIGPIPE, and an error or a timeout ends the loop with false.
bool sendAll(int fd, const QByteArray& bytes)
{
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t count = ::send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (count <= 0)
            return false;
        sent += count;
    }
    return true;
}

bool receiveAll(int fd, char* into, size_t size)
{
    size_t received = 0;
    while (received < size) {
        // A return of 0 means the peer closed the connection and a negative one covers the receive
        // timeout; either gives false, with `into` only partly filled.
        const ssize_t count = ::recv(fd, into + received, size - received, 0);
        if (count <= 0)
            return false;
        received += size_t(count);
    }
    return true;
}

// sway's answer to one command: the payload of its reply, empty when none came.
QByteArray runCommand(const QByteArray& command)
{
    const QByteArray path = QFile::encodeName(qEnvironmentVariable("SWAYSOCK"));
    sockaddr_un address = {};
    // sun_path needs room for a terminating zero, which the zeroed address supplies, so a path
    // exactly sizeof sun_path bytes long is refused.
    if (path.isEmpty() || size_t(path.size()) >= sizeof address.sun_path)
        return {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return {};
    // 500 ms becomes {0 s, 500000 µs}. It bounds each send or recv call separately, not the
    // exchange as a whole.
    const timeval timeout = {0, kReplyTimeoutMs * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    QByteArray reply;
    char header[kHeaderSize];
    // Each step runs only if the one before it succeeded. The magic must match before the header's
    // length is trusted; the header's type field is not checked.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0
        && sendAll(fd, ipcMessage(kRunCommand, command)) && receiveAll(fd, header, sizeof header)
        && std::memcmp(header, kMagic, kMagicSize) == 0) {
        uint32_t length = 0;
        // The length is read in native byte order, the same order ipcMessage writes it in.
        std::memcpy(&length, header + kMagicSize, sizeof length);
        // A length of 1 MiB or more is not read at all and gives an empty reply.
        if (length < 1024 * 1024) {
            reply.resize(qsizetype(length));
            if (!receiveAll(fd, reply.data(), length))
                reply.clear();
        }
    }
    ::close(fd);
    return reply;
}

} // namespace

// For example, a 1-byte payload gives 6 + 4 + 4 + 1 = 15 bytes.
QByteArray ipcMessage(uint32_t type, const QByteArray& payload)
{
    const uint32_t length = uint32_t(payload.size());
    QByteArray message(kMagic, kMagicSize);
    message.append(reinterpret_cast<const char*>(&length), sizeof length);
    message.append(reinterpret_cast<const char*>(&type), sizeof type);
    return message + payload;
}

bool moveWindow(uint32_t xWindow, QPoint position)
{
    // Checked here too, so that a program not under sway returns quietly instead of logging "no
    // answer" below.
    if (qEnvironmentVariableIsEmpty("SWAYSOCK"))
        return false;
    // For example, window 4194305 at (10, 20) sends "[id=4194305] move absolute position 10 20".
    const QByteArray reply
        = runCommand(QByteArrayLiteral("[id=") + QByteArray::number(xWindow) + "] move absolute position "
                     + QByteArray::number(position.x()) + " " + QByteArray::number(position.y()));
    const QJsonArray results = QJsonDocument::fromJson(reply).array();
    // A reply that is not a JSON array parses to an empty array and counts as a refusal; only the
    // first result's success is looked at.
    const bool moved = !results.isEmpty() && results.first().toObject().value(QLatin1String("success")).toBool();
    if (!moved)
        qCWarning(lcForms, "sway did not move a window to its place: %s",
                  reply.isEmpty() ? "no answer" : reply.constData());
    return moved;
}

} // namespace forms::sway
