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

void End(int exitCode)
{
    if (testing::detail::enabled())
        throw testing::ProgramEnded{exitCode};
    // At once: no further event, no destructor, no handler runs.
    std::fflush(nullptr);
    std::_Exit(exitCode);
}

} // namespace forms
