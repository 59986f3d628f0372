#include "app/Log.h"
#include "app/frmVedivad.h"
#include "app/modVedivad.h"
#include "data/DataError.h"
#include "notes/frmJotlet.h"
#include "platform/forms/MsgBox.h"

namespace modVedivad {

namespace {

// Closes the window of a deleted note: it neither asks nor saves on the way out.
void CloseDeletedWindow(frmJotlet& window)
{
    window.SaveFailure.clear(); // nothing of it is left to save
    DataBusy = true;
    UnloadingAll = true;
    window.Unload();
    UnloadingAll = false;
    DataBusy = false;
}

// Deletes the recordset's current row; a deletion the database refuses (a full disk, a lock
// held too long) is reported, and false returned: what is in the window is kept.
bool DeleteRow(data::Recordset& recordset, const QString& what)
{
    try {
        recordset.Delete();
        return true;
    } catch (const data::FileReplaced& error) {
        EndOnReplacedDatabase(QString::fromUtf8(error.what()));
    } catch (const data::DataError& error) {
        qCWarning(lcApp).noquote() << what << "was not deleted:" << error.what();
        forms::MsgBox(QString::fromUtf8(error.what()) + "\n\n" + what + " was not deleted.",
                      forms::vbCritical + forms::vbOKOnly);
        return false;
    }
}

} // namespace

bool DeleteJotlet(frmJotlet& window)
{
    if (DataBusy)
        return false;
    if (forms::MsgBox("Are you sure you wish to delete this jotlet?", forms::vbYesNo + forms::vbQuestion)
        != forms::vbYes)
        return false;

    data::DataControl& adoControl = frmVedivad::instance().adoControl;
    adoControl.setRecordSource("SELECT * FROM [tblVedivad] WHERE [UniqueID] = "
                               + QString::number(window.Tag().toInt()));
    adoControl.Refresh();
    data::Recordset& recordset = adoControl.recordset();

    // Another window of the same note deleted it already: only this window closes.
    if (recordset.Eof()) {
        CloseDeletedWindow(window);
        return true;
    }

    const int32_t catId = recordset.Field("CatID").toInt();
    if (!DeleteRow(recordset, "The jotlet"))
        return false;
    CloseDeletedWindow(window);

    adoControl.setRecordSource("SELECT * FROM [tblVedivad] WHERE [CatID] = " + QString::number(catId));
    adoControl.Refresh();
    if (adoControl.recordset().RecordCount() == 0) {
        if (forms::MsgBox("There are no more jotlets for this category.  Do you wish to delete the category?",
                          forms::vbYesNo + forms::vbQuestion)
            == forms::vbYes) {
            adoControl.setRecordSource("SELECT * FROM [tblCat] WHERE [UniqueID] = " + QString::number(catId));
            adoControl.Refresh();
            if (!adoControl.recordset().Eof())
                DeleteRow(adoControl.recordset(), "The category");
        }
    }

    ClearCategoryMenu();
    LoadCategoryMenu();
    return true;
}

} // namespace modVedivad
