#include "platform/shell/Shell.h"
#include "platform/shell/Testing.h"
#include "platform/forms/App.h"
#include "platform/forms/ErrorBoundary.h"
#include "platform/forms/Form.h"
#include "platform/forms/Menu.h"
#include "platform/forms/MsgBox.h"
#include "platform/forms/X11.h"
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
#include <QPointer>
#include <QProcess>
#include <QSocketNotifier>
#include <QSystemTrayIcon>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace shell {
namespace {

constexpr int kTrayWaitMs = 10000;
constexpr int kTrayLookMs = 1000;        // how often a program without one looks for a notification area
constexpr int32_t kDesktopWindow = 0x10;
constexpr int32_t kStarted = 42;            // > 32: success, as the original returns
constexpr int32_t kFileNotFound = 2;

struct TrayIcon {
    int32_t hWnd = 0;
    int32_t callbackMessage = 0;
    QString tip;
    QIcon picture;
    QSystemTrayIcon* icon = nullptr;         // made once there is a notification area
    QTimer* awaitingTray = nullptr;          // until then, looks for one
    QPointer<QWidget> iconWidget;            // XEmbed only: the icon's own window
};

struct State {
    std::map<std::pair<int32_t, int32_t>, TrayIcon> trays;   // by (hWnd, uID)
    TrayIcon* lastAdded = nullptr;
    std::map<qint64, int32_t> iconHandles;                   // by QIcon::cacheKey
    std::map<int32_t, QIcon> icons;
    bool recordCalls = false;
    std::vector<testing::ShellCall> calls;
    std::function<void()> sessionEnd;
    bool sessionEnded = false;
};

State& state()
{
    static State s;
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
    QMetaObject::invokeMethod(qApp, [hWnd, message] {
        auto form = forms::windowFromHandle(hWnd);
        if (!form || !form->IsLoaded())
            return;
        forms::guard([&] { form->raiseMouseMove(buttonOf(message), 0, detail::mouseMoveX(message), 0); });
    }, Qt::QueuedConnection);
}

bool isOffscreen()
{
    return QGuiApplication::platformName() == QLatin1String("offscreen");
}

// Whether a notification area is there: an XEmbed tray, or a StatusNotifierItem watcher on
// the session bus with a host registered. Asked of the desktop, not of Qt: Qt 6.4 decides once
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
    QDBusMessage get = QDBusMessage::createMethodCall(watcher, QStringLiteral("/StatusNotifierWatcher"),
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
    const bool gnome = qEnvironmentVariable("XDG_CURRENT_DESKTOP").contains(QLatin1String("GNOME"), Qt::CaseInsensitive);
    const QString tray = gnome ? QStringLiteral("On GNOME, turn on the AppIndicator extension (package "
                                                "gnome-shell-extension-appindicator) in the Extensions app, and log in again.")
                               : QStringLiteral("Start a panel with a notification area (on a bare window manager, a "
                                                "tray host such as trayer or stalonetray).");
    forms::MsgBox(QStringLiteral("No notification area (system tray) was found on this desktop. Vedivad keeps running: "
                                 "start Vedivad again (from the applications menu, or with the command vedivad --menu) "
                                 "and its menu comes up in a small window.\n\n%1 Vedivad's icon appears in the "
                                 "notification area as soon as there is one.").arg(tray),
                  forms::vbInformation | forms::vbOKOnly, forms::App::Title());
}

// With XEmbed the icon is a widget of ours ("QSystemTrayIconSys"), which sees each press,
// release and double click. Seen with Qt 6.4's XEmbed tray: its activation signal reports the
// right button's press only (Context), never its release, and that widget's class is private.
QWidget* unclaimedIconWidget()
{
    for (QWidget* widget : QApplication::allWidgets()) {
        if (qstrcmp(widget->metaObject()->className(), "QSystemTrayIconSys") != 0)
            continue;
        bool claimed = false;
        for (const auto& [key, tray] : state().trays)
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
    forms::Menu* menu = forms::MenuPoppedBy([&] {
        owner.raiseMouseMove(forms::vbRightButton, 0, detail::mouseMoveX(WM_RBUTTONUP), 0);
    });
    if (menu)
        tray.icon->setContextMenu(menu->qmenu());
}

void watchIconWidget(TrayIcon& tray, QWidget* widget)
{
    tray.icon->setContextMenu(nullptr);   // an XEmbed icon would pop it up itself
    tray.iconWidget = widget;
    widget->setMouseTracking(true);
    const int32_t hWnd = tray.hWnd, callback = tray.callbackMessage;
    widget->installEventFilter(new detail::TrayMouseFilter(widget, [hWnd, callback](int32_t message) {
        postMessage(hWnd, callback, message);
    }));
}

void activated(std::pair<int32_t, int32_t> key, QSystemTrayIcon::ActivationReason reason)
{
    auto it = state().trays.find(key);
    if (it == state().trays.end())
        return;
    TrayIcon& tray = it->second;
    if (tray.iconWidget)
        return;   // its widget reports every event already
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
    auto it = state().icons.find(data.hIcon);
    return it != state().icons.end() ? it->second : form.Icon();
}

// The icon itself, in the notification area. Once made, Qt keeps it there when the tray goes
// and comes back (XEmbed: Qt makes a new icon window; StatusNotifierItem: it registers again).
void showIcon(std::pair<int32_t, int32_t> key)
{
    auto it = state().trays.find(key);
    if (it == state().trays.end())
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
    if (!isOffscreen())
        carryOwnersMenu(tray, *form);
    tray.icon->show();
    if (QWidget* widget = unclaimedIconWidget())
        watchIconWidget(tray, widget);
}

void awaitNotificationArea(std::pair<int32_t, int32_t> key)
{
    auto it = state().trays.find(key);
    if (it == state().trays.end() || it->second.awaitingTray)
        return;
    auto* timer = new QTimer;
    it->second.awaitingTray = timer;
    QObject::connect(timer, &QTimer::timeout, timer, [key, timer] {
        if (!trayPresent())
            return;
        auto found = state().trays.find(key);
        if (found != state().trays.end())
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
    if (!form || state().trays.contains(key))
        return false;
    TrayIcon& tray = state().trays[key];
    tray.hWnd = data.hWnd;
    tray.callbackMessage = (data.uFlags & NIF_MESSAGE) ? data.uCallbackMessage : 0;
    tray.tip = (data.uFlags & NIF_TIP) ? tipOf(data) : QString();
    tray.picture = (data.uFlags & NIF_ICON) ? iconOf(data, *form) : QIcon();
    state().lastAdded = &tray;
    if (isOffscreen() || waitForSystemTray()) {
        showIcon(key);
        return true;
    }
    awaitNotificationArea(key);
    tellOfNoNotificationArea();
    return true;
}

bool modifyIcon(const NOTIFYICONDATA& data)
{
    auto it = state().trays.find({data.hWnd, data.uID});
    auto form = forms::windowFromHandle(data.hWnd);
    if (it == state().trays.end() || !form)
        return false;
    TrayIcon& tray = it->second;
    if (data.uFlags & NIF_MESSAGE)
        tray.callbackMessage = data.uCallbackMessage;
    if (data.uFlags & NIF_ICON)
        tray.picture = iconOf(data, *form);
    if (data.uFlags & NIF_TIP)
        tray.tip = tipOf(data);
    if (tray.icon) {
        tray.icon->setIcon(tray.picture);
        tray.icon->setToolTip(tray.tip);
    }
    return true;
}

// The icon and its search for a notification area go.
void removeIcon(TrayIcon& tray)
{
    delete tray.awaitingTray;
    if (tray.icon) {
        tray.icon->hide();
        tray.icon->deleteLater();
    }
}

bool deleteIcon(const NOTIFYICONDATA& data)
{
    auto it = state().trays.find({data.hWnd, data.uID});
    if (it == state().trays.end())
        return false;
    if (state().lastAdded == &it->second)
        state().lastAdded = nullptr;
    removeIcon(it->second);
    state().trays.erase(it);
    return true;
}

// Signals reach the UI thread through a pipe: the handler only writes one byte. A session's
// end also goes down a second pipe, to the thread that watches for a busy UI.
constexpr char kSessionEndByte = 1;
int signalPipe[2] = {-1, -1};
int busyPipe[2] = {-1, -1};

void signalled(int signal)
{
    const int savedErrno = errno;
    (void)signal;
    const char byte = kSessionEndByte;
    [[maybe_unused]] ssize_t written = ::write(signalPipe[1], &byte, 1);
    if (busyPipe[1] >= 0)
        written = ::write(busyPipe[1], &byte, 1);
    errno = savedErrno;
}

// What the UI thread and the busy watcher share. The watcher runs its handler holding the
// lock, so the UI thread begins the end either before the handler or after it, never during.
struct BusyWatch {
    std::mutex lock;
    std::condition_variable endBegun;
    bool begun = false;
    std::function<void()> handler;
    int afterMs = 0;
};

BusyWatch& busyWatch()
{
    static auto* watch = new BusyWatch;   // the watcher thread outlives every static
    return *watch;
}

void watchBusy()
{
    for (;;) {
        char byte;
        const ssize_t count = ::read(busyPipe[0], &byte, 1);
        if (count < 0 && errno == EINTR)
            continue;
        if (count != 1)
            return;
        BusyWatch& watch = busyWatch();
        std::unique_lock held(watch.lock);
        // Cut short again every afterMs until the UI thread begins the end: the work it goes
        // on with after a cut, or before the long statement starts, may hold it as long.
        while (watch.handler && !watch.endBegun.wait_for(held, std::chrono::milliseconds(watch.afterMs), [&] { return watch.begun; })) {
            forms::quietErrorsFromNow();
            watch.handler();
        }
    }
}

void endSession()
{
    State& s = state();
    if (s.sessionEnded || !s.sessionEnd)
        return;
    {
        BusyWatch& watch = busyWatch();
        std::lock_guard held(watch.lock);
        watch.begun = true;
    }
    busyWatch().endBegun.notify_all();
    s.sessionEnded = true;
    forms::guard(s.sessionEnd);
}

void readSignalPipe()
{
    bool sessionEnd = false;
    char buffer[16];
    while (::read(signalPipe[0], buffer, sizeof buffer) > 0)
        sessionEnd = true;
    if (sessionEnd)
        endSession();
}

bool catchSignal(int signal)
{
    static const bool piped = [] {
        if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
            return false;
        auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, qApp);
        QObject::connect(notifier, &QSocketNotifier::activated, qApp, readSignalPipe);
        return true;
    }();
    if (!piped)
        return false;
    struct sigaction action = {};
    action.sa_handler = signalled;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return sigaction(signal, &action, nullptr) == 0;
}

// Qt's xcb platform calls exit(1) on the user-interface thread when its connection to the X
// server breaks ("The X11 connection broke", seen when the X server is killed, as a session
// may end): that ends the session too. The program itself ends with _Exit (forms::End), so
// only such an exit() comes here, and not after main() (no application then). There is no
// screen left for a box.
void endSessionAtExit()
{
    if (!qApp || QThread::currentThread() != qApp->thread())
        return;
    forms::quietErrorsFromNow();
    endSession();
}

void watchSessionEnd()
{
    static bool watching = false;
    if (watching)
        return;
    watching = true;
    for (int signal : {SIGTERM, SIGHUP, SIGINT, SIGQUIT})
        catchSignal(signal);
    std::atexit(endSessionAtExit);
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, qApp, [](QSessionManager&) { endSession(); });
}

} // namespace

bool Shell_NotifyIconA(int32_t dwMessage, const NOTIFYICONDATA& data)
{
    switch (dwMessage) {
    case NIM_ADD: return addIcon(data);
    case NIM_MODIFY: return modifyIcon(data);
    case NIM_DELETE: return deleteIcon(data);
    default: return false;
    }
}

bool InNotificationArea()
{
    const TrayIcon* tray = state().lastAdded;
    return !isOffscreen() && tray && tray->icon && trayPresent();
}

int32_t iconHandle(const QIcon& icon)
{
    State& s = state();
    auto it = s.iconHandles.find(icon.cacheKey());
    if (it != s.iconHandles.end())
        return it->second;
    const int32_t handle = 0x20000 + int32_t(s.icons.size()) * 4;
    s.iconHandles.emplace(icon.cacheKey(), handle);
    s.icons.emplace(handle, icon);
    return handle;
}

int32_t SetWindowPos(int32_t hWnd, int32_t hWndInsertAfter, int32_t x, int32_t y, int32_t cx, int32_t cy, int32_t wFlags)
{
    (void)x, (void)y, (void)cx, (void)cy;   // only with SWP_NOMOVE | SWP_NOSIZE
    auto form = forms::windowFromHandle(hWnd);
    const int32_t keepPlace = SWP_NOSIZE | SWP_NOMOVE;
    if (!form || (wFlags & keepPlace) != keepPlace)
        return 0;
    if (hWndInsertAfter != HWND_TOPMOST && hWndInsertAfter != HWND_NOTOPMOST)
        return 0;
    form->setStaysOnTop(hWndInsertAfter == HWND_TOPMOST);
    return 1;
}

bool isTopmost(int32_t hWnd)
{
    auto form = forms::windowFromHandle(hWnd);
    return form && form->StaysOnTop();
}

int32_t ShellExecuteA(int32_t hWnd, const QString& operation, const QString& file,
                      const QString& parameters, const QString& directory, int32_t showCommand)
{
    (void)hWnd;
    if (testing::detail::recordInstead({operation, file, parameters, directory, showCommand}))
        return kStarted;
    if (operation.compare(QLatin1String("Open"), Qt::CaseInsensitive) != 0 || file.isEmpty() || !parameters.isEmpty())
        return kFileNotFound;
    const bool driveRoot = directory.compare(QLatin1String("C:\\"), Qt::CaseInsensitive) == 0;
    // The target is one argument of xdg-open: no shell ever sees it.
    return QProcess::startDetached(QStringLiteral("xdg-open"), {file}, driveRoot ? QStringLiteral("/") : directory)
               ? kStarted
               : kFileNotFound;
}

int32_t GetDesktopWindow()
{
    return kDesktopWindow;
}

void onSessionEnd(std::function<void()> handler)
{
    state().sessionEnd = std::move(handler);
    state().sessionEnded = false;
    {
        BusyWatch& watch = busyWatch();
        std::lock_guard held(watch.lock);
        watch.begun = false;
    }
    watchSessionEnd();
}

void onSessionEndWhileBusy(std::function<void()> handler, int afterMs)
{
    {
        BusyWatch& watch = busyWatch();
        std::lock_guard held(watch.lock);
        watch.handler = std::move(handler);
        watch.afterMs = afterMs;
    }
    static const bool started = [] {
        if (::pipe2(busyPipe, O_CLOEXEC) != 0)
            return false;
        std::thread(watchBusy).detach();
        return true;
    }();
    (void)started;
    watchSessionEnd();
}

namespace detail {
bool sessionEnding()
{
    return state().sessionEnded;
}
} // namespace detail

namespace testing {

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
    return !state().trays.empty();
}

QString trayTip()
{
    return state().lastAdded ? state().lastAdded->tip : QString();
}

QSystemTrayIcon* trayIcon()
{
    return state().lastAdded ? state().lastAdded->icon : nullptr;
}

namespace detail {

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
    State& s = state();
    s.calls.clear();
    for (auto& [key, tray] : s.trays)
        removeIcon(tray);
    s.trays.clear();
    s.lastAdded = nullptr;
    s.sessionEnd = nullptr;
    s.sessionEnded = false;
    {
        BusyWatch& watch = busyWatch();
        std::lock_guard held(watch.lock);
        watch.handler = nullptr;
        watch.begun = false;
    }
    shell::detail::resetInstanceRequests();
}

} // namespace testing
} // namespace shell
