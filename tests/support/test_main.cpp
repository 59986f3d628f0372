#include "platform/forms/Testing.h"
#include "platform/shell/Shell.h"

#include <QApplication>
#include <QEvent>
#include <gtest/gtest.h>

// ctest discovers the tests by running each binary without the test environment,
// so the platform is chosen here.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    forms::testing::enable();
    shell::testing::recordShellCalls(true);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // Let go of what the tests handed to the event loop, so that a leak check sees only
    // real leaks.
    forms::testing::reset();
    shell::testing::reset();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return result;
}
