#include "notes/frmJotlet.h"

#include "app/modVedivad.h"
#include "platform/shell/Shell.h"

using namespace modVedivad;

frmJotlet::frmJotlet()
{
    setBorderStyle(forms::BorderStyle::SizableToolWindow);
    setBackColor(0x0080FFFF);
    setClientSize(2000, 2000);
    txtBody.Move(0, 0, 2000, 2000);
    txtBody.setBackColor(0x0080FFFF);
    txtBody.setTabIndex(0);
    txtBody.Change = [this] { txtBody_Change(); };
    txtBody.DblClick = [this] { txtBody_DblClick(); };
    // Typing is saved within 2 seconds of the last keystroke.
    tmrSave.setInterval(1500);
    tmrSave.onTimer = [this] { tmrSave_Timer(); };
}

void frmJotlet::Form_Load()
{
    shell::SetWindowPos(hWnd(), shell::HWND_TOPMOST, 0, 0, 0, 0, shell::SWP_NOSIZE | shell::SWP_NOMOVE);
}

// Each size set below raises Form_Resize again, inside this run.
void frmJotlet::Form_Resize()
{
    if (Width() > 1860)
        txtBody.setWidth(ScaleWidth());
    else
        setWidth(1860);

    if (Height() > 1000)
        txtBody.setHeight(ScaleHeight());
    else
        setHeight(1000);

    SaveJotlet(*this);
}

void frmJotlet::Form_QueryUnload(int16_t& Cancel, int16_t UnloadMode)
{
    (void)UnloadMode;
    if (UnloadingAll)
        return;
    if (!DeleteJotlet(*this))
        Cancel = true;
}

void frmJotlet::Form_Unload(int16_t& Cancel)
{
    SaveJotlet(*this);
    // A note that could not be saved keeps its window, and the text in it.
    if (!SaveFailure.isEmpty()) {
        Cancel = true;
        return;
    }
    shell::SetWindowPos(hWnd(), shell::HWND_NOTOPMOST, 0, 0, 0, 0, shell::SWP_NOSIZE | shell::SWP_NOMOVE);
}

void frmJotlet::txtBody_Change()
{
    // The count towards the save starts again at every change; the openings' own changes
    // (DataBusy) store nothing.
    tmrSave.setEnabled(false);
    if (txtBody.Text().length() == 0)
        DeleteJotlet(*this);
    else if (!DataBusy)
        tmrSave.setEnabled(true);
}

// One save per pause in typing, never of an empty body (that one awaits the deletion
// question's answer) and never a question.
void frmJotlet::tmrSave_Timer()
{
    // Another procedure has the shared data control (a dialog is open): try again later.
    if (DataBusy)
        return;
    tmrSave.setEnabled(false);
    if (txtBody.Text().length() != 0)
        SaveJotlet(*this);
}

void frmJotlet::txtBody_DblClick()
{
    QString target = txtBody.SelText();
    OpenLink(target);
}
