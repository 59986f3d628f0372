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
    (void)Cancel;
    SaveJotlet(*this);
    shell::SetWindowPos(hWnd(), shell::HWND_NOTOPMOST, 0, 0, 0, 0, shell::SWP_NOSIZE | shell::SWP_NOMOVE);
}

void frmJotlet::txtBody_Change()
{
    if (txtBody.Text().length() == 0)
        DeleteJotlet(*this);
}

void frmJotlet::txtBody_DblClick()
{
    QString target = txtBody.SelText();
    OpenLink(target);
}
