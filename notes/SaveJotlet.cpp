#include "app/frmVedivad.h"
#include "app/modVedivad.h"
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
    adoControl.setRecordSource("SELECT * FROM [tblVedivad] WHERE [UniqueID] = " + QString::number(window.Tag().toInt()));
    adoControl.Refresh();
    data::Recordset& recordset = adoControl.recordset();
    const QString body = window.txtBody.Text();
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
    const bool failingAlready = !window.SaveFailure.isEmpty();
    try {
        StoreJotlet(window);
        window.SaveFailure.clear();
    } catch (const data::DataError& error) {
        window.SaveFailure = QString::fromUtf8(error.what());
        // "Hide all" and the end of the program name every unsaved note at once; a resize or
        // a pause in typing tells of a note when its saves begin to fail.
        if (!UnloadingAll && !failingAlready)
            ReportUnsaved({&window});
    }
}

} // namespace modVedivad
