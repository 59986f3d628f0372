#include "notes/frmJotlet.h"

#include "app/modVedivad.h"
#include "platform/shell/Stacking.h"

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
    // Typing is saved 1.5 seconds after the first unsaved keystroke, however long typing goes
    // on: a crash, or a kill, costs at most the last 2 seconds.
    tmrSave.setInterval(TypingSaveMs);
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

    AutoSaveJotlet(*this);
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

QString frmJotlet::BodyToSave() const
{
    return txtBody.Text().isEmpty() ? LastText : txtBody.Text();
}

void frmJotlet::txtBody_Change()
{
    if (txtBody.Text().length() == 0) {
        // What was typed before is saved as the question comes up (see SavePendingJotlets).
        DeleteJotlet(*this);
        return;
    }
    LastText = txtBody.Text();
    // The openings' own changes (DataBusy) store nothing. A save already due is not put off
    // by further keys.
    if (!DataBusy && !tmrSave.Enabled())
        tmrSave.setEnabled(true);
}

void frmJotlet::tmrSave_Timer()
{
    // Another procedure has the shared data control (a dialog is open): try again later.
    if (DataBusy)
        return;
    tmrSave.setEnabled(false);
    AutoSaveJotlet(*this);
}

void frmJotlet::txtBody_DblClick()
{
    QString target = txtBody.SelText();
    OpenLink(target);
}
