// Saves that fail (a full disk, a lock held too long): never silent, never the end of the
// program, and the text stays in its window until a save succeeds.
#include "platform/shell/Stacking.h"
#include "tests/notes/NotesTest.h"
#include "tests/support/LogCapture.h"

#include <QTest>
#include <functional>
#include <ostream>
#include <vector>

using namespace notestest;
using modVedivad::NoteWindows;

namespace {

class FailedSaveTest : public NotesTest {
protected:
    // Two notes of Work open in slots 0 and 1, the first with typed text.
    void openWorkAndType()
    {
        const qint64 work = db.addCategory("Work");
        first = addNote(work, "First", "one", {300, 400, 2000, 3000});
        second = addNote(work, "Second", "two", {600, 700, 2000, 3000});
        startProgram();
        openCategory(0);
        window(0).txtBody.setText("one and more");
    }

    // Every write of a note fails as a full disk makes it fail, until allowSaves().
    void refuseSaves()
    {
        db.exec(
            "CREATE TRIGGER refuse_saves BEFORE UPDATE ON tblVedivad BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
    }
    void allowSaves() { db.exec("DROP TRIGGER refuse_saves"); }

    qint64 first = 0, second = 0;
};

// "Hide all", "Exit" and a category's opening close every window first: one box names the
// unsaved notes, their windows stay open with their text, and the program goes on.
struct Closing {
    const char* name;
    std::function<void()> close;
    friend void PrintTo(const Closing& closing, std::ostream* os) { *os << closing.name; }
};

class ClosingAllTest : public FailedSaveTest, public ::testing::WithParamInterface<Closing> { };

TEST_P(ClosingAllTest, KeepsTheUnsavedWindowsAndNamesThemInOneBox)
{
    openWorkAndType();
    refuseSaves();

    forms::testing::queueMsgBoxAnswer(forms::vbOK);
    ASSERT_NO_THROW(GetParam().close()) << "the program ended";

    ASSERT_EQ(prompts().size(), 1) << prompts().join("|").toStdString();
    const forms::testing::ShownMessage& box = forms::testing::shownMessages().front();
    EXPECT_TRUE(box.prompt.startsWith("These notes could not be saved:\n\n\"First\": ")) << box.prompt.toStdString();
    EXPECT_TRUE(box.prompt.contains("disk is full")) << "the reason is given";
    EXPECT_TRUE(box.prompt.contains("\"Second\"")) << "the untyped note could not be saved either";
    EXPECT_EQ(box.buttons, forms::vbCritical + forms::vbOKOnly);
    EXPECT_EQ(box.title, "Vedivad");
    const auto open = modVedivad::UnsavedWindows();
    ASSERT_EQ(open.size(), 2u);
    EXPECT_EQ(open[0]->txtBody.Text(), "one and more");
    EXPECT_TRUE(open[0]->Visible());
    EXPECT_TRUE(shell::isTopmost(open[0]->hWnd()));
    EXPECT_EQ(storedBody(first), "one");
    EXPECT_TRUE(shell::testing::trayIconShown()) << "Exit did not end";

    // Once saves work again, "Hide all" stores the text and closes the windows.
    allowSaves();
    modVedivad::HideAll();
    EXPECT_EQ(storedBody(first), "one and more");
    EXPECT_TRUE(modVedivad::UnsavedWindows().empty());
    EXPECT_FALSE(open[0]->IsLoaded());
    EXPECT_EQ(prompts().size(), 1) << "nothing more to report";
}

INSTANTIATE_TEST_SUITE_P(
    Closings, ClosingAllTest,
    ::testing::Values(Closing{"HideAll", [] { modVedivad::HideAll(); }}, Closing{"Exit", [] { modVedivad::ExitApp(); }},
                      Closing{"CategoryChosen", [] { frmVedivad::instance().mnuLevel2_Click(2); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FailedSaveTest, ExitEndsOnceEverySaveSucceeds)
{
    openWorkAndType();
    refuseSaves();
    forms::testing::queueMsgBoxAnswer(forms::vbOK);
    modVedivad::ExitApp();
    ASSERT_EQ(modVedivad::UnsavedWindows().size(), 2u);

    allowSaves();
    try {
        modVedivad::ExitApp();
        FAIL() << "Exit went on";
    } catch (const forms::testing::ProgramEnded& ended) {
        EXPECT_EQ(ended.exitCode, 0);
    }
    EXPECT_EQ(storedBody(first), "one and more");
    EXPECT_FALSE(shell::testing::trayIconShown());
}

// A resize or a pause in typing tells of a note when its saves begin to fail, once, and the
// program goes on; a later save that works stores all.
TEST_F(FailedSaveTest, AResizeThatCannotSaveIsReportedOnceAndTheProgramGoesOn)
{
    openWorkAndType();
    refuseSaves();
    frmJotlet& note = window(0);

    forms::testing::queueMsgBoxAnswer(forms::vbOK);
    note.setWidth(1500); // below the minimum: the resize saves twice, nested
    note.setHeight(2500);
    EXPECT_EQ(prompts().size(), 1) << prompts().join("|").toStdString();
    EXPECT_TRUE(prompts().value(0).startsWith("This note could not be saved:\n\n\"First\": "));
    EXPECT_TRUE(forms::testing::guardedErrors().empty());
    EXPECT_EQ(forms::testing::programEnds(), 0);

    allowSaves();
    note.setHeight(2600);
    EXPECT_EQ(storedBody(first), "one and more");
    EXPECT_EQ(storedGeometry(first), (Geometry{300, 400, 2600, 1860}));
    EXPECT_TRUE(note.SaveFailure.isEmpty());

    refuseSaves();
    forms::testing::queueMsgBoxAnswer(forms::vbOK);
    note.setHeight(2700);
    EXPECT_EQ(prompts().size(), 2) << "failing again after a save that worked is news";
}

TEST_F(FailedSaveTest, TextTypedIntoANoteDeletedMeanwhileIsNotDroppedSilently)
{
    openWorkAndType();
    db.exec(QString("DELETE FROM tblVedivad WHERE UniqueID IN (%1, %2)").arg(first).arg(second));

    forms::testing::queueMsgBoxAnswer(forms::vbOK);
    modVedivad::HideAll();

    ASSERT_EQ(prompts().size(), 1);
    EXPECT_TRUE(prompts()[0].contains("\"First\": the note is no longer in the database"))
        << prompts()[0].toStdString();
    EXPECT_FALSE(prompts()[0].contains("Second")) << "an untouched window of a deleted note closes quietly";
    EXPECT_TRUE(window(0).IsLoaded());
    EXPECT_FALSE(window(1).IsLoaded());
}

// One window per note: an opening brings the window of a note that is still open forward with
// its text, and makes no second one whose older text a later save would put back.
TEST_F(FailedSaveTest, AnOpeningBringsAWindowStillOpenForwardAndMakesNoSecond)
{
    openWorkAndType();
    refuseSaves();
    forms::testing::queueMsgBoxAnswer(forms::vbOK);
    frmVedivad::instance().mnuLevel2_Click(2); // Work again: both windows are still open
    size_t loaded = 0;
    for (const auto& window : NoteWindows)
        loaded += window && window->IsLoaded();
    EXPECT_EQ(loaded, 2u);
    EXPECT_EQ(window(0).txtBody.Text(), "one and more");

    allowSaves();
    window(0).txtBody.setText("one and newer");
    modVedivad::HideAll();
    for (size_t slot = 0; slot < NoteWindows.size(); ++slot)
        EXPECT_FALSE(window(slot).IsLoaded()) << "slot " << slot;
    EXPECT_EQ(storedBody(first), "one and newer");
}

// A fault is told once, whichever notes and pauses meet it; the saves are tried again on
// their own, and once they work the text is stored without a word.
TEST_F(FailedSaveTest, AFaultIsToldOnceAndTheSavesAreTriedAgain)
{
    openWorkAndType();
    refuseSaves();
    window(1).txtBody.setText("two and more");
    forms::testing::queueMsgBoxAnswer(forms::vbOK);
    testsupport::LogCapture log;
    QTest::qWait(2000); // both notes' saves come due and fail
    EXPECT_EQ(log.matching("vedivad.app", "was not saved").size(), 2)
        << "each failed save leaves a line: " << log.lines().join("\n").toStdString();
    EXPECT_EQ(prompts().size(), 1) << prompts().join("|").toStdString();

    allowSaves();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return storedBody(first) == "one and more" && storedBody(second) == "two and more"; }, 7000))
        << "tried again on their own";
    EXPECT_TRUE(modVedivad::UnsavedWindows().empty());
    EXPECT_EQ(prompts().size(), 1);
}

} // namespace
