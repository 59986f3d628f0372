/*
 * Checks start-up and exit through the tray. The icon appears only after the about box is closed,
 * and the main form is then hidden. The tray record holds fixed values and a tip padded with
 * spaces. One mouse message number alone pops up the menu. A missing database fails after the
 * about box without creating the file, and exit removes the icon and ends with code 0.
 */
#include "app/frmVedivad.h"
#include "app/mdlTray.h"
#include "data/DataError.h"
#include "platform/shell/Tray.h"
#include "tests/support/ProgramTest.h"

#include <QFile>
#include <cstring>

using testsupport::ProgramTest;

namespace {
class StartupTest : public ProgramTest { };
} // namespace

TEST_F(StartupTest, IconComesOnlyAfterTheAboutBoxAndTheMainFormHides)
{
    // Starts true so that, if no modal form ever opens, the check below fails instead of passing
    // by default.
    bool iconDuringAboutBox = true;
    forms::testing::onNextModal([&](forms::Form& form) {
        iconDuringAboutBox = shell::testing::trayIconShown();
        // The hook unloads the about box itself, as a user closing it would, so Main goes on past
        // it.
        form.Unload();
    });
    modVedivad::Main();

    EXPECT_FALSE(iconDuringAboutBox);
    EXPECT_TRUE(shell::testing::trayIconShown());
    EXPECT_EQ(shell::testing::trayTip(), "Vedivad");
    EXPECT_FALSE(frmVedivad::instance().Visible());
}

TEST_F(StartupTest, TrayRecordHoldsTheVersionOneValues)
{
    startProgram();
    const shell::NOTIFYICONDATA& record = mdlTray::TrayIconData;
    EXPECT_EQ(record.cbSize, 88);
    EXPECT_EQ(record.hWnd, frmVedivad::instance().hWnd());
    EXPECT_EQ(record.uID, 1);
    EXPECT_EQ(record.uFlags, 7);
    EXPECT_EQ(record.uCallbackMessage, 512);
    EXPECT_NE(record.hIcon, 0);
    EXPECT_STREQ(record.szTip, "Vedivad");
    // Every byte after the tip's terminating zero, up to the end of the array, must be a space, so
    // the tip is padded with spaces, not zeros.
    for (std::size_t i = std::strlen("Vedivad") + 1; i < sizeof record.szTip; ++i)
        ASSERT_EQ(record.szTip[i], ' ') << "at " << i;
}

TEST_F(StartupTest, OnlyTheRightButtonsReleasePopsUpTheMenu)
{
    startProgram();
    frmVedivad& form = frmVedivad::instance();
    const float twipsPerPixel = forms::Screen::TwipsPerPixelX();
    for (int message : {512, 513, 514, 515, 516, 518, 519, 520, 521, 0, 600}) {
        // The message number travels in the X coordinate, multiplied by TwipsPerPixelX; 0 and 600
        // lie outside the listed run and must not pop up the menu either.
        form.raiseMouseMove(0, 0, message * twipsPerPixel, 0);
        EXPECT_EQ(forms::testing::popupsShown(), 0) << "message " << message;
    }
    // popupsShown counts every popup so far, so 1 also proves that none of the earlier messages
    // raised one.
    form.raiseMouseMove(0, 0, 517 * twipsPerPixel, 0);
    EXPECT_EQ(forms::testing::popupsShown(), 1);
}

TEST_F(StartupTest, MissingDatabaseFailsAfterTheAboutBoxAndCreatesNothing)
{
    // With the file removed before Main, opening it must fail, and the last check shows that
    // start-up does not create an empty database in its place.
    QFile::remove(db.path());
    int aboutBoxes = 0;
    forms::testing::onNextModal([&](forms::Form& form) {
        ++aboutBoxes;
        form.Unload();
    });
    try {
        modVedivad::Main();
        FAIL() << "start-up went on without its database";
    } catch (const data::DataError& error) {
        EXPECT_TRUE(QString(error.what()).contains("Vedivad.mdb")) << error.what();
    }
    EXPECT_EQ(aboutBoxes, 1);
    EXPECT_FALSE(QFile::exists(db.path()));
}

TEST_F(StartupTest, ExitRemovesTheIconAndEnds)
{
    startProgram();
    ASSERT_TRUE(shell::testing::trayIconShown());
    try {
        modVedivad::ExitApp();
        FAIL() << "ExitApp returned";
    } catch (const forms::testing::ProgramEnded& ended) {
        EXPECT_EQ(ended.exitCode, 0);
    }
    EXPECT_FALSE(shell::testing::trayIconShown());
}
