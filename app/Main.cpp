#include "about/frmLogo.h"
#include "app/Backups.h"
#include "app/Convert.h"
#include "app/Log.h"
#include "app/frmVedivad.h"
#include "app/modVedivad.h"
#include "data/BusyWait.h"
#include "data/DataControl.h"
#include "data/Files.h"
#include "notes/frmJotlet.h"
#include "platform/forms/App.h"
#include "platform/forms/ErrorBoundary.h"
#include "platform/forms/MsgBox.h"
#include "platform/shell/Instance.h"
#include "platform/shell/SessionEnd.h"

namespace modVedivad {

namespace {

constexpr qint64 ReservedBytes = 1 << 20;
// How long the session's end waits for the user-interface thread before cutting its work short.
constexpr int SessionEndWaitMs = 200;
// All the saves of the end together wait this long for another program's lock; then what is
// left goes to the recovery file, long before a session manager loses patience.
constexpr std::chrono::milliseconds EndLockWait{2000};

} // namespace

QString ConnectionString()
{
    return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + forms::App::Path()
        + "\\Vedivad.mdb;Persist Security Info=False";
}

void Main(const shell::Request& request)
{
    // One program per database: a later start hands its request to the first one and ends.
    if (shell::ClaimInstance(BesideDatabase(".lock"), request) == shell::Instance::Handed || !StartsProgram(request))
        forms::End(0);

    auto logo = std::make_shared<frmLogo>();
    logo->Show(forms::vbModal);
    ConvertAccessDatabase();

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
    forms::ResumeNext("keeping disk space for the recovery file",
                      [] { data::ReserveDiskSpace(BesideDatabase(".reserve"), ReservedBytes); });
    RestoreKeptNotes();

    LoadCategoryMenu();
    forms::onModalShow(SavePendingJotlets);
    form.Show();
    BackUpAtStart();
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
    // The closing too: the last close copies the log into the file, which waits for a lock.
    data::BusyDeadline end(EndLockWait);
    UnloadAll();
    const bool kept = KeepUnsavedNotes(UnsavedWindows(), TypedInAddDialog());
    forms::ResumeNext("closing the database", CloseDatabase);
    forms::End(kept ? exitCode : 1);
}

void EndOnReplacedDatabase(const QString& reason)
{
    qCCritical(lcApp).noquote() << reason;
    // Nothing more goes to the file this program opened: every save and deletion returns at once.
    DataBusy = true;
    std::vector<frmJotlet*> open;
    for (const auto& window : NoteWindows) {
        if (window && window->IsLoaded())
            open.push_back(window.get());
    }
    const bool kept = KeepUnsavedNotes(open, TypedInAddDialog());
    // At the session's end nobody is there to answer: the next start tells what was kept.
    if (!shell::SessionEnding())
        forms::MsgBox(reason + "\n\n"
                          + (kept ? "Vedivad kept the text of its open notes in \"" + BesideDatabase(".recovery")
                                     + "\" and ends now. Start Vedivad again: it stores that text into the database "
                                       "file now there."
                                  : QString("Vedivad could not keep the text of its open notes beside the database "
                                            "file, and ends now.")),
                      forms::vbCritical + forms::vbOKOnly);
    forms::ResumeNext("closing the database", CloseDatabase);
    forms::End(kept ? 0 : 1);
}

} // namespace modVedivad
