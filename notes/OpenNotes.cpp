#include "app/frmVedivad.h"
#include "app/modVedivad.h"
#include "data/BusyWait.h"
#include "data/Connection.h"
#include "notes/frmJotlet.h"
#include "platform/forms/App.h"
#include "platform/forms/ErrorBoundary.h"
#include "platform/forms/MsgBox.h"
#include "platform/forms/Strings.h"

#include <QRectF>
#include <algorithm>

namespace modVedivad {

namespace {

// A window whose stored place lies on no monitor (one since removed, a smaller desktop) opens
// inside the part of the nearest monitor that panels leave free; one that shows on any
// monitor stays where it is. Its row keeps the old place until the window's next save.
void MoveOntoScreen(frmJotlet& window)
{
    const QRectF place(window.Left(), window.Top(), window.Width(), window.Height());
    const std::vector<forms::Monitor> monitors = forms::Screen::Monitors();
    const auto shows = [&](const forms::Monitor& monitor) { return monitor.geometry.intersects(place); };
    if (monitors.empty() || std::any_of(monitors.begin(), monitors.end(), shows))
        return;
    const auto distance = [&](const forms::Monitor& monitor) {
        const QRectF& area = monitor.geometry;
        const double dx = std::max({0.0, area.left() - place.center().x(), place.center().x() - area.right()});
        const double dy = std::max({0.0, area.top() - place.center().y(), place.center().y() - area.bottom()});
        return dx * dx + dy * dy;
    };
    const QRectF free = std::min_element(monitors.begin(), monitors.end(), [&](const auto& a, const auto& b) {
                            return distance(a) < distance(b);
                        })->workArea;
    window.setLeft(std::clamp(window.Left(), float(free.left()),
                              std::max(float(free.left()), float(free.right()) - window.Width())));
    window.setTop(std::clamp(window.Top(), float(free.top()),
                             std::max(float(free.top()), float(free.bottom()) - window.Height())));
}

std::shared_ptr<frmJotlet> OpenWindowOf(const QString& tag)
{
    for (const auto& window : NoteWindows) {
        if (window && window->IsLoaded() && window->Tag() == tag)
            return window;
    }
    return nullptr;
}

// The opening shared by ShowCategory, ShowSelectedCategory and ShowSearchResults: every
// row of the query becomes a note window, in the slots of NoteWindows from 0 on.
// DataBusy keeps the handlers that the property sets raise away from adoControl.
void OpenNotes(const QString& sql)
{
    DataBusy = true;
    data::DataControl& adoControl = frmVedivad::instance().adoControl;
    adoControl.setRecordSource(sql);
    adoControl.Refresh();
    data::Recordset& recordset = adoControl.recordset();

    size_t slot = 0;
    while (!recordset.Eof()) {
        // One window per note: one open already (its text not yet saved, say) comes forward
        // with its text.
        if (const auto open = OpenWindowOf(recordset.Field("UniqueID").toString())) {
            open->Show(forms::vbModeless);
            recordset.MoveNext();
            continue;
        }
        if (slot == NoteWindows.size())
            NoteWindows.emplace_back();
        // A window still open in the slot (its note could not be saved, or the opening did
        // not close the others first) stays known: it moves to the end of the table.
        if (const auto open = NoteWindows[slot]; open && open->IsLoaded())
            NoteWindows.push_back(open);
        NoteWindows[slot] = std::make_shared<frmJotlet>();
        frmJotlet& window = *NoteWindows[slot];
        window.setTag(recordset.Field("UniqueID").toString());
        window.setCaption(recordset.Field("Title").toString());
        window.DateID = recordset.Field("DateID").toDateTime();
        window.txtBody.setText(forms::Trim(recordset.Field("Body").toString()));
        window.StoredBody = window.txtBody.Text();
        window.setTop(recordset.Field("WindowTop").toFloat());
        window.setLeft(recordset.Field("WindowLeft").toFloat());
        window.setHeight(recordset.Field("WindowHeight").toFloat());
        window.setWidth(recordset.Field("WindowWidth").toFloat());
        MoveOntoScreen(window);
        window.Show(forms::vbModeless);
        recordset.MoveNext();
        ++slot;
    }
    DataBusy = false;
}

} // namespace

void ShowCategory(int32_t& position)
{
    DataBusy = true;
    if (position < 0) {
        forms::MsgBox("No category selected", forms::vbOKOnly);
        DataBusy = false;
        return;
    }
    OpenNotes("SELECT * FROM [tblVedivad] WHERE [CatID] = " + frmVedivad::instance().lstCategory.List(position));
}

void ShowSelectedCategory()
{
    int32_t position = frmVedivad::instance().cmbCategory.ListIndex();
    ShowCategory(position);
}

void ShowSearchResults(QString& sql)
{
    OpenNotes(sql);
}

// Errors are ignored, window by window: one failure must not keep the others open. Under
// another program's lock the saves of all windows together wait as long as one would.
void UnloadAll()
{
    data::BusyDeadline together(std::chrono::seconds(data::Connection::BusyTimeoutSeconds));
    UnloadingAll = true;
    for (size_t slot = 0; slot < NoteWindows.size(); ++slot) {
        forms::ResumeNext("closing a note window", [slot] {
            if (NoteWindows[slot])
                NoteWindows[slot]->Unload();
        });
    }
    UnloadingAll = false;
}

// A note that could not be saved keeps its window; one box names them all.
void HideAll()
{
    UnloadAll();
    ReportUnsaved(UnsavedWindows());
}

} // namespace modVedivad
