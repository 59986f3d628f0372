#pragma once

// The runtime's side of the test hooks (see Testing.h). Each is one call at the place where a
// user would act or the process would end; none does anything unless testing is enabled.

#include "platform/forms/Testing.h"

#include <QSizeF>
#include <optional>

namespace forms::testing::detail {

// A box the test answers without its being shown: the answer, or nothing to show the box.
std::optional<MsgBoxResult> answerInsteadOfBox(const ShownMessage& message);
// A box about to be shown: the test's handler, if one waits, runs inside the box's loop.
void actInsideBox(QMessageBox& box);
// A form about to run its modal loop: the test's handler runs inside the loop; a form still
// modal after it (stillModal) is hidden and counted, so that no test hangs.
void actInsideModal(Form& form, std::function<bool()> stillModal);
// A popup menu: true when the test took it (its handler ran, or it was only counted).
bool popupInstead(Menu& menu);
// Throws ProgramEnded instead of ending the process.
void endInstead(int exitCode);
// An error the boundary would show: true when it was recorded instead.
bool recordErrorInstead(const QString& description);
void recordProgramEnd();
void showErrorsAgain(); // undoes quietErrorsFromNow (ErrorBoundary.cpp)
std::optional<QSizeF> screenSize(); // twips, when a test set them
std::optional<std::vector<Monitor>> monitors();
QString appPath(); // empty when no test set one

// Lets go of every loaded form without raising its events (Form.cpp).
void releaseLoadedForms();

} // namespace forms::testing::detail
