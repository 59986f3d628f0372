#pragma once

#include "platform/shell/Tray.h"

#include <QString>
#include <cstdint>

class QIcon;

// The notification-area icon of the main form.
namespace mdlTray {

extern shell::NOTIFYICONDATA TrayIconData;

void AddTrayIcon(int32_t hWnd, const QIcon& icon, const QString& tip, int32_t callbackMessage);
void RemoveTrayIcon();

} // namespace mdlTray
