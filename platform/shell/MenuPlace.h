#pragma once

// Where a StatusNotifierItem tray asks for the icon's menu (internal to the shell stand-in;
// tests use it). Qt 6.4.2's item adaptor takes the tray's ContextMenu(x, y) call and reports a
// bare context activation, the place dropped; so the calls are read as they come in, before
// the adaptor handles them.

#include <QPoint>
#include <optional>

class QDBusMessage;

namespace shell::detail {

// From now on every ContextMenu call that reaches the program is noted.
void watchMenuPlaceAsks();
void noteMenuPlaceAsk(const QDBusMessage& message);
// The place the last ContextMenu call gave, in the screen's pixels, taken once; nothing when
// the call gave none (0, 0) or came more than a moment ago.
std::optional<QPoint> takeAskedMenuPlace();

} // namespace shell::detail
