#pragma once

#include <QLoggingCategory>

namespace modVedivad {
// What the program could not do for the user (a save, keeping text), and what it did at a
// start or an end that the user may ask about later (text kept, text put back).
Q_DECLARE_LOGGING_CATEGORY(lcApp)
} // namespace modVedivad
