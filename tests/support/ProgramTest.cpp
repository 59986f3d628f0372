/*
 * Starts the program through modVedivad::Main, with the modal about box dismissed by its OK
 * button.
 */
#include "tests/support/ProgramTest.h"

#include "about/frmLogo.h"

namespace testsupport {

void ProgramTest::startProgram()
{
    forms::testing::onNextModal([](forms::Form& form) { dynamic_cast<frmLogo&>(form).cmdOK.Click(); });
    modVedivad::Main();
}

} // namespace testsupport
