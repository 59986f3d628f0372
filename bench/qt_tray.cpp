// The smallest Qt Widgets tray program: an icon in the tray with a menu of one item, and
// nothing else. bench/startup.sh measures it beside Vedivad: the memory any Qt Widgets tray
// program starts from. With --about it first shows a modal box like Vedivad's about box (a
// picture, a line of text, a read-only text box of several lines, an OK button), which closes
// itself once drawn: the memory any such program that shows text starts from.
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVBoxLayout>
#include <cstring>

namespace {

class AboutBox : public QDialog {
public:
    AboutBox()
    {
        QPixmap picture(345, 136);
        picture.fill(Qt::white);
        QPainter painter(&picture);
        painter.drawText(picture.rect(), Qt::AlignCenter, "qt-tray");
        painter.end();
        auto* layout = new QVBoxLayout(this);
        auto* logo = new QLabel;
        logo->setPixmap(picture);
        layout->addWidget(logo);
        layout->addWidget(new QLabel("Version 1.0.0"));
        auto* text = new QPlainTextEdit;
        text->setReadOnly(true);
        for (int line = 1; line <= 20; ++line)
            text->appendPlainText(QStringLiteral("Line %1 of the usage notes, as long as one of them.").arg(line));
        layout->addWidget(text);
        auto* ok = new QPushButton("OK");
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
        layout->addWidget(ok);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QDialog::paintEvent(event);
        // Closes once the whole box (its children paint in the same pass) is on the screen.
        QTimer::singleShot(0, this, &QDialog::accept);
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("qt-tray");
    QApplication::setQuitOnLastWindowClosed(false);
    if (argc > 1 && std::strcmp(argv[1], "--about") == 0)
        AboutBox().exec();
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
