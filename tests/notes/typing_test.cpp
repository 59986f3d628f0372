// What is typed reaches the database in the pause after typing, and what was not typed is
// written back exactly as it was stored.
#include "tests/notes/NotesTest.h"

#include <QElapsedTimer>
#include <QTest>
#include <vector>

using namespace notestest;

namespace {

class TypingTest : public NotesTest {
protected:
    void openOneNote(const QString& bodySql = "'body'")
    {
        const qint64 work = db.addCategory("Work");
        id = addNote(work, "note", "x", {300, 400, 2000, 3000});
        db.exec(QString("UPDATE tblVedivad SET Body = %1 WHERE UniqueID = %2").arg(bodySql).arg(id));
        startProgram();
        openCategory(0);
    }

    void type(const QString& keys)
    {
        QWidget* edit = window(0).txtBody.widget();
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(edit, keys);
    }

    QString storedHex() const
    {
        return db.scalar(QString("SELECT hex(Body) FROM tblVedivad WHERE UniqueID = %1").arg(id)).toString();
    }

    qint64 id = 0;
};

TEST_F(TypingTest, TypingIsStoredWithPlaceAndSizeInThePauseAfterIt)
{
    openOneNote();
    window(0).setLeft(900); // a move alone stores nothing
    type(" typed");
    EXPECT_EQ(storedBody(id), "body") << "not at every keystroke";
    EXPECT_TRUE(QTest::qWaitFor([&] { return storedBody(id) == "body typed"; }, 2000)) << storedBody(id).toStdString();
    EXPECT_EQ(storedGeometry(id), (Geometry{300, 900, 2000, 3000}));
    EXPECT_FALSE(window(0).tmrSave.Enabled()) << "one save per pause";
    EXPECT_TRUE(forms::testing::shownMessages().empty());
}

// Steady typing, a key every 300 ms, never pauses long enough for a pause to save it: it is
// stored all the same, 2 seconds after its first key at the latest.
TEST_F(TypingTest, SteadyTypingIsStoredWithinTwoSecondsOfItsFirstKey)
{
    openOneNote();
    QElapsedTimer typing;
    typing.start();
    type("a");
    while (typing.elapsed() < 2000) {
        QTest::qWait(300);
        type("b");
    }
    EXPECT_TRUE(storedBody(id).startsWith("bodyab")) << storedBody(id).toStdString();
}

// The deletion question may be the last thing the program does (the session ends while it is
// open): what was typed is saved before it comes, and an emptied note keeps its last text
// until the user answers Yes.
TEST_F(TypingTest, AnEmptiedNoteKeepsItsLastTextUntilTheDeletionIsAnswered)
{
    openOneNote();
    type(" more");
    ASSERT_TRUE(window(0).tmrSave.Enabled());
    forms::testing::queueMsgBoxAnswer(forms::vbNo);
    window(0).txtBody.setText("");
    EXPECT_FALSE(window(0).tmrSave.Enabled()) << "the pending save is done";
    EXPECT_EQ(forms::testing::shownMessages().size(), 1u);
    EXPECT_EQ(storedBody(id), "body more") << "saved before the question";

    modVedivad::UnloadAll(); // as the session's end saves every window
    EXPECT_EQ(storedBody(id), "body more") << "an emptied note keeps its text";
}

// A save made due by typing is done before any box or dialog takes over.
TEST_F(TypingTest, APendingSaveIsDoneBeforeABoxTakesOver)
{
    openOneNote();
    type(" typed");
    forms::testing::queueMsgBoxAnswer(forms::vbOK);
    forms::MsgBox("Any question");
    EXPECT_EQ(storedBody(id), "body typed");
}

TEST_F(TypingTest, TheOpeningsOwnChangesStartNoSave)
{
    openOneNote();
    EXPECT_FALSE(window(0).tmrSave.Enabled());
}

// A body the user did not change is never rewritten, whatever its bytes; an edited one is
// stored as typed.
TEST_F(TypingTest, AnUnchangedBodyKeepsItsStoredBytes)
{
    struct Case {
        const char* name;
        QString bodySql; // as another program stored it
        QString shown;
    };
    const std::vector<Case> table = {
        {"Latin-1", "CAST(X'636166E9' AS TEXT)", QString::fromUtf8("caf\u00e9")},
        {"CR LF", "'one' || char(13, 10) || 'two'", "one\ntwo"},
        {"spaces around", "'  padded  '", "padded"},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        forms::testing::reset();
        forms::testing::setScreenSize(15360, 11520);
        modVedivad::ResetProgramState();
        shell::testing::reset();
        db.exec("DELETE FROM tblVedivad; DELETE FROM tblCat");
        openOneNote(c.bodySql);
        const QString stored = storedHex();
        EXPECT_EQ(window(0).txtBody.Text().remove(u'\r'), c.shown);

        window(0).setHeight(2500);
        modVedivad::HideAll();
        EXPECT_EQ(storedHex(), stored);
        EXPECT_EQ(storedGeometry(id).height, 2500) << "the place and size are stored all the same";

        openCategory(0);
        window(0).txtBody.setText(window(0).txtBody.Text() + "!");
        const QString edited = window(0).txtBody.Text();
        modVedivad::HideAll();
        EXPECT_EQ(storedBody(id), edited);
    }
}

} // namespace
