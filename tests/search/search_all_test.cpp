/*
 * Drives the program's "Search all" menu end to end against a fresh database. Each test seeds
 * categories and notes, starts the program, and acts as the user inside the modal search dialog
 * through a handler installed before the menu click. Results are read back as the captions of the
 * loaded windows in modVedivad::NoteWindows. The box that shows the title group is answered from a
 * queue, which must be filled before the click because the box appears while the search runs. The
 * fixture keeps the dialog alive through a shared pointer, so a test can check after the modal
 * returns that it was unloaded.
 */
#include "app/frmVedivad.h"
#include "notes/frmJotlet.h"
#include "platform/forms/ErrorBoundary.h"
#include "search/frmSearch.h"
#include "tests/support/PrintQString.h"
#include "tests/support/ProgramTest.h"

#include <QElapsedTimer>
#include <QStringList>
#include <QTest>
#include <QWidget>
#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>

using testsupport::NoteRow;
using testsupport::ProgramTest;

namespace {

// The fixture adds the menu steps to ProgramTest; dialog is set only once a search dialog has been
// shown.
class SearchAllTest : public ProgramTest {
protected:
    // Runs "&Search all"; fill acts as the user inside the modal dialog.
    void searchFromMenu(const std::function<void(frmSearch&)>& fill)
    {
        // The handler is armed before the click, because Click returns only after the modal dialog
        // ends. fill must close the dialog, or TearDown reports a modal left open.
        forms::testing::onNextModal([this, fill](forms::Form& form) {
            // Holding a shared pointer keeps the form object alive after it unloads, so tests can
            // still ask dialog->IsLoaded().
            dialog = form.shared_from_this();
            fill(dynamic_cast<frmSearch&>(form));
        });
        frmVedivad::instance().mnuLevel2.Click(1);
    }

    // Searches for title words, acknowledging the title group's box.
    void searchTitle(const QString& words)
    {
        // A search with title words shows one box with the title group, and TearDown fails on any
        // box that has no queued answer.
        forms::testing::queueMsgBoxAnswer(forms::vbOK);
        searchFromMenu([words](frmSearch& dlg) {
            dlg.txtTitle.setText(words);
            dlg.imgOK.Click();
        });
    }

    // Category items follow the first two menu entries, so position 0 clicks item 2.
    void openCategory(int32_t position) { frmVedivad::instance().mnuLevel2.Click(position + 2); }

    // Captions of the open note windows, in table order.
    static QStringList openTitles()
    {
        QStringList titles;
        // Null slots and unloaded windows are skipped, so windows closed by a search drop out of
        // the list.
        for (const auto& window : modVedivad::NoteWindows)
            if (window && window->IsLoaded())
                titles << window->Caption();
        return titles;
    }

    std::shared_ptr<forms::Form> dialog;
};

// Two spaces in a row between words find only what the words find, not every note.
TEST_F(SearchAllTest, TwoSpacesInARowFindOnlyWhatTheWordsFind)
{
    const qint64 work = db.addCategory("Work");
    for (const char* title : {"alpha", "beta", "gamma"})
        db.addNote(NoteRow{work, title, "body", QDateTime(QDate(2008, 3, 5), QTime(9, 0))});
    startProgram();
    // The double space makes an empty word between "alpha" and "beta". If it were kept as a term,
    // "%%" would also match "gamma".
    searchTitle("alpha  beta");
    EXPECT_EQ(openTitles(), QStringList({"alpha", "beta"}));
}

TEST_F(SearchAllTest, SearchFromTheMenuOpensExactlyTheMatchingNotes)
{
    const qint64 work = db.addCategory("Work");
    const qint64 home = db.addCategory("Home");
    db.addNote(NoteRow{work, "weekly meeting", "call phone", QDateTime(QDate(2008, 3, 5), QTime(9, 0))});
    db.addNote(NoteRow{work, "notes", "phone 123", QDateTime(QDate(2008, 2, 29), QTime(23, 59))});
    db.addNote(NoteRow{work, "meeting", "email", QDateTime(QDate(2008, 4, 1), QTime(9, 0))});
    db.addNote(NoteRow{home, "other", "phone", QDateTime(QDate(2008, 4, 1), QTime(9, 0))});
    // Only "weekly meeting" (dated 3/5, body phone) and "Meeting Notes" (dated exactly 3/1 0:00,
    // body PHONE) pass all three tests. "notes" is dated 2/29, "meeting" has body email, and
    // "other" has no title word.
    db.addNote(NoteRow{home, "Meeting Notes", "PHONE", QDateTime(QDate(2008, 3, 1), QTime(0, 0))});
    startProgram();
    // Position 1 is Home, the second category added, so its two notes open in table order.
    openCategory(1);
    ASSERT_EQ(openTitles(), QStringList({"other", "Meeting Notes"}));
    // This window shows "Meeting Notes" now and is checked later to prove it closed, even though a
    // note of the same title reopens among the results.
    const auto homeWindow = modVedivad::NoteWindows.at(0);

    forms::testing::queueMsgBoxAnswer(forms::vbOK);
    searchFromMenu([](frmSearch& dlg) {
        // Real key clicks go through the text box's own input path; the leading and trailing
        // spaces are dropped when the text is split into words.
        QTest::keyClicks(dlg.txtTitle.widget(), "  meeting notes ");
        QTest::keyClicks(dlg.txtBody.widget(), "phone");
        dlg.dtpBegin.setValue(QDateTime(QDate(2008, 3, 1), QTime(0, 0)));
        QTest::mouseClick(dlg.imgOK.widget(), Qt::LeftButton);
    });

    ASSERT_EQ(forms::testing::shownMessages().size(), 1u);
    const auto& box = forms::testing::shownMessages().front();
    // The box shows only the title group, with its trailing " AND ", not the whole statement.
    EXPECT_EQ(box.prompt, R"(( [Title] LIKE "%meeting%" OR [Title] LIKE "%notes%" ) AND )");
    EXPECT_EQ(box.buttons, forms::vbOKOnly);
    EXPECT_EQ(box.title, "Vedivad");
    EXPECT_FALSE(homeWindow->IsLoaded()) << "the open windows close before the results open";
    EXPECT_EQ(openTitles(), QStringList({"weekly meeting", "Meeting Notes"}));
    // DialogResult is 1 after OK; the cancel tests below expect -1.
    EXPECT_EQ(modVedivad::DialogResult, 1);
    EXPECT_FALSE(dialog->IsLoaded());
    EXPECT_FALSE(modVedivad::DataBusy);
}

TEST_F(SearchAllTest, CancelLeavesTheWindowsOpenAndTheNextDialogStartsEmpty)
{
    const qint64 work = db.addCategory("Work");
    db.addNote(NoteRow{work, "first", "one"});
    db.addNote(NoteRow{work, "second", "two"});
    startProgram();

    // OK with nothing entered opens every note, and asks nothing.
    searchFromMenu([](frmSearch& dlg) { dlg.imgOK.Click(); });
    ASSERT_EQ(openTitles(), QStringList({"first", "second"}));
    EXPECT_TRUE(forms::testing::shownMessages().empty());

    // This second dialog checks that the entries and dates from the first one are gone: both date
    // boxes are checked with null values.
    searchFromMenu([](frmSearch& dlg) {
        EXPECT_EQ(dlg.txtTitle.Text(), "");
        EXPECT_EQ(dlg.txtBody.Text(), "");
        EXPECT_TRUE(dlg.dtpBegin.CheckBox());
        EXPECT_TRUE(dlg.dtpBegin.Value().isNull());
        EXPECT_TRUE(dlg.dtpEnd.CheckBox());
        EXPECT_TRUE(dlg.dtpEnd.Value().isNull());
        dlg.txtTitle.setText("nothing like it");
        dlg.dtpEnd.setValue(QDateTime(QDate(2001, 1, 1), QTime(0, 0)));
        // Cancel discards the typed title and date, so neither a search nor a box follows.
        dlg.imgCancel.Click();
    });

    EXPECT_EQ(modVedivad::DialogResult, -1);
    EXPECT_TRUE(forms::testing::shownMessages().empty());
    EXPECT_EQ(openTitles(), QStringList({"first", "second"}));
    EXPECT_FALSE(dialog->IsLoaded());
}

TEST_F(SearchAllTest, ClosingTheDialogIsACancel)
{
    const qint64 work = db.addCategory("Work");
    db.addNote(NoteRow{work, "first", "one"});
    startProgram();
    openCategory(0);

    searchFromMenu([](frmSearch& dlg) {
        dlg.txtBody.setText("one");
        // Closing the window goes through the same path as Cancel: DialogResult becomes -1 and the
        // open note stays.
        dlg.widget()->close();
    });

    EXPECT_EQ(modVedivad::DialogResult, -1);
    EXPECT_TRUE(forms::testing::shownMessages().empty());
    EXPECT_EQ(openTitles(), QStringList({"first"}));
    EXPECT_FALSE(dialog->IsLoaded());
}

TEST_F(SearchAllTest, NoMatchClosesEveryWindowAndOpensNone)
{
    const qint64 work = db.addCategory("Work");
    db.addNote(NoteRow{work, "first", "one"});
    startProgram();
    openCategory(0);
    ASSERT_EQ(openTitles(), QStringList({"first"}));

    // A search that matches nothing still closes the windows that were open, and the title box is
    // still shown once.
    searchTitle("absent");

    EXPECT_EQ(openTitles(), QStringList());
    EXPECT_EQ(forms::testing::shownMessages().size(), 1u);
}

TEST_F(SearchAllTest, WordsMatchLiterally)
{
    const qint64 work = db.addCategory("Work");
    // Each search word has a neighbour that it would match if its special character counted as a
    // LIKE wildcard, class or quote: "50%" against "500", "a_b" against "axb" and "ab", and "[x]"
    // against "x".
    for (const char* title : {"50%", "500", R"(a"b)", "ab", "a_b", "axb", "[x]", "x"})
        db.addNote(NoteRow{work, title, "body"});
    startProgram();

    const struct {
        QString words;
        QStringList found;
    } cases[] = {
        {"50%", {"50%"}},
        {R"(a"b)", {R"(a"b)"}},
        {"a_b", {"a_b"}},
        {"[x]", {"[x]"}},
    };
    for (const auto& c : cases) {
        searchTitle(c.words);
        EXPECT_EQ(openTitles(), c.found) << c.words.toStdString();
    }
    // None of the searches raised an error through the guard, which would happen if a quote broke
    // the statement.
    EXPECT_TRUE(forms::testing::guardedErrors().empty());
}

TEST_F(SearchAllTest, TheTitleTakes255CharactersAndKeysNeitherConfirmNorCancel)
{
    startProgram();
    searchFromMenu([](frmSearch& dlg) {
        // 256 characters are typed and one is dropped, because the title box holds at most 255.
        QTest::keyClicks(dlg.txtTitle.widget(), QString(256, u'x'));
        EXPECT_EQ(dlg.txtTitle.Text().size(), 255);
        // Neither Return nor Escape acts as OK or Cancel, so the dialog stays visible and
        // DialogResult remains -1 while it is open.
        QTest::keyClick(dlg.txtTitle.widget(), Qt::Key_Return);
        QTest::keyClick(dlg.txtTitle.widget(), Qt::Key_Escape);
        EXPECT_TRUE(dlg.Visible());
        EXPECT_EQ(modVedivad::DialogResult, -1);
        // The dialog has to be closed from inside the handler, or the menu click never returns.
        dlg.imgCancel.Click();
    });
    EXPECT_FALSE(dialog->IsLoaded());
}

// The session ends while a long search holds the program (a pasted page in the body box over
// many notes): the search is cut short without a box, every open note is saved, and the
// program ends, instead of ending only once the search is done.
TEST_F(SearchAllTest, SessionEndCutsALongSearchShortAndSavesEveryNote)
{
    const qint64 home = db.addCategory("Home");
    const qint64 work = db.addCategory("Work");
    const qint64 typedId = db.addNote(NoteRow{home, "typed", "old"});
    const qint64 first = db.addNote(NoteRow{work, "note", "nothing that any word of the search matches"});
    // This copies the "note" row 20000 times, with titles note1 to note20000 and the same
    // non-matching body, so a search with 1000 body words runs long.
    db.exec(
        QString("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
                "INSERT INTO tblVedivad (CatID, DateID, Title, Body, WindowTop, WindowLeft, WindowHeight, WindowWidth) "
                "SELECT CatID, DateID, Title || i, Body, WindowTop, WindowLeft, WindowHeight, WindowWidth "
                "FROM tblVedivad, n WHERE UniqueID = %1")
            .arg(first));
    // Inserted after the copies, so it lies at the end of the scan.
    db.addNote(NoteRow{work, "match", "the last word999"}); // found only by a search that ends
    startProgram();
    openCategory(0);
    ASSERT_EQ(openTitles(), QStringList({"typed"}));
    // This is an unsaved edit in Home's only window; the last check expects it in the database
    // after the session ends.
    modVedivad::NoteWindows.at(0)->txtBody.setText("old and new");
    QStringList words;
    // 1000 words give 1000 OR terms in the body group.
    for (int i = 0; i < 1000; ++i)
        words << QString("word%1").arg(i);

    QElapsedTimer elapsed;
    elapsed.start();
    // Clicking inside forms::guard reproduces the way Qt delivers the menu click, so errors are
    // collected in guardedErrors instead of escaping.
    forms::guard([&] { // as the menu's click comes from Qt
        searchFromMenu([&](frmSearch& dlg) {
            dlg.txtBody.setText(words.join(' '));
            // The signal comes as OK is pressed: the dialog's loop ends before it reads the
            // signal, and the search starts at once and would run for seconds.
            std::raise(SIGTERM);
            // OK is pressed after SIGTERM is raised, so the search begins with the session's end
            // already pending.
            dlg.imgOK.Click();
        });
    });
    // The program must end exactly once within 5000 ms, well before a full scan would finish.
    EXPECT_TRUE(QTest::qWaitFor([] { return forms::testing::programEnds() == 1; }, 5000));
    std::printf("the search and the session's end took %lld ms\n", elapsed.elapsed());

    for (const auto& window : modVedivad::NoteWindows)
        EXPECT_NE(window->Caption(), "match") << "the search was cut short";
    EXPECT_TRUE(forms::testing::shownMessages().empty()) << "no box at the session's end";
    EXPECT_TRUE(forms::testing::guardedErrors().empty());
    EXPECT_EQ(db.scalar(QString("SELECT Body FROM tblVedivad WHERE UniqueID = %1").arg(typedId)).toString(),
              "old and new");
}

} // namespace
