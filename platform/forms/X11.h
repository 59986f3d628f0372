#pragma once

// What Qt leaves out of the window manager's protocol (EWMH), sent over the X connection.
// Every function does nothing on a platform other than X11 (offscreen in tests).

class QWidget;

namespace forms::x11 {

// Keeps the window out of the taskbar. Call before the window is mapped.
void skipTaskbar(QWidget* window);

// Puts a mapped window into the stays-on-top band or takes it out, without moving or
// re-creating it.
void setStaysOnTop(QWidget* window, bool on);

} // namespace forms::x11
