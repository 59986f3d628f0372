/*
 * Tests the category part of the program's menu. mnuLevel2 holds two fixed items at indexes 0 and
 * 1, then one item per category captioned "Name (count)"; lstCategory holds the category ids as
 * text and cmbCategory their names, in the same row order. The captions change only when the menu
 * is rebuilt by ClearCategoryMenu followed by LoadCategoryMenu. Choosing a category item opens its
 * notes as windows in modVedivad::NoteWindows.
 */
#include "app/frmVedivad.h"
#include "notes/frmJotlet.h"
#include "tests/support/ProgramTest.h"

#include <QMenu>
#include <QStringList>

using testsupport::NoteRow;
using testsupport::ProgramTest;

namespace {

class CategoryMenuTest : public ProgramTest {
protected:
    // The category items' captions, in menu order.
    QStringList categoryCaptions()
    {
        frmVedivad& form = frmVedivad::instance();
        QStringList captions;
        for (int32_t i = 2; i <= form.mnuLevel2.UBound(); ++i)
            captions << form.mnuLevel2(i).Caption();
        return captions;
    }

    void addNotes(qint64 category, int count)
    {
        for (int i = 0; i < count; ++i)
            db.addNote(NoteRow{category, QString("note %1").arg(i), "body"});
    }

    void rebuild()
    {
        // The tests check that a rebuild made of these two calls lists each category once.
        modVedivad::ClearCategoryMenu();
        modVedivad::LoadCategoryMenu();
    }
};

TEST_F(CategoryMenuTest, WithoutCategoriesOnlyTheTwoFixedItemsRemain)
{
    startProgram();
    frmVedivad& form = frmVedivad::instance();
    // An upper bound of 1 means that only the two fixed items are left.
    EXPECT_EQ(form.mnuLevel2.UBound(), 1);
    EXPECT_EQ(form.mnuLevel2(0).Caption(), "&Hide all");
    EXPECT_EQ(form.mnuLevel2(1).Caption(), "&Search all");
    EXPECT_EQ(form.lstCategory.ListCount(), 0);
    EXPECT_EQ(form.cmbCategory.ListCount(), 0);
}

TEST_F(CategoryMenuTest, ListsEveryCategoryWithItsCountInRowOrder)
{
    const qint64 work = db.addCategory("Work");
    const qint64 home = db.addCategory("Home");
    const qint64 ideas = db.addCategory("Ideas");
    addNotes(work, 3);
    addNotes(ideas, 1);
    startProgram();

    frmVedivad& form = frmVedivad::instance();
    EXPECT_EQ(categoryCaptions(), QStringList({"Work (3)", "Home (0)", "Ideas (1)"}));
    ASSERT_EQ(form.lstCategory.ListCount(), 3);
    EXPECT_EQ(form.lstCategory.List(0), QString::number(work));
    EXPECT_EQ(form.lstCategory.List(1), QString::number(home));
    EXPECT_EQ(form.lstCategory.List(2), QString::number(ideas));
    EXPECT_EQ(form.cmbCategory.List(1), "Home");
    // Loading the categories leaves nothing chosen in the combo box.
    EXPECT_EQ(form.cmbCategory.ListIndex(), -1);
}

TEST_F(CategoryMenuTest, RebuildShowsNewCategoriesAndCountsOnce)
{
    const qint64 work = db.addCategory("Work");
    startProgram();
    addNotes(work, 2);
    db.addCategory("Later");

    EXPECT_EQ(categoryCaptions(), QStringList({"Work (0)"})) << "captions change only at a rebuild";
    rebuild();
    EXPECT_EQ(categoryCaptions(), QStringList({"Work (2)", "Later (0)"}));
    EXPECT_EQ(frmVedivad::instance().lstCategory.ListCount(), 2);
}

TEST_F(CategoryMenuTest, ManyCategoriesRebuildWithoutError)
{
    // 150 categories, then two rebuilds, must still list each one exactly once.
    for (int i = 0; i < 150; ++i)
        db.addCategory(QString("Category %1").arg(i));
    startProgram();
    rebuild();
    rebuild();
    const QStringList captions = categoryCaptions();
    ASSERT_EQ(captions.size(), 150);
    EXPECT_EQ(captions.last(), "Category 149 (0)");
    EXPECT_EQ(frmVedivad::instance().cmbCategory.ListCount(), 150);
}

// More categories than 16-bit indexes reach: all are listed, rebuilt, and open their notes.
TEST_F(CategoryMenuTest, HundredThousandCategoriesStartListAndRebuild)
{
    // The recursive query inserts 100000 categories, named "Category 1" to "Category 100000", in a
    // single statement.
    db.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000)"
            " INSERT INTO tblCat(Name) SELECT 'Category ' || i FROM n");
    // The note goes to category 99999, which holds the menu index 2 + 99998 = 100000.
    db.addNote(NoteRow{99999, "late", "body"});
    const auto listsEveryCategory = [](const char* when) {
        frmVedivad& form = frmVedivad::instance();
        // 2 fixed actions + 100000 category actions = 100002.
        EXPECT_EQ(form.mnuVedivad.qmenu()->actions().size(), 100002) << when;
        EXPECT_EQ(form.mnuLevel2(100000).Caption(), "Category 99999 (1)") << when;
        EXPECT_EQ(form.lstCategory.ListCount(), 100000) << when;
    };
    startProgram();
    listsEveryCategory("at start");
    rebuild();
    listsEveryCategory("after a rebuild");

    frmVedivad::instance().mnuLevel2_Click(100000);
    ASSERT_EQ(modVedivad::NoteWindows.size(), 1u);
    EXPECT_EQ(modVedivad::NoteWindows[0]->Caption(), "late");
}

TEST_F(CategoryMenuTest, NamesGoIntoCaptionsUnchanged)
{
    // The names hold an ampersand, an empty name, 255 characters and several scripts; "R&D" must
    // show as it is, with no escaping.
    const QString names[] = {"R&D", "", QString(255, QChar('x')), QString::fromUtf8("Заметки 笔记 ملاحظات")};
    for (const QString& name : names)
        db.addCategory(name);
    startProgram();
    rebuild();
    QStringList expected;
    for (const QString& name : names)
        expected << name + " (0)";
    EXPECT_EQ(categoryCaptions(), expected);
}

TEST_F(CategoryMenuTest, ChoosingACategoryFromTheMenuOpensItsNotes)
{
    const qint64 work = db.addCategory("Work");
    const qint64 home = db.addCategory("Home");
    addNotes(work, 2);
    addNotes(home, 1);
    startProgram();
    frmVedivad& form = frmVedivad::instance();

    // Work has two notes, so choosing it opens two windows; Home, at index 3, has one.
    form.mnuLevel2_Click(2);
    ASSERT_EQ(modVedivad::NoteWindows.size(), 2u);
    form.mnuLevel2_Click(3);
    EXPECT_FALSE(modVedivad::NoteWindows[1]->IsLoaded()) << "the other category's windows close first";
    EXPECT_TRUE(modVedivad::NoteWindows[0]->IsLoaded());
}

} // namespace
