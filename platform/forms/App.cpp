#include "platform/forms/App.h"
#include "platform/forms/TestingPrivate.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <cstdio>
#include <cstdlib>

namespace forms {
namespace {

QString& pathForTesting()
{
    static QString path;
    return path;
}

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
    if (!pathForTesting().isEmpty())
        return pathForTesting();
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

void App::setPathForTesting(const QString& path)
{
    pathForTesting() = path;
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
    const float x = TwipsPerPixelX(), y = TwipsPerPixelY();
    const auto twips = [x, y](const QRect& pixels) { return QRectF(pixels.x() * x, pixels.y() * y, pixels.width() * x, pixels.height() * y); };
    std::vector<Monitor> monitors;
    // On X11 Qt takes each monitor's free part from the window manager's _NET_WORKAREA.
    for (const QScreen* screen : QGuiApplication::screens())
        monitors.push_back({twips(screen->geometry()), twips(screen->availableGeometry())});
    return monitors;
}

void End(int exitCode)
{
    if (testing::detail::enabled())
        throw testing::ProgramEnded{exitCode};
    // At once: no further event, no destructor, no handler runs.
    std::fflush(nullptr);
    std::_Exit(exitCode);
}

} // namespace forms
