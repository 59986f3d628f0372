#pragma once

// Shared by the shell stand-in's own sources (not part of its interface).

#include <QIcon>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <map>
#include <utility>

class QSystemTrayIcon;
class QTimer;
class QWidget;

namespace shell::detail {

void resetInstanceRequests(); // forgets the request handler (testing::reset)
void resetSessionEnd(); // forgets the session-end handlers (testing::reset)

struct TrayIcon {
    int32_t hWnd = 0;
    int32_t callbackMessage = 0;
    QString tip;
    QIcon picture;
    QSystemTrayIcon* icon = nullptr; // made once there is a notification area
    QTimer* awaitingTray = nullptr; // until then, looks for one
    QPointer<QWidget> iconWidget; // XEmbed only: the icon's own window
};

// The icons added (Tray.cpp); testing:: reads and removes them.
struct Trays {
    std::map<std::pair<int32_t, int32_t>, TrayIcon> icons; // by (hWnd, uID)
    TrayIcon* lastAdded = nullptr;
    bool withoutNotificationArea = false; // testing::iconsWithoutNotificationArea
};
Trays& trays();
// The icon and its search for a notification area go.
void removeIcon(TrayIcon& tray);

} // namespace shell::detail
