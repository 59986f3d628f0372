/*
 * Deleting a note through its window is checked here: closing the window or emptying its body asks
 * whether to delete the jotlet, and deleting the last note of a category also asks about the
 * category. DeleteTest seeds a Work category with a chosen number of notes and a Home category
 * with one note, starts the program and opens Work, so slot 0 holds Work's first note. Each test
 * queues its message-box answers before the action that raises the boxes. It then checks the
 * prompts shown, whether the window is still loaded, the rows left in tblVedivad and tblCat, the
 * category list's captions, and that DataBusy and UnloadingAll are false again.
 */
#include "tests/notes/NotesTest.h"

#include <QWidget>
#include <memory>
#include <ostream>
#include <vector>

using namespace notestest;
using forms::MsgBoxResult;

namespace {

// The prompts are compared as whole strings, so any change to the program's wording must be copied
// into these two constants.
const QString jotletQuestion = "Are you sure you wish to delete this jotlet?";
const QString categoryQuestion = "There are no more jotlets for this category.  Do you wish to delete the category?";

class DeleteTest : public NotesTest {
protected:
    // Work holds `workNotes` notes (the first opens in slot 0), Home one more.
    void openWork(int workNotes)
    {
        // Work is added before Home, so Work is category index 0, which openCategory(0) and the
        // "Work (n)" caption being first both rely on.
        work = db.addCategory("Work");
        for (int i = 0; i < workNotes; ++i)
            workIds.push_back(addNote(work, QString("work %1").arg(i), "body"));
        home = db.addCategory("Home");
        // Home's note must survive every deletion: the row count check and the "Home (1)" caption
        // in each case depend on it.
        homeId = addNote(home, "home", "stays");
        startProgram();
        openCategory(0);
    }

    // The user's close, as the window system reports it.
    static void closeBox(frmJotlet& note) { note.widget()->close(); }

    // Exactly one row with the id counts as stored, so a row that is missing or duplicated both
    // read as false.
    bool noteStored(qint64 id) const
    {
        return count(QString("SELECT COUNT(*) FROM tblVedivad WHERE UniqueID = %1").arg(id)) == 1;
    }

    qint64 work = 0, home = 0, homeId = 0;
    std::vector<qint64> workIds;
};

enum Trigger { CloseBox, EmptiedBody };

// answers are consumed in order by the boxes the action raises. deleted and categoryKept are the
// expected outcomes, and captions is the expected list text in the form "Name (count)".
struct DeletionCase {
    const char* name;
    Trigger trigger;
    int workNotes;
    std::vector<MsgBoxResult> answers;
    bool deleted;
    bool categoryKept;
    QStringList captions;
};

// Lets gtest name each parameterised case by its name field in failure output, instead of dumping
// the raw struct bytes.
void PrintTo(const DeletionCase& c, std::ostream* os)
{
    *os << c.name;
}

class DeletionFlowTest : public DeleteTest, public ::testing::WithParamInterface<DeletionCase> { };

TEST_P(DeletionFlowTest, FollowsTheAnswers)
{
    const DeletionCase& c = GetParam();
    openWork(c.workNotes);
    frmJotlet& note = window(0);
    for (MsgBoxResult answer : c.answers)
        forms::testing::queueMsgBoxAnswer(answer);

    if (c.trigger == CloseBox)
        closeBox(note);
    else
        note.txtBody.setText("");

    // Two queued answers mark the last-note cases. There a Yes to the jotlet question leads to the
    // category question, so both prompts are expected; every other case shows only the jotlet
    // question.
    QStringList expectedPrompts = {jotletQuestion};
    if (c.answers.size() == 2)
        expectedPrompts << categoryQuestion;
    EXPECT_EQ(prompts(), expectedPrompts);
    for (const auto& message : forms::testing::shownMessages()) {
        EXPECT_EQ(message.buttons, forms::vbYesNo + forms::vbQuestion);
        EXPECT_EQ(message.title, "Vedivad");
    }
    EXPECT_EQ(note.IsLoaded(), !c.deleted);
    EXPECT_EQ(noteStored(workIds[0]), !c.deleted);
    EXPECT_EQ(count(QString("SELECT COUNT(*) FROM tblCat WHERE UniqueID = %1").arg(work)) == 1, c.categoryKept);
    // For example, with two Work notes and one Home note there are 3 rows; a Yes leaves 3 + 0 - 1
    // = 2.
    EXPECT_EQ(count("SELECT COUNT(*) FROM tblVedivad"), c.workNotes + 1 - (c.deleted ? 1 : 0));
    EXPECT_EQ(categoryCaptions(), c.captions);
    // The list box must hold exactly one entry per expected caption, so a deleted category must be
    // removed from the list and not only from the database.
    EXPECT_EQ(frmVedivad::instance().lstCategory.ListCount(), c.captions.size());
    EXPECT_FALSE(modVedivad::DataBusy);
    EXPECT_FALSE(modVedivad::UnloadingAll);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, DeletionFlowTest,
    ::testing::ValuesIn(std::vector<DeletionCase>{
        {"close box, No keeps", CloseBox, 2, {forms::vbNo}, false, true, {"Work (2)", "Home (1)"}},
        {"close box, Yes deletes", CloseBox, 2, {forms::vbYes}, true, true, {"Work (1)", "Home (1)"}},
        {"emptied body, Yes deletes", EmptiedBody, 2, {forms::vbYes}, true, true, {"Work (1)", "Home (1)"}},
        {"last note, category Yes", CloseBox, 1, {forms::vbYes, forms::vbYes}, true, false, {"Home (1)"}},
        {"last note, category No", CloseBox, 1, {forms::vbYes, forms::vbNo}, true, true, {"Work (0)", "Home (1)"}},
    }));

// An empty body only prompts when it becomes empty. Answering No leaves the window open with no
// text and does not touch the stored body.
TEST_F(DeleteTest, EmptiedBodyAsksOnceEachTimeAndKeepsTheEmptyWindowOnNo)
{
    openWork(1);
    frmJotlet& note = window(0);

    forms::testing::queueMsgBoxAnswer(forms::vbNo);
    note.txtBody.setText("");
    EXPECT_EQ(prompts(), QStringList({jotletQuestion}));
    EXPECT_TRUE(note.IsLoaded());
    EXPECT_EQ(storedBody(workIds[0]), "body");

    note.txtBody.setText("x");
    // Still one message, the one from the first emptying: adding text back raises no box.
    EXPECT_EQ(forms::testing::shownMessages().size(), 1u) << "typing into an empty body asks nothing";

    forms::testing::queueMsgBoxAnswer(forms::vbNo);
    note.txtBody.setText("");
    EXPECT_EQ(forms::testing::shownMessages().size(), 2u);

    modVedivad::HideAll();
    EXPECT_EQ(storedBody(workIds[0]), "x") << "an emptied note keeps its last text";
}

// The note of a window was deleted by another program: Yes only closes the window.
TEST_F(DeleteTest, AWindowOfANoteDeletedElsewhereOnlyCloses)
{
    openWork(1);
    // The row is removed behind the program's back, while its window stays open in slot 0.
    db.exec(QString("DELETE FROM tblVedivad WHERE UniqueID = %1").arg(workIds[0]));

    forms::testing::queueMsgBoxAnswer(forms::vbYes);
    closeBox(window(0));

    EXPECT_EQ(prompts(), QStringList({jotletQuestion})) << "no category question";
    EXPECT_FALSE(window(0).IsLoaded());
    // The category question is skipped, so Work is kept even though it now has no notes.
    EXPECT_EQ(count("SELECT COUNT(*) FROM tblCat"), 2) << "nothing else deleted";
    EXPECT_TRUE(noteStored(homeId));
    EXPECT_TRUE(forms::testing::guardedErrors().empty());
}

TEST_F(DeleteTest, NothingIsAskedOrDeletedWhileDataIsBusy)
{
    openWork(1);
    // While DataBusy is set, both triggers must be ignored entirely: no box, no unload and no
    // delete.
    modVedivad::DataBusy = true;
    closeBox(window(0));
    window(0).txtBody.setText("");
    // The flag is cleared before the checks, so the assertions look at the state the busy period
    // left behind.
    modVedivad::DataBusy = false;

    EXPECT_TRUE(forms::testing::shownMessages().empty());
    EXPECT_TRUE(window(0).IsLoaded());
    EXPECT_TRUE(noteStored(workIds[0]));
}

// A deletion the database refuses (a full disk, a lock held too long) is reported; the program
// goes on, and the window keeps its text, or the category its row.
TEST_F(DeleteTest, ARefusedDeletionIsReportedAndTheProgramGoesOn)
{
    openWork(1);
    frmJotlet& note = window(0);
    note.txtBody.setText("typed, not yet saved");
    // An SQLite trigger that aborts every DELETE on tblVedivad with the message 'disk is full'.
    // The note deletion fails, but updates still work.
    db.exec("CREATE TRIGGER refuse BEFORE DELETE ON tblVedivad BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
    forms::testing::queueMsgBoxAnswer(forms::vbYes);
    // The second answer dismisses the error box that reports the failed deletion.
    forms::testing::queueMsgBoxAnswer(forms::vbOK);
    closeBox(note);

    // Exactly two boxes: the jotlet question and the error report, which must quote the database's
    // message.
    ASSERT_EQ(forms::testing::shownMessages().size(), 2u);
    EXPECT_TRUE(forms::testing::shownMessages()[1].prompt.contains("disk is full"));
    EXPECT_TRUE(forms::testing::shownMessages()[1].prompt.endsWith("The jotlet was not deleted."));
    EXPECT_EQ(forms::testing::programEnds(), 0);
    EXPECT_TRUE(note.IsLoaded());
    // The text typed before the failed delete is still in the window, unsaved, so the failure lost
    // nothing.
    EXPECT_EQ(note.txtBody.Text(), "typed, not yet saved");
    EXPECT_TRUE(noteStored(workIds[0]));

    db.exec("DROP TRIGGER refuse");
    // Now the note deletion goes through and only the category deletion fails, which exercises the
    // second error path.
    db.exec("CREATE TRIGGER refuse BEFORE DELETE ON tblCat BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
    forms::testing::queueMsgBoxAnswer(forms::vbYes); // delete the note
    forms::testing::queueMsgBoxAnswer(forms::vbYes); // and its category
    forms::testing::queueMsgBoxAnswer(forms::vbOK);
    closeBox(note);
    // The count includes the 2 earlier boxes, then the jotlet question, the category question and
    // the error, for 5 in all.
    ASSERT_EQ(forms::testing::shownMessages().size(), 5u);
    EXPECT_TRUE(forms::testing::shownMessages()[4].prompt.endsWith("The category was not deleted."));
    EXPECT_EQ(forms::testing::programEnds(), 0);
    EXPECT_FALSE(note.IsLoaded());
    EXPECT_FALSE(noteStored(workIds[0]));
    // The failed category delete leaves Work listed with its new count of 0.
    EXPECT_EQ(categoryCaptions(), QStringList({"Work (0)", "Home (1)"}));
}

} // namespace
