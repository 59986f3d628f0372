#include "platform/forms/App.h"
#include "Version.h"
#include "platform/forms/ErrorBoundary.h"
#include "platform/forms/FormGeometry.h"
#include "platform/forms/TestingPrivate.h"
#include "platform/forms/X11.h"

#include <QApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QScreen>
#include <cstdio>
#include <cstdlib>

namespace forms {
namespace {

float twipsPerPixel(bool x)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return 15.0f;
    const qreal dpi = x ? screen->logicalDotsPerInchX() : screen->logicalDotsPerInchY();
    return dpi > 0 ? float(1440.0 / dpi) : 15.0f;
}

} // namespace

QString App::Path()
{
    if (const QString folder = testing::detail::appPath(); !folder.isEmpty())
        return folder;
    // Qt reads the executable's path from /proc/self/exe, which has symlinks resolved.
    return QFileInfo(QCoreApplication::applicationFilePath()).canonicalPath();
}

int App::Major()
{
    return VEDIVAD_VERSION_MAJOR;
}

int App::Minor()
{
    return VEDIVAD_VERSION_MINOR;
}

int App::Revision()
{
    return VEDIVAD_VERSION_PATCH;
}

QString App::Title()
{
    return QStringLiteral("Vedivad");
}

float Screen::TwipsPerPixelX()
{
    return twipsPerPixel(true);
}

float Screen::TwipsPerPixelY()
{
    return twipsPerPixel(false);
}

float Screen::Width()
{
    if (const auto size = testing::detail::screenSize())
        return float(size->width());
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().width() * TwipsPerPixelX() : 0.0f;
}

float Screen::Height()
{
    if (const auto size = testing::detail::screenSize())
        return float(size->height());
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().height() * TwipsPerPixelY() : 0.0f;
}

std::vector<Monitor> Screen::Monitors()
{
    if (const auto monitors = testing::detail::monitors())
        return *monitors;
    if (const auto size = testing::detail::screenSize()) {
        const QRectF whole(QPointF(0, 0), *size);
        return {{whole, whole}};
    }
    const TwipsPerPixel scale = TwipsPerPixel::ofScreen();
    const QList<QScreen*> screens = QGuiApplication::screens();
    // Qt's xcb platform takes a monitor's free part from the window manager's _NET_WORKAREA
    // only where there is one monitor (Qt 6.4, QXcbScreen::availableGeometry): with more, it
    // reports each monitor whole, panels and all. Their free parts are then the panels' struts'.
    const std::vector<PanelBand> bands = screens.size() > 1 ? x11::panelBands() : std::vector<PanelBand>();
    std::vector<Monitor> monitors;
    for (const QScreen* screen : screens) {
        QRect free = screen->availableGeometry();
        if (!bands.empty()) {
            const QRect whole = screen->geometry();
            const qreal dpr = screen->devicePixelRatio();
            const QRect onScreen(whole.topLeft(), whole.size() * dpr);
            free = fromScreenPixels(freePart(onScreen, bands), whole, dpr) & whole;
        }
        monitors.push_back({toTwips(screen->geometry(), scale), toTwips(free, scale)});
    }
    return monitors;
}

namespace {

bool waylandPlatformInstalled()
{
    return QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::PluginsPath)
                             + QStringLiteral("/platforms/libqwayland-generic.so"));
}

} // namespace

int Run(int argc, char** argv, const std::function<void()>& startup)
{
    // Wayland lets no program place its own windows or keep them on top: run through XWayland,
    // and on Wayland itself only in a session without it.
    QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    const bool onX11 = platform.isEmpty() || platform.startsWith("xcb");
    const bool xServer = onX11 && x11::serverAnswers();
    if (platform.isEmpty() && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        platform = xServer || !waylandPlatformInstalled() ? "xcb" : "wayland";
        qputenv("QT_QPA_PLATFORM", platform);
    }
    // Without an X server Qt's xcb platform aborts (status 134, "could not connect to display").
    if (platform != "wayland" && onX11 && !xServer) {
        std::fprintf(stderr,
                     "Vedivad: no display found: no X server answers at DISPLAY=\"%s\".\n"
                     "Vedivad needs a graphical session: start it from your desktop (under Wayland it runs "
                     "through XWayland, or with Qt's Wayland platform, package qt6-wayland).\n",
                     qgetenv("DISPLAY").constData());
        return 1;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(App::Title());
    QApplication::setDesktopFileName("vedivad");
    // The program lives in its tray icon: closing a window never ends it.
    QApplication::setQuitOnLastWindowClosed(false);

    guard(startup);
    return QApplication::exec();
}

void End(int exitCode)
{
    testing::detail::endInstead(exitCode);
    // At once: no further event, no destructor, no handler runs.
    std::fflush(nullptr);
    std::_Exit(exitCode);
}

} // namespace forms
