#include "about/frmLogo.h"
#include "app/frmVedivad.h"
#include "app/modVedivad.h"
#include "platform/forms/App.h"
#include "platform/shell/Shell.h"

namespace modVedivad {

namespace {

QString ConnectionString()
{
    return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + forms::App::Path()
        + "\\Vedivad.mdb;Persist Security Info=False";
}

// The session is ending (logout, shutdown, SIGTERM): keep what is typed, as "Hide all"
// keeps it, and end without a question. No procedure walks adoControl across an event
// loop, so no walk can be under way here and saving is safe.
void SessionEnd()
{
    DataBusy = false;
    HideAll();
    forms::End(0);
}

} // namespace

void Main()
{
    auto logo = std::make_shared<frmLogo>();
    logo->Show(forms::vbModal);

    QString connection = ConnectionString();
    frmVedivad& form = frmVedivad::instance();
    form.adoControl.setConnectionString(connection);
    form.adoControl.setRecordSource("SELECT * FROM [tblCat]");
    form.adoControl.Refresh();

    connection = ConnectionString();
    form.cntControl.setConnectionString(connection);
    form.cntControl.setRecordSource("SELECT * FROM [tblCat]");
    form.cntControl.Refresh();

    LoadCategoryMenu();
    form.Show();
    shell::onSessionEnd(SessionEnd);
}

void CenterForm(forms::Form& form)
{
    form.setTop((forms::Screen::Height() - form.Height()) / 2);
    form.setLeft((forms::Screen::Width() - form.Width()) / 2);
}

} // namespace modVedivad
