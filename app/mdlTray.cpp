/*
 * Puts the main form's icon into the notification area and takes it out again. AddTrayIcon fills
 * the shared TrayIconData and registers it, and RemoveTrayIcon sends that same record, so it must
 * run after AddTrayIcon.
 */
#include "app/mdlTray.h"

#include <QIcon>
#include <algorithm>
#include <cstring>

namespace mdlTray {

shell::NOTIFYICONDATA TrayIconData;

void AddTrayIcon(int32_t hWnd, const QIcon& icon, const QString& tip, int32_t callbackMessage)
{
    TrayIconData.cbSize = 88;
    TrayIconData.hWnd = hWnd;
    TrayIconData.uID = 1;
    TrayIconData.uFlags = shell::NIF_MESSAGE | shell::NIF_ICON | shell::NIF_TIP;
    TrayIconData.uCallbackMessage = callbackMessage;
    TrayIconData.hIcon = shell::iconHandle(icon);
    // The tip, one NUL, then spaces up to the field's 64 characters.
    std::fill(std::begin(TrayIconData.szTip), std::end(TrayIconData.szTip), ' ');
    // Cut to one less than the field's size, so that the NUL always fits; "Vedivad" takes seven
    // bytes and its NUL goes at index 7.
    const QByteArray text = tip.toLocal8Bit().left(sizeof TrayIconData.szTip - 1);
    std::memcpy(TrayIconData.szTip, text.constData(), text.size());
    TrayIconData.szTip[text.size()] = '\0';
    shell::Shell_NotifyIconA(shell::NIM_ADD, TrayIconData);
}

void RemoveTrayIcon()
{
    shell::Shell_NotifyIconA(shell::NIM_DELETE, TrayIconData);
}

} // namespace mdlTray
