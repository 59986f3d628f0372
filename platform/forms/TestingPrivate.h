#pragma once

// The runtime's side of the test hooks (see Testing.h).

#include "platform/forms/Testing.h"

#include <QSizeF>
#include <optional>

namespace forms::testing::detail {

bool enabled();
// Records a box; returns the queued answer, or nothing when none was queued.
std::optional<MsgBoxResult> answerMessage(const ShownMessage& message);
std::function<void(QMessageBox&)> takeMsgBoxHandler();
std::function<void(Form&)> takeModalHandler();
void countModalLeftOpen();
std::function<void(Menu&)> takePopupHandler();   // counts the popup
void recordProgramEnd();
void recordGuardedError(const QString& message);
std::optional<QSizeF> screenSize();              // twips, when a test set them
std::optional<std::vector<Monitor>> monitors();

// Lets go of every loaded form without raising its events (Form.cpp).
void releaseLoadedForms();

} // namespace forms::testing::detail
