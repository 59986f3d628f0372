#include "platform/forms/Menu.h"
#include "platform/forms/ErrorBoundary.h"
#include "platform/forms/Form.h"
#include "platform/forms/FormsError.h"

#include <QAction>
#include <QMenu>

namespace forms {

namespace {
// Marks an action with the control array it belongs to.
const char* const ArrayMark = "forms.menuArray";
} // namespace

Menu::Menu(const QString& caption)
    : m_menu(std::make_unique<QMenu>(caption))
{
}

Menu::~Menu() = default;

QString Menu::Caption() const
{
    return m_menu->title();
}

QMenu* Menu::qmenu() const
{
    return m_menu.get();
}

MenuItem::MenuItem(QAction* action)
    : m_action(action)
{
}

QString MenuItem::Caption() const
{
    return m_action->text();
}

void MenuItem::setCaption(const QString& caption)
{
    m_action->setText(caption);
}

void MenuItem::setSubmenu(Menu& submenu)
{
    m_action->setMenu(submenu.qmenu());
}

QAction* MenuItem::action() const
{
    return m_action;
}

MenuArray::MenuArray(Menu& parent)
    : m_parent(parent)
{
}

MenuArray::~MenuArray()
{
    for (auto& [index, item] : m_items)
        delete item->action();
}

void MenuArray::Load(int32_t index)
{
    if (m_items.contains(index))
        throw FormsError(QStringLiteral("Object already loaded (menu item %1)").arg(index).toStdString());
    QAction* before = followingAction();
    // Not a child of the menu: seen with Qt 6.4 and 100,000 items, deleting each child searched
    // the menu's list of children (QObject's child removal is linear); the array owns its actions.
    auto* action = new QAction;
    action->setProperty(ArrayMark, QVariant::fromValue(quintptr(this)));
    m_parent.qmenu()->insertAction(before, action);
    QObject::connect(action, &QAction::triggered, action, [this, index] {
        // A tray that shows the icon's menu itself lets an item be chosen while a modal window
        // is open, which a pop-up of this runtime never allows.
        if (BringModalForward())
            return;
        guard([&] {
            if (Click)
                Click(index);
        });
    });
    m_items.emplace(index, std::unique_ptr<MenuItem>(new MenuItem(action)));
}

// The action after the array's last item in the menu; none (the end) when that item ends
// the menu or the array is empty. The array's items are found by their mark from the end,
// where they usually are. The copy of the menu's list goes before anything is inserted:
// seen with Qt 6.4, an insert while a copy is held detaches the implicitly shared list and
// copies all of it.
QAction* MenuArray::followingAction() const
{
    if (m_items.empty())
        return nullptr;
    const QList<QAction*> actions = m_parent.qmenu()->actions();
    const QVariant mark = QVariant::fromValue(quintptr(this));
    qsizetype last = actions.size() - 1;
    while (last >= 0 && actions[last]->property(ArrayMark) != mark)
        --last;
    return last >= 0 && last + 1 < actions.size() ? actions[last + 1] : nullptr;
}

void MenuArray::Unload(int32_t index)
{
    auto it = m_items.find(index);
    if (it == m_items.end())
        throw FormsError(QStringLiteral("Control array element '%1' doesn't exist").arg(index).toStdString());
    QAction* action = it->second->action();
    m_items.erase(it);
    m_parent.qmenu()->removeAction(action);
    // The item may be the one whose Click is running (a handler that rebuilds its own menu).
    action->deleteLater();
}

MenuItem& MenuArray::operator()(int32_t index)
{
    auto it = m_items.find(index);
    if (it == m_items.end())
        throw FormsError(QStringLiteral("Control array element '%1' doesn't exist").arg(index).toStdString());
    return *it->second;
}

bool MenuArray::Exists(int32_t index) const
{
    return m_items.contains(index);
}

int32_t MenuArray::UBound() const
{
    return m_items.empty() ? -1 : m_items.rbegin()->first;
}

} // namespace forms
