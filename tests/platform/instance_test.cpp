/*
 * Checks command-line reading and the guard that allows one running program per database.
 * ParseCommandLine reads arguments against a table of commands into one Request, or into an end
 * status with text to print, and encodeRequest and decodeRequest carry a Request as one line. The
 * first process to claim a lock file beside the database becomes the holder and listens on a
 * socket keyed to that lock. A later process hands its Request to the holder and gets Handed. The
 * tests fork children to act as those later processes and give each test its own runtime folder
 * through XDG_RUNTIME_DIR.
 */
#include "platform/forms/Testing.h"
#include "platform/shell/CommandLine.h"
#include "platform/shell/Instance.h"
#include "platform/shell/Testing.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestPlatform.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace shell;
namespace ft = forms::testing;

namespace {

// ---------------------------------------------------------------------------------------
// The command line

const std::vector<Command> kCommands = {
    {"--new", "", "add a note", nullptr},
    {"--category", "NAME", "show a category", nullptr},
    {"--exit", "", "end", nullptr, false},
};

// One case: the arguments, the Request they should give, the status if reading them should end the
// start, and a piece the printed text must contain.
struct Line {
    QStringList arguments;
    Request request;
    std::optional<int> endStatus;
    const char* textHas; // a part of the text for the terminal
};

// Prints the arguments joined by spaces in gtest's failure output.
void PrintTo(const Line& line, std::ostream* os)
{
    *os << '"' << line.arguments.join(' ').toStdString() << '"';
}

class CommandLines : public ::testing::TestWithParam<Line> { };

TEST_P(CommandLines, AreReadAgainstTheCommands)
{
    const CommandLine line = ParseCommandLine(GetParam().arguments, kCommands);
    EXPECT_EQ(line.request.option, GetParam().request.option);
    EXPECT_EQ(line.request.value, GetParam().request.value);
    EXPECT_EQ(line.endStatus, GetParam().endStatus);
    EXPECT_TRUE(line.text.contains(QLatin1String(GetParam().textHas))) << line.text.toStdString();
}

// The cases cover a value taken as given even when it looks like an option, a value given after =,
// help and version ending with status 0, and each usage mistake ending with kUsageError and its
// message; a bare file name is no command and ends with the usage.
INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLines,
    ::testing::Values(Line{{}, {}, std::nullopt, ""}, Line{{"--new"}, {"--new", ""}, std::nullopt, ""},
                      Line{{"--category", "Work"}, {"--category", "Work"}, std::nullopt, ""},
                      Line{{"--category=Two words"}, {"--category", "Two words"}, std::nullopt, ""},
                      Line{{"--category", "--new"}, {"--category", "--new"}, std::nullopt, ""},
                      Line{{"--help"}, {}, 0, "  --category NAME"}, Line{{"--new", "-h"}, {}, 0, "  --version"},
                      Line{{"--version"}, {}, 0, "Vedivad 2.2.12\n"},
                      Line{{"--category"}, {}, kUsageError, "--category needs a NAME"},
                      Line{{"--new", "--exit"}, {}, kUsageError, "one command at a time"},
                      Line{{"--new=x"}, {}, kUsageError, "--new takes no value"},
                      Line{{"--neww"}, {}, kUsageError, "unknown option --neww"},
                      Line{{"notes.txt"}, {}, kUsageError, "Usage: vedivad"}));

TEST(Requests, PassAsOneLineAndBack)
{
    // The second value holds a newline, a percent sign, a tab and non-ASCII bytes, all of which
    // must survive inside one line.
    for (const Request& request : {Request{"--new", ""}, Request{"--category", "Two\nlines 100% \t\xc3\xa9 x"}}) {
        const QByteArray line = encodeRequest(request);
        // Exactly one newline, at the end, so that requests can be split on lines.
        EXPECT_EQ(line.count('\n'), 1);
        EXPECT_TRUE(line.endsWith('\n'));
        EXPECT_EQ(decodeRequest(line), request) << line.toStdString();
    }
    // Lines without the ending newline, or with more than one, decode to nothing.
    for (const char* broken : {"", "--new", "--new \n\n", "--new x"})
        EXPECT_FALSE(decodeRequest(broken)) << broken;
}

TEST(Requests, NameTheirCommand)
{
    // CommandOf returns a pointer into the table, here to the --exit entry; a request with no
    // option matches none.
    EXPECT_EQ(CommandOf({"--exit", ""}, kCommands), &kCommands[2]);
    EXPECT_EQ(CommandOf({}, kCommands), nullptr);
}

// ---------------------------------------------------------------------------------------
// One program per database

// Each test with a runtime folder of its own.
class InstanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Clears both testing layers, the forms one and the shell one that holds the request
        // handler.
        ft::reset();
        shell::testing::reset();
        ASSERT_TRUE(runtime.isValid());
        // Points at a fresh folder of this test, so the socket made for the lock lands there and
        // no two tests share it.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        // The lock lives in a second folder, apart from the runtime folder.
        lock = dir.filePath(QStringLiteral("Vedivad.mdb.lock"));
    }
    // Unset so that nothing after this test sees the removed folder.
    void TearDown() override { qunsetenv("XDG_RUNTIME_DIR"); }

    QTemporaryDir runtime, dir;
    QString lock;
};

// What ClaimInstance answers in another process, a child of this one: 0 handed, 1 first,
// anything else an end of the start.
int claimFromAnotherProcess(const QString& lock, const Request& request = {})
{
    // The child runs ClaimInstance and turns the outcome into its exit code: 0 for Handed, 1 for
    // First, and 10 plus the exit code when the claim ended the start, so an end with code 1 gives
    // 11.
    const pid_t child = ::fork();
    if (child == 0) {
        try {
            ::_exit(ClaimInstance(lock, request) == Instance::Handed ? 0 : 1);
        } catch (const ft::ProgramEnded& ended) {
            ::_exit(10 + ended.exitCode);
        }
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // -1 when the child did not exit normally, for example when a signal killed it.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

constexpr int kHanded = 0;
// 10 plus the exit code 1 that a refused start ends with.
constexpr int kEndedWithABox = 11;

// A process of this test that only waits, for SIGUSR1 too (which would end it).
pid_t startBystander()
{
    const pid_t child = ::fork();
    if (child == 0) {
        ::signal(SIGUSR1, SIG_DFL);
        for (;;)
            ::pause();
    }
    return child;
}

// The child's status once it has ended, or -1 if it still runs after timeoutMs.
int exitStatus(pid_t child, int timeoutMs)
{
    int status = 0;
    // Polls waitpid without blocking while Qt's event loop runs, until the child is reaped or
    // timeoutMs passes; the status returned is waitpid's raw one.
    if (!QTest::qWaitFor([&] { return ::waitpid(child, &status, WNOHANG) != 0; }, timeoutMs))
        return -1;
    return status;
}

TEST_F(InstanceTest, LaterStartsHandTheirRequestsToTheHolder)
{
    std::vector<Request> requests;
    onInstanceRequest([&](const Request& request) { requests.push_back(request); });
    ASSERT_EQ(ClaimInstance(lock), Instance::First);
    // A second claim inside the holder does not hand the request to itself.
    EXPECT_EQ(ClaimInstance(lock), Instance::First) << "the holder claiming again is still the one";
    const Request category{"--category", "Two\nlines"};
    EXPECT_EQ(claimFromAnotherProcess(lock, category), kHanded);
    // The request arrives through the holder's event loop, so the test waits for it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return requests.size() == 1; }, 2000));
    // A child with the default Request hands one over too.
    EXPECT_EQ(claimFromAnotherProcess(lock), kHanded);
    ASSERT_TRUE(QTest::qWaitFor([&] { return requests.size() == 2; }, 2000));
    EXPECT_EQ(requests, (std::vector<Request>{category, {"--menu", ""}})) << "a plain start asks for the menu";
}

TEST_F(InstanceTest, TheLockAndTheSocketAreTheUsersOnlyAndNotInheritedByChildren)
{
    QFile stale(lock); // left by an older version, readable by all
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    // The lock file is readable by others beforehand, and the claim must narrow it to 0600.
    ASSERT_EQ(::chmod(QFile::encodeName(lock).constData(), 0644), 0);
    ASSERT_EQ(ClaimInstance(lock), Instance::First);
    struct stat file = {}, socket = {};
    ASSERT_EQ(::stat(QFile::encodeName(lock).constData(), &file), 0);
    // Only owner read and write remain after the claim.
    EXPECT_EQ(file.st_mode & 07777, 0600u);
    // The socket is made inside the test's runtime folder.
    const QString socketPath = requestSocketPath(lock);
    EXPECT_TRUE(socketPath.startsWith(runtime.path() + '/')) << socketPath.toStdString();
    ASSERT_EQ(::stat(QFile::encodeName(socketPath).constData(), &socket), 0);
    EXPECT_TRUE(S_ISSOCK(socket.st_mode));
    // The socket too allows its owner only.
    EXPECT_EQ(socket.st_mode & 0777, 0600u);
    // The descriptors that hold the lock and the socket, among this process's own.
    int held = 0;
    for (const QString& name :
         QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        const int fd = name.toInt();
        struct stat open = {};
        // A descriptor counts when it refers to the lock file by device and inode, or is any
        // socket; each one counted must carry FD_CLOEXEC so that a program started from here does
        // not inherit it.
        if (::fstat(fd, &open) != 0
            || !((open.st_dev == file.st_dev && open.st_ino == file.st_ino) || S_ISSOCK(open.st_mode)))
            continue;
        ++held;
        EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC) << name.toStdString();
    }
    // At least the lock and the listening socket are counted, and other sockets of the process may
    // add more.
    EXPECT_GE(held, 2);
}

TEST_F(InstanceTest, TheSocketIsKeyedToTheDatabase)
{
    QTemporaryDir other;
    // Another database folder gives another socket, while the same lock path written with ./ gives
    // the same one, so the path is normalised before it is keyed.
    EXPECT_NE(requestSocketPath(lock), requestSocketPath(other.filePath(QStringLiteral("Vedivad.mdb.lock"))));
    EXPECT_EQ(requestSocketPath(lock), requestSocketPath(dir.path() + "/./Vedivad.mdb.lock"));
}

TEST_F(InstanceTest, WithoutAPrivateRuntimeFolderAFolderOfTheUsersOwnServes)
{
    // A runtime folder that others can read is not used, and the socket goes elsewhere.
    ASSERT_EQ(::chmod(QFile::encodeName(runtime.path()).constData(), 0755), 0);
    const QString socketPath = requestSocketPath(lock);
    EXPECT_FALSE(socketPath.startsWith(runtime.path())) << socketPath.toStdString();
    struct stat folder = {};
    // lstat is used, so a symbolic link in the folder's place would not pass as a folder.
    ASSERT_EQ(::lstat(QFile::encodeName(QFileInfo(socketPath).path()).constData(), &folder), 0);
    EXPECT_TRUE(S_ISDIR(folder.st_mode));
    EXPECT_EQ(folder.st_uid, ::geteuid());
    // The folder belongs to the effective user and grants no group or other permissions.
    EXPECT_EQ(folder.st_mode & 077, 0u);
}

TEST_F(InstanceTest, ARequestRaisesAnOpenModalWindowInstead)
{
    int requests = 0;
    onInstanceRequest([&](const Request&) { ++requests; });
    ASSERT_EQ(ClaimInstance(lock), Instance::First);
    // An open modal dialog stands for the program being busy with a modal window.
    QDialog dialog;
    dialog.setModal(true);
    dialog.show();
    ASSERT_EQ(QApplication::activeModalWidget(), &dialog);
    int raised = 0;
    class RaiseCounter : public QObject {
    public:
        explicit RaiseCounter(int& count)
            : count(count)
        {
        }
        bool eventFilter(QObject*, QEvent* event) override
        {
            // Each ZOrderChange counts as one raise of the dialog, and every event passes on.
            count += event->type() == QEvent::ZOrderChange;
            return false;
        }
        int& count;
    } counter(raised);
    dialog.installEventFilter(&counter);
    EXPECT_EQ(claimFromAnotherProcess(lock, {"--new", ""}), kHanded);
    // While a modal window is open, a request raises that window, and the handler is not called.
    EXPECT_TRUE(QTest::qWaitFor([&] { return raised > 0; }, 2000));
    EXPECT_EQ(requests, 0);
    dialog.hide();
    // With the dialog hidden, the same request reaches the handler.
    EXPECT_EQ(claimFromAnotherProcess(lock, {"--new", ""}), kHanded);
    EXPECT_TRUE(QTest::qWaitFor([&] { return requests == 1; }, 2000)) << requests;
}

// A shortcut pressed while the program starts (its about box open, its wait for a notification
// area) is carried out once the program can.
TEST_F(InstanceTest, RequestsHeardBeforeAHandlerIsSetAreCarriedOutOnceOneIs)
{
    ASSERT_EQ(ClaimInstance(lock), Instance::First);
    EXPECT_EQ(claimFromAnotherProcess(lock, {"--new", ""}), kHanded);
    EXPECT_EQ(claimFromAnotherProcess(lock, {"--category", "Work"}), kHanded);
    QTest::qWait(300); // both heard, with nobody to act on them
    std::vector<Request> requests;
    onInstanceRequest([&](const Request& request) { requests.push_back(request); });
    EXPECT_TRUE(requests.empty()) << "carried out from the event loop, after the program's own start";
    // The kept requests arrive in the order they were heard.
    EXPECT_TRUE(QTest::qWaitFor([&] { return requests.size() == 2; }, 2000));
    EXPECT_EQ(requests, (std::vector<Request>{{"--new", ""}, {"--category", "Work"}}));
    QTest::qWait(100);
    EXPECT_EQ(requests.size(), 2u) << "each is carried out once";
}

TEST_F(InstanceTest, ResetForgetsTheRequestHandler)
{
    int requests = 0;
    onInstanceRequest([&](const Request&) { ++requests; });
    ASSERT_EQ(ClaimInstance(lock), Instance::First);
    // This drops the handler, so a later hand-over still succeeds but nothing acts on it.
    shell::testing::reset();
    EXPECT_EQ(claimFromAnotherProcess(lock), kHanded);
    QTest::qWait(300);
    EXPECT_EQ(requests, 0);
}

// The lock held by another process that does not answer, and a pid in the lock file, as a
// crafted or stale file has it, of a process that is no Vedivad: nothing is signalled, and the
// start ends with a box.
TEST_F(InstanceTest, APidInTheLockFileIsNeverSignalled)
{
    const pid_t bystander = startBystander();
    ASSERT_GT(bystander, 0);
    // The pipe tells the test that the holder has the lock before any claim is tried.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const QByteArray path = QFile::encodeName(lock);
    // The pid written into the lock file is the bystander's, not the holder's.
    const QByteArray pid = QByteArray::number(qint64(bystander)) + '\n';
    const pid_t holder = ::fork();
    if (holder == 0) {
        ::signal(SIGUSR1, SIG_DFL);
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT, 0600);
        // Takes an exclusive flock and writes the pid at the start of the file; any failure exits
        // with 1 before writing to the pipe.
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0 || ::pwrite(fd, pid.constData(), size_t(pid.size()), 0) != pid.size())
            ::_exit(1);
        // One byte says the lock is taken; after it the holder only waits and answers nothing.
        [[maybe_unused]] ssize_t written = ::write(ready[1], "x", 1);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    // The parent closed its own write end first, so if the holder exits early read returns 0
    // instead of blocking.
    char byte = 0;
    const bool locked = ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    ASSERT_TRUE(locked) << "the holder could not take the lock";

    // With the lock held and nobody answering, the claim shows a box and ends the start.
    EXPECT_THROW(ClaimInstance(lock), ft::ProgramEnded);
    ASSERT_EQ(ft::shownMessages().size(), 1u);
    EXPECT_EQ(ft::shownMessages()[0].title, "Vedivad");
    EXPECT_TRUE(ft::shownMessages()[0].prompt.contains("does not answer"));
    // The bystander must still be running 300 ms later.
    EXPECT_EQ(exitStatus(bystander, 300), -1) << "the process named in the lock file was signalled";
    EXPECT_EQ(exitStatus(holder, 0), -1) << "the holder was signalled";

    ::kill(holder, SIGKILL);
    EXPECT_NE(exitStatus(holder, 5000), -1);
    // Once the holder is dead its flock is released, and the next claim becomes First.
    EXPECT_EQ(ClaimInstance(lock), Instance::First) << "a dead holder's lock never blocks";
    ::kill(bystander, SIGKILL);
    EXPECT_NE(exitStatus(bystander, 5000), -1);
}

// Lock paths that are not safe to use: the start ends with a box, nothing is written.
struct UnsafeLock {
    const char* name;
    // make receives the lock path and the path of a file in another folder that must stay
    // untouched.
    std::function<void(const QString& lock, const QString& outside)> make;
    const char* reason;
};

void PrintTo(const UnsafeLock& unsafe, std::ostream* os)
{
    *os << unsafe.name;
}

class UnsafeLocks : public InstanceTest, public ::testing::WithParamInterface<UnsafeLock> { };

TEST_P(UnsafeLocks, EndTheStartWithABox)
{
    QTemporaryDir elsewhere;
    const QString outside = elsewhere.filePath(QStringLiteral("precious"));
    QFile precious(outside);
    ASSERT_TRUE(precious.open(QIODevice::WriteOnly));
    precious.write("keep me");
    precious.close();
    GetParam().make(lock, outside);
    // Giving a file to another user needs root, so without root this case is skipped after make
    // has tried.
    if (::geteuid() != 0 && QByteArray(GetParam().name) == "AnotherUsersFile")
        GTEST_SKIP() << "only root can give a file to another user";

    // The claim must end the start through ProgramEnded with exit code 1.
    try {
        ClaimInstance(lock);
        ADD_FAILURE() << "the start went on";
    } catch (const ft::ProgramEnded& ended) {
        EXPECT_EQ(ended.exitCode, 1);
    }
    ASSERT_EQ(ft::shownMessages().size(), 1u);
    EXPECT_EQ(ft::shownMessages()[0].title, "Vedivad");
    EXPECT_TRUE(ft::shownMessages()[0].prompt.contains(GetParam().reason))
        << ft::shownMessages()[0].prompt.toStdString();
    // The file a link pointed to still holds what it had, so nothing was written through the link.
    EXPECT_TRUE(precious.open(QIODevice::ReadOnly));
    EXPECT_EQ(precious.readAll(), "keep me");
    // A start in another process ends the same way: exit 11 is 10 plus the exit code 1.
    EXPECT_EQ(claimFromAnotherProcess(lock), kEndedWithABox) << "a second start too";
}

// The name generator below makes each case's name the test's name.
INSTANTIATE_TEST_SUITE_P(
    Paths, UnsafeLocks,
    ::testing::Values(
        UnsafeLock{"Folder", [](const QString& lock, const QString&) { QDir().mkdir(lock); }, "is a folder"},
        UnsafeLock{"SymbolicLink", [](const QString& lock, const QString& outside) { QFile::link(outside, lock); },
                   "is a symbolic link"},
        UnsafeLock{"DanglingSymbolicLink",
                   [](const QString& lock, const QString& outside) { QFile::link(outside + ".new", lock); },
                   "is a symbolic link"},
        UnsafeLock{"AnotherUsersFile",
                   [](const QString& lock, const QString&) {
                       QFile file(lock);
                       if (file.open(QIODevice::WriteOnly))
                           file.close();
                       // The chown result is ignored: without root it fails, and the test skips
                       // this case.
                       [[maybe_unused]] int changed = ::chown(QFile::encodeName(lock).constData(), 65534, 65534);
                   },
                   "belongs to another user"}),
    [](const ::testing::TestParamInfo<UnsafeLock>& info) { return std::string(info.param.name); });

// Unguarded, and said so in the log.
TEST_F(InstanceTest, ALockFileThatCannotBeMadeLeavesTheProgramUnguarded)
{
    testsupport::LogCapture log;
    // The lock file cannot be made because its folder is missing, yet the claim still lets the
    // program start as First.
    EXPECT_EQ(ClaimInstance(dir.filePath(QStringLiteral("missing/Vedivad.mdb.lock"))), Instance::First);
    // Exactly one log line in the shell category says so.
    EXPECT_EQ(log.matching(QStringLiteral("vedivad.shell"), QStringLiteral("is not kept out")).size(), 1)
        << log.lines().join(u'\n').toStdString();
}

} // namespace
