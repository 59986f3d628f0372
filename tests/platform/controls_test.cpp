/*
 * Exercises the forms controls on real Qt widgets, driven by synthetic mouse and key events. Each
 * ControlsTest case starts from reset test records and gets a newly shown Dialog, whose
 * constructor places every control in twips, sets the tab order and hooks counters onto its
 * events. TearDown unloads the Dialog. Results are read through the controls' own properties, the
 * counters, and ft::guardedErrors, where exceptions thrown by handlers are expected to land
 * instead of leaving the call.
 */
#include "platform/forms/Controls.h"
#include "platform/forms/Form.h"
#include "platform/forms/FormsError.h"
#include "platform/forms/Testing.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>
#include <gtest/gtest.h>

using namespace forms;
namespace ft = forms::testing;

namespace {

// The label takes tab index 0 and the title 1, although the label cannot take focus. The combo box
// comes between the title and the body in tab order. The handlers only record what happened, for
// the tests to read.
class Dialog : public Form {
public:
    Dialog()
    {
        setBorderStyle(BorderStyle::FixedToolWindow);
        setClientSize(6000, 3225);
        txtTitle.Move(1320, 60, 4605, 315);
        txtBody.Move(1320, 720, 4605, 1935);
        cmbCategory.Move(1320, 390, 4605, 315);
        dtpBegin.Move(1290, 780, 2295, 345);
        txtTitle.setTabIndex(1);
        cmbCategory.setTabIndex(2);
        txtBody.setTabIndex(3);
        labTitle.setTabIndex(0);
        txtTitle.Change = [this] { ++titleChanges; };
        txtBody.Change = [this] { ++bodyChanges; };
        // SelText is read inside the handler, so it holds the selection made before DblClick was
        // raised.
        txtBody.DblClick = [this] { selectedOnDblClick = txtBody.SelText(); };
    }
    Label labTitle{*this};
    TextBox txtTitle{*this, false, 10};
    ComboBox cmbCategory{*this};
    TextBox txtBody{*this, true, 40};
    DTPicker dtpBegin{*this};
    Image imgOK{*this};
    int titleChanges = 0, bodyChanges = 0;
    QString selectedOnDblClick;
};

class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ft::reset();
        dialog = std::make_shared<Dialog>();
        dialog->Show();
    }
    void TearDown() override { dialog->Unload(); }
    std::shared_ptr<Dialog> dialog;
};

TEST_F(ControlsTest, PlacedInTwipsInsideTheForm)
{
    // At 15 twips per pixel: 1320/15 = 88, 720/15 = 48, 4605/15 = 307 and 1935/15 = 129. Width
    // still reports the 4605 twips it was given.
    EXPECT_EQ(dialog->txtBody.widget()->geometry(), QRect(88, 48, 307, 129));
    EXPECT_EQ(dialog->txtBody.Width(), 4605);
    EXPECT_EQ(dialog->txtTitle.widget()->parentWidget(), dialog->widget());
}

TEST_F(ControlsTest, FocusStartsAtTheFirstControlInTabOrderThatTakesIt)
{
    // labTitle, at index 0, is passed over; focus starts at txtTitle, index 1, and the chain goes
    // on to cmbCategory, index 2.
    EXPECT_EQ(dialog->widget()->focusWidget(), dialog->txtTitle.widget());
    EXPECT_EQ(dialog->txtTitle.widget()->nextInFocusChain(), dialog->cmbCategory.widget());
}

TEST_F(ControlsTest, MaxLengthHoldsForTypingAndForSettingText)
{
    for (TextBox* box : {&dialog->txtTitle, &dialog->txtBody}) {
        const int max = box->MaxLength();
        box->setText(QString(max + 5, QLatin1Char('x')));
        EXPECT_EQ(box->Text().size(), max);
        box->setText(QString(max - 2, QLatin1Char('y')));
        box->widget()->setFocus();
        // With max - 2 characters there is room for only two of the four keys. The text becomes
        // three y's, then ab, then the other max - 5 y's, which is max characters in all.
        box->setSelStart(3);
        QTest::keyClicks(box->widget(), QStringLiteral("abcd"));
        EXPECT_EQ(box->Text(), QStringLiteral("yyyab") + QString(max - 5, QLatin1Char('y')));
    }
}

// MaxLength counts characters as the database does (an emoji is one). What a paste brings
// beyond it is cut from the end of the paste, never inside a character, and the box says so.
TEST_F(ControlsTest, APasteBeyondMaxLengthIsCutAtItsEndAndTheBoxSaysSo)
{
    const QString emoji = QString::fromUtf8("\U0001F600");
    for (TextBox* box : {&dialog->txtTitle, &dialog->txtBody}) {
        const int max = box->MaxLength();
        // Setting max emoji keeps every one, since the limit counts characters, not UTF-16 units.
        box->setText(emoji.repeated(max));
        EXPECT_EQ(box->Text(), emoji.repeated(max)) << "as many emoji as characters";
        box->setText(QStringLiteral("ab"));
        box->widget()->setFocus();
        box->setSelStart(1);
        QGuiApplication::clipboard()->setText(emoji.repeated(max));
        QTest::keyClick(box->widget(), Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(box->Text(), QStringLiteral("a") + emoji.repeated(max - 2) + QStringLiteral("b"));
        // SelStart counts UTF-16 units, so with a max of 10 the 8 kept emoji put the cursor at 1 +
        // 2 * 8 = 17.
        EXPECT_EQ(box->SelStart(), 1 + 2 * (max - 2)) << "the cursor after what was kept";
        EXPECT_TRUE(QToolTip::isVisible());
        EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("first %1 characters").arg(max)))
            << QToolTip::text().toStdString();
        QToolTip::hideText();
    }
}

TEST_F(ControlsTest, ChangeIsRaisedByADifferentTextAndByTyping)
{
    // Setting the same text a second time raises no Change, so the two calls count once. Each
    // typed key then counts once more: 1 + 2 = 3.
    dialog->txtBody.setText(QStringLiteral("one"));
    dialog->txtBody.setText(QStringLiteral("one"));
    EXPECT_EQ(dialog->bodyChanges, 1);
    dialog->txtBody.widget()->setFocus();
    QTest::keyClicks(dialog->txtBody.widget(), QStringLiteral("ab"));
    EXPECT_EQ(dialog->bodyChanges, 3);
    dialog->txtTitle.setText(QStringLiteral("t"));
    QTest::keyClick(dialog->txtTitle.widget(), Qt::Key_Backspace);
    EXPECT_EQ(dialog->titleChanges, 2);
    EXPECT_EQ(dialog->txtTitle.Text(), QString());
}

TEST_F(ControlsTest, TextKeepsLineBreaksAndNonBreakingSpaces)
{
    // A line break, a no-break space and a trailing tab all come back unchanged.
    const QString text = QStringLiteral("a\nb\u00A0c\t");
    dialog->txtBody.setText(text);
    EXPECT_EQ(dialog->txtBody.Text(), text);
}

TEST_F(ControlsTest, DoubleClickSelectsTheWordBetweenSpacesBeforeRaisingDblClick)
{
    const QString link = QStringLiteral("https://ex.am/p?q=1");
    dialog->txtBody.setText(QStringLiteral("see ") + link + QStringLiteral(" now"));
    auto* edit = static_cast<QPlainTextEdit*>(dialog->txtBody.widget());
    QTextCursor cursor(edit->document());
    // Position 10 lies inside the link, which starts at 4, after "see ".
    cursor.setPosition(10);
    const QPoint inLink = edit->cursorRect(cursor).center();
    QTest::mouseDClick(edit->viewport(), Qt::LeftButton, {}, inLink);
    // The whole run between the spaces, punctuation included, is already selected when DblClick
    // reads it.
    EXPECT_EQ(dialog->selectedOnDblClick, link);
    EXPECT_EQ(dialog->txtBody.SelStart(), 4);
    EXPECT_EQ(dialog->txtBody.SelLength(), link.size());
    EXPECT_EQ(dialog->bodyChanges, 1) << "a double click changes nothing";
}

TEST_F(ControlsTest, SelectionFromCode)
{
    dialog->txtTitle.setText(QStringLiteral("abcdef"));
    dialog->txtTitle.setSelStart(2);
    dialog->txtTitle.setSelLength(3);
    // In the multiline body the same kind of counts take in the line break, giving b, the break
    // and c.
    EXPECT_EQ(dialog->txtTitle.SelText(), "cde");
    dialog->txtBody.setText(QStringLiteral("ab\ncd"));
    dialog->txtBody.setSelStart(1);
    dialog->txtBody.setSelLength(3);
    EXPECT_EQ(dialog->txtBody.SelText(), "b\nc");
}

TEST_F(ControlsTest, ComboBoxEditOfTheTextPartClearsListIndex)
{
    ComboBox& combo = dialog->cmbCategory;
    // A text set before any item exists survives AddItem, with no item selected.
    combo.setText(QStringLiteral("typed"));
    combo.AddItem(QStringLiteral("Work"));
    combo.AddItem(QStringLiteral("Home"));
    EXPECT_EQ(combo.Text(), "typed") << "adding items leaves the text part";
    EXPECT_EQ(combo.ListIndex(), -1);
    combo.setListIndex(1);
    EXPECT_EQ(combo.Text(), "Home");
    EXPECT_EQ(combo.ListIndex(), 1);
    auto* edit = static_cast<QComboBox*>(combo.widget())->lineEdit();
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("x"));
    // Typing into the edit part after choosing Home clears the index and keeps Home with x
    // appended.
    EXPECT_EQ(combo.ListIndex(), -1);
    EXPECT_EQ(combo.Text(), "Homex");
    combo.setListIndex(0);
    // Going back to -1 clears the text part too. List out of range gives an empty string, while
    // setListIndex(2), past the two items, throws.
    combo.setListIndex(-1);
    EXPECT_EQ(combo.Text(), QString());
    EXPECT_EQ(combo.List(1), "Home");
    EXPECT_EQ(combo.List(5), QString());
    EXPECT_THROW(combo.setListIndex(2), FormsError);
}

// Only a choice from the drop list selects a position; a typed text never does, even one
// that equals an item exactly.
TEST_F(ControlsTest, ComboBoxListIndexComesFromTheDropListOnly)
{
    using Finish = std::function<void(QComboBox&)>;
    // Each Finish ends one case's editing in its own way: the focus moving away, Return, or a pick
    // from the open drop list by mouse or by keys.
    const Finish focusLeaves = [this](QComboBox&) { dialog->txtBody.SetFocus(); };
    const Finish returnPressed = [](QComboBox& box) { QTest::keyClick(box.lineEdit(), Qt::Key_Return); };
    const auto clickInList = [](int row) {
        return Finish([row](QComboBox& box) {
            box.showPopup();
            QAbstractItemView* list = box.view();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualRect(list->model()->index(row, 0)).center());
        });
    };
    const auto keysInList = [](int row) {
        return Finish([row](QComboBox& box) {
            box.showPopup(); // on the first item
            // Down moves one row per press from the first item, then Return picks that row.
            for (int down = 0; down < row; ++down)
                QTest::keyClick(box.view(), Qt::Key_Down);
            QTest::keyClick(box.view(), Qt::Key_Return);
        });
    };
    struct Case {
        const char* how;
        QString typed;
        Finish finish;
        int listIndex;
        QString text;
    };
    // The third case types an exact item text and still expects -1. In the pick cases the picked
    // item's text replaces the typed "wo".
    const Case cases[] = {
        {"typed, the focus leaves", "work ", focusLeaves, -1, "work "},
        {"typed, Return", "work ", returnPressed, -1, "work "},
        {"typed as the first item, the focus leaves", "Work", focusLeaves, -1, "Work"},
        {"typed, then a click in the drop list", "wo", clickInList(1), 1, "work "},
        {"typed, then keys in the drop list", "wo", keysInList(1), 1, "work "},
        {"a click in the drop list on the first item", "", clickInList(0), 0, "Work"},
    };
    ComboBox& combo = dialog->cmbCategory;
    combo.AddItem(QStringLiteral("Work"));
    combo.AddItem(QStringLiteral("work "));
    combo.AddItem(QStringLiteral("Home"));
    auto& box = *static_cast<QComboBox*>(combo.widget());
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog->widget()));
    for (const Case& c : cases) {
        // setListIndex(-1) empties the text part, so every case starts with no text and no
        // selection.
        combo.setListIndex(-1);
        combo.SetFocus();
        QTest::keyClicks(box.lineEdit(), c.typed);
        c.finish(box);
        EXPECT_EQ(combo.ListIndex(), c.listIndex) << c.how;
        EXPECT_EQ(combo.Text(), c.text) << c.how;
    }
}

TEST_F(ControlsTest, DatePickerIsNullWhileItsBoxIsClear)
{
    DTPicker& picker = dialog->dtpBegin;
    // Without its check box the picker cannot be null, and asking for null throws.
    EXPECT_TRUE(picker.Value().isValid()) << "no check box: always a date";
    EXPECT_THROW(picker.setValue(QVariant()), FormsError);
    picker.setCheckBox(true);
    picker.setValue(QVariant());
    EXPECT_TRUE(picker.Value().isNull());
    const QDateTime date(QDate(2008, 10, 21), QTime(0, 0));
    picker.setValue(date);
    EXPECT_EQ(picker.Value().toDateTime(), date);
    auto* box = picker.widget()->findChild<QCheckBox*>();
    // The click lands 4 pixels into the check box at half its height. Checking it again brings
    // back the date that was set before it was cleared.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
    EXPECT_TRUE(picker.Value().isNull()) << "the user cleared the box";
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
    EXPECT_EQ(picker.Value().toDateTime(), date);
}

TEST_F(ControlsTest, ImageClickRunsItsHandler)
{
    int clicks = 0;
    dialog->imgOK.Move(1290, 2760, 1770, 375);
    dialog->imgOK.onClick = [&] { ++clicks; };
    QTest::mouseClick(dialog->imgOK.widget(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicks, 1);
    // A throwing handler run through Click does not propagate; its message is recorded in
    // guardedErrors.
    dialog->imgOK.onClick = [] { throw std::runtime_error("boom"); };
    dialog->imgOK.Click();
    EXPECT_EQ(ft::guardedErrors(), std::vector<QString>{"boom"});
}

// The pictures that are buttons (the dialogs' OK and Cancel) for a keyboard user too: the
// last of the tab order, after the body, and pressed with Space or Enter.
TEST_F(ControlsTest, ImageIsReachedWithTabAndPressedWithTheKeys)
{
    int clicks = 0;
    dialog->imgOK.Move(1290, 2760, 1770, 375);
    dialog->imgOK.onClick = [&] { ++clicks; };
    // The tabs go to whichever widget has focus, so the dialog is made active and awaited first.
    dialog->widget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog->widget()));
    dialog->txtBody.widget()->setFocus();
    // After the body: the date picker's box and editor, then the picture.
    for (int tabs = 0; tabs < 4 && QApplication::focusWidget() != dialog->imgOK.widget(); ++tabs)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // The loop stops at the picture or after four tabs. If the picture was never reached, this
    // assertion fails before any key is checked.
    ASSERT_EQ(QApplication::focusWidget(), dialog->imgOK.widget());
    // Space, Return and the keypad Enter press the picture once each; other keys, like A below, do
    // nothing.
    for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter})
        QTest::keyClick(dialog->imgOK.widget(), key);
    EXPECT_EQ(clicks, 3);
    QTest::keyClick(dialog->imgOK.widget(), Qt::Key_A);
    EXPECT_EQ(clicks, 3);
}

TEST_F(ControlsTest, TimerTicksWhileEnabledAndItsFormIsLoaded)
{
    Timer tmrSave(*dialog);
    int ticks = 0;
    // The second tick throws, and the error boundary records it. The timer keeps going, so the
    // count still reaches 3.
    tmrSave.onTimer = [&] {
        if (++ticks == 2)
            throw std::runtime_error("tick failed");
    };
    tmrSave.setInterval(10);
    EXPECT_FALSE(tmrSave.Enabled());
    tmrSave.setEnabled(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks == 3; }, 2000)) << ticks;
    EXPECT_EQ(ft::guardedErrors(), std::vector<QString>{"tick failed"}) << "through the error boundary";
    tmrSave.setEnabled(false);
    EXPECT_FALSE(tmrSave.Enabled());

    // Its first tick after the form is unloaded stops it, and raises nothing.
    const int before = ticks;
    // The timer is enabled before the Unload, so it is running when its form goes away. The wait
    // then watches Enabled turn false.
    tmrSave.setEnabled(true);
    dialog->Unload();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !tmrSave.Enabled(); }, 2000));
    EXPECT_EQ(ticks, before);
}

// What ComboBox works around (Controls.cpp): Qt's combo box takes a text typed into it for a
// pick from its list when the editing ends. Should Qt stop, this fails, and the workaround can go.
TEST(QtAsRelied, AComboBoxPicksTheItemOfTheTypedTextWhenEditingEnds)
{
    QComboBox combo;
    combo.setEditable(true);
    combo.addItems({QStringLiteral("Work"), QStringLiteral("Home")});
    combo.setCurrentIndex(-1);
    // A plain Qt combo box, with no forms layer: ending the edit with an item's exact text emits
    // activated with that item's index, 1 for Home.
    QSignalSpy activated(&combo, &QComboBox::activated);
    combo.lineEdit()->setText(QStringLiteral("Home"));
    emit combo.lineEdit()->editingFinished();
    ASSERT_EQ(activated.count(), 1);
    EXPECT_EQ(activated.first().first().toInt(), 1);
}

TEST(ListBoxTest, ListsItemsAndSelection)
{
    // The ListBox belongs to a local Form that is never shown, and still works.
    class Owner : public Form {
    public:
        ListBox lstCategory{*this};
    } owner;
    ListBox& list = owner.lstCategory;
    list.AddItem(QStringLiteral("7"));
    list.AddItem(QStringLiteral("9"));
    EXPECT_EQ(list.ListCount(), 2);
    EXPECT_EQ(list.List(1), "9");
    // Index 2 is past the two items and gives an empty string. Nothing is selected until
    // setListIndex, and Clear leaves no items.
    EXPECT_EQ(list.List(2), QString());
    EXPECT_EQ(list.ListIndex(), -1);
    list.setListIndex(0);
    EXPECT_EQ(list.ListIndex(), 0);
    list.Clear();
    EXPECT_EQ(list.ListCount(), 0);
}

} // namespace
