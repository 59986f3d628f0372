/*
 * Checks opening a category's notes: one visible, topmost window per row of that category, in row
 * order, filled from slot 0. Spaces are trimmed from the shown body, and sizes are raised to the
 * minimum. An opening never saves and never asks. The file also covers the "No category selected"
 * message, empty categories, and opening a second category over the first. It further checks
 * search results, HideAll storing every window, 150 notes, exact geometry round trips, and moving
 * notes stored off screen onto the nearest screen area, where the new place is stored only at the
 * next save.
 */
#include "platform/shell/Stacking.h"
#include "tests/notes/NotesTest.h"
#include "tests/support/TestPlatform.h"

#include <QTest>
#include <memory>
#include <vector>

using namespace notestest;
using modVedivad::NoteWindows;

namespace {

using OpeningTest = NotesTest;

TEST_F(OpeningTest, EveryRowOfTheCategoryOpensInRowOrderAsStoredWithoutSavingOrAsking)
{
    struct Row {
        QString title, body;
        Geometry stored;
        QString shownBody;
        Geometry shown;
    };
    const std::vector<Row> table = {
        {"First", "  hello world  ", {100, 200, 2400, 3000}, "hello world", {100, 200, 2400, 3000}},
        {"Tabs stay",
         "\t line one\nline two \t  ",
         {1237, 2003, 1501, 1999},
         "\t line one\nline two \t",
         {1237, 2003, 1501, 1999}},
        {"Blank body", "    ", {0, 0, 2000, 2000}, "", {0, 0, 2000, 2000}},
        {"Below the minimum", "small", {300, 400, 500, 900}, "small", {300, 400, 1000, 1860}},
        {"At the minimum", "edge", {500, 600, 1000, 1860}, "edge", {500, 600, 1000, 1860}},
    };
    const qint64 work = db.addCategory("Work");
    const qint64 other = db.addCategory("Other");
    std::vector<qint64> ids;
    for (const Row& row : table) {
        ids.push_back(addNote(work, row.title, row.body, row.stored));
        // An Other note is inserted after each Work note, so Work's rows are interleaved with rows
        // that must be skipped.
        addNote(other, "not this one", "x");
    }
    startProgram();

    openCategory(0);

    ASSERT_EQ(NoteWindows.size(), table.size());
    for (size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(table[i].title.toStdString());
        frmJotlet& note = window(i);
        // The window's Tag holds the row's UniqueID as text, which links the window back to its
        // row.
        EXPECT_EQ(note.Tag(), QString::number(ids[i]));
        EXPECT_EQ(note.Caption(), table[i].title);
        EXPECT_EQ(note.txtBody.Text(), table[i].shownBody);
        EXPECT_EQ(geometryOf(note), table[i].shown);
        EXPECT_TRUE(note.Visible());
        EXPECT_TRUE(shell::isTopmost(note.hWnd()));
        EXPECT_EQ(storedBody(ids[i]), table[i].body) << "an opening saves nothing";
        EXPECT_EQ(storedGeometry(ids[i]), table[i].stored) << "an opening saves nothing";
    }
    EXPECT_TRUE(forms::testing::shownMessages().empty());
    EXPECT_FALSE(modVedivad::DataBusy);
    EXPECT_FALSE(modVedivad::UnloadingAll);
}

TEST_F(OpeningTest, NoCategorySelectedOpensNothing)
{
    const qint64 work = db.addCategory("Work");
    addNote(work, "a", "b");
    startProgram();

    // Both routes with no valid category must show the same OK-only box and open no window.
    const std::vector<std::pair<const char*, std::function<void()>>> openings = {
        {"ShowCategory(-1)", [] { openCategory(-1); }},
        {"ShowSelectedCategory, nothing selected", [] { modVedivad::ShowSelectedCategory(); }},
    };
    for (size_t i = 0; i < openings.size(); ++i) {
        SCOPED_TRACE(openings[i].first);
        forms::testing::queueMsgBoxAnswer(forms::vbOK);
        openings[i].second();
        ASSERT_EQ(forms::testing::shownMessages().size(), i + 1);
        const forms::testing::ShownMessage& message = forms::testing::shownMessages().back();
        EXPECT_EQ(message.prompt, "No category selected");
        EXPECT_EQ(message.buttons, forms::vbOKOnly);
        EXPECT_EQ(message.title, "Vedivad");
        EXPECT_TRUE(NoteWindows.empty());
        EXPECT_FALSE(modVedivad::DataBusy);
    }
}

TEST_F(OpeningTest, EmptyCategoryOpensNothingAndSaysNothing)
{
    db.addCategory("Empty");
    startProgram();
    openCategory(0);
    EXPECT_TRUE(NoteWindows.empty());
    EXPECT_TRUE(forms::testing::shownMessages().empty());
    EXPECT_FALSE(modVedivad::DataBusy);
}

// The windows that were in those slots stay open, and stay in the table: "Hide all" closes
// them too.
TEST_F(OpeningTest, SelectedCategoryOpensWithoutClosingAndTakesTheSlotsFromZero)
{
    const qint64 work = db.addCategory("Work");
    const qint64 home = db.addCategory("Home");
    addNote(work, "work 1", "a");
    addNote(work, "work 2", "b");
    const qint64 home1 = addNote(home, "home 1", "c");
    startProgram();
    openCategory(0);
    // A shared_ptr keeps Work's first window reachable after its slot is reused.
    const std::shared_ptr<frmJotlet> work1Window = NoteWindows[0];

    // Selects Home, index 1, in the combo box that ShowSelectedCategory reads.
    frmVedivad::instance().cmbCategory.setListIndex(1);
    modVedivad::ShowSelectedCategory();

    // Home's one note takes slot 0, "work 2" stays in slot 1 untouched, and the displaced window
    // is appended, giving 3 slots.
    ASSERT_EQ(NoteWindows.size(), 3u);
    EXPECT_EQ(window(0).Tag(), QString::number(home1));
    EXPECT_EQ(window(1).Caption(), "work 2");
    EXPECT_EQ(NoteWindows[2], work1Window) << "the window of slot 0 moved to the end";
    EXPECT_TRUE(work1Window->IsLoaded());

    modVedivad::HideAll();
    for (size_t slot = 0; slot < NoteWindows.size(); ++slot)
        EXPECT_FALSE(window(slot).IsLoaded()) << "slot " << slot;
}

TEST_F(OpeningTest, SearchResultsOpenTheRowsOfTheQuery)
{
    const qint64 work = db.addCategory("Work");
    const qint64 home = db.addCategory("Home");
    const qint64 plan = addNote(work, "plan", "x");
    addNote(work, "other", "y");
    const qint64 planet = addNote(home, "planet", "z");
    startProgram();

    // The query string is passed through as is. Matches come from both categories, in row order:
    // "plan", then "planet".
    QString sql = "SELECT * FROM [tblVedivad] WHERE [Title] LIKE 'plan%'";
    modVedivad::ShowSearchResults(sql);

    ASSERT_EQ(NoteWindows.size(), 2u);
    EXPECT_EQ(window(0).Tag(), QString::number(plan));
    EXPECT_EQ(window(1).Tag(), QString::number(planet));
    EXPECT_FALSE(modVedivad::DataBusy);
}

TEST_F(OpeningTest, HideAllAsksNothingAndSavesBodyAndGeometryOfEveryWindow)
{
    const qint64 work = db.addCategory("Work");
    const qint64 first = addNote(work, "first", "one");
    const qint64 second = addNote(work, "second", "");
    startProgram();
    openCategory(0);
    window(0).txtBody.setText("  typed  ");
    window(0).setLeft(750);
    window(1).setHeight(3000);
    window(1).txtBody.setText("now written");
    const Geometry firstShown = geometryOf(window(0));
    // The handle is kept so that topmost can still be checked after the window has been unloaded.
    const int32_t firstHandle = window(0).hWnd();

    modVedivad::HideAll();

    EXPECT_TRUE(forms::testing::shownMessages().empty());
    EXPECT_FALSE(modVedivad::UnloadingAll);
    ASSERT_EQ(NoteWindows.size(), 2u) << "the slots keep their references";
    EXPECT_FALSE(window(0).IsLoaded());
    EXPECT_FALSE(window(1).IsLoaded());
    EXPECT_FALSE(shell::isTopmost(firstHandle));
    // HideAll stores the trimmed text "typed" and the moved position, with no box shown.
    EXPECT_EQ(storedBody(first), "typed");
    EXPECT_EQ(storedGeometry(first), firstShown);
    EXPECT_EQ(storedBody(second), "now written");
    // The second note's stored body was empty; HideAll stores its new text and new height.
    EXPECT_EQ(storedGeometry(second).height, 3000);

    modVedivad::HideAll(); // closed windows are skipped
    EXPECT_EQ(storedBody(first), "typed");
}

TEST_F(OpeningTest, OneHundredFiftyNotesOpenAndHideAllSavesEveryOne)
{
    const qint64 work = db.addCategory("Work");
    std::vector<qint64> ids;
    for (int i = 0; i < 150; ++i)
        ids.push_back(addNote(work, QString("note %1").arg(i), "stored"));
    const qint64 home = db.addCategory("Home");
    addNote(home, "home 1", "a");
    addNote(home, "home 2", "b");
    startProgram();

    openCategory(0);
    ASSERT_EQ(NoteWindows.size(), 150u);
    for (size_t i = 0; i < 150; ++i) {
        ASSERT_TRUE(window(i).Visible()) << i;
        window(i).txtBody.setText(QString("typed %1").arg(i));
    }
    modVedivad::HideAll();
    for (size_t i = 0; i < 150; ++i) {
        EXPECT_FALSE(window(i).IsLoaded()) << i;
        EXPECT_EQ(storedBody(ids[i]), QString("typed %1").arg(i));
    }

    // Home's two notes overwrite slots 0 and 1. Slot 2 still holds the closed window of "note 2".
    openCategory(1);
    ASSERT_EQ(NoteWindows.size(), 150u) << "slots are overwritten from 0, never emptied";
    EXPECT_EQ(window(1).Caption(), "home 2");
    EXPECT_EQ(window(2).Caption(), "note 2");
    EXPECT_FALSE(window(2).IsLoaded());
}

TEST_F(OpeningTest, OpenedAndHiddenUnchangedWritesBackTheSameGeometry)
{
    // Every measure is at or just above the minimum, for example 1001 and 1861, so no snapping
    // applies. Ten open-and-hide rounds must write back the stored numbers with no drift.
    const std::vector<Geometry> table = {
        {0, 0, 2000, 2000},
        {1237, 2003, 1501, 1999},
        {4444, 7, 1001, 1861},
        {9000, 11000, 2400, 4321},
    };
    const qint64 work = db.addCategory("Work");
    std::vector<qint64> ids;
    for (const Geometry& g : table)
        ids.push_back(addNote(work, "n", "b", g));
    startProgram();

    for (int round = 0; round < 10; ++round) {
        openCategory(0);
        testsupport::deliverQueued(); // the window system's reports (expose, configure) first
        modVedivad::HideAll();
    }
    for (size_t i = 0; i < table.size(); ++i)
        EXPECT_EQ(storedGeometry(ids[i]), table[i]) << "row " << i;
}

TEST_F(OpeningTest, StoredPlaceOffTheScreenOpensOnItAndIsStoredOnlyAtTheNextSave)
{
    struct Case {
        const char* name;
        Geometry stored;
        Geometry shown; // screen 15360 x 11520
    };
    // On a 15360 by 11520 screen, a note right of the screen moves to 15360 - 3000 = 12360, and
    // one below moves to 11520 - 2000 = 9520. A note that is partly visible keeps its stored
    // place.
    const std::vector<Case> table = {
        {"right of the screen", {500, 20000, 2000, 3000}, {500, 12360, 2000, 3000}},
        {"left of the screen", {500, -3000, 2000, 3000}, {500, 0, 2000, 3000}},
        {"below the screen", {11520, 100, 2000, 3000}, {9520, 100, 2000, 3000}},
        {"above the screen", {-2500, 100, 2000, 3000}, {0, 100, 2000, 3000}},
        {"far off both ways", {-90000, 90000, 2000, 3000}, {0, 12360, 2000, 3000}},
        {"partly on the screen stays", {-1000, 14000, 2000, 3000}, {-1000, 14000, 2000, 3000}},
    };
    const qint64 work = db.addCategory("Work");
    std::vector<qint64> ids;
    for (const Case& c : table)
        ids.push_back(addNote(work, c.name, "b", c.stored));
    startProgram();

    openCategory(0);
    for (size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(table[i].name);
        EXPECT_EQ(geometryOf(window(i)), table[i].shown);
        // The corrected place is only shown at first. The row keeps its stored value until the
        // HideAll below saves the shown one.
        EXPECT_EQ(storedGeometry(ids[i]), table[i].stored);
    }
    modVedivad::HideAll();
    for (size_t i = 0; i < table.size(); ++i)
        EXPECT_EQ(storedGeometry(ids[i]), table[i].shown) << table[i].name;
}

} // namespace

namespace {

// Two monitors side by side, a panel at the top of the left one and at the bottom of the right.
TEST_F(OpeningTest, ANoteOnNoMonitorOpensInsideTheFreePartOfTheNearestOne)
{
    // Each monitor is given as its full rectangle followed by its free area. The left one's free
    // area spans 420 to 11580, and the right one's spans 0 to 11580.
    forms::testing::setMonitors({
        {QRectF(0, 0, 19200, 12000), QRectF(0, 420, 19200, 11160)},
        {QRectF(19200, 0, 19200, 12000), QRectF(19200, 0, 19200, 11580)},
    });
    const struct {
        const char* where;
        qint64 left, top;
        qint64 shownLeft, shownTop;
    } cases[] = {
        {"on the left monitor", 1500, 1500, 1500, 1500},
        {"on the right monitor", 25000, 3000, 25000, 3000},
        {"across both", 18000, 3000, 18000, 3000},
        {"partly above the left one", 1500, -1000, 1500, -1000},
        {"right of the right one", 50000, 3000, 35400, 3000},
        {"above the left one", 1500, -5000, 1500, 420},
        {"below the right one", 20000, 20000, 20000, 9580},
        {"left of and below the left one", -9000, 13000, 0, 9580},
    };
    const qint64 work = db.addCategory("Work");
    std::vector<qint64> ids;
    for (const auto& c : cases)
        ids.push_back(addNote(work, c.where, "x", {c.top, c.left, 2000, 3000}));
    startProgram();

    openCategory(0);

    ASSERT_EQ(NoteWindows.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].where);
        EXPECT_EQ(geometryOf(window(i)), (Geometry{cases[i].shownTop, cases[i].shownLeft, 2000, 3000}));
        EXPECT_EQ(storedGeometry(ids[i]), (Geometry{cases[i].top, cases[i].left, 2000, 3000}))
            << "an opening saves nothing";
    }
}

} // namespace
