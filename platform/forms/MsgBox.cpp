#include "platform/forms/MsgBox.h"
#include "platform/forms/App.h"
#include "platform/forms/TestingPrivate.h"

#include <QMessageBox>
#include <QPushButton>

namespace forms {
namespace {

using ButtonSet = std::vector<std::pair<QMessageBox::StandardButton, MsgBoxResult>>;

// In the order shown; the last one is the answer of a box closed without a button.
ButtonSet buttonsFor(int32_t style)
{
    switch (style & 7) {
    case vbOKCancel:
        return {{QMessageBox::Ok, vbOK}, {QMessageBox::Cancel, vbCancel}};
    case vbYesNoCancel:
        return {{QMessageBox::Yes, vbYes}, {QMessageBox::No, vbNo}, {QMessageBox::Cancel, vbCancel}};
    case vbYesNo:
        return {{QMessageBox::Yes, vbYes}, {QMessageBox::No, vbNo}};
    default:
        return {{QMessageBox::Ok, vbOK}};
    }
}

QMessageBox::Icon iconFor(int32_t style)
{
    switch (style & 0x70) {
    case vbCritical: return QMessageBox::Critical;
    case vbQuestion: return QMessageBox::Question;
    case vbExclamation: return QMessageBox::Warning;
    case vbInformation: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

} // namespace

MsgBoxResult MsgBox(const QString& prompt, int32_t buttons, const QString& title)
{
    const QString caption = title.isEmpty() ? App::Title() : title;
    if (testing::detail::enabled())
        return testing::detail::answerMessage({prompt, buttons, caption}).value_or(vbCancel);

    QMessageBox box(iconFor(buttons), caption, prompt);
    // Above the program's stay-on-top windows, whose questions these are.
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    std::vector<std::pair<QAbstractButton*, MsgBoxResult>> made;
    for (const auto& [standard, result] : buttonsFor(buttons))
        made.emplace_back(box.addButton(standard), result);
    const size_t defaultIndex = (buttons & vbDefaultButton2) ? 1 : 0;
    if (defaultIndex < made.size())
        box.setDefaultButton(static_cast<QPushButton*>(made[defaultIndex].first));
    box.exec();
    for (const auto& [button, result] : made) {
        if (box.clickedButton() == button)
            return result;
    }
    return made.back().second;
}

} // namespace forms
