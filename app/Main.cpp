#include "about/frmLogo.h"
#include "app/frmVedivad.h"
#include "app/modVedivad.h"
#include "data/DataControl.h"
#include "data/Files.h"
#include "notes/frmJotlet.h"
#include "platform/forms/App.h"
#include "platform/forms/ErrorBoundary.h"
#include "platform/shell/Instance.h"
#include "platform/shell/Shell.h"

namespace modVedivad {

namespace {

constexpr qint64 ReservedBytes = 1 << 20;
// How long the session's end waits for the user-interface thread before cutting its work short.
constexpr int SessionEndWaitMs = 200;

QString ConnectionString()
{
    return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + forms::App::Path()
        + "\\Vedivad.mdb;Persist Security Info=False";
}

} // namespace

void Main(const shell::Request& request)
{
    // One program per database: a later start hands its request to the first one and ends.
    if (shell::ClaimInstance(BesideDatabase(".lock"), request) == shell::Instance::Handed || !StartsProgram(request))
        forms::End(0);

    auto logo = std::make_shared<frmLogo>();
    logo->Show(forms::vbModal);

    QString connection = ConnectionString();
    frmVedivad& form = frmVedivad::instance();
    forms::onEndOnError([] { EndProgram(1); });
    form.adoControl.setConnectionString(connection);
    form.adoControl.setRecordSource("SELECT * FROM [tblCat]");
    form.adoControl.Refresh();

    connection = ConnectionString();
    form.cntControl.setConnectionString(connection);
    form.cntControl.setRecordSource("SELECT * FROM [tblCat]");
    form.cntControl.Refresh();

    // Room kept on the disk for the recovery file, should the disk fill up.
    forms::ResumeNext([] { data::ReserveDiskSpace(BesideDatabase(".reserve"), ReservedBytes); });
    RestoreKeptNotes();

    LoadCategoryMenu();
    form.Show();
    shell::onSessionEnd([] { EndProgram(0); });
    // A long search holds the user-interface thread: the session's end cuts it short.
    shell::onSessionEndWhileBusy(data::InterruptAll, SessionEndWaitMs);
    shell::onInstanceRequest(CarryOut);
    CarryOut(request);
}

void CenterForm(forms::Form& form)
{
    form.setTop((forms::Screen::Height() - form.Height()) / 2);
    form.setLeft((forms::Screen::Width() - form.Width()) / 2);
}

QString BesideDatabase(const QString& suffix)
{
    return forms::App::Path() + "/Vedivad.mdb" + suffix;
}

void CloseDatabase()
{
    frmVedivad& form = frmVedivad::instance();
    form.adoControl.Close();
    form.cntControl.Close();
}

// No procedure walks adoControl across an event loop, so whatever was under way when the
// end came, saving here is safe; DataBusy may still be set by a dialog that is open.
void EndProgram(int exitCode)
{
    DataBusy = false;
    UnloadAll();
    KeepUnsavedNotes(UnsavedWindows(), TypedInAddDialog());
    forms::ResumeNext(CloseDatabase);
    forms::End(exitCode);
}

} // namespace modVedivad
