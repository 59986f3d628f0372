#pragma once

// What Qt leaves out of the window manager's protocol (EWMH), sent over Qt's own X
// connection. Nothing happens on a platform other than X11 (offscreen in tests).

#include "platform/forms/FormGeometry.h"

#include <QMargins>
#include <Qt>
#include <optional>

class QWidget;

namespace forms::x11 {

bool isX11();

// Adds or removes a _NET_WM_STATE atom ("_NET_WM_STATE_ABOVE"): of a mapped window through
// the window manager, which neither moves nor re-creates it; of an unmapped one in its
// property, which the window manager reads at the map. Qt's own flags are left alone: a
// change of them makes Qt re-create an unmapped window when it is shown.
void setNetWmState(QWidget* window, const char* state, bool on);

// Makes the names of a window whose title is empty (_NET_WM_NAME, WM_NAME) empty too. Seen with
// Qt 6.4's xcb plugin: for an empty title it writes the application's name into _NET_WM_NAME
// (QPlatformWindow::formatWindowTitle), at the window's creation and at each setWindowTitle,
// and openbox shows that name in the title bar.
void keepEmptyTitle(QWidget* window);

// Makes an unmapped window a utility window (_NET_WM_WINDOW_TYPE_UTILITY): a title bar with
// a close box only, where the window manager decorates by type.
void setUtilityType(QWidget* window);

// The frame the window manager puts around a window with these flags (and a fixed size or
// not), asked of it for an unmapped window of our own (_NET_REQUEST_FRAME_EXTENTS); nothing when no window manager
// answers. (A form's own native window is not made early for it: seen with Qt 6.4's xcb plugin,
// a window made before its first move is placed by its inner corner, not the frame's.)
std::optional<QMargins> requestFrameExtents(Qt::WindowFlags flags, bool fixedSize);

// The bands of the screen that panels keep for themselves: the struts (_NET_WM_STRUT_PARTIAL,
// else _NET_WM_STRUT) of the windows the window manager manages, in the X screen's pixels.
// None on another platform.
std::vector<PanelBand> panelBands();

// Whether an X server answers at $DISPLAY; asked before the application exists (Qt's xcb
// platform aborts the process when it cannot connect).
bool serverAnswers();

// Whether an XEmbed tray runs: the owner of the selection _NET_SYSTEM_TRAY_S0.
bool systemTrayOwned();

} // namespace forms::x11
