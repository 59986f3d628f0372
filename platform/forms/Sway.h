#pragma once

// sway, a Wayland compositor, puts every floating window it maps in the middle of the screen,
// wherever the program put it (seen with sway 1.7 through XWayland: a window exposed at its
// place is moved to the middle a few milliseconds later). Asked over its IPC socket (the i3
// protocol, at $SWAYSOCK), it moves a window where the program wants it.

#include <QPoint>
#include <QString>
#include <cstdint>

namespace forms::sway {

// Moves the X window xWindow (under sway's XWayland) so that its frame's corner is at
// position, in the screen's pixels. False where no sway answers ($SWAYSOCK unset, say) or it
// refused; never waits more than a moment.
bool moveWindow(uint32_t xWindow, QPoint position);

// One message of the i3 IPC protocol: "i3-ipc", the payload's length and the type as native
// 32-bit integers, the payload.
QByteArray ipcMessage(uint32_t type, const QByteArray& payload);

} // namespace forms::sway
