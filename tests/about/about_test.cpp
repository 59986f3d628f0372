/*
 * Checks the about box: its version, its centring and its topmost state while it is modally shown,
 * the text of its usage notes, and that closing it by the window behaves like OK.
 */
#include "about/frmLogo.h"
#include "platform/forms/App.h"
#include "platform/shell/Stacking.h"
#include "tests/support/ProgramTest.h"

#include <QRegularExpression>
#include <QWidget>

using testsupport::ProgramTest;

namespace {

class AboutBoxTest : public ProgramTest { };

TEST_F(AboutBoxTest, ShowsVersionAndUsageNotesCentredAndOnTopWhileOpen)
{
    auto logo = std::make_shared<frmLogo>();
    bool topmostWhileOpen = false;
    // This runs inside the modal show, so the checks see the box while it is open; the OK click
    // then ends the show.
    forms::testing::onNextModal([&](forms::Form&) {
        topmostWhileOpen = shell::isTopmost(logo->hWnd());
        EXPECT_EQ(logo->labVersion.Caption(), "Version: 2.2.12");
        EXPECT_EQ(logo->Top(), (forms::Screen::Height() - logo->Height()) / 2);
        EXPECT_EQ(logo->Left(), (forms::Screen::Width() - logo->Width()) / 2);
        logo->cmdOK.Click();
    });
    logo->Show(forms::vbModal);

    EXPECT_TRUE(topmostWhileOpen);
    EXPECT_FALSE(logo->IsLoaded());
    EXPECT_FALSE(shell::isTopmost(logo->hWnd()));
}

TEST_F(AboutBoxTest, UsageNotesHaveTheirTwentyThreeLines)
{
    auto logo = std::make_shared<frmLogo>();
    // Splitting on an optional carriage return accepts either line ending. A final break leaves
    // one empty element, which is removed before counting.
    QStringList lines = logo->txtLogo.Text().split(QRegularExpression("\r?\n"));
    ASSERT_EQ(lines.takeLast(), "") << "the last line ends with a line break";
    ASSERT_EQ(lines.size(), 23);
    EXPECT_EQ(lines[0], "BETA RELEASE");
    EXPECT_EQ(lines[1], QString(53, '='));
    EXPECT_EQ(lines[8], "ADD NEW VEDIVAD BY SELECTING \"NEW\".");
    EXPECT_EQ(lines[3], "");
    EXPECT_EQ(lines[22], "THANK YOU");
}

TEST_F(AboutBoxTest, ClosingTheBoxAnyOtherWayGoesOnLikeOk)
{
    auto logo = std::make_shared<frmLogo>();
    // Closing the window directly, instead of clicking OK, must still unload the box and drop its
    // topmost state.
    forms::testing::onNextModal([&](forms::Form&) { logo->widget()->close(); });
    logo->Show(forms::vbModal);
    EXPECT_FALSE(logo->IsLoaded());
    EXPECT_FALSE(shell::isTopmost(logo->hWnd()));
}

} // namespace
