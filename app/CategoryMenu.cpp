/*
 * Rebuilds the category part of the tray form, and ends the program. LoadCategoryMenu reads tblCat
 * through adoControl and counts each category's notes through cntControl. For each category it
 * adds the UniqueID to lstCategory, the name to cmbCategory and a menu item from index 2 on, so
 * list index k matches menu item k + 2. ClearCategoryMenu empties all three, and callers clear
 * before loading again. ExitApp stops while any open window still holds unsaved text.
 */
#include "app/Backups.h"
#include "app/frmVedivad.h"
#include "app/mdlTray.h"
#include "app/modVedivad.h"
#include "platform/forms/App.h"
#include "platform/forms/ErrorBoundary.h"

namespace modVedivad {

void LoadCategoryMenu()
{
    frmVedivad& form = frmVedivad::instance();
    data::Recordset& categories = form.adoControl.recordset();
    data::Recordset& notes = form.cntControl.recordset();

    form.adoControl.setRecordSource("SELECT * FROM [tblCat]");
    form.adoControl.Refresh();
    // Indexes 0 and 1 of mnuLevel2 are other items of the menu; the first category takes 2.
    int32_t menuIndex = 2;
    while (!categories.Eof()) {
        const QString id = categories.Field("UniqueID").toString();
        const QString name = categories.Field("Name").toString();
        form.cntControl.setRecordSource("SELECT * FROM [tblVedivad] WHERE [CatID] = " + id);
        form.cntControl.Refresh();
        // When the category has notes, the cursor moves to the last row before RecordCount goes
        // into the caption; three notes in "Work" read "Work (3)".
        if (notes.RecordCount() != 0)
            notes.MoveLast();
        form.lstCategory.AddItem(id);
        form.cmbCategory.AddItem(name);
        form.mnuLevel2.Load(menuIndex);
        form.mnuLevel2(menuIndex).setCaption(name + " (" + QString::number(notes.RecordCount()) + ")");
        menuIndex += 1;
        categories.MoveNext();
    }
    form.cmbCategory.setListIndex(-1);
}

void ClearCategoryMenu()
{
    frmVedivad& form = frmVedivad::instance();
    forms::ResumeNext("clearing the list of categories", [&] { form.lstCategory.Clear(); });
    forms::ResumeNext("clearing the box of categories", [&] { form.cmbCategory.Clear(); });
    // Every category item goes, however many categories there are.
    const int32_t last = form.mnuLevel2.UBound();
    // The upper bound is read once, before any unloading; each removal, like each clear above,
    // runs under ResumeNext.
    for (int32_t index = 2; index <= last; ++index)
        forms::ResumeNext("removing a category's menu item", [&] { form.mnuLevel2.Unload(index); });
}

void ExitApp()
{
    HideAll();
    // Typed text that exists only in a window keeps the program running (HideAll said why).
    if (!UnsavedWindows().empty())
        return;
    mdlTray::RemoveTrayIcon();
    // The database is closed before BackUpAtExit copies it, as that function's header requires.
    CloseDatabase();
    BackUpAtExit();
    forms::End(0);
}

} // namespace modVedivad
