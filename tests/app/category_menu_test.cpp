#include "app/frmVedivad.h"
#include "notes/frmJotlet.h"
#include "tests/support/ProgramTest.h"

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
        for (int16_t i = 2; i <= form.mnuLevel2.UBound(); ++i)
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
        modVedivad::ClearCategoryMenu();
        modVedivad::LoadCategoryMenu();
    }
};

TEST_F(CategoryMenuTest, WithoutCategoriesOnlyTheTwoFixedItemsRemain)
{
    startProgram();
    frmVedivad& form = frmVedivad::instance();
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

TEST_F(CategoryMenuTest, NamesGoIntoCaptionsUnchanged)
{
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

    form.mnuLevel2_Click(2);
    ASSERT_EQ(modVedivad::NoteWindows.size(), 2u);
    form.mnuLevel2_Click(3);
    EXPECT_FALSE(modVedivad::NoteWindows[1]->IsLoaded()) << "the other category's windows close first";
    EXPECT_TRUE(modVedivad::NoteWindows[0]->IsLoaded());
}

} // namespace
