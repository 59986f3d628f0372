/*
 * Tests the sway IPC helpers against a server of the test's own. FakeSway binds a Unix socket in a
 * temporary directory and points SWAYSOCK at it. A thread then accepts one connection, keeps what
 * a single recv returns and sends back the canned reply. The tests check how ipcMessage frames a
 * message: the magic, a 4-byte length, a 4-byte type, then the payload. They check that moveWindow
 * sends a criteria command holding the window id and succeeds on a success reply. It must fail on
 * a refusal, on no answer, on a reply in another protocol, and when SWAYSOCK is unset.
 */
#include "platform/forms/Sway.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using namespace forms;

namespace {

// A sway of the test's own at $SWAYSOCK: it takes one message and answers it with reply.
class FakeSway {
public:
    explicit FakeSway(QByteArray reply)
        : m_reply(std::move(reply))
    {
        const QByteArray path = QFile::encodeName(m_dir.filePath(QStringLiteral("sway.sock")));
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        // The zero-initialised address leaves a terminating zero after the copied bytes, as long
        // as the path is shorter than sun_path.
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        m_listening = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        EXPECT_EQ(::bind(m_listening, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(m_listening, 1), 0);
        // Set before the thread starts and before any test call, since this variable is where
        // moveWindow finds the socket.
        qputenv("SWAYSOCK", path);
        m_thread = std::thread([this] { serve(); });
    }
    ~FakeSway()
    {
        ::shutdown(m_listening, SHUT_RDWR);
        if (m_thread.joinable())
            m_thread.join();
        ::close(m_listening);
        qunsetenv("SWAYSOCK");
    }
    QByteArray received() // what the one message held, once answered
    {
        // Joining waits until serve has answered and closed the connection, so m_received is
        // complete and no longer written. The destructor's joinable check then skips a second
        // join.
        m_thread.join();
        return m_received;
    }

private:
    void serve()
    {
        const int fd = ::accept(m_listening, nullptr, nullptr);
        if (fd < 0)
            return;
        char buffer[4096];
        // A single recv of at most 4096 bytes: each message the tests send is expected to arrive
        // in one read.
        const ssize_t count = ::recv(fd, buffer, sizeof buffer, 0);
        if (count > 0)
            m_received = QByteArray(buffer, count);
        // A null reply closes the connection without answering, which is the NoAnswer case.
        if (!m_reply.isNull())
            ::send(fd, m_reply.constData(), size_t(m_reply.size()), MSG_NOSIGNAL);
        ::close(fd);
    }

    QTemporaryDir m_dir;
    QByteArray m_reply;
    QByteArray m_received;
    int m_listening = -1;
    std::thread m_thread;
};

TEST(Sway, MessagesAreFramedAsTheI3ProtocolSays)
{
    const QByteArray message = sway::ipcMessage(0, "exit");
    EXPECT_EQ(message.left(6), "i3-ipc");
    EXPECT_EQ(message.size(), 6 + 4 + 4 + 4);
    // type starts at 7, so a copy that left it untouched would fail the check for 0.
    uint32_t length = 0, type = 7;
    std::memcpy(&length, message.constData() + 6, 4);
    std::memcpy(&type, message.constData() + 10, 4);
    EXPECT_EQ(length, 4u);
    EXPECT_EQ(type, 0u);
    EXPECT_EQ(message.mid(14), "exit");
}

TEST(Sway, AWindowIsMovedToItsPlaceByItsXWindowId)
{
    FakeSway sway(sway::ipcMessage(0, R"([ { "success": true } ])"));
    EXPECT_TRUE(sway::moveWindow(0x600014, {100, 250}));
    // mid(14) skips the 14-byte header. The X window id 0x600014 appears in the command in
    // decimal, as 6291476.
    EXPECT_EQ(sway.received().mid(14), "[id=6291476] move absolute position 100 250");
}

struct Refusal {
    const char* what; // a test name
    QByteArray reply; // null: no answer at all
};

class SwayRefusals : public ::testing::TestWithParam<Refusal> { };

TEST_P(SwayRefusals, AreNoMove)
{
    FakeSway sway(GetParam().reply);
    EXPECT_FALSE(sway::moveWindow(1, {0, 0}));
}

INSTANTIATE_TEST_SUITE_P(
    Replies, SwayRefusals,
    ::testing::Values(Refusal{"Refused",
                              sway::ipcMessage(0, R"([ { "success": false, "error": "No matching node" } ])")},
                      Refusal{"NoAnswer", QByteArray()}, Refusal{"NotTheProtocol", QByteArray("HTTP/1.1 400\r\n\r\n")}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(Sway, WithoutSwayNothingIsAsked)
{
    // Unset here so that a value left in the environment cannot make moveWindow reach a socket.
    qunsetenv("SWAYSOCK");
    EXPECT_FALSE(sway::moveWindow(1, {0, 0}));
}

} // namespace
