#pragma once

#include <QPoint>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class QMenu;
class QAction;

namespace forms {

class MenuArray;

// A menu: a popup that holds items. Items belong to control arrays (MenuArray).
class Menu {
public:
    explicit Menu(const QString& caption);
    ~Menu();
    QString Caption() const;
    QMenu* qmenu() const;

private:
    std::unique_ptr<QMenu> m_menu;
};

class MenuItem {
public:
    QString Caption() const;
    void setCaption(const QString& caption); // '&' marks the access key
    void setSubmenu(Menu& submenu); // the item then opens that menu
    QAction* action() const;

private:
    friend class MenuArray;
    explicit MenuItem(QAction* action);
    QAction* m_action;
};

// A control array of menu items in one menu, told apart by index. Load(index) creates an
// item, placed after the array's last item; creating an item at an index that holds one,
// or removing or using one that is not there, throws forms::FormsError.
class MenuArray {
public:
    explicit MenuArray(Menu& parent);
    ~MenuArray();
    void Load(int32_t index);
    void Unload(int32_t index);
    MenuItem& operator()(int32_t index);
    bool Exists(int32_t index) const;
    int32_t UBound() const; // highest index in use; -1 when empty

    std::function<void(int32_t Index)> Click;

private:
    QAction* followingAction() const;

    Menu& m_parent;
    std::map<int32_t, std::unique_ptr<MenuItem>> m_items;
};

// The next menu popped up (Form::PopupMenu) within a moment opens there, in the screen's
// pixels, not where the pointer is: where a tray asked for the menu of its icon.
void PopUpNextMenuAt(QPoint screenPixels);

// The menu's items in a small window of their own, titled title, where no pop-up can be
// brought up by an icon (a desktop without a notification area). Each item, those of its
// submenus in their place, is a line of a list, chosen with a click or with the arrow keys and
// Enter; Escape closes the window, as does a choice. Shown again, the window comes forward
// with the items as they are then.
void ShowMenuWindow(Menu& menu, const QString& title);

} // namespace forms
