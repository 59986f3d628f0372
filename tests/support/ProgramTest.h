#pragma once

#include "app/modVedivad.h"
#include "platform/forms/App.h"
#include "platform/forms/Testing.h"
#include "platform/shell/Testing.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

namespace testsupport {

// A test of the program: a fresh database beside the program's directory, the module
// state and the runtime's test hooks started afresh.
class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        forms::testing::reset();
        shell::testing::reset();
        modVedivad::ResetProgramState();
        forms::testing::setAppPath(db.dir());
    }

    void TearDown() override
    {
        modVedivad::ResetProgramState();
        forms::testing::setAppPath(QString());
        EXPECT_EQ(forms::testing::modalsLeftOpen(), 0) << "a modal form was left open by its handler";
        EXPECT_EQ(forms::testing::unansweredMessages(), 0) << "a message box had no queued answer";
    }

    // Start-up as Main runs it, the about box dismissed with its OK button.
    void startProgram();

    TestDatabase db;
};

} // namespace testsupport
