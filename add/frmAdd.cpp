/*
 * Builds the Add dialog's fixed layout and wires up its two pictures and a timer. The OK picture
 * hides the dialog with modVedivad::DialogResult set to 1 only when both the title and the body
 * hold more than spaces. Otherwise it shows a box naming the blank fields, and the dialog stays
 * open. Cancel only hides the dialog and leaves DialogResult as the caller set it. From
 * construction on, the timer calls KeepTypedNote every 1.5 seconds.
 */
#include "add/frmAdd.h"

#include "app/modVedivad.h"
#include "platform/forms/MsgBox.h"
#include "platform/forms/Strings.h"

#include <QPixmap>

frmAdd::frmAdd()
{
    setCaption("Add jotlet");
    setBorderStyle(forms::BorderStyle::FixedToolWindow);
    setBackColor(0x0080FFFF);
    setClientSize(6000, 3225);

    labTitle.setCaption("TItle:");
    labTitle.Move(60, 90, 1245, 255);
    labTitle.setTabIndex(0);
    labCategory.setCaption("Category:");
    labCategory.Move(60, 420, 1245, 255);
    labCategory.setTabIndex(1);
    labBody.setCaption("Body:");
    labBody.Move(60, 750, 1245, 255);
    labBody.setTabIndex(2);
    txtTitle.Move(1320, 60, 4605, 315);
    txtTitle.setTabIndex(3);
    cmbCategory.Move(1320, 390, 4605, 315);
    cmbCategory.setTabIndex(4);
    txtBody.Move(1320, 720, 4605, 1935);
    txtBody.setTabIndex(5);
    // NewJotlet fills this list in step with cmbCategory, item for item, so a picked ListIndex
    // reads the category's UniqueID here.
    lstCategory.Move(60, 1080, 1215, 1815);
    lstCategory.setTabIndex(6);
    // It carries the categories' identifiers for the caller; nothing for the user to see.
    lstCategory.setVisible(false);
    imgOK.setPicture(QPixmap(":/ok.gif"));
    imgOK.Move(1290, 2760, 1770, 375);
    imgCancel.setPicture(QPixmap(":/cancel.gif"));
    imgCancel.Move(4200, 2760, 1770, 375);

    imgOK.onClick = [this] { imgOK_Click(); };
    imgCancel.onClick = [this] { imgCancel_Click(); };
    tmrKeep.setInterval(1500);
    tmrKeep.onTimer = [this] { tmrKeep_Timer(); };
    // The timer is enabled at construction, before the caller shows the dialog.
    tmrKeep.setEnabled(true);
}

void frmAdd::tmrKeep_Timer()
{
    modVedivad::KeepTypedNote();
}

void frmAdd::imgOK_Click()
{
    // Both fields are trimmed, so a title or body of only spaces counts as blank.
    const bool titleBlank = forms::Trim(txtTitle.Text()).isEmpty();
    const bool bodyBlank = forms::Trim(txtBody.Text()).isEmpty();
    if (!titleBlank && !bodyBlank) {
        modVedivad::DialogResult = 1;
        Hide();
        return;
    }

    // With both fields blank this gives "You must enter a TITLE and a BODY for the Jotlet!"; with
    // only the body blank it gives "You must enter a BODY for the Jotlet!".
    QString message = "You must enter";
    if (titleBlank)
        message += " a TITLE";
    if (bodyBlank) {
        if (titleBlank)
            message += " and";
        message += " a BODY";
    }
    message += " for the Jotlet!";
    forms::MsgBox(message, forms::vbCritical + forms::vbOKOnly);
}

void frmAdd::imgCancel_Click()
{
    // DialogResult keeps the -1 that NewJotlet set before showing the dialog, so the caller's loop
    // stores nothing.
    Hide();
}
