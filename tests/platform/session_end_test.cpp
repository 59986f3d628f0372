#include "platform/forms/ErrorBoundary.h"
#include "platform/forms/Testing.h"
#include "platform/shell/SessionEnd.h"
#include "tests/platform/ShellTest.h"
#include "tests/support/TestPlatform.h"

#include <QElapsedTimer>
#include <QTest>
#include <atomic>
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <thread>

using namespace shell;
using namespace shelltest;

namespace {

// The user-interface thread is busy (a long search): the session's end cannot reach it, so
// the work is cut short from the watching thread; what is cut short then ends without a box,
// and the session's end follows once the thread is free.
TEST_F(ShellTest, ASessionEndThatFindsTheInterfaceBusyCutsItsWorkShort)
{
    std::atomic<bool> cut = false;
    std::thread::id cutOn;
    int ends = 0;
    onSessionEnd([&] { ++ends; });
    onSessionEndWhileBusy(
        [&] {
            cutOn = std::this_thread::get_id();
            cut = true;
        },
        50);
    std::raise(SIGTERM);
    QElapsedTimer busy; // no event is processed here, as in a long statement
    busy.start();
    while (!cut && busy.elapsed() < 10000) { }
    ASSERT_TRUE(cut);
    EXPECT_NE(cutOn, std::this_thread::get_id());
    EXPECT_EQ(ends, 0);

    forms::guard([] { throw std::runtime_error("interrupted"); }); // the work cut short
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
    testsupport::deliverQueued(); // the signal's byte is in the pipe before the loop polls
    EXPECT_EQ(runs, 1);
}

class SessionEndSignals : public ShellTest, public ::testing::WithParamInterface<int> { };

// Ctrl+C in a terminal (SIGINT) must save what is typed as a logout does.
TEST_P(SessionEndSignals, EndTheSession)
{
    int runs = 0;
    onSessionEnd([&] { ++runs; });
    std::raise(GetParam());
    EXPECT_TRUE(QTest::qWaitFor([&] { return runs == 1; }, 2000)) << runs;
}

INSTANTIATE_TEST_SUITE_P(Signals, SessionEndSignals, ::testing::Values(SIGTERM, SIGHUP, SIGINT, SIGQUIT),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(sigabbrev_np(info.param));
                         });

// Qt's xcb platform calls exit(1) on the user-interface thread when the X server goes away:
// the session's handler runs then, as at a signal (here it ends the process with a status of
// its own), before the exit's status.
TEST_F(ShellTest, AnExitOnTheUserInterfaceThreadEndsTheSession)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // the watching thread runs: no bare fork
    EXPECT_EXIT(
        {
            onSessionEnd([] { std::_Exit(7); });
            std::exit(1);
        },
        ::testing::ExitedWithCode(7), "");
}

} // namespace
