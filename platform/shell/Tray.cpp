#include "platform/shell/Tray.h"
#include "platform/forms/App.h"
#include "platform/forms/ErrorBoundary.h"
#include "platform/forms/Form.h"
#include "platform/forms/Menu.h"
#include "platform/forms/MsgBox.h"
#include "platform/forms/X11.h"
#include "platform/shell/Log.h"
#include "platform/shell/MenuPlace.h"
#include "platform/shell/ShellPrivate.h"
#include "platform/shell/TrayEvents.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>
#include <cstring>
#include <map>

namespace shell {

using detail::TrayIcon;

namespace {

constexpr int kTrayWaitMs = 10000;
constexpr int kTrayLookMs = 1000; // how often a program without one looks for a notification area

// The icons handed out by iconHandle.
struct IconHandles {
    std::map<qint64, int32_t> handles; // by QIcon::cacheKey
    std::map<int32_t, QIcon> icons;
};

IconHandles& iconHandles()
{
    static IconHandles s;
    return s;
}

int16_t buttonOf(int32_t message)
{
    if (message >= WM_MBUTTONDOWN)
        return forms::vbMiddleButton;
    if (message >= WM_RBUTTONDOWN)
        return forms::vbRightButton;
    if (message >= WM_LBUTTONDOWN)
        return forms::vbLeftButton;
    return 0;
}

// The owner form receives the message as its own mouse move, from the event loop: never
// inside the icon's event handling, which a handler may end by removing the icon.
void postMessage(int32_t hWnd, int32_t callbackMessage, int32_t message)
{
    if (callbackMessage != WM_MOUSEMOVE)
        return;
    QMetaObject::invokeMethod(
        qApp,
        [hWnd, message] {
            auto form = forms::windowFromHandle(hWnd);
            if (!form || !form->IsLoaded())
                return;
            forms::guard([&] { form->raiseMouseMove(buttonOf(message), 0, detail::mouseMoveX(message), 0); });
        },
        Qt::QueuedConnection);
}

// A test platform has no notification area: the icon is made at once, and the owner's
// menu is not exported with it (testing::iconsWithoutNotificationArea).
bool withoutNotificationArea()
{
    return detail::trays().withoutNotificationArea;
}

// Whether a notification area is there: an XEmbed tray, or a StatusNotifierItem watcher on
// the session bus with a host registered. Asked of the desktop, not of Qt: Qt 6.4.2 decides once
// per process, at its first question or icon, whether its icons go over D-Bus; seen here, an
// icon made before any tray ran never came into a StatusNotifierItem tray started later. So no
// QSystemTrayIcon is made, and Qt is not asked, before a notification area is there.
bool trayPresent()
{
    if (forms::x11::systemTrayOwned())
        return true;
    static const QString watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()->isServiceRegistered(watcher))
        return false;
    QDBusMessage get
        = QDBusMessage::createMethodCall(watcher, QStringLiteral("/StatusNotifierWatcher"),
                                         QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << watcher << QStringLiteral("IsStatusNotifierHostRegistered");
    const QDBusReply<QDBusVariant> reply = bus.call(get, QDBus::Block, 1000);
    return reply.isValid() && reply.value().variant().toBool();
}

// At login the panel may start after the program: wait a while for a notification area.
bool waitForSystemTray()
{
    if (trayPresent())
        return true;
    QElapsedTimer elapsed;
    elapsed.start();
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (trayPresent() || elapsed.elapsed() > kTrayWaitMs)
            loop.quit();
    });
    poll.start(100);
    loop.exec();
    return trayPresent();
}

// Without a notification area the program goes on: its menu comes up when it is started again
// (see InNotificationArea), and its icon appears in a notification area that starts later.
void tellOfNoNotificationArea()
{
    qCWarning(lcShell, "No notification area on this desktop: the menu comes up in a window of its own");
    const bool gnome
        = qEnvironmentVariable("XDG_CURRENT_DESKTOP").contains(QLatin1String("GNOME"), Qt::CaseInsensitive);
    const QString tray = gnome
        ? QStringLiteral("On GNOME, turn on the AppIndicator extension (package "
                         "gnome-shell-extension-appindicator) in the Extensions app, and log in again.")
        : QStringLiteral("Start a panel with a notification area (on a bare window manager, a "
                         "tray host such as trayer or stalonetray).");
    forms::MsgBox(QStringLiteral("No notification area (system tray) was found on this desktop. Vedivad keeps running: "
                                 "start Vedivad again (from the applications menu, or with the command vedivad --menu) "
                                 "and its menu comes up in a small window.\n\n%1 Vedivad's icon appears in the "
                                 "notification area as soon as there is one.")
                      .arg(tray),
                  forms::vbInformation | forms::vbOKOnly, forms::App::Title());
}

// With XEmbed the icon is a widget of ours ("QSystemTrayIconSys"), which sees each press,
// release and double click. Seen with Qt 6.4.2's XEmbed tray: its activation signal reports the
// right button's press only (Context), never its release, and that widget's class is private.
QWidget* unclaimedIconWidget()
{
    for (QWidget* widget : QApplication::allWidgets()) {
        if (qstrcmp(widget->metaObject()->className(), "QSystemTrayIconSys") != 0)
            continue;
        bool claimed = false;
        for (const auto& [key, tray] : detail::trays().icons)
            claimed = claimed || tray.iconWidget == widget;
        if (!claimed)
            return widget;
    }
    return nullptr;
}

// A StatusNotifierItem tray may show the item's menu itself and never pass the right click on
// (seen with XFCE's panel 4.18: a right click on an item without a menu of its own brings up
// the panel's menu instead). So the icon carries the menu that its owner pops up at a right
// click, asked of the owner; Qt exports it with the item and keeps it in step. Set before the
// icon is shown: that panel reads the item's menu once, as the item registers.
void carryOwnersMenu(TrayIcon& tray, forms::Form& owner)
{
    if (tray.callbackMessage != WM_MOUSEMOVE)
        return;
    forms::Menu* menu = forms::MenuPoppedBy(
        [&] { owner.raiseMouseMove(forms::vbRightButton, 0, detail::mouseMoveX(WM_RBUTTONUP), 0); });
    if (menu)
        tray.icon->setContextMenu(menu->qmenu());
}

void watchIconWidget(TrayIcon& tray, QWidget* widget)
{
    tray.icon->setContextMenu(nullptr); // an XEmbed icon would pop it up itself
    tray.iconWidget = widget;
    widget->setMouseTracking(true);
    const int32_t hWnd = tray.hWnd, callback = tray.callbackMessage;
    widget->installEventFilter(new detail::TrayMouseFilter(
        widget, [hWnd, callback](int32_t message) { postMessage(hWnd, callback, message); }));
}

void activated(std::pair<int32_t, int32_t> key, QSystemTrayIcon::ActivationReason reason)
{
    auto it = detail::trays().icons.find(key);
    if (it == detail::trays().icons.end())
        return;
    TrayIcon& tray = it->second;
    if (tray.iconWidget)
        return; // its widget reports every event already
    if (QWidget* widget = unclaimedIconWidget()) {
        // Qt made a new icon widget (the tray host restarted): watch it from now on; the
        // press that caused this activation has passed it already.
        watchIconWidget(tray, widget);
        const std::vector<int32_t> messages = detail::trayMessagesFor(reason);
        if (!messages.empty())
            postMessage(tray.hWnd, tray.callbackMessage, messages.front());
        return;
    }
    // The menu that this context activation pops up opens where the tray asked for it.
    if (reason == QSystemTrayIcon::Context) {
        if (const std::optional<QPoint> place = detail::takeAskedMenuPlace())
            forms::PopUpNextMenuAt(*place);
    }
    for (int32_t message : detail::trayMessagesFor(reason))
        postMessage(tray.hWnd, tray.callbackMessage, message);
}

QString tipOf(const NOTIFYICONDATA& data)
{
    const char* tip = data.szTip;
    return QString::fromLatin1(tip, qsizetype(strnlen(tip, sizeof data.szTip)));
}

QIcon iconOf(const NOTIFYICONDATA& data, forms::Form& form)
{
    auto it = iconHandles().icons.find(data.hIcon);
    return it != iconHandles().icons.end() ? it->second : form.Icon();
}

// The icon itself, in the notification area. Once made, Qt keeps it there when the tray goes
// and comes back (XEmbed: Qt makes a new icon window; StatusNotifierItem: it registers again).
void showIcon(std::pair<int32_t, int32_t> key)
{
    auto it = detail::trays().icons.find(key);
    if (it == detail::trays().icons.end())
        return;
    TrayIcon& tray = it->second;
    auto form = forms::windowFromHandle(tray.hWnd);
    if (!form)
        return;
    detail::watchMenuPlaceAsks();
    tray.icon = new QSystemTrayIcon(tray.picture);
    tray.icon->setToolTip(tray.tip);
    QObject::connect(tray.icon, &QSystemTrayIcon::activated, tray.icon,
                     [key](QSystemTrayIcon::ActivationReason reason) { activated(key, reason); });
    if (!withoutNotificationArea())
        carryOwnersMenu(tray, *form);
    tray.icon->show();
    if (QWidget* widget = unclaimedIconWidget())
        watchIconWidget(tray, widget);
}

void awaitNotificationArea(std::pair<int32_t, int32_t> key)
{
    auto it = detail::trays().icons.find(key);
    if (it == detail::trays().icons.end() || it->second.awaitingTray)
        return;
    auto* timer = new QTimer;
    it->second.awaitingTray = timer;
    QObject::connect(timer, &QTimer::timeout, timer, [key, timer] {
        if (!trayPresent())
            return;
        auto found = detail::trays().icons.find(key);
        if (found != detail::trays().icons.end())
            found->second.awaitingTray = nullptr;
        timer->deleteLater();
        showIcon(key);
    });
    timer->start(kTrayLookMs);
}

bool addIcon(const NOTIFYICONDATA& data)
{
    auto form = forms::windowFromHandle(data.hWnd);
    const std::pair key(data.hWnd, data.uID);
    if (!form || detail::trays().icons.contains(key))
        return false;
    TrayIcon& tray = detail::trays().icons[key];
    tray.hWnd = data.hWnd;
    tray.callbackMessage = (data.uFlags & NIF_MESSAGE) ? data.uCallbackMessage : 0;
    tray.tip = (data.uFlags & NIF_TIP) ? tipOf(data) : QString();
    tray.picture = (data.uFlags & NIF_ICON) ? iconOf(data, *form) : QIcon();
    detail::trays().lastAdded = &tray;
    if (withoutNotificationArea() || waitForSystemTray()) {
        showIcon(key);
        return true;
    }
    awaitNotificationArea(key);
    tellOfNoNotificationArea();
    return true;
}

bool deleteIcon(const NOTIFYICONDATA& data)
{
    auto it = detail::trays().icons.find({data.hWnd, data.uID});
    if (it == detail::trays().icons.end())
        return false;
    if (detail::trays().lastAdded == &it->second)
        detail::trays().lastAdded = nullptr;
    removeIcon(it->second);
    detail::trays().icons.erase(it);
    return true;
}

} // namespace

bool Shell_NotifyIconA(int32_t dwMessage, const NOTIFYICONDATA& data)
{
    switch (dwMessage) {
    case NIM_ADD:
        return addIcon(data);
    case NIM_DELETE:
        return deleteIcon(data);
    default:
        return false;
    }
}

bool InNotificationArea()
{
    const TrayIcon* tray = detail::trays().lastAdded;
    return !withoutNotificationArea() && tray && tray->icon && trayPresent();
}

int32_t iconHandle(const QIcon& icon)
{
    IconHandles& s = iconHandles();
    auto it = s.handles.find(icon.cacheKey());
    if (it != s.handles.end())
        return it->second;
    const int32_t handle = 0x20000 + int32_t(s.icons.size()) * 4;
    s.handles.emplace(icon.cacheKey(), handle);
    s.icons.emplace(handle, icon);
    return handle;
}

namespace detail {

Trays& trays()
{
    static Trays s;
    return s;
}

void removeIcon(TrayIcon& tray)
{
    delete tray.awaitingTray;
    if (tray.icon) {
        tray.icon->hide();
        tray.icon->deleteLater();
    }
}

} // namespace detail
} // namespace shell
