#include "platform/forms/Testing.h"
#include "tests/support/TestPlatform.h"

#include <QApplication>
#include <QEvent>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testsupport::chooseOffscreenPlatform();
    QApplication app(argc, argv);
    testsupport::enableTestHooks();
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
