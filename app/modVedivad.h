#pragma once

#include "platform/shell/CommandLine.h"

#include <QString>
#include <chrono>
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
extern std::vector<std::shared_ptr<frmJotlet>> NoteWindows; // grows as an opening needs
extern bool DataBusy;
extern bool UnloadingAll;
extern int16_t DialogResult;
// The failure of a save the user was last told of: the same fault is not told again, for
// another note or another pause, until a save succeeds.
extern QString ReportedSaveFault;
void ResetProgramState();

// app/: start-up, the category menu and the menu commands.
void Main(const shell::Request& request = {});
// app/Commands.cpp: the command line. Start reads it, then runs the program (main()'s body).
int Start(int argc, char** argv);
const std::vector<shell::Command>& Commands();
void CarryOut(const shell::Request& request); // a plain start's request does nothing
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
QString ConnectionString(); // of the database file beside the program

// The database file was replaced while the program ran: nothing more is written there; the
// text of every open note is kept in the recovery file beside the new file, the user is told,
// and the program ends.
[[noreturn]] void EndOnReplacedDatabase(const QString& reason);

// app/Recovery.cpp: text that could not be saved when the program had to end.
struct UnsentJotlet;
// Into the recovery file: the windows' text, and the note typed into an Add dialog left open.
// False when the file could not be written: then nothing is kept.
bool KeepUnsavedNotes(const std::vector<frmJotlet*>& windows, const std::optional<UnsentJotlet>& unsent);
// The note typed into the open Add dialog, kept in the recovery file against a crash; none
// takes it out again. Failures are ignored: the dialog still holds the text.
void KeepAddDialogNote(const std::optional<UnsentJotlet>& unsent);
void RestoreKeptNotes(); // at start: back into their notes; the file goes once all is stored

// notes/: note windows.
void ShowCategory(int32_t& position);
void ShowSelectedCategory();
void ShowSearchResults(QString& sql);
void HideAll();
void UnloadAll(); // HideAll without its report: closes and saves every window in NoteWindows
void SaveJotlet(frmJotlet& window);
// Typing is saved this long after its first unsaved key; a save the user did not ask for
// waits this long for another program's lock, and is tried again this long after it failed.
constexpr int TypingSaveMs = 1500;
constexpr std::chrono::milliseconds AutoSaveLockWait{100};
constexpr int AutoSaveRetryMs = 5000;
void AutoSaveJotlet(frmJotlet& window); // on failure, tried again a moment later
void SavePendingJotlets(); // the saves that typing has made due, done now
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
    bool operator==(const UnsentJotlet&) const = default;
};
std::optional<UnsentJotlet> TypedInAddDialog();
// Keeps the note typed into the open Add dialog in the recovery file when it changed since it
// was last kept, so that a crash does not take it.
void KeepTypedNote();

// search/: searching notes.
void SearchAll();

} // namespace modVedivad
