#pragma once

#include <QString>
#include <QByteArray>
#include <cstdint>
#include <functional>
#include <vector>

class QIcon;

// Stand-ins for the desktop shell's calls, in the vocabulary the program uses.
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
constexpr int32_t NIM_MODIFY = 1;
constexpr int32_t NIM_DELETE = 2;
constexpr int32_t NIF_MESSAGE = 1;
constexpr int32_t NIF_ICON = 2;
constexpr int32_t NIF_TIP = 4;
constexpr int32_t WM_MOUSEMOVE = 0x200;      // 512
constexpr int32_t WM_LBUTTONDOWN = 0x201;    // 513
constexpr int32_t WM_LBUTTONUP = 0x202;
constexpr int32_t WM_LBUTTONDBLCLK = 0x203;
constexpr int32_t WM_RBUTTONDOWN = 0x204;
constexpr int32_t WM_RBUTTONUP = 0x205;      // 517
constexpr int32_t WM_RBUTTONDBLCLK = 0x206;
constexpr int32_t WM_MBUTTONDOWN = 0x207;
constexpr int32_t WM_MBUTTONUP = 0x208;
constexpr int32_t WM_MBUTTONDBLCLK = 0x209;  // 521

// Adds or deletes the icon. The icon's mouse events reach the form whose hWnd the record
// names as mouse moves whose X is the message number times twips per pixel.
// Returns true on success (the program does not look).
bool Shell_NotifyIconA(int32_t dwMessage, const NOTIFYICONDATA& data);

// Whether the icon is in a notification area now. Without one (GNOME without its AppIndicator
// extension, say) the program still runs, and says how to reach it when it adds its icon.
bool InNotificationArea();

// An icon handle for a form's icon, as the record's hIcon takes it.
int32_t iconHandle(const QIcon& icon);

constexpr int32_t HWND_TOPMOST = -1;
constexpr int32_t HWND_NOTOPMOST = -2;
constexpr int32_t SWP_NOSIZE = 1;
constexpr int32_t SWP_NOMOVE = 2;
// Only the stays-on-top change is supported (flags SWP_NOSIZE | SWP_NOMOVE).
int32_t SetWindowPos(int32_t hWnd, int32_t hWndInsertAfter, int32_t x, int32_t y, int32_t cx, int32_t cy, int32_t wFlags);
bool isTopmost(int32_t hWnd);

constexpr int32_t SW_SHOWNORMAL = 1;
// Opens a URL or file with the desktop's default handler (xdg-open), never through a
// shell; the directory "C:\" maps to "/". Returns > 32 on success, as the original.
int32_t ShellExecuteA(int32_t hWnd, const QString& operation, const QString& file,
                      const QString& parameters, const QString& directory, int32_t showCommand);
int32_t GetDesktopWindow();

// Session end (SIGTERM, SIGHUP, SIGINT, SIGQUIT, the session manager's end of session, an
// exit() called on the user-interface thread, as Qt's when the X server goes away): the
// handler runs once, on the user-interface thread. It must end the process itself.
void onSessionEnd(std::function<void()> handler);
// The session's end reaches the user-interface thread only once that thread is free. If it
// has not begun the end afterMs after the signal (it is busy with a long search, say), the
// handler runs on a thread of its own to cut that work short, and again every afterMs until
// the end begins: it must be safe from any thread. From then on errors are quiet (forms::quietErrorsFromNow): the work cut short ends
// without a box, and the session's end follows.
void onSessionEndWhileBusy(std::function<void()> handler, int afterMs);

} // namespace shell
