/*
 * Builds the hidden main form and routes its buttons and its popup menu to the module's
 * procedures. The constructor sets captions and icons, loads both menu levels and ties each click
 * to a handler. instance() creates and loads the single form on first use. Loading puts up the
 * tray icon with WM_MOUSEMOVE as its callback message, so tray events arrive as mouse moves on
 * this form. Unloading the form ends the program through EndProgram.
 */
#include "app/frmVedivad.h"

#include "app/mdlTray.h"
#include "app/modVedivad.h"
#include "platform/forms/App.h"
#include "platform/shell/Tray.h"

#include <QIcon>

namespace {
// Shared so that resetInstance can drop the form while instance() hands out plain references; a
// reference taken before a reset must not be used after it.
std::shared_ptr<frmVedivad> theInstance;
}

frmVedivad::frmVedivad()
{
    setCaption("Form1");
    setStartWindowState(forms::vbMinimized);
    setShowInTaskbar(false);
    QIcon icon;
    icon.addFile(":/icons/vedivad-16.png");
    icon.addFile(":/icons/vedivad-32.png");
    icon.addFile(":/icons/vedivad-64.png");
    setIcon(icon);

    cmdNew.setCaption("New");
    cmdShow.setCaption("Show");
    Command1.setCaption("Command1");
    cmdNew.onClick = [this] { cmdNew_Click(); };
    cmdShow.onClick = [this] { cmdShow_Click(); };
    Command1.onClick = [this] { Command1_Click(); };

    mnuLevel1.Load(0);
    mnuLevel1(0).setCaption("&New");
    mnuLevel1.Load(1);
    mnuLevel1(1).setCaption("&Vedivad");
    mnuLevel1(1).setSubmenu(mnuVedivad);
    mnuLevel1.Load(2);
    mnuLevel1(2).setCaption("&Exit");
    mnuLevel2.Load(0);
    mnuLevel2(0).setCaption("&Hide all");
    mnuLevel2.Load(1);
    mnuLevel2(1).setCaption("&Search all");
    mnuLevel1.Click = [this](int32_t Index) { mnuLevel1_Click(Index); };
    mnuLevel2.Click = [this](int32_t Index) { mnuLevel2_Click(Index); };
}

frmVedivad& frmVedivad::instance()
{
    // The first reference creates and loads the form, as the runtime does for a form's
    // default instance; loading adds the tray icon.
    if (!theInstance) {
        theInstance = std::make_shared<frmVedivad>();
        // Load runs Form_Load, which adds the tray icon, so the icon appears only once the form
        // exists.
        theInstance->Load();
    }
    return *theInstance;
}

void frmVedivad::resetInstance()
{
    theInstance.reset();
}

void frmVedivad::Form_Load()
{
    mdlTray::AddTrayIcon(hWnd(), Icon(), "Vedivad", shell::WM_MOUSEMOVE);
}

void frmVedivad::Form_MouseMove(int16_t, int16_t, float X, float)
{
    // The tray reports its mouse messages as this form's mouse moves: X holds the
    // message number in pixels.
    const float message = X / forms::Screen::TwipsPerPixelX();
    // Only a right-button release opens the menu; every other tray message passes without effect.
    if (message == shell::WM_RBUTTONUP)
        PopupMenu(mnuMain);
}

void frmVedivad::Form_Click()
{
    PopupMenu(mnuMain, forms::vbPopupMenuRightButton);
}

void frmVedivad::Form_Resize()
{
    // Minimizing hides the form, so it never stands in the taskbar; any other state shows it
    // again.
    if (windowState() == forms::vbMinimized)
        Hide();
    else
        Show();
}

void frmVedivad::Form_Unload(int16_t&)
{
    // Closing the main form ends the whole program, not just this window.
    modVedivad::EndProgram(0);
}

void frmVedivad::cmdNew_Click()
{
    modVedivad::NewJotlet();
}

void frmVedivad::cmdShow_Click()
{
    modVedivad::ShowSelectedCategory();
}

void frmVedivad::Command1_Click()
{
    modVedivad::HideAll();
}

void frmVedivad::mnuLevel1_Click(int32_t Index)
{
    switch (Index) {
    case 0:
        modVedivad::NewJotlet();
        break;
    case 2:
        modVedivad::ExitApp();
        break;
    default: // "&Vedivad" only opens its submenu
        break;
    }
}

void frmVedivad::mnuLevel2_Click(int32_t Index)
{
    switch (Index) {
    case 0:
        modVedivad::HideAll();
        break;
    case 1:
        modVedivad::SearchAll();
        break;
    default: {
        // Hides every open note window first, so only the chosen category's notes stay on screen.
        modVedivad::HideAll();
        // The first two submenu items are "Hide all" and "Search all", so the category items start
        // at Index 2: Index 5 gives position 3. ShowCategory takes a reference, so the value needs
        // a named variable.
        int32_t position = Index - 2;
        modVedivad::ShowCategory(position);
        break;
    }
    }
}
