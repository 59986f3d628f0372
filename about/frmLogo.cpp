/*
 * Lays out the about box in its constructor: a logo picture, a version label, a text box holding
 * fixed usage notes and an OK button. Form_Load fills in the version from the application's major,
 * minor and revision numbers, centres the form on the screen and makes it topmost. OK unloads the
 * box, and Form_Unload takes away the topmost state, so that state lasts only while the box is
 * loaded.
 */
#include "about/frmLogo.h"

#include "app/modVedivad.h"
#include "platform/forms/App.h"
#include "platform/shell/Stacking.h"

#include <QIcon>
#include <QPixmap>

namespace {

// The constructor puts this into txtLogo once, and nothing in the form changes it later.
const char* const UsageNotes = "BETA RELEASE\r\n"
                               "=====================================================\r\n"
                               "NOTES:\r\n"
                               "\r\n"
                               "START VEDIVAD...IT WILL MINIMIZE TO THE SYSTEM TRAY.\r\n"
                               "\r\n"
                               "RIGHT CLICK ON THE VEDIVAD ICON TO OPEN THE MENU.\r\n"
                               "\r\n"
                               "ADD NEW VEDIVAD BY SELECTING \"NEW\".\r\n"
                               "\r\n"
                               "IN THE ADD DIALOG, YOU CAN ADD A NEW CATEGORY JUST BY\r\n"
                               "TYPING IT...OR SELECT AN EXISTING CATEGORY.\r\n"
                               "\r\n"
                               "TO DELETE A JOTLET, EITHER CLICK THE X TO CLOSE THE\r\n"
                               "WINDOW OR DELETE ALL IT'S TEXT...YOU WILL BE PROMPTED\r\n"
                               "TO DELETE THE JOTLET.\r\n"
                               "\r\n"
                               "TO DELETE A JOTLET CATEGORY, DELETE IT'S LAST JOTLET...\r\n"
                               "YOU WILL BE PROMPTED TO DELETE THE CATEGORY.\r\n"
                               "\r\n"
                               "VEDIVAD WINDOWS LOAD AS TOPMOST, ABOVE ALL OTHER WINDOWS.\r\n"
                               "\r\n"
                               "THANK YOU\r\n";

} // namespace

frmLogo::frmLogo()
{
    setCaption("");
    setBorderStyle(forms::BorderStyle::FixedDialog);
    setIcon(QIcon());
    setBackColor(0x00FFFFFF);
    setClientSize(6720, 6135);

    imgLogo.setPicture(QPixmap(":/logo.png"));
    imgLogo.Move(780, 0, 5175, 2040);
    labVersion.setAlignmentCenter();
    labVersion.Move(750, 2100, 5265, 315);
    labVersion.setTabIndex(2);
    txtLogo.Move(210, 2460, 6315, 3135);
    // The tab order is the notes first (0), then OK (1), then the version label (2), so the text
    // box takes the focus first.
    txtLogo.setTabIndex(0);
    txtLogo.setText(UsageNotes);
    cmdOK.setCaption("OK");
    cmdOK.Move(2700, 5700, 1245, 345);
    cmdOK.setTabIndex(1);
    // The button is a member of the form and goes when the form goes, so the captured this is
    // valid whenever the button can fire.
    cmdOK.onClick = [this] { cmdOK_Click(); };
}

void frmLogo::Form_Load()
{
    // The version is built at load time from the application's numbers: Major 1, Minor 2 and
    // Revision 3 give "Version: 1.2.3".
    labVersion.setCaption("Version: " + QString::number(forms::App::Major()) + "."
                          + QString::number(forms::App::Minor()) + "." + QString::number(forms::App::Revision()));
    modVedivad::CenterForm(*this);
    // With SWP_NOSIZE and SWP_NOMOVE the four zeros are ignored, so only the z-order changes and
    // the position CenterForm just set stays.
    shell::SetWindowPos(hWnd(), shell::HWND_TOPMOST, 0, 0, 0, 0, shell::SWP_NOSIZE | shell::SWP_NOMOVE);
}

void frmLogo::cmdOK_Click()
{
    // Closes the box; Form_Unload then undoes the topmost state that Form_Load set.
    Unload();
}

void frmLogo::Form_Unload(int16_t&)
{
    // Cancel is left as it came, so the unload goes ahead; the window only drops back to the
    // normal z-order.
    shell::SetWindowPos(hWnd(), shell::HWND_NOTOPMOST, 0, 0, 0, 0, shell::SWP_NOSIZE | shell::SWP_NOMOVE);
}
