#pragma once

#include <cstdint>

// The stays-on-top band of a form's window.
namespace shell {

constexpr int32_t HWND_TOPMOST = -1;
constexpr int32_t HWND_NOTOPMOST = -2;
constexpr int32_t SWP_NOSIZE = 1;
constexpr int32_t SWP_NOMOVE = 2;
// Only the stays-on-top change is supported (flags SWP_NOSIZE | SWP_NOMOVE).
int32_t SetWindowPos(int32_t hWnd, int32_t hWndInsertAfter, int32_t x, int32_t y, int32_t cx, int32_t cy,
                     int32_t wFlags);
bool isTopmost(int32_t hWnd);

} // namespace shell
