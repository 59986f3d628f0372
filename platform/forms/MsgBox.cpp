#include "platform/forms/MsgBox.h"
#include "platform/forms/App.h"
#include "platform/forms/FormPrivate.h"
#include "platform/forms/TestingPrivate.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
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
    case vbCritical:
        return QMessageBox::Critical;
    case vbQuestion:
        return QMessageBox::Question;
    case vbExclamation:
        return QMessageBox::Warning;
    case vbInformation:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

} // namespace

MsgBoxResult MsgBox(const QString& prompt, int32_t buttons, const QString& title)
{
    aboutToShowModal();
    const QString caption = title.isEmpty() ? App::Title() : title;
    if (const auto answer = testing::detail::answerInsteadOfBox({prompt, buttons, caption}))
        return *answer;

    // The window the box is over gets the focus back when it closes. Seen under openbox: after
    // a box without an owner, no window has the focus.
    const QPointer<QWidget> over = QApplication::activeWindow();
    // Over a form shown modally, the box is that form's own. Seen under openbox: a box without
    // an owner, shown while an application-modal utility window is open, is mapped below that
    // window and never drawn, while Qt asks thousands of times a second to activate it.
    QMessageBox box(iconFor(buttons), caption, prompt, QMessageBox::NoButton, QApplication::activeModalWidget());
    // Above the program's stay-on-top windows, whose questions these are.
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    std::vector<std::pair<QAbstractButton*, MsgBoxResult>> made;
    for (const auto& [standard, result] : buttonsFor(buttons))
        made.emplace_back(box.addButton(standard), result);
    const size_t defaultIndex = (buttons & vbDefaultButton2) ? 1 : 0;
    if (defaultIndex < made.size())
        box.setDefaultButton(static_cast<QPushButton*>(made[defaultIndex].first));
    testing::detail::actInsideBox(box);
    box.exec();
    if (over && over->isVisible())
        over->activateWindow();
    for (const auto& [button, result] : made) {
        if (box.clickedButton() == button)
            return result;
    }
    return made.back().second;
}

} // namespace forms
