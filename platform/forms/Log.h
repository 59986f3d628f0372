#pragma once

#include <QLoggingCategory>

namespace forms {
// What the forms runtime passed over, or ended the program on: a line on standard error,
// which the desktop's journal keeps.
Q_DECLARE_LOGGING_CATEGORY(lcForms)
} // namespace forms
