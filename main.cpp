#include "app/modVedivad.h"
#include "platform/forms/ErrorBoundary.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // Wayland lets no program place its own windows or keep them on top: run through XWayland.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");

    QApplication app(argc, argv);
    QApplication::setApplicationName("Vedivad");
    QApplication::setDesktopFileName("vedivad");
    // The program lives in its tray icon: closing a window never ends it.
    QApplication::setQuitOnLastWindowClosed(false);

    forms::guard(modVedivad::Main);
    return QApplication::exec();
}
