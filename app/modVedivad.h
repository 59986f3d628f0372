#pragma once

#include "platform/shell/CommandLine.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace forms {
class Form;
}
class frmJotlet;

// The program's module: its procedures and its module-level state. The procedures are
// implemented in the folder of the feature they belong to.
namespace modVedivad {

// Module-level state, started afresh by ResetProgramState() (app/ProgramState.cpp).
extern std::vector<std::shared_ptr<frmJotlet>> NoteWindows;  // grows as an opening needs
extern bool DataBusy;
extern bool UnloadingAll;
extern int16_t DialogResult;
void ResetProgramState();

// app/: start-up, the category menu and the menu commands.
void Main(const shell::Request& request = {});
// app/Commands.cpp: the command line. Start reads it, then runs the program (main()'s body).
int Start(int argc, char** argv);
const std::vector<shell::Command>& Commands();
void CarryOut(const shell::Request& request);   // a plain start's request does nothing
bool StartsProgram(const shell::Request& request);
void ShowMenu();
void CenterForm(forms::Form& form);
void LoadCategoryMenu();
void ClearCategoryMenu();
void ExitApp();
// Where the program must end (the session ends, an unexpected error): every open note is
// saved as "Hide all" saves it, without a question; the text of a note that cannot be saved
// is kept in the recovery file; the database is closed whole; then the program ends.
[[noreturn]] void EndProgram(int exitCode);
void CloseDatabase();
// A file beside the database: its path with the suffix appended ("Vedivad.mdb.lock").
QString BesideDatabase(const QString& suffix);

// app/Recovery.cpp: text that could not be saved when the program had to end.
struct UnsentJotlet;
// Into the recovery file: the windows' text, and the note typed into an Add dialog left open.
void KeepUnsavedNotes(const std::vector<frmJotlet*>& windows, const std::optional<UnsentJotlet>& unsent);
void RestoreKeptNotes();   // at start: back into their notes; the file goes once all is stored

// notes/: note windows.
void ShowCategory(int32_t& position);
void ShowSelectedCategory();
void ShowSearchResults(QString& sql);
void HideAll();
void UnloadAll();   // HideAll without its report: closes and saves every window in NoteWindows
void SaveJotlet(frmJotlet& window);
// The open note windows whose last save failed, and the one box that names them and why.
std::vector<frmJotlet*> UnsavedWindows();
void ReportUnsaved(const std::vector<frmJotlet*>& windows);
bool DeleteJotlet(frmJotlet& window);
void OpenLink(QString& target);

// add/: adding a note.
void NewJotlet();
// Where a new note's window is stored until the user moves or resizes it (twips).
constexpr float NewJotletTop = 0, NewJotletLeft = 0, NewJotletHeight = 2000, NewJotletWidth = 2000;
// The note typed into the Add dialog while it is open; nothing when no dialog is open or
// both its title and its body are blank.
struct UnsentJotlet {
    QString title, category, body;
};
std::optional<UnsentJotlet> TypedInAddDialog();

// search/: searching notes.
void SearchAll();

} // namespace modVedivad
