#pragma once

#include <QLoggingCategory>

namespace data {
// What the data engine passed over (a copy of the log into the file that failed at the close,
// an undo that failed) and what it did on its own (a replaced file found).
Q_DECLARE_LOGGING_CATEGORY(lcData)
} // namespace data
