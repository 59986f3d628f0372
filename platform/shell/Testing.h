#pragma once

// Hooks for tests of the shell stand-in: links are recorded instead of opened, tray icons are
// made without a notification area, and the tray icons and handlers can be read and forgotten.

#include <QString>
#include <cstdint>
#include <vector>

class QSystemTrayIcon;

namespace shell::testing {

struct ShellCall {
    QString operation, file, parameters, directory;
    int32_t showCommand;
};
// While on, ShellExecuteA records its calls instead of starting anything.
void recordShellCalls(bool on);
const std::vector<ShellCall>& shellCalls();
bool trayIconShown();
QString trayTip();
QSystemTrayIcon* trayIcon(); // the icon last added, or nullptr
// While on (a test platform has no notification area), Shell_NotifyIconA makes the icon at
// once without asking for or waiting for a notification area, and does not export its
// owner's menu with it; InNotificationArea says no.
void iconsWithoutNotificationArea(bool on);
// Forgets the calls, the session-end and instance-request handlers, and removes the icons.
// A lock taken by ClaimInstance stays held: a process never gives it back.
void reset();

namespace detail {
// ShellExecuteA's call: true when it was recorded instead of carried out.
bool recordInstead(const ShellCall& call);
} // namespace detail

} // namespace shell::testing
