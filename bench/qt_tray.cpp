// The smallest Qt Widgets tray program: an icon in the tray with a menu of one item, and
// nothing else. bench/startup.sh measures it beside Vedivad: the memory any Qt tray program
// starts from.
#include <QApplication>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("qt-tray");
    QApplication::setQuitOnLastWindowClosed(false);
    QPixmap picture(32, 32);
    picture.fill(Qt::darkYellow);
    QMenu menu;
    menu.addAction("Exit", &app, &QCoreApplication::quit);
    QSystemTrayIcon icon{QIcon(picture)};
    icon.setToolTip("qt-tray");
    icon.setContextMenu(&menu);
    icon.show();
    return QApplication::exec();
}
