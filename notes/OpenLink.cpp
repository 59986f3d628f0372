#include "app/modVedivad.h"
#include "platform/shell/Links.h"

namespace modVedivad {

// The target goes to the desktop's opener as one argument; nothing is reported.
void OpenLink(QString& target)
{
    shell::ShellExecuteA(shell::GetDesktopWindow(), "Open", target, "", "C:\\", shell::SW_SHOWNORMAL);
}

} // namespace modVedivad
