#pragma once

#include "platform/forms/Testing.h"
#include "platform/shell/Shell.h"

#include <QtGlobal>

namespace testsupport {

// Before the QApplication: the offscreen platform unless one is chosen. (ctest discovers
// tests by running each binary without the test environment, so the choice is made here.)
inline void chooseOffscreenPlatform()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// After the QApplication: no modal box, popup or modal form ever blocks, and links are
// recorded instead of opened.
inline void enableTestHooks()
{
    forms::testing::enable();
    shell::testing::recordShellCalls(true);
}

} // namespace testsupport
