#pragma once

#include <QLoggingCategory>

namespace shell {
// What the shell stand-in passed over (a lock or a request channel it could not make, a request
// it would not hear, a link it could not open) and what it began on its own (the session's end).
Q_DECLARE_LOGGING_CATEGORY(lcShell)
} // namespace shell
