/*
 * Holds the module-level state that the program's procedures share. ResetProgramState sets each of
 * the five values back to its start, drops the main form's instance and calls ForgetBackups.
 */
#include "app/Backups.h"
#include "app/frmVedivad.h"
#include "app/modVedivad.h"
#include "notes/frmJotlet.h"

namespace modVedivad {

std::vector<std::shared_ptr<frmJotlet>> NoteWindows;
bool DataBusy = false;
bool UnloadingAll = false;
int16_t DialogResult = 0;
QString ReportedSaveFault;

void ResetProgramState()
{
    NoteWindows.clear();
    DataBusy = false;
    UnloadingAll = false;
    DialogResult = 0;
    ReportedSaveFault.clear();
    frmVedivad::resetInstance();
    ForgetBackups();
}

} // namespace modVedivad
