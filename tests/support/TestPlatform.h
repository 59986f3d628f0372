#pragma once

#include "platform/forms/Testing.h"
#include "platform/shell/Testing.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QtGlobal>

namespace testsupport {

// Before the QApplication: the offscreen platform unless one is chosen. (ctest discovers
// tests by running each binary without the test environment, so the choice is made here.)
inline void chooseOffscreenPlatform()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// After the QApplication: no modal box, popup or modal form ever blocks, links are recorded
// instead of opened, and the tray icon needs no notification area. As forms::Run sets it up, closing the last window
// ends nothing.
inline void enableTestHooks()
{
    QGuiApplication::setQuitOnLastWindowClosed(false);
    forms::testing::enable();
    shell::testing::recordShellCalls(true);
    shell::testing::iconsWithoutNotificationArea(true);
}

// Runs the event loop until everything queued before this call has been delivered: what the
// window system has reported so far (offscreen, a window's changes are queued at once) and the
// calls posted to the loop (a zero-time single shot is one). A loop of its own, as a modal box's.
inline void deliverQueued()
{
    QEventLoop loop;
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    loop.exec();
}

} // namespace testsupport
