#pragma once

#include <QString>
#include <cstdint>
#include <memory>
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
void Main();
void CenterForm(forms::Form& form);
void LoadCategoryMenu();
void ClearCategoryMenu();
void ExitApp();

// notes/: note windows.
void ShowCategory(int16_t& position);
void ShowSelectedCategory();
void ShowSearchResults(QString& sql);
void HideAll();
void SaveJotlet(frmJotlet& window);
bool DeleteJotlet(frmJotlet& window);
void OpenLink(QString& target);

// add/: adding a note.
void NewJotlet();

// search/: searching notes.
void SearchAll();

} // namespace modVedivad
