/*
 * Drives NewJotlet end to end against a prepared database. Each test stores categories and notes
 * through db, starts the program, registers what the user does inside the Add dialog's modal show,
 * runs NewJotlet, and then checks the tables, the rebuilt category menu and the shared flags. The
 * cases cover the eight stored fields, leaving without storing, and how a typed or picked category
 * finds an existing one or creates a new one. They also cover a refused note, the 255-character
 * cap on category names, and a picked category replaced while the dialog was open.
 */
#include "add/frmAdd.h"
#include "app/frmVedivad.h"
#include "platform/forms/ErrorBoundary.h"
#include "tests/support/ProgramTest.h"

#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>
#include <algorithm>
#include <map>
#include <ostream>
#include <vector>

using testsupport::NoteRow;
using testsupport::ProgramTest;

namespace {

// One dialog entry. The defaults give a title and a body and no category at all.
struct Entry {
    QString title = "Shopping";
    QString body = "Milk";
    int pick = -1; // the drop-list position picked, -1 for none
    const char* typed = nullptr; // typed into the category's text part after the pick
};

// Types over the combo box's text part as a person does: all selected, then typed, then
// Tab to go on to the body.
void typeCategory(frmAdd& form, const QString& text)
{
    // The text part is either the combo widget itself or a line edit found inside it.
    QWidget* combo = form.cmbCategory.widget();
    auto* edit = qobject_cast<QLineEdit*>(combo);
    if (!edit)
        edit = combo->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    // The keys go to the dialog once it is the active window, as a person's keys do; only
    // then does the focus really leave the box at the Tab.
    EXPECT_TRUE(QTest::qWaitForWindowActive(form.widget()));
    edit->setFocus();
    // Ctrl+A selects everything, so typing or pasting replaces the current text instead of adding
    // to it.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    const bool ascii = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 128; });
    // With nothing to type, Delete clears the selected text.
    if (text.isEmpty()) {
        QTest::keyClick(edit, Qt::Key_Delete);
    } else if (ascii) {
        QTest::keyClicks(edit, text);
    } else { // QTest types ASCII only: the rest is pasted
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    }
    QTest::keyClick(edit, Qt::Key_Tab);
}

class NewJotletTest : public ProgramTest {
protected:
    // Runs NewJotlet; in the dialog the entry is made and the OK picture clicked.
    void addJotlet(const Entry& entry)
    {
        // The callback holds entry by reference. That is sound because the modal show, and so the
        // callback, runs inside NewJotlet below, before addJotlet returns.
        forms::testing::onNextModal([&](forms::Form& form) {
            auto& dialog = dynamic_cast<frmAdd&>(form);
            // A shared pointer keeps the dialog alive after NewJotlet unloads it, so tests can
            // still check IsLoaded.
            dialogSeen = std::dynamic_pointer_cast<frmAdd>(dialog.shared_from_this());
            // The flag is read while the dialog is open; the tests expect it cleared again once
            // NewJotlet returns.
            busyWhileOpen = modVedivad::DataBusy;
            dialog.txtTitle.setText(entry.title);
            // The pick comes before the typing, so typed text replaces the picked name: pick 2 and
            // then "home" finds Home, not "WORK ".
            if (entry.pick >= 0)
                dialog.cmbCategory.setListIndex(entry.pick);
            if (entry.typed)
                typeCategory(dialog, entry.typed);
            dialog.txtBody.setText(entry.body);
            dialog.imgOK.Click();
        });
        modVedivad::NewJotlet();
    }

    qint64 count(const char* table) { return db.scalar(QString("SELECT COUNT(*) FROM ") + table).toLongLong(); }
    // The newest note, by highest UniqueID, is the one NewJotlet has just stored.
    qint64 lastNoteCategory()
    {
        return db.scalar("SELECT CatID FROM tblVedivad ORDER BY UniqueID DESC LIMIT 1").toLongLong();
    }

    // The caption of the category item of this category in the rebuilt menu.
    QString menuCaption(qint64 category)
    {
        // Finds the category's row i in lstCategory and reads menu item i + 2, so the first
        // category sits at menu index 2.
        frmVedivad& form = frmVedivad::instance();
        for (int i = 0; i < form.lstCategory.ListCount(); ++i)
            if (form.lstCategory.List(i) == QString::number(category))
                return form.mnuLevel2(i + 2).Caption();
        return QString();
    }

    std::shared_ptr<frmAdd> dialogSeen;
    bool busyWhileOpen = false;
};

TEST_F(NewJotletTest, StoresTheEightFieldsAsTypedAndRebuildsTheMenu)
{
    // Two categories and one existing note in Work, so Work's count should go from 1 to 2.
    const qint64 work = db.addCategory("Work");
    const qint64 home = db.addCategory("Home");
    db.addNote(NoteRow{work, "first", "body"});
    startProgram();

    QStringList listed, names;
    forms::testing::onNextModal([&](forms::Form& form) {
        auto& dialog = dynamic_cast<frmAdd&>(form);
        for (int i = 0; i < dialog.lstCategory.ListCount(); ++i)
            listed << dialog.lstCategory.List(i);
        for (int i = 0; i < dialog.cmbCategory.ListCount(); ++i)
            names << dialog.cmbCategory.List(i);
        EXPECT_EQ(dialog.cmbCategory.ListIndex(), -1);
        EXPECT_EQ(dialog.cmbCategory.Text(), "");
        EXPECT_TRUE(modVedivad::DataBusy);
        // The spaces around the title and the body show that both are stored untrimmed.
        dialog.txtTitle.setText("  Shopping list  ");
        // This is lower case, yet it must match the stored Work instead of creating a category.
        typeCategory(dialog, "work");
        dialog.txtBody.setText("  milk\n  eggs  ");
        dialog.imgOK.Click();
    });
    // This goes one second back because the stored time keeps whole seconds only. With a start at
    // 10:00:00.400, a store at 10:00:00.700 reads back as 10:00:00, which is before the start but
    // not before 09:59:59.400.
    const QDateTime before = QDateTime::currentDateTime().addMSecs(-1000);
    modVedivad::NewJotlet();
    const QDateTime after = QDateTime::currentDateTime();

    // The dialog lists the ids and the names in matching order.
    EXPECT_EQ(listed, QStringList({QString::number(work), QString::number(home)}));
    EXPECT_EQ(names, QStringList({"Work", "Home"}));

    const auto rows = db.rows("SELECT CatID, DateID, Title, Body, WindowTop, WindowLeft, WindowHeight, WindowWidth"
                              " FROM tblVedivad WHERE Title <> 'first'");
    ASSERT_EQ(rows.size(), 1);
    const auto& row = rows.first();
    EXPECT_EQ(row[0].toLongLong(), work);
    const QDateTime stored = QDateTime::fromString(row[1].toString(), "yyyy-MM-dd HH:mm:ss");
    EXPECT_TRUE(stored >= before && stored <= after)
        << row[1].toString().toStdString() << " is not the time of storing";
    EXPECT_EQ(row[2].toString(), "  Shopping list  ");
    EXPECT_EQ(row[3].toString(), "  milk\n  eggs  ");
    // A new note gets window position 0, 0 and size 2000 by 2000.
    EXPECT_EQ(row[4].toLongLong(), 0);
    EXPECT_EQ(row[5].toLongLong(), 0);
    EXPECT_EQ(row[6].toLongLong(), 2000);
    EXPECT_EQ(row[7].toLongLong(), 2000);

    EXPECT_EQ(count("tblCat"), 2);
    // The menu is rebuilt with counts: Work now holds the old note and the new one, and Home holds
    // none.
    EXPECT_EQ(menuCaption(work), "Work (2)");
    EXPECT_EQ(menuCaption(home), "Home (0)");
    EXPECT_EQ(modVedivad::DialogResult, 1);
    EXPECT_FALSE(modVedivad::DataBusy);
}

TEST_F(NewJotletTest, CancelAndClosingTheWindowStoreNothing)
{
    // Cancel and closing the window, each run in turn against the same database.
    const std::function<void(frmAdd&)> ways[] = {
        [](frmAdd& dialog) { dialog.imgCancel.Click(); },
        [](frmAdd& dialog) { dialog.widget()->close(); },
    };
    const qint64 work = db.addCategory("Work");
    db.addNote(NoteRow{work, "first", "body"});
    startProgram();

    for (const auto& leave : ways) {
        std::shared_ptr<frmAdd> seen;
        forms::testing::onNextModal([&](forms::Form& form) {
            auto& dialog = dynamic_cast<frmAdd&>(form);
            seen = std::dynamic_pointer_cast<frmAdd>(dialog.shared_from_this());
            dialog.txtTitle.setText("Title");
            // A new category name, so anything stored would show as a second row in tblCat.
            typeCategory(dialog, "Garden");
            dialog.txtBody.setText("Body");
            leave(dialog);
        });
        modVedivad::NewJotlet();

        EXPECT_EQ(modVedivad::DialogResult, -1);
        EXPECT_FALSE(modVedivad::DataBusy);
        ASSERT_TRUE(seen);
        EXPECT_FALSE(seen->IsLoaded());
        EXPECT_EQ(count("tblCat"), 1);
        EXPECT_EQ(count("tblVedivad"), 1);
        // One category gives menu items up to index 2, as before the dialog opened.
        EXPECT_EQ(frmVedivad::instance().mnuLevel2.UBound(), 2);
        EXPECT_EQ(menuCaption(work), "Work (1)");
    }
}

struct Match {
    Entry entry;
    const char* found; // the stored category the note joins, or nullptr
    const char* created; // the name of the category created, or nullptr
};

// Names each case by its pick and its typed text in the test output.
void PrintTo(const Match& match, std::ostream* out)
{
    *out << "pick " << match.entry.pick << ", typed \"" << (match.entry.typed ? match.entry.typed : "(nothing)") << '"';
}

class CategoryMatchTest : public NewJotletTest, public ::testing::WithParamInterface<Match> { };

// Stored: Work, Home, and "WORK ", which a walk by name never reaches before Work, even when
// typed exactly.
TEST_P(CategoryMatchTest, FindsOrCreatesTheCategory)
{
    // Braced initialisers are evaluated left to right, so Work, Home and "WORK " get ascending ids
    // and drop-list positions 0, 1 and 2, as the pick cases rely on.
    const std::map<QString, qint64> stored
        = {{"Work", db.addCategory("Work")}, {"Home", db.addCategory("Home")}, {"WORK ", db.addCategory("WORK ")}};
    db.addNote(NoteRow{stored.at("Work"), "first", "body"});
    startProgram();

    addJotlet(GetParam().entry);

    const qint64 category = lastNoteCategory();
    // A found category leaves tblCat at its three rows; a created one adds a fourth, whose name
    // must be the text as typed.
    if (GetParam().found) {
        EXPECT_EQ(category, stored.at(GetParam().found));
        EXPECT_EQ(count("tblCat"), 3);
    } else {
        EXPECT_EQ(count("tblCat"), 4);
        EXPECT_EQ(db.scalar(QString("SELECT Name FROM tblCat WHERE UniqueID = %1").arg(category)).toString(),
                  GetParam().created);
    }
    const qint64 notes
        = db.scalar(QString("SELECT COUNT(*) FROM tblVedivad WHERE CatID = %1").arg(category)).toLongLong();
    const QString name = db.scalar(QString("SELECT Name FROM tblCat WHERE UniqueID = %1").arg(category)).toString();
    EXPECT_EQ(menuCaption(category), name + " (" + QString::number(notes) + ")");
    // Menu items run to index categories + 1: three categories give 4, and one more gives 5.
    EXPECT_EQ(frmVedivad::instance().mnuLevel2.UBound(), GetParam().found ? 4 : 5);
    EXPECT_FALSE(modVedivad::DataBusy);
    ASSERT_TRUE(dialogSeen);
    EXPECT_FALSE(dialogSeen->IsLoaded());
}

// Matching trims and ignores case: "WORK " reaches Work, not the stored "WORK ", which only a pick
// selects. A typed name with no match, even an empty or padded one, becomes a new category exactly
// as typed, and typing after a pick overrides the pick.
INSTANTIATE_TEST_SUITE_P(
    MatchKey, CategoryMatchTest,
    ::testing::Values(Match{{.typed = "work"}, "Work", nullptr}, Match{{.typed = "WORK"}, "Work", nullptr},
                      Match{{.typed = " Work "}, "Work", nullptr}, Match{{.typed = "WORK "}, "Work", nullptr},
                      Match{{.typed = "Work2"}, nullptr, "Work2"}, Match{{.typed = ""}, nullptr, ""},
                      Match{{.typed = "  Garden  "}, nullptr, "  Garden  "}, Match{{.pick = 1}, "Home", nullptr},
                      Match{{.pick = 2}, "WORK ", nullptr}, Match{{.pick = 2, .typed = "home"}, "Home", nullptr},
                      Match{{.pick = 1, .typed = "Garden"}, nullptr, "Garden"}));

TEST_F(NewJotletTest, LaterTextsJoinANewCategoryWhenTheyAgreeAfterTrimming)
{
    // In each pair, the first text creates a category and the second, equal after trimming and
    // ignoring case, must join it. The menu keeps the first spelling.
    const std::pair<const char*, const char*> pairs[] = {{"  Garden  ", "GARDEN"}, {"", "   "}};
    startProgram();
    for (const auto& [first, second] : pairs) {
        addJotlet({.typed = first});
        const qint64 created = lastNoteCategory();
        const qint64 categories = count("tblCat");
        addJotlet({.typed = second});
        EXPECT_EQ(lastNoteCategory(), created);
        EXPECT_EQ(count("tblCat"), categories);
        EXPECT_EQ(menuCaption(created), QString(first) + " (2)");
    }
}

// A note the database refuses (here a trigger; a full disk or a long lock alike) is
// reported, nothing of it is stored, and the dialog comes back with what was typed.
TEST_F(NewJotletTest, NoteThatCannotBeStoredIsOfferedAgainAndLeavesNoNewCategoryBehind)
{
    db.addCategory("Work");
    // The trigger aborts every insert into tblVedivad, so the first OK fails even though its new
    // category was part of the same store.
    db.exec("CREATE TRIGGER refuse_notes BEFORE INSERT ON tblVedivad BEGIN SELECT RAISE(ABORT, 'note refused'); END");
    startProgram();

    // Answers the error box that the refused note raises.
    forms::testing::queueMsgBoxAnswer(forms::vbOK);
    forms::testing::onNextModal([&](forms::Form& form) {
        auto& dialog = dynamic_cast<frmAdd&>(form);
        dialog.txtTitle.setText("Shopping");
        typeCategory(dialog, "Garden");
        dialog.txtBody.setText("Milk");
        dialog.imgOK.Click();
    });
    QString titleAgain, categoryAgain, bodyAgain;
    qint64 categoriesMeanwhile = -1, notesMeanwhile = -1;
    // The second show is the dialog offered again. Counts taken here must show the new category
    // gone along with the note.
    forms::testing::onNextModal([&](forms::Form& form) {
        auto& dialog = dynamic_cast<frmAdd&>(form);
        titleAgain = dialog.txtTitle.Text();
        categoryAgain = dialog.cmbCategory.Text();
        bodyAgain = dialog.txtBody.Text();
        categoriesMeanwhile = count("tblCat");
        notesMeanwhile = count("tblVedivad");
        // Dropping the trigger lets the second OK store both rows.
        db.exec("DROP TRIGGER refuse_notes");
        dialog.imgOK.Click();
    });
    modVedivad::NewJotlet();

    ASSERT_EQ(forms::testing::shownMessages().size(), 1u);
    const forms::testing::ShownMessage& box = forms::testing::shownMessages()[0];
    EXPECT_TRUE(box.prompt.contains("note refused")) << box.prompt.toStdString();
    EXPECT_TRUE(box.prompt.contains("The note was not stored."));
    EXPECT_EQ(box.buttons, forms::vbCritical + forms::vbOKOnly);
    // The failure is reported by the box alone: nothing reaches the error boundary and the program
    // does not end.
    EXPECT_TRUE(forms::testing::guardedErrors().empty());
    EXPECT_EQ(forms::testing::programEnds(), 0);
    EXPECT_EQ(categoriesMeanwhile, 1) << "the new category went with the refused note";
    EXPECT_EQ(notesMeanwhile, 0);
    EXPECT_EQ(titleAgain, "Shopping");
    EXPECT_EQ(categoryAgain, "Garden");
    EXPECT_EQ(bodyAgain, "Milk");

    // The program's own connection has let go of the category too, and stores it now.
    EXPECT_EQ(count("tblCat"), 2);
    EXPECT_EQ(count("tblVedivad"), 1);
    EXPECT_EQ(db.scalar("SELECT Name FROM tblCat ORDER BY UniqueID DESC LIMIT 1").toString(), "Garden");
    EXPECT_FALSE(modVedivad::DataBusy);
}

// 255 characters as the database counts them: an emoji is one, and none is cut in half.
TEST_F(NewJotletTest, TheCategoryTakesAtMost255Characters)
{
    // One code point outside the Basic Multilingual Plane, which takes two UTF-16 units in a
    // QString.
    const QString emoji = QString::fromUtf8("\U0001F600");
    struct Case {
        const char* what;
        QString typed;
        QString stored;
    };
    // In the last case, 254 letters plus 2 emoji make 256 characters, so one whole emoji is
    // dropped and never just one of its two units.
    const std::vector<Case> table = {
        {"300 letters", QString(300, u'c'), QString(255, u'c')},
        {"200 emoji", emoji.repeated(200), emoji.repeated(200)},
        {"300 emoji", emoji.repeated(300), emoji.repeated(255)},
        {"254 letters and 2 emoji", QString(254, u'c') + emoji + emoji, QString(254, u'c') + emoji},
    };
    startProgram();
    for (const Case& c : table) {
        SCOPED_TRACE(c.what);
        // The tables are emptied for each case, so the single-row reads below see only this case's
        // category.
        db.exec("DELETE FROM tblVedivad; DELETE FROM tblCat");
        // Entry holds a raw pointer, so these UTF-8 bytes must stay alive until addJotlet returns.
        const QByteArray typed = c.typed.toUtf8();
        addJotlet({.typed = typed.constData()});
        EXPECT_EQ(db.scalar("SELECT Name FROM tblCat").toString(), c.stored);
        EXPECT_EQ(lastNoteCategory(), db.scalar("SELECT UniqueID FROM tblCat").toLongLong());
    }
    // The name is cut without telling the user.
    EXPECT_TRUE(forms::testing::shownMessages().empty());
}

// A category picked from the list that another program deleted and made anew while the dialog
// was open: the note goes into the category now of that name, never to a number tblCat no
// longer holds.
TEST_F(NewJotletTest, APickedCategoryMadeAnewMeanwhileTakesTheNote)
{
    const qint64 work = db.addCategory("Work");
    db.addNote(NoteRow{work, "first", "body"});
    startProgram();
    qint64 again = 0;
    forms::testing::onNextModal([&](forms::Form& form) {
        auto& dialog = dynamic_cast<frmAdd&>(form);
        dialog.txtTitle.setText("Shopping");
        dialog.cmbCategory.setListIndex(0);
        dialog.txtBody.setText("Milk");
        // Meanwhile another connection deletes Work and creates a category of the same name under
        // a new id.
        db.exec(QString("DELETE FROM tblCat WHERE UniqueID = %1").arg(work));
        again = db.addCategory("Work");
        dialog.imgOK.Click();
    });
    modVedivad::NewJotlet();
    // The note follows the name to the new id, and no duplicate Work is made.
    EXPECT_EQ(lastNoteCategory(), again);
    EXPECT_EQ(count("tblCat"), 1);
}

} // namespace
