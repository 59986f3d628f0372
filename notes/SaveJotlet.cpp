#include "app/frmVedivad.h"
#include "app/modVedivad.h"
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

} // namespace

void SaveJotlet(frmJotlet& window)
{
    if (DataBusy)
        return;
    data::DataControl& adoControl = frmVedivad::instance().adoControl;
    adoControl.setRecordSource("SELECT * FROM [tblVedivad] WHERE [UniqueID] = " + QString::number(window.Tag().toInt()));
    adoControl.Refresh();
    data::Recordset& recordset = adoControl.recordset();
    if (recordset.Eof())
        return;
    recordset.setField("Body", forms::Trim(window.txtBody.Text()));
    recordset.setField("WindowTop", CLng(window.Top()));
    recordset.setField("WindowLeft", CLng(window.Left()));
    recordset.setField("WindowHeight", CLng(window.Height()));
    recordset.setField("WindowWidth", CLng(window.Width()));
    recordset.Update();
}

} // namespace modVedivad
