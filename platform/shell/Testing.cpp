/*
 * Keeps the test hooks' state: a switch and a list for recorded shell calls, plus readers and a
 * switch over the tray icons Tray.cpp keeps; reset clears both sides.
 */
#include "platform/shell/Testing.h"
#include "platform/shell/ShellPrivate.h"

namespace shell::testing {
namespace {

struct State {
    bool recordCalls = false;
    std::vector<ShellCall> calls;
};

State& state()
{
    static State s;
    return s;
}

} // namespace

void recordShellCalls(bool on)
{
    state().recordCalls = on;
}

const std::vector<ShellCall>& shellCalls()
{
    return state().calls;
}

bool trayIconShown()
{
    return !shell::detail::trays().icons.empty();
}

QString trayTip()
{
    const auto* tray = shell::detail::trays().lastAdded;
    return tray ? tray->tip : QString();
}

QSystemTrayIcon* trayIcon()
{
    const auto* tray = shell::detail::trays().lastAdded;
    return tray ? tray->icon : nullptr;
}

void iconsWithoutNotificationArea(bool on)
{
    shell::detail::trays().withoutNotificationArea = on;
}

namespace detail {

// False while recording is off, so the caller carries the call out; otherwise keeps a copy and
// returns true.
bool recordInstead(const ShellCall& call)
{
    if (!state().recordCalls)
        return false;
    state().calls.push_back(call);
    return true;
}

} // namespace detail

void reset()
{
    state().calls.clear();
    shell::detail::Trays& trays = shell::detail::trays();
    // Each entry's icon and search timer go before the map is cleared, since clearing alone would
    // not remove them.
    for (auto& [key, tray] : trays.icons)
        shell::detail::removeIcon(tray);
    trays.icons.clear();
    trays.lastAdded = nullptr;
    shell::detail::resetSessionEnd();
    shell::detail::resetInstanceRequests();
}

} // namespace shell::testing
