#include "platform/forms/App.h"
#include "platform/forms/ErrorBoundary.h"
#include "platform/forms/Form.h"
#include "platform/forms/Testing.h"
#include "platform/shell/Shell.h"
#include "platform/shell/MenuPlace.h"
#include "platform/shell/Testing.h"
#include "platform/shell/TrayEvents.h"
#include "tests/support/TestPlatform.h"

#include <QDBusMessage>
#include <QDialog>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace shell;

namespace {

// An owner of the icon, as the program's main form: it adds the icon at load and decodes
// the mouse moves it receives.
class TrayOwner : public forms::Form {
public:
    TrayOwner()
    {
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::darkGreen);
        setIcon(QIcon(pixmap));
    }
    NOTIFYICONDATA record;
    std::vector<float> messages;

protected:
    void Form_Load() override
    {
        record.cbSize = 88;
        record.hWnd = hWnd();
        record.uID = 1;
        record.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
        record.uCallbackMessage = WM_MOUSEMOVE;
        record.hIcon = iconHandle(Icon());
        std::memset(record.szTip, ' ', sizeof record.szTip);
        std::memcpy(record.szTip, "Vedivad", 8);   // with its NUL
        Shell_NotifyIconA(NIM_ADD, record);
    }
    void Form_MouseMove(int16_t, int16_t, float X, float) override
    {
        messages.push_back(X / forms::Screen::TwipsPerPixelX());
    }
};

// Waits are QTest::qWaitFor under an expectation: QTRY_* report a timeout to QtTest, and
// GoogleTest would count the test as passed.
class ShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        forms::testing::reset();
        shell::testing::reset();
    }
};

TEST_F(ShellTest, IconIsAddedWithItsTipAndRemovedWithTheSameRecord)
{
    auto owner = std::make_shared<TrayOwner>();
    owner->hWnd();   // loads the form, which adds the icon
    EXPECT_TRUE(shell::testing::trayIconShown());
    EXPECT_EQ(shell::testing::trayTip(), "Vedivad");
    EXPECT_EQ(shell::testing::trayIcon()->icon().cacheKey(), owner->Icon().cacheKey());
    EXPECT_FALSE(Shell_NotifyIconA(NIM_ADD, owner->record)) << "the same icon twice";
    EXPECT_TRUE(Shell_NotifyIconA(NIM_DELETE, owner->record));
    EXPECT_FALSE(shell::testing::trayIconShown());
    EXPECT_FALSE(Shell_NotifyIconA(NIM_DELETE, owner->record));
    owner->Unload();
}

struct Activation {
    QSystemTrayIcon::ActivationReason reason;
    std::vector<float> messages;
};

void PrintTo(const Activation& a, std::ostream* os)
{
    *os << "reason " << int(a.reason);
}

class ActivationMessages : public ShellTest, public ::testing::WithParamInterface<Activation> {};

TEST_P(ActivationMessages, ReachTheOwnerAsMouseMoves)
{
    auto owner = std::make_shared<TrayOwner>();
    owner->hWnd();
    emit shell::testing::trayIcon()->activated(GetParam().reason);
    testsupport::deliverQueued();   // each message is a posted call
    EXPECT_EQ(owner->messages, GetParam().messages);
    owner->Unload();
}

INSTANTIATE_TEST_SUITE_P(Reasons, ActivationMessages,
                         ::testing::Values(Activation{QSystemTrayIcon::Context, {516, 517}},
                                           Activation{QSystemTrayIcon::Trigger, {513, 514}},
                                           Activation{QSystemTrayIcon::DoubleClick, {515}},
                                           Activation{QSystemTrayIcon::MiddleClick, {519, 520}}));

TEST_F(ShellTest, MouseEventsOnTheIconWidgetBecomeMessages)
{
    QWidget icon;
    icon.resize(16, 16);
    icon.setMouseTracking(true);
    icon.show();
    std::vector<int32_t> messages;
    icon.installEventFilter(new detail::TrayMouseFilter(&icon, [&](int32_t message) { messages.push_back(message); }));
    const QPoint at(8, 8);
    QTest::mousePress(&icon, Qt::RightButton, {}, at);
    QTest::mouseRelease(&icon, Qt::RightButton, {}, at);
    // A double click, as X11 reports it: press, release, double click, release.
    QTest::mouseClick(&icon, Qt::LeftButton, {}, at);
    QTest::mouseDClick(&icon, Qt::LeftButton, {}, at);
    QTest::mouseRelease(&icon, Qt::LeftButton, {}, at);
    QTest::mouseClick(&icon, Qt::MiddleButton, {}, at);
    QTest::mouseMove(&icon, QPoint(3, 3));
    EXPECT_EQ(messages, (std::vector<int32_t>{516, 517, 513, 514, 515, 514, 519, 520, 512}));
}

TEST_F(ShellTest, MouseMoveXDividesBackExactly)
{
    for (int32_t message = WM_MOUSEMOVE; message <= WM_MBUTTONDBLCLK; ++message)
        EXPECT_EQ(detail::mouseMoveX(message) / forms::Screen::TwipsPerPixelX(), float(message));
}

TEST_F(ShellTest, SetWindowPosChangesOnlyTheStaysOnTopBand)
{
    auto form = std::make_shared<TrayOwner>();
    form->setLeft(1500);
    form->setTop(3000);
    const int32_t keep = SWP_NOSIZE | SWP_NOMOVE;
    EXPECT_EQ(SetWindowPos(form->hWnd(), HWND_TOPMOST, 0, 0, 0, 0, keep), 1);
    EXPECT_TRUE(isTopmost(form->hWnd()));
    form->Show();
    EXPECT_TRUE(form->widget()->windowFlags() & Qt::WindowStaysOnTopHint) << "applied at the map";
    const QPoint place = form->widget()->pos();
    EXPECT_EQ(SetWindowPos(form->hWnd(), HWND_NOTOPMOST, 0, 0, 0, 0, keep), 1);
    EXPECT_FALSE(isTopmost(form->hWnd()));
    EXPECT_FALSE(form->widget()->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(form->widget()->isVisible()) << "not re-created";
    EXPECT_EQ(form->widget()->pos(), place);
    EXPECT_EQ(form->Left(), 1500);
    EXPECT_EQ(SetWindowPos(form->hWnd(), HWND_TOPMOST, 10, 10, 100, 100, 0), 0) << "moving is not supported";
    EXPECT_EQ(SetWindowPos(0, HWND_TOPMOST, 0, 0, 0, 0, keep), 0);
    form->Unload();
}

TEST_F(ShellTest, ShellExecuteIsRecordedUnderTesting)
{
    EXPECT_EQ(ShellExecuteA(GetDesktopWindow(), "Open", "https://example.com", "", "C:\\", SW_SHOWNORMAL), 42);
    ASSERT_EQ(shell::testing::shellCalls().size(), 1u);
    const auto& call = shell::testing::shellCalls().front();
    EXPECT_EQ(call.operation, "Open");
    EXPECT_EQ(call.file, "https://example.com");
    EXPECT_EQ(call.directory, "C:\\");
    EXPECT_EQ(call.showCommand, SW_SHOWNORMAL);
    EXPECT_NE(GetDesktopWindow(), 0);
    EXPECT_EQ(forms::windowFromHandle(GetDesktopWindow()), nullptr);
}

// The real call, with a recording xdg-open first on PATH.
TEST_F(ShellTest, ShellExecuteHandsTheTargetToXdgOpenAsOneArgument)
{
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("xdg-open"));
    {
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n"
                   "out=\"$RECORD.tmp\"\n"
                   "pwd > \"$out\"\n"
                   "echo $# >> \"$out\"\n"
                   "printf '%s\\n' \"$1\" >> \"$out\"\n"
                   "mv \"$out\" \"$RECORD\"\n");
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(dir.path()) + ":" + path);
    shell::testing::recordShellCalls(false);
    for (const QString& target : {QStringLiteral("$(touch x)"), QStringLiteral(";rm -rf x"), QStringLiteral("-x"),
                                  QStringLiteral("a b\tc"), QStringLiteral("https://example.com/?q=1&r=`id`")}) {
        const QString record = dir.filePath(QStringLiteral("record"));
        QFile::remove(record);
        qputenv("RECORD", QFile::encodeName(record));
        EXPECT_EQ(ShellExecuteA(GetDesktopWindow(), "Open", target, "", "C:\\", SW_SHOWNORMAL), 42);
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(record); }, 5000));
        QFile file(record);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(file.readAll()), QStringLiteral("/\n1\n") + target + QStringLiteral("\n"));
    }
    EXPECT_EQ(ShellExecuteA(GetDesktopWindow(), "Open", "", "", "C:\\", SW_SHOWNORMAL), 2) << "nothing to open";
    shell::testing::recordShellCalls(true);
    qputenv("PATH", path);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("x"))));
}

// The user-interface thread is busy (a long search): the session's end cannot reach it, so
// the work is cut short from the watching thread; what is cut short then ends without a box,
// and the session's end follows once the thread is free.
TEST_F(ShellTest, ASessionEndThatFindsTheInterfaceBusyCutsItsWorkShort)
{
    std::atomic<bool> cut = false;
    std::thread::id cutOn;
    int ends = 0;
    onSessionEnd([&] { ++ends; });
    onSessionEndWhileBusy([&] {
        cutOn = std::this_thread::get_id();
        cut = true;
    }, 50);
    std::raise(SIGTERM);
    QElapsedTimer busy;   // no event is processed here, as in a long statement
    busy.start();
    while (!cut && busy.elapsed() < 10000) {
    }
    ASSERT_TRUE(cut);
    EXPECT_NE(cutOn, std::this_thread::get_id());
    EXPECT_EQ(ends, 0);

    forms::guard([] { throw std::runtime_error("interrupted"); });   // the work cut short
    EXPECT_TRUE(forms::testing::guardedErrors().empty());
    EXPECT_EQ(forms::testing::programEnds(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ends == 1; }, 2000));
}

TEST_F(ShellTest, SessionEndRunsTheHandlerOnceOnTheUserInterfaceThread)
{
    int runs = 0;
    onSessionEnd([&] { ++runs; });
    std::raise(SIGTERM);
    EXPECT_TRUE(QTest::qWaitFor([&] { return runs == 1; }, 2000)) << runs;
    std::raise(SIGHUP);
    testsupport::deliverQueued();   // the signal's byte is in the pipe before the loop polls
    EXPECT_EQ(runs, 1);
}

class SessionEndSignals : public ShellTest, public ::testing::WithParamInterface<int> {};

// Ctrl+C in a terminal (SIGINT) must save what is typed as a logout does.
TEST_P(SessionEndSignals, EndTheSession)
{
    int runs = 0;
    onSessionEnd([&] { ++runs; });
    std::raise(GetParam());
    EXPECT_TRUE(QTest::qWaitFor([&] { return runs == 1; }, 2000)) << runs;
}

INSTANTIATE_TEST_SUITE_P(Signals, SessionEndSignals, ::testing::Values(SIGTERM, SIGHUP, SIGINT, SIGQUIT),
                         [](const ::testing::TestParamInfo<int>& info) { return std::string(sigabbrev_np(info.param)); });

// Qt's xcb platform calls exit(1) on the user-interface thread when the X server goes away:
// the session's handler runs then, as at a signal (here it ends the process with a status of
// its own), before the exit's status.
TEST_F(ShellTest, AnExitOnTheUserInterfaceThreadEndsTheSession)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");   // the watching thread runs: no bare fork
    EXPECT_EXIT({
        onSessionEnd([] { std::_Exit(7); });
        std::exit(1);
    }, ::testing::ExitedWithCode(7), "");
}

// A StatusNotifierItem tray's call for the icon's menu, as it reaches the program.
QDBusMessage menuCall(const QString& member, const QVariantList& arguments,
                      const QString& interface = QStringLiteral("org.kde.StatusNotifierItem"))
{
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral(":1.9"), QStringLiteral("/StatusNotifierItem"), interface, member);
    call.setArguments(arguments);
    return call;
}

TEST_F(ShellTest, TheTraysPlaceForTheMenuIsTakenOnceFromItsContextMenuCall)
{
    detail::noteMenuPlaceAsk(menuCall("ContextMenu", {700, 400}));
    EXPECT_EQ(detail::takeAskedMenuPlace(), QPoint(700, 400));
    EXPECT_EQ(detail::takeAskedMenuPlace(), std::nullopt) << "taken once";
    detail::noteMenuPlaceAsk(menuCall("ContextMenu", {700, 400}));
    for (const QDBusMessage& other : {menuCall("ContextMenu", {0, 0}), menuCall("Activate", {5, 6}),
                                      menuCall("ContextMenu", {5, 6}, "org.freedesktop.DBus.Properties")}) {
        detail::noteMenuPlaceAsk(other);
        EXPECT_EQ(detail::takeAskedMenuPlace(), std::nullopt) << other.member().toStdString() << " " << other.interface().toStdString();
    }
}

} // namespace
