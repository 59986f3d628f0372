/*
 * Collects the loaded note windows whose last save failed and reports them in one critical message
 * box, giving each note's caption and failure reason.
 */
#include "app/modVedivad.h"
#include "notes/frmJotlet.h"
#include "platform/forms/MsgBox.h"

namespace modVedivad {

std::vector<frmJotlet*> UnsavedWindows()
{
    std::vector<frmJotlet*> unsaved;
    for (const auto& window : NoteWindows) {
        // Empty slots, unloaded windows and windows whose last save succeeded are skipped.
        if (window && window->IsLoaded() && !window->SaveFailure.isEmpty())
            unsaved.push_back(window.get());
    }
    return unsaved;
}

void ReportUnsaved(const std::vector<frmJotlet*>& windows)
{
    // An empty list shows no box at all.
    if (windows.empty())
        return;
    // The wording is singular only when exactly one window is listed, and plural otherwise.
    const bool one = windows.size() == 1;
    QString text = one ? "This note could not be saved:" : "These notes could not be saved:";
    for (frmJotlet* window : windows)
        text += "\n\n\"" + window->Caption() + "\": " + window->SaveFailure;
    text += one ? "\n\nIts window stays open with your text, and Vedivad does not exit while it is unsaved."
                : "\n\nTheir windows stay open with your text, and Vedivad does not exit while they are unsaved.";
    text += " It is saved again when you resize the window, pause in typing, or choose \"Hide all\" or \"Exit\".";
    forms::MsgBox(text, forms::vbCritical + forms::vbOKOnly);
}

} // namespace modVedivad
