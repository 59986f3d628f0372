/*
 * Tests the Add dialog on its own: its captions and size, the refusal of a blank title or body
 * with the fields kept, Cancel after a refusal, and the length limits of the title and body boxes.
 * Each test shows the dialog modally through runDialog and does the user's part inside the show.
 */
#include "add/frmAdd.h"
#include "tests/support/ProgramTest.h"

#include <QLabel>
#include <QTest>
#include <QWidget>
#include <ostream>

using testsupport::ProgramTest;

namespace {

class AddDialogTest : public ProgramTest {
protected:
    // Shows the dialog modally as its caller does, DialogResult at -1, and runs the
    // user's part inside the modal show.
    void runDialog(const std::function<void(frmAdd&)>& user)
    {
        // The result is reset first, so a 1 afterwards can only come from the dialog's OK.
        modVedivad::DialogResult = -1;
        forms::testing::onNextModal([&](forms::Form&) { user(*dialog); });
        dialog->Show(forms::vbModal);
    }

    // A fresh dialog for each test. It stays loaded after hiding, so its fields can still be read
    // once the show returns.
    std::shared_ptr<frmAdd> dialog = std::make_shared<frmAdd>();
};

TEST_F(AddDialogTest, HasItsCaptionLabelsAndClientArea)
{
    EXPECT_EQ(dialog->Caption(), "Add jotlet");
    EXPECT_EQ(dialog->labTitle.Caption(), "TItle:");
    EXPECT_EQ(dialog->labCategory.Caption(), "Category:");
    EXPECT_EQ(dialog->labBody.Caption(), "Body:");
    EXPECT_EQ(dialog->ScaleWidth(), 6000);
    EXPECT_EQ(dialog->ScaleHeight(), 3225);
    // Both pictures are expected to be labels holding 118 by 25 pixmaps.
    for (forms::Image* picture : {&dialog->imgOK, &dialog->imgCancel}) {
        auto* label = qobject_cast<QLabel*>(picture->widget());
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->pixmap().size(), QSize(118, 25)) << "the picture is built into the program";
    }
}

struct Refusal {
    const char* title;
    const char* body;
    const char* message;
};

// Names each parameter by its expected message in the test output.
void PrintTo(const Refusal& refusal, std::ostream* out)
{
    *out << '"' << refusal.message << '"';
}

class AddDialogRefusalTest : public AddDialogTest, public ::testing::WithParamInterface<Refusal> { };

TEST_P(AddDialogRefusalTest, BlankTitleOrBodyIsRefusedAndEverythingTypedStays)
{
    const QString title = GetParam().title;
    const QString body = GetParam().body;
    // Queues the answer for the single refusal box that the first OK should raise.
    forms::testing::queueMsgBoxAnswer(forms::vbOK);
    runDialog([&](frmAdd& form) {
        form.txtTitle.setText(title);
        form.cmbCategory.setText("Home");
        form.txtBody.setText(body);
        form.imgOK.Click();

        // Checked inside the show: after the refusal the dialog is still open, the result is
        // untouched and every field is as typed.
        ASSERT_EQ(forms::testing::shownMessages().size(), 1u);
        const auto& shown = forms::testing::shownMessages().front();
        EXPECT_EQ(shown.prompt, GetParam().message);
        EXPECT_EQ(shown.buttons, forms::vbCritical + forms::vbOKOnly);
        EXPECT_EQ(shown.title, "Vedivad");
        EXPECT_TRUE(form.Visible());
        EXPECT_EQ(modVedivad::DialogResult, -1);
        EXPECT_EQ(form.txtTitle.Text(), title);
        EXPECT_EQ(form.cmbCategory.Text(), "Home");
        EXPECT_EQ(form.txtBody.Text(), body);

        // Appending a word makes both fields non-blank, so this OK is accepted and ends the show
        // without another box.
        form.txtTitle.setText(title + "Shopping");
        form.txtBody.setText(body + "Milk");
        form.imgOK.Click();
    });
    EXPECT_EQ(modVedivad::DialogResult, 1);
    EXPECT_FALSE(dialog->Visible());
    EXPECT_TRUE(dialog->IsLoaded()) << "OK hides the dialog; its caller unloads it";
    EXPECT_EQ(forms::testing::shownMessages().size(), 1u);
}

// Spaces only count as blank, and so does an empty text; the third case has both fields blank and
// gets the combined message.
INSTANTIATE_TEST_SUITE_P(ThreeMessages, AddDialogRefusalTest,
                         ::testing::Values(Refusal{"   ", "Milk", "You must enter a TITLE for the Jotlet!"},
                                           Refusal{"Shopping", "    ", "You must enter a BODY for the Jotlet!"},
                                           Refusal{" ", "", "You must enter a TITLE and a BODY for the Jotlet!"}));

// The body holds no space at all, and no category is set, yet the OK is accepted.
TEST_F(AddDialogTest, BodyOfLineBreaksAndTabsIsNotBlankAndCategoryMayBeEmpty)
{
    runDialog([](frmAdd& form) {
        form.txtTitle.setText("Title");
        form.txtBody.setText("\n\n\t");
        form.imgOK.Click();
    });
    EXPECT_EQ(modVedivad::DialogResult, 1);
    EXPECT_TRUE(forms::testing::shownMessages().empty());
}

TEST_F(AddDialogTest, CancelAfterARefusalLeavesDialogResultAtMinusOne)
{
    forms::testing::queueMsgBoxAnswer(forms::vbOK);
    runDialog([](frmAdd& form) {
        form.txtTitle.setText("Title");
        // The body is empty, so this OK is refused; Cancel then closes the dialog without touching
        // the result.
        form.imgOK.Click();
        form.imgCancel.Click();
    });
    EXPECT_EQ(modVedivad::DialogResult, -1);
    EXPECT_FALSE(dialog->Visible());
    EXPECT_EQ(forms::testing::shownMessages().size(), 1u);
}

TEST_F(AddDialogTest, TitleTakes255CharactersAndBody30000)
{
    runDialog([](frmAdd& form) {
        form.txtTitle.SetFocus();
        // 256 characters are typed; the title box keeps 255, so the final c is dropped.
        QTest::keyClicks(form.txtTitle.widget(), QString(254, 'a') + "bc");
        form.txtBody.setText(QString(29998, 'x'));
        form.txtBody.SetFocus();
        // Ctrl+End puts the caret after the 29998 characters; of the three typed, only y and z fit
        // under 30000.
        QTest::keyClick(form.txtBody.widget(), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(form.txtBody.widget(), "yz!");
        form.imgCancel.Click();
    });
    EXPECT_EQ(dialog->txtTitle.Text(), QString(254, 'a') + "b");
    EXPECT_EQ(dialog->txtBody.Text(), QString(29998, 'x') + "yz");
}

} // namespace
