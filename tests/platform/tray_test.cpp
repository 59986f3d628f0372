/*
 * Tests the tray shim. Shell_NotifyIconA adds and removes the Qt tray icon through the owner's
 * record. The icon's activation reasons become posted messages that reach the owner.
 * TrayMouseFilter turns mouse events on a widget into message codes, in the order they happen.
 * mouseMoveX encodes a message as an X coordinate in twips that divides back exactly.
 * noteMenuPlaceAsk keeps the position from a tray's ContextMenu call, and takeAskedMenuPlace hands
 * it out once. ShellTest is the fixture for each case, and every test that creates a TrayOwner
 * unloads it at the end.
 */
#include "platform/forms/App.h"
#include "platform/shell/MenuPlace.h"
#include "platform/shell/Testing.h"
#include "platform/shell/Tray.h"
#include "platform/shell/TrayEvents.h"
#include "tests/platform/ShellTest.h"
#include "tests/support/TestPlatform.h"

#include <QDBusMessage>
#include <QSystemTrayIcon>
#include <QTest>
#include <gtest/gtest.h>

using namespace shell;
using namespace shelltest;

namespace {

TEST_F(ShellTest, IconIsAddedWithItsTipAndRemovedWithTheSameRecord)
{
    auto owner = std::make_shared<TrayOwner>();
    // Asking for the handle loads the form, and loading is what adds the icon.
    owner->hWnd(); // loads the form, which adds the icon
    EXPECT_TRUE(shell::testing::trayIconShown());
    EXPECT_EQ(shell::testing::trayTip(), "Vedivad");
    EXPECT_EQ(shell::testing::trayIcon()->icon().cacheKey(), owner->Icon().cacheKey());
    // While the icon is shown, a second add with the same record fails. Only the delete then
    // removes it.
    EXPECT_FALSE(Shell_NotifyIconA(NIM_ADD, owner->record)) << "the same icon twice";
    EXPECT_TRUE(Shell_NotifyIconA(NIM_DELETE, owner->record));
    EXPECT_FALSE(shell::testing::trayIconShown());
    // The icon is already gone, so a second delete with the same record fails.
    EXPECT_FALSE(Shell_NotifyIconA(NIM_DELETE, owner->record));
    owner->Unload();
}

struct Activation {
    QSystemTrayIcon::ActivationReason reason;
    // Held as float so the vector compares directly with the owner's recorded messages.
    std::vector<float> messages;
};

// Gives gtest a short name for each parameter: only the reason, as a number, and not the messages.
void PrintTo(const Activation& a, std::ostream* os)
{
    *os << "reason " << int(a.reason);
}

class ActivationMessages : public ShellTest, public ::testing::WithParamInterface<Activation> { };

TEST_P(ActivationMessages, ReachTheOwnerAsMouseMoves)
{
    auto owner = std::make_shared<TrayOwner>();
    owner->hWnd();
    emit shell::testing::trayIcon()->activated(GetParam().reason);
    // The messages are posted, so the owner's list stays empty until queued calls are delivered.
    testsupport::deliverQueued(); // each message is a posted call
    EXPECT_EQ(owner->messages, GetParam().messages);
    owner->Unload();
}

// DoubleClick yields a single message, and each other reason yields two, in the order shown.
INSTANTIATE_TEST_SUITE_P(Reasons, ActivationMessages,
                         ::testing::Values(Activation{QSystemTrayIcon::Context, {516, 517}},
                                           Activation{QSystemTrayIcon::Trigger, {513, 514}},
                                           Activation{QSystemTrayIcon::DoubleClick, {515}},
                                           Activation{QSystemTrayIcon::MiddleClick, {519, 520}}));

TEST_F(ShellTest, MouseEventsOnTheIconWidgetBecomeMessages)
{
    QWidget icon;
    icon.resize(16, 16);
    // Tracking lets the move at the end reach the widget with no button pressed.
    icon.setMouseTracking(true);
    icon.show();
    std::vector<int32_t> messages;
    icon.installEventFilter(new detail::TrayMouseFilter(&icon, [&](int32_t message) { messages.push_back(message); }));
    const QPoint at(8, 8);
    QTest::mousePress(&icon, Qt::RightButton, {}, at);
    QTest::mouseRelease(&icon, Qt::RightButton, {}, at);
    // A double click, as X11 reports it: press, release, double click, release.
    QTest::mouseClick(&icon, Qt::LeftButton, {}, at);
    // mouseDClick sends only the double-click event, so the release after it is sent by hand. That
    // release is why 514 appears again after 515.
    QTest::mouseDClick(&icon, Qt::LeftButton, {}, at);
    QTest::mouseRelease(&icon, Qt::LeftButton, {}, at);
    QTest::mouseClick(&icon, Qt::MiddleButton, {}, at);
    QTest::mouseMove(&icon, QPoint(3, 3));
    EXPECT_EQ(messages, (std::vector<int32_t>{516, 517, 513, 514, 515, 514, 519, 520, 512}));
}

TEST_F(ShellTest, MouseMoveXDividesBackExactly)
{
    // Every code in the range must survive being scaled by TwipsPerPixelX and divided back as
    // float with no rounding error.
    for (int32_t message = WM_MOUSEMOVE; message <= WM_MBUTTONDBLCLK; ++message)
        EXPECT_EQ(detail::mouseMoveX(message) / forms::Screen::TwipsPerPixelX(), float(message));
}

// A StatusNotifierItem tray's call for the icon's menu, as it reaches the program.
QDBusMessage menuCall(const QString& member, const QVariantList& arguments,
                      const QString& interface = QStringLiteral("org.kde.StatusNotifierItem"))
{
    // The sender and path stay fixed, and the test varies only member, arguments and interface.
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral(":1.9"), QStringLiteral("/StatusNotifierItem"),
                                                       interface, member);
    call.setArguments(arguments);
    return call;
}

TEST_F(ShellTest, TheTraysPlaceForTheMenuIsTakenOnceFromItsContextMenuCall)
{
    detail::noteMenuPlaceAsk(menuCall("ContextMenu", {700, 400}));
    // The place is handed out once, so the second take below finds nothing.
    EXPECT_EQ(detail::takeAskedMenuPlace(), QPoint(700, 400));
    EXPECT_EQ(detail::takeAskedMenuPlace(), std::nullopt) << "taken once";
    detail::noteMenuPlaceAsk(menuCall("ContextMenu", {700, 400}));
    // The place noted on the line above is never returned. After a ContextMenu at (0, 0) nothing
    // can be taken, and an Activate call or a ContextMenu on another interface notes nothing.
    for (const QDBusMessage& other : {menuCall("ContextMenu", {0, 0}), menuCall("Activate", {5, 6}),
                                      menuCall("ContextMenu", {5, 6}, "org.freedesktop.DBus.Properties")}) {
        detail::noteMenuPlaceAsk(other);
        EXPECT_EQ(detail::takeAskedMenuPlace(), std::nullopt)
            << other.member().toStdString() << " " << other.interface().toStdString();
    }
}

} // namespace
