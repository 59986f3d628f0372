#include "platform/forms/MsgBox.h"
#include "platform/forms/Testing.h"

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
    EXPECT_EQ(MsgBox(QStringLiteral("second"), vbYesNo | vbQuestion | vbDefaultButton1, QStringLiteral("Other")), vbYes);
    EXPECT_EQ(MsgBox(QStringLiteral("unanswered")), vbCancel);
    const auto& shown = ft::shownMessages();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].prompt, "Are you sure you wish to delete this jotlet?");
    EXPECT_EQ(shown[0].buttons, vbYesNo | vbQuestion);
    // With no title passed, the recorded title is the program's name.
    EXPECT_EQ(shown[0].title, "Vedivad");
    EXPECT_EQ(shown[1].title, "Other");
    EXPECT_EQ(ft::unansweredMessages(), 1);
    ft::reset();
    EXPECT_TRUE(ft::shownMessages().empty());
}

} // namespace
