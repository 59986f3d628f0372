/*
 * Checks that SetWindowPos with HWND_TOPMOST or HWND_NOTOPMOST changes only a form's stays-on-top
 * flag. A topmost request made before Show takes effect when the window is mapped. Clearing it
 * afterwards keeps the same visible widget at the same place. A call that would move or size the
 * window, or one with a null handle, returns 0.
 */
#include "platform/forms/Form.h"
#include "platform/shell/Stacking.h"
#include "tests/platform/ShellTest.h"

#include <QWidget>
#include <gtest/gtest.h>

using namespace shell;
using namespace shelltest;

namespace {

TEST_F(ShellTest, SetWindowPosChangesOnlyTheStaysOnTopBand)
{
    auto form = std::make_shared<TrayOwner>();
    form->setLeft(1500);
    form->setTop(3000);
    // With both flags set, only the stacking may change, so the zero position and size given below
    // leave the form where it is.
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
    // Without the flags the call asks for a move and size, which is refused with 0.
    EXPECT_EQ(SetWindowPos(form->hWnd(), HWND_TOPMOST, 10, 10, 100, 100, 0), 0) << "moving is not supported";
    EXPECT_EQ(SetWindowPos(0, HWND_TOPMOST, 0, 0, 0, 0, keep), 0);
    form->Unload();
}

} // namespace
