/*
 * Checks a single note window's size rules and saving. The fixture opens one note with stored
 * geometry top 300, left 400, height 2000, width 3000 in slot 0. Resizing below a minimum width of
 * 1860 or height of 1000 snaps the window back to the minimum. Only a resize stores the body and
 * geometry, stored measures round half to even, and a window whose row was deleted elsewhere saves
 * nothing and shows nothing.
 */
#include "tests/notes/NotesTest.h"

#include <vector>

using namespace notestest;

namespace {

class NoteWindowTest : public NotesTest {
protected:
    // One note of 3000 x 2000 twips, open in slot 0.
    void openOneNote()
    {
        const qint64 work = db.addCategory("Work");
        // Geometry is given as top, left, height, width, as the checks in
        // OnlyAResizeSavesBodyAndGeometry show.
        id = addNote(work, "note", "body", {300, 400, 2000, 3000});
        startProgram();
        openCategory(0);
    }

    qint64 id = 0;
};

TEST_F(NoteWindowTest, MinimumSizeSnapsAndLeavesTheBodyBoxAsItWas)
{
    // width selects which measure is set. shown is the measure expected on screen and in the
    // database after the set.
    struct Case {
        bool width; // which measure is set
        float value;
        float shown;
        bool boxFollows; // the body box is fitted to the inner area
    };
    // At or below the minimum the measure snaps, for example width 1500 to 1860 or height 800 to
    // 1000, and the body box keeps its previous size. One twip above the minimum, at 1861 or 1001,
    // the box is refitted.
    const std::vector<Case> table = {
        {true, 1500, 1860, false}, {true, 1860, 1860, false},  {true, 1861, 1861, true},  {true, 5000, 5000, true},
        {false, 800, 1000, false}, {false, 1000, 1000, false}, {false, 1001, 1001, true}, {false, 4000, 4000, true},
    };
    openOneNote();
    frmJotlet& note = window(0);
    for (const Case& c : table) {
        SCOPED_TRACE((c.width ? "width " : "height ") + std::to_string(c.value));
        // Each case starts from the fixture's 3000 by 2000 size, so the box sizes captured next
        // are the fitted ones.
        note.setWidth(3000);
        note.setHeight(2000);
        const float boxWidth = note.txtBody.Width();
        const float boxHeight = note.txtBody.Height();

        if (c.width)
            note.setWidth(c.value);
        else
            note.setHeight(c.value);

        EXPECT_EQ(c.width ? note.Width() : note.Height(), c.shown);
        // A resize also saves, so the snapped value is what reaches the database.
        EXPECT_EQ(c.width ? storedGeometry(id).width : storedGeometry(id).height, c.shown);
        if (c.boxFollows) {
            EXPECT_EQ(note.txtBody.Width(), note.ScaleWidth());
            EXPECT_EQ(note.txtBody.Height(), note.ScaleHeight());
        } else {
            EXPECT_EQ(c.width ? note.txtBody.Width() : note.txtBody.Height(), c.width ? boxWidth : boxHeight);
        }
        EXPECT_EQ(note.txtBody.Left(), 0);
        EXPECT_EQ(note.txtBody.Top(), 0);
    }
    // After the last case, whose height was 4000, a width of 2500 is above the minimum, so the box
    // must be refitted to the inner area.
    note.setWidth(2500);
    EXPECT_EQ(note.txtBody.Width(), note.ScaleWidth()) << "fitted again once wider than the minimum";
}

TEST_F(NoteWindowTest, OnlyAResizeSavesBodyAndGeometry)
{
    openOneNote();
    frmJotlet& note = window(0);

    // Leading and trailing spaces go, but the tab stays, once saved: "  new body\t " is stored as
    // "new body\t".
    note.txtBody.setText("  new body\t ");
    note.setLeft(700);
    note.setTop(650);
    EXPECT_EQ(storedBody(id), "body") << "typing and moving store nothing";
    EXPECT_EQ(storedGeometry(id), (Geometry{300, 400, 2000, 3000}));

    note.setHeight(2600);
    EXPECT_EQ(storedBody(id), "new body\t");
    // The resize also stores the earlier move: top 650, left 700, the new height 2600 and the
    // unchanged width 3000.
    EXPECT_EQ(storedGeometry(id), (Geometry{650, 700, 2600, 3000}));
    EXPECT_TRUE(forms::testing::shownMessages().empty());
}

TEST_F(NoteWindowTest, SavedMeasuresRoundToTheNearestHalvesToEven)
{
    const std::vector<std::pair<float, qint64>> table = {
        {100.5f, 100}, {101.5f, 102}, {102.4f, 102}, {102.6f, 103}, {-0.5f, 0}, {-1.5f, -2}, {-2.5f, -2},
    };
    openOneNote();
    frmJotlet& note = window(0);
    for (const auto& [top, stored] : table) {
        note.setTop(top);
        // setTop alone stores nothing, so the save is forced directly. The cases show halves going
        // to the even neighbour: 100.5 to 100, 101.5 to 102 and -2.5 to -2.
        modVedivad::SaveJotlet(note);
        EXPECT_EQ(storedGeometry(id).top, stored) << top;
    }
    // A width above the minimum saves through the resize, and 2500.5 becomes 2500.
    note.setWidth(2500.5f);
    EXPECT_EQ(storedGeometry(id).width, 2500);
}

TEST_F(NoteWindowTest, WindowWhoseRowIsGoneSavesNothing)
{
    openOneNote();
    // A second note in the same category checks that a save for a missing row neither inserts a
    // row nor touches another note.
    const qint64 others = addNote(db.scalar("SELECT UniqueID FROM tblCat").toLongLong(), "other", "kept");
    db.exec(QString("DELETE FROM tblVedivad WHERE UniqueID = %1").arg(id));

    // Typed text is another matter (failed_save_test): here the body is as it was opened.
    window(0).setWidth(4000);
    modVedivad::HideAll();

    EXPECT_EQ(count("SELECT COUNT(*) FROM tblVedivad"), 1);
    EXPECT_EQ(storedBody(others), "kept");
    EXPECT_TRUE(forms::testing::shownMessages().empty());
    EXPECT_TRUE(forms::testing::guardedErrors().empty());
    EXPECT_FALSE(window(0).IsLoaded());
}

} // namespace
