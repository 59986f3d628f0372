#include "platform/forms/Menu.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

namespace forms {
namespace {

// A menu's items, its submenus' among them in their place, as a list in a window of its own.
class MenuWindow : public QWidget {
public:
    MenuWindow()
        : QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint)
    {
        setObjectName(QStringLiteral("forms.menuWindow"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(&m_list);
        // A click chooses at once, as in a menu; Enter chooses the selected item.
        connect(&m_list, &QListWidget::itemClicked, this, &MenuWindow::choose);
        connect(&m_list, &QListWidget::itemActivated, this, &MenuWindow::choose);
    }

    void fill(const Menu& menu)
    {
        m_list.clear();
        m_actions.clear();
        add(*menu.qmenu());
        m_list.setCurrentRow(0);
        // Every line in sight, no more.
        const int rows = m_list.count();
        m_list.setFixedSize(m_list.sizeHintForColumn(0) + 2 * m_list.frameWidth() + 48,
                            m_list.sizeHintForRow(0) * rows + 2 * m_list.frameWidth());
        setFixedSize(minimumSizeHint());
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Escape)
            close();
        else
            QWidget::keyPressEvent(event);
    }

private:
    void add(const QMenu& menu)
    {
        for (QAction* action : menu.actions()) {
            if (action->isSeparator() || !action->isVisible())
                continue;
            if (action->menu()) {
                add(*action->menu());
                continue;
            }
            QString text = action->text();
            text.replace(QLatin1String("&&"), QLatin1String("\x01")).remove('&').replace('\x01', '&');
            m_list.addItem(text);
            m_actions.emplace_back(action);
        }
    }

    // The window goes first: an item may open a dialog of its own, and runs from the event loop.
    void choose(QListWidgetItem* item)
    {
        const int row = m_list.row(item);
        if (row < 0 || size_t(row) >= m_actions.size())
            return;
        QPointer<QAction> action = m_actions[size_t(row)];
        close();
        QMetaObject::invokeMethod(
            qApp,
            [action] {
                if (action)
                    action->trigger();
            },
            Qt::QueuedConnection);
    }

    QListWidget m_list;
    std::vector<QPointer<QAction>> m_actions;
};

} // namespace

void ShowMenuWindow(Menu& menu, const QString& title)
{
    static QPointer<MenuWindow> window;
    if (!window)
        window = new MenuWindow;
    window->setWindowTitle(title);
    window->fill(menu);
    if (!window->isVisible()) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        if (screen)
            window->move(screen->availableGeometry().center() - window->rect().center());
    }
    window->show();
    window->raise();
    window->activateWindow();
    window->findChild<QListWidget*>()->setFocus();
}

} // namespace forms
