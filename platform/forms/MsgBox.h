#pragma once

#include <QString>
#include <cstdint>

namespace forms {

enum MsgBoxStyle : int32_t {
    vbOKOnly = 0,
    vbOKCancel = 1,
    vbYesNoCancel = 3,
    vbYesNo = 4,
    vbCritical = 16,
    vbQuestion = 32,
    vbExclamation = 48,
    vbInformation = 64,
    vbDefaultButton1 = 0,
    vbDefaultButton2 = 256,
};
enum MsgBoxResult : int16_t { vbOK = 1, vbCancel = 2, vbYes = 6, vbNo = 7 };

// A modal message box; the title defaults to the application's title.
// Under forms::testing it shows nothing and returns the next queued answer.
MsgBoxResult MsgBox(const QString& prompt, int32_t buttons = vbOKOnly, const QString& title = QString());

} // namespace forms
