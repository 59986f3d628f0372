/*
 * Defines lcShell, the "vedivad.shell" logging category the shell code warns through.
 */
#include "platform/shell/Log.h"

namespace shell {
Q_LOGGING_CATEGORY(lcShell, "vedivad.shell")
}
