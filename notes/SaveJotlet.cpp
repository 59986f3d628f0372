#include "app/Log.h"
#include "app/frmVedivad.h"
#include "app/modVedivad.h"
#include "data/BusyWait.h"
#include "data/DataError.h"
#include "notes/frmJotlet.h"
#include "platform/forms/Strings.h"

#include <cmath>

namespace modVedivad {

namespace {

// The nearest whole number, halves to the even neighbour (the default rounding mode).
int32_t CLng(float twips)
{
    return static_cast<int32_t>(std::nearbyint(twips));
}

// Writes the window's body, position and size to its row; a data error is thrown.
void StoreJotlet(frmJotlet& window)
{
    data::DataControl& adoControl = frmVedivad::instance().adoControl;
    adoControl.setRecordSource("SELECT * FROM [tblVedivad] WHERE [UniqueID] = "
                               + QString::number(window.Tag().toInt()));
    adoControl.Refresh();
    data::Recordset& recordset = adoControl.recordset();
    const QString body = window.BodyToSave();
    const bool edited = body != window.StoredBody;
    if (recordset.Eof()) {
        // The row is gone (the note was deleted in another window or by another program):
        // only text typed since is worth a word.
        if (edited)
            throw data::DataError("the note is no longer in the database: it was deleted while its window was open.");
        return;
    }
    // A body the user did not change stays exactly as stored (its bytes, its line ends).
    if (edited)
        recordset.setField("Body", forms::Trim(body));
    recordset.setField("WindowTop", CLng(window.Top()));
    recordset.setField("WindowLeft", CLng(window.Left()));
    recordset.setField("WindowHeight", CLng(window.Height()));
    recordset.setField("WindowWidth", CLng(window.Width()));
    recordset.Update();
    window.StoredBody = body;
}

} // namespace

// A save that fails never ends the program: the window keeps the text and the reason.
void SaveJotlet(frmJotlet& window)
{
    if (DataBusy)
        return;
    try {
        StoreJotlet(window);
        window.SaveFailure.clear();
        if (UnsavedWindows().empty())
            ReportedSaveFault.clear();
    } catch (const data::FileReplaced& error) {
        EndOnReplacedDatabase(QString::fromUtf8(error.what()));
    } catch (const data::DataError& error) {
        window.SaveFailure = QString::fromUtf8(error.what());
        qCWarning(lcApp).noquote() << "The note" << window.Tag() << window.Caption()
                                   << "was not saved:" << window.SaveFailure;
        // "Hide all" and the end of the program name every unsaved note at once; otherwise
        // the user hears of a fault once, whichever notes and pauses meet it, until saves
        // succeed again.
        if (!UnloadingAll && window.SaveFailure != ReportedSaveFault) {
            ReportedSaveFault = window.SaveFailure;
            ReportUnsaved({&window});
        }
    }
}

// A save the user did not ask for (a pause in typing, a resize) waits only briefly for another
// program's lock, so that the window never freezes; a failed one is tried again a few seconds
// later, and typing is saved 1.5 seconds after its first key again once a save works.
void AutoSaveJotlet(frmJotlet& window)
{
    if (DataBusy)
        return;
    {
        data::BusyDeadline brief(AutoSaveLockWait);
        SaveJotlet(window);
    }
    if (!window.IsLoaded())
        return;
    const bool failed = !window.SaveFailure.isEmpty();
    window.tmrSave.setInterval(failed ? AutoSaveRetryMs : TypingSaveMs);
    window.tmrSave.setEnabled(failed);
}

// Before a question or a dialog takes over, every save that typing has made due is done: the
// answer may never come (the session ends, the program is killed).
void SavePendingJotlets()
{
    for (const auto& window : std::vector(NoteWindows)) {
        if (window && window->IsLoaded() && window->tmrSave.Enabled() && window->SaveFailure.isEmpty()) {
            window->tmrSave.setEnabled(false);
            AutoSaveJotlet(*window);
        }
    }
}

} // namespace modVedivad
