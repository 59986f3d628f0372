#pragma once

#include <functional>

namespace forms {

// Every event that enters the program from Qt runs through here. An error that escapes
// the program's handler is shown in a critical message box titled with the application's
// title, with the error's own description, and the program ends. No exception crosses Qt.
void guard(const std::function<void()>& handler);

// Runs after the box of an error that ends the program, before it ends: the program's last
// chance to keep what it holds. One handler; an empty one removes it.
void onEndOnError(std::function<void()> handler);

// From now on (the program is ending) an error that reaches the boundary is not shown and
// does not end the program on its own: nobody may be there to answer a box, and the end
// already on its way saves what there is to save. Safe to call from any thread.
void quietErrorsFromNow();

// VB's On Error Resume Next for one statement: an error of the statement is passed over, and
// logged (vedivad.forms) with what was being done.
void ResumeNext(const char* doing, const std::function<void()>& statement);

} // namespace forms
