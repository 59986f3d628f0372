/*
 * Carries the window-position call's stays-on-top change over to a form's own stays-on-top
 * setting, and reads that setting back.
 */
#include "platform/shell/Stacking.h"
#include "platform/forms/Form.h"

namespace shell {

int32_t SetWindowPos(int32_t hWnd, int32_t hWndInsertAfter, int32_t x, int32_t y, int32_t cx, int32_t cy,
                     int32_t wFlags)
{
    (void)x, (void)y, (void)cx, (void)cy; // only with SWP_NOMOVE | SWP_NOSIZE
    auto form = forms::windowFromHandle(hWnd);
    const int32_t keepPlace = SWP_NOSIZE | SWP_NOMOVE;
    // Fails with 0 for an unknown handle or unless both keep-place flags are set: flags 1 alone
    // returns 0.
    if (!form || (wFlags & keepPlace) != keepPlace)
        return 0;
    if (hWndInsertAfter != HWND_TOPMOST && hWndInsertAfter != HWND_NOTOPMOST)
        return 0;
    form->setStaysOnTop(hWndInsertAfter == HWND_TOPMOST);
    return 1;
}

bool isTopmost(int32_t hWnd)
{
    auto form = forms::windowFromHandle(hWnd);
    return form && form->StaysOnTop();
}

} // namespace shell
