#pragma once

#include <cstdint>

class QIcon;

// The program's icon in the desktop's notification area, in the vocabulary the program uses.
namespace shell {

// The notification-area record, version 1 (ANSI): 88 bytes, a tip of 64.
struct NOTIFYICONDATA {
    int32_t cbSize = 0;
    int32_t hWnd = 0;
    int32_t uID = 0;
    int32_t uFlags = 0;
    int32_t uCallbackMessage = 0;
    int32_t hIcon = 0;
    char szTip[64] = {};
};
constexpr int32_t NIM_ADD = 0;
constexpr int32_t NIM_DELETE = 2;
constexpr int32_t NIF_MESSAGE = 1;
constexpr int32_t NIF_ICON = 2;
constexpr int32_t NIF_TIP = 4;
constexpr int32_t WM_MOUSEMOVE = 0x200; // 512
constexpr int32_t WM_LBUTTONDOWN = 0x201; // 513
constexpr int32_t WM_LBUTTONUP = 0x202;
constexpr int32_t WM_LBUTTONDBLCLK = 0x203;
constexpr int32_t WM_RBUTTONDOWN = 0x204;
constexpr int32_t WM_RBUTTONUP = 0x205; // 517
constexpr int32_t WM_RBUTTONDBLCLK = 0x206;
constexpr int32_t WM_MBUTTONDOWN = 0x207;
constexpr int32_t WM_MBUTTONUP = 0x208;
constexpr int32_t WM_MBUTTONDBLCLK = 0x209; // 521

// Adds or deletes the icon. The icon's mouse events reach the form whose hWnd the record
// names as mouse moves whose X is the message number times twips per pixel.
// Returns true on success (the program does not look).
bool Shell_NotifyIconA(int32_t dwMessage, const NOTIFYICONDATA& data);

// Whether the icon is in a notification area now. Without one (GNOME without its AppIndicator
// extension, say) the program still runs, and says how to reach it when it adds its icon.
bool InNotificationArea();

// An icon handle for a form's icon, as the record's hIcon takes it.
int32_t iconHandle(const QIcon& icon);

} // namespace shell
