/*
 * Tests Menu and MenuArray, which load and unload menu items by index into a Qt menu. They check
 * where the items are placed, what Load, Unload and lookup do on a bad index, how Click gets the
 * item's index through the error boundary, and what popups do under testing. The fixture has a
 * main menu with the array mnuLevel1 and a submenu with mnuLevel2. MenuWindowTest also checks the
 * window that lists every item as a line. ft::reset in SetUp clears the records the tests count,
 * such as guarded errors, program ends and popups shown.
 */
#include "platform/forms/Form.h"
#include "platform/forms/FormsError.h"
#include "platform/forms/Menu.h"
#include "platform/forms/Testing.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace forms;
namespace ft = forms::testing;

namespace {

class MenuTest : public ::testing::Test {
protected:
    void SetUp() override { ft::reset(); }

    // Returns the captions of every action in the Qt menu, in order, including actions outside any
    // array, with their & signs as stored.
    QStringList captions(const Menu& menu) const
    {
        QStringList result;
        for (QAction* action : menu.qmenu()->actions())
            result << action->text();
        return result;
    }

    Menu mnuMain{QStringLiteral("Main menu")};
    // Declared after the menu it is built from, since members are built in declaration order.
    MenuArray mnuLevel1{mnuMain};
    Menu mnuVedivad{QStringLiteral("&Vedivad")};
    MenuArray mnuLevel2{mnuVedivad};
};

TEST_F(MenuTest, LoadAtAnOccupiedIndexOrUnloadOfAMissingOneIsAnError)
{
    mnuLevel2.Load(0);
    EXPECT_THROW(mnuLevel2.Load(0), FormsError);
    EXPECT_THROW(mnuLevel2.Unload(1), FormsError);
    // Looking up a missing index throws as well, not only Unload.
    EXPECT_THROW(mnuLevel2(1), FormsError);
    mnuLevel2.Unload(0);
    EXPECT_THROW(mnuLevel2.Unload(0), FormsError);
    // With no item loaded, UBound is -1.
    EXPECT_EQ(mnuLevel2.UBound(), -1);
}

TEST_F(MenuTest, ItemsGoAfterTheArraysLastItem)
{
    for (int32_t i = 0; i < 3; ++i)
        mnuLevel1.Load(i);
    mnuLevel1(0).setCaption(QStringLiteral("&New"));
    mnuLevel1(1).setCaption(QStringLiteral("&Vedivad"));
    mnuLevel1(2).setCaption(QStringLiteral("&Exit"));
    mnuLevel1(1).setSubmenu(mnuVedivad);
    // Another item after the array: new array items still go after the array's last.
    mnuMain.qmenu()->addAction(QStringLiteral("other"));
    // Leaves indexes 3 and 4 empty; the new item still goes after "&Exit" and before the "other"
    // action added directly.
    mnuLevel1.Load(5);
    mnuLevel1(5).setCaption(QStringLiteral("five"));
    EXPECT_EQ(captions(mnuMain), (QStringList{"&New", "&Vedivad", "&Exit", "five", "other"}));
    EXPECT_EQ(mnuLevel1(1).action()->menu(), mnuVedivad.qmenu());
    // UBound is the highest loaded index, not the count of items.
    EXPECT_EQ(mnuLevel1.UBound(), 5);
    EXPECT_TRUE(mnuLevel1.Exists(2));
    EXPECT_FALSE(mnuLevel1.Exists(3));
}

TEST_F(MenuTest, HundredAndFiftyCategoriesAreRemovedAndRebuilt)
{
    mnuLevel2.Load(0);
    mnuLevel2(0).setCaption(QStringLiteral("&Hide all"));
    mnuLevel2.Load(1);
    mnuLevel2(1).setCaption(QStringLiteral("&Search all"));
    // The second round loads the same indexes again after they were unloaded.
    for (int round = 0; round < 2; ++round) {
        for (int32_t i = 2; i < 152; ++i) {
            mnuLevel2.Load(i);
            mnuLevel2(i).setCaption(QStringLiteral("Cat %1 && more (%2)").arg(i).arg(round));
        }
        const QStringList shown = captions(mnuVedivad);
        // 152 = the two fixed items plus indexes 2 to 151.
        ASSERT_EQ(shown.size(), 152);
        EXPECT_EQ(shown[2], QStringLiteral("Cat 2 && more (%1)").arg(round));
        EXPECT_EQ(shown[151], QStringLiteral("Cat 151 && more (%1)").arg(round));
        // UBound is read once, so this unloads 151 down to 2.
        for (int32_t i = mnuLevel2.UBound(); i >= 2; --i)
            mnuLevel2.Unload(i);
        EXPECT_EQ(captions(mnuVedivad), (QStringList{"&Hide all", "&Search all"}));
    }
}

TEST_F(MenuTest, TriggeringAnItemRunsClickWithItsIndexThroughTheBoundary)
{
    std::vector<int32_t> clicked;
    mnuLevel2.Click = [&](int32_t index) {
        clicked.push_back(index);
        if (index == 3)
            throw FormsError("Control array element '9' doesn't exist");
    };
    mnuLevel2.Load(2);
    mnuLevel2.Load(3);
    mnuLevel2(2).action()->trigger();
    mnuLevel2(3).action()->trigger();
    EXPECT_EQ(clicked, (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(ft::guardedErrors().size(), 1u);
    EXPECT_EQ(ft::programEnds(), 1);
}

TEST_F(MenuTest, IndexesGoBeyondSixteenBits)
{
    std::vector<int32_t> clicked;
    mnuLevel2.Click = [&](int32_t index) { clicked.push_back(index); };
    for (int32_t index : {2, 32768, 65536, 100001})
        mnuLevel2.Load(index);
    EXPECT_EQ(mnuLevel2.UBound(), 100001);
    EXPECT_FALSE(mnuLevel2.Exists(0));
    mnuLevel2(65536).action()->trigger();
    EXPECT_EQ(clicked, (std::vector<int32_t>{65536}));
    // Only the four loaded indexes have actions; the gaps between them hold none.
    EXPECT_EQ(mnuVedivad.qmenu()->actions().size(), 4);
}

TEST_F(MenuTest, ItemMayRemoveItselfFromItsOwnClick)
{
    mnuLevel2.Load(2);
    // The item unloads itself while its own trigger is still running; the check below shows this
    // records no error.
    mnuLevel2.Click = [&](int32_t index) { mnuLevel2.Unload(index); };
    mnuLevel2(2).action()->trigger();
    EXPECT_FALSE(mnuLevel2.Exists(2));
    EXPECT_TRUE(ft::guardedErrors().empty());
}

TEST_F(MenuTest, PopupUnderTestingRunsTheQueuedHandler)
{
    class Owner : public Form {
    } owner;
    int clicked = -1;
    mnuLevel1.Load(0);
    mnuLevel1.Click = [&](int32_t index) { clicked = index; };
    ft::onNextPopup([&](Menu& menu) {
        EXPECT_EQ(&menu, &mnuMain);
        mnuLevel1(0).action()->trigger();
    });
    owner.PopupMenu(mnuMain);
    // With no queued handler the popup is counted but not run, so popupsShown counts both calls.
    owner.PopupMenu(mnuMain); // no handler: counted only
    EXPECT_EQ(clicked, 0);
    EXPECT_EQ(ft::popupsShown(), 2);
}

// A tray that shows the icon's menu itself takes the menu its owner pops up, asked of the
// owner: that popup shows nothing; the next one shows again.
TEST_F(MenuTest, MenuPoppedByNamesTheMenuWithoutShowingIt)
{
    class Owner : public Form {
    } owner;
    // MenuPoppedBy runs the call and returns the menu it popped, which is not counted as shown; a
    // call that pops nothing gives nullptr.
    EXPECT_EQ(MenuPoppedBy([&] { owner.PopupMenu(mnuMain); }), &mnuMain);
    EXPECT_EQ(MenuPoppedBy([] {}), nullptr);
    EXPECT_EQ(ft::popupsShown(), 0);
    owner.PopupMenu(mnuMain);
    EXPECT_EQ(ft::popupsShown(), 1);
}

// Such a tray lets an item be chosen while a modal window is open: it does not run then.
TEST_F(MenuTest, AnItemChosenWhileAModalWindowIsOpenDoesNotRun)
{
    int clicked = 0;
    mnuLevel1.Load(0);
    mnuLevel1.Click = [&](int32_t) { ++clicked; };
    QDialog modal;
    // Has the modal dialog as context, so it runs inside exec's event loop while the dialog is
    // open.
    QTimer::singleShot(0, &modal, [&] {
        mnuLevel1(0).action()->trigger();
        modal.reject();
    });
    modal.exec();
    EXPECT_EQ(clicked, 0);
    mnuLevel1(0).action()->trigger();
    // Once the dialog has closed, the same trigger runs Click.
    EXPECT_EQ(clicked, 1);
}

// The menu as a window of its own, where no icon can bring up a pop-up.
class MenuWindowTest : public MenuTest {
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        mnuLevel1.Load(0);
        mnuLevel1(0).setCaption("&New");
        mnuLevel1.Load(1);
        mnuLevel1(1).setCaption("&Vedivad");
        mnuLevel1(1).setSubmenu(mnuVedivad);
        mnuLevel1.Load(2);
        mnuLevel1(2).setCaption("&Exit");
        mnuLevel2.Load(0);
        mnuLevel2(0).setCaption("&Hide all");
        // Index 1 stays empty. "&&" is a literal & in the caption, shown as "R&D (3)" in the list.
        mnuLevel2.Load(2);
        mnuLevel2(2).setCaption("R&&D (3)");
        // Offsets tell the arrays apart in clicks: 10 plus the index for mnuLevel1, 20 plus the
        // index for mnuLevel2.
        mnuLevel1.Click = [this](int32_t index) { clicks.push_back(10 + index); };
        mnuLevel2.Click = [this](int32_t index) { clicks.push_back(20 + index); };
    }
    void TearDown() override
    {
        // Closes the window left open by a test, so the next one does not find it.
        if (QWidget* shown = window())
            shown->close();
    }
    static QWidget* window()
    {
        // Finds the menu window by its object name, and only while it is visible.
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->objectName() == "forms.menuWindow" && widget->isVisible())
                return widget;
        return nullptr;
    }
    static QListWidget* list() { return window() ? window()->findChild<QListWidget*>() : nullptr; }
    static QStringList lines()
    {
        QStringList result;
        // list() is asked again on each pass and ends the loop once the window has gone.
        for (int row = 0; list() && row < list()->count(); ++row)
            result << list()->item(row)->text();
        return result;
    }

    std::vector<int32_t> clicks;
};

TEST_F(MenuWindowTest, ListsEveryItemOfTheMenuAndItsSubmenusInTheirPlace)
{
    ShowMenuWindow(mnuMain, "Vedivad");
    ASSERT_TRUE(window());
    EXPECT_EQ(window()->windowTitle(), "Vedivad");
    // The submenu's items stand in place of the "&Vedivad" item. Single & signs are dropped and
    // "&&" shows as "&".
    EXPECT_EQ(lines(), QStringList({"New", "Hide all", "R&D (3)", "Exit"}));
    EXPECT_EQ(list()->currentRow(), 0);
    // The list must be tall enough to show all four rows.
    EXPECT_GE(list()->height(), list()->sizeHintForRow(0) * 4) << "every line in sight";

    mnuLevel2.Unload(2); // the items as they are when it is shown again
    ShowMenuWindow(mnuMain, "Vedivad");
    EXPECT_EQ(lines(), QStringList({"New", "Hide all", "Exit"}));
}

TEST_F(MenuWindowTest, TheKeysChooseAnItemAndEscapeChoosesNone)
{
    ShowMenuWindow(mnuMain, "Vedivad");
    QTest::keyClick(list(), Qt::Key_Down);
    QTest::keyClick(list(), Qt::Key_Down);
    // Two Downs from row 0 select row 2, "R&D (3)", which is mnuLevel2(2), so the click records
    // 22.
    QTest::keyClick(list(), Qt::Key_Return);
    EXPECT_FALSE(window()) << "a choice closes the window";
    EXPECT_TRUE(clicks.empty()) << "the item runs from the event loop, after the window went";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !clicks.empty(); }, 1000));
    EXPECT_EQ(clicks, std::vector<int32_t>{22});

    ShowMenuWindow(mnuMain, "Vedivad");
    QTest::keyClick(list(), Qt::Key_Escape);
    EXPECT_FALSE(window());
    // Gives any click still queued time to run; Escape must have queued none.
    QTest::qWait(50);
    EXPECT_EQ(clicks, std::vector<int32_t>{22});
}

TEST_F(MenuWindowTest, AClickChoosesAnItem)
{
    ShowMenuWindow(mnuMain, "Vedivad");
    QListWidget* shown = list();
    // Row 3 is "Exit", which is mnuLevel1(2), so the click records 12.
    const QRect exit = shown->visualItemRect(shown->item(3));
    QTest::mouseClick(shown->viewport(), Qt::LeftButton, {}, exit.center());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !clicks.empty(); }, 1000));
    EXPECT_EQ(clicks, std::vector<int32_t>{12});
}

} // namespace
