#include "platform/forms/Form.h"
#include "platform/forms/MsgBox.h"
#include "platform/forms/Testing.h"
#include "tests/support/TestPlatform.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace forms;
namespace ft = forms::testing;

namespace {

TEST(MsgBoxTest, AnswersFromTheQueueAndRecordsEveryBox)
{
    ft::reset();
    ft::queueMsgBoxAnswer(vbNo);
    ft::queueMsgBoxAnswer(vbYes);
    EXPECT_EQ(MsgBox(QStringLiteral("Are you sure you wish to delete this jotlet?"), vbYesNo | vbQuestion), vbNo);
    EXPECT_EQ(MsgBox(QStringLiteral("second"), vbYesNo | vbQuestion | vbDefaultButton1, QStringLiteral("Other")),
              vbYes);
    EXPECT_EQ(MsgBox(QStringLiteral("unanswered")), vbCancel);
    const auto& shown = ft::shownMessages();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].prompt, "Are you sure you wish to delete this jotlet?");
    EXPECT_EQ(shown[0].buttons, vbYesNo | vbQuestion);
    EXPECT_EQ(shown[0].title, "Vedivad");
    EXPECT_EQ(shown[1].title, "Other");
    EXPECT_EQ(ft::unansweredMessages(), 1);
    ft::reset();
    EXPECT_TRUE(ft::shownMessages().empty());
}

// A form such as a note window or the Add dialog.
class PlainForm : public Form {
public:
    PlainForm() { setBorderStyle(BorderStyle::FixedToolWindow); }
};

bool becomesActive(QWidget* window)
{
    return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; });
}

// Shows a box with the handler run while it is open, and answers it with its button.
MsgBoxResult showBox(std::function<void(QMessageBox&)> whileOpen)
{
    ft::onNextMsgBox([whileOpen](QMessageBox& box) {
        whileOpen(box);
        box.buttons().front()->click();
    });
    return MsgBox(QStringLiteral("You must enter a TITLE for the Jotlet!"), vbCritical | vbOKOnly);
}

// Shows the forms modally, each inside the one before, and runs the last step inside the last.
void insideModalForms(const std::vector<std::shared_ptr<PlainForm>>& forms, size_t from,
                      const std::function<void()>& last)
{
    if (from == forms.size()) {
        last();
        return;
    }
    ft::onNextModal([&](Form& form) {
        insideModalForms(forms, from + 1, last);
        form.Hide();
    });
    forms[from]->Show(vbModal);
}

class MsgBoxOverModalForms : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { ft::reset(); }
};

// A box belongs to the form shown modally last, over whose window it is drawn; with no form
// shown modally it has no owner. Either way it stays on top and takes the focus.
TEST_P(MsgBoxOverModalForms, BelongsToTheInnermostModalFormAndTakesTheFocus)
{
    auto note = std::make_shared<PlainForm>();
    note->Show();
    std::vector<std::shared_ptr<PlainForm>> dialogs(static_cast<size_t>(GetParam()));
    std::generate(dialogs.begin(), dialogs.end(), [] { return std::make_shared<PlainForm>(); });
    QWidget* owner = nullptr;
    bool onTop = false, tookFocus = false;
    insideModalForms(dialogs, 0, [&] {
        EXPECT_EQ(showBox([&](QMessageBox& box) {
                      owner = box.parentWidget();
                      onTop = box.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
                      tookFocus = becomesActive(&box);
                  }),
                  vbOK);
    });
    EXPECT_EQ(owner, dialogs.empty() ? nullptr : dialogs.back()->widget());
    EXPECT_TRUE(onTop);
    EXPECT_TRUE(tookFocus);
    EXPECT_EQ(ft::modalsLeftOpen(), 0);
    for (const auto& dialog : dialogs)
        dialog->Unload();
    note->Unload();
}

INSTANTIATE_TEST_SUITE_P(Nested, MsgBoxOverModalForms, ::testing::Values(0, 1, 2));

// When the box closes, the window that was active as it opened is active again.
TEST(MsgBoxTest, GivesTheFocusBackToTheWindowThatHadIt)
{
    ft::reset();
    auto first = std::make_shared<PlainForm>();
    auto second = std::make_shared<PlainForm>();
    first->Show();
    second->Show();
    testsupport::deliverQueued(); // the activation of the last shown
    first->widget()->activateWindow();
    ASSERT_TRUE(becomesActive(first->widget()));
    bool boxTookFocus = false;
    showBox([&](QMessageBox& box) { boxTookFocus = becomesActive(&box); });
    EXPECT_TRUE(boxTookFocus);
    EXPECT_TRUE(becomesActive(first->widget()));
    first->Unload();
    second->Unload();
}

} // namespace
