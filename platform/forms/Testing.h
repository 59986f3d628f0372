#pragma once

#include "platform/forms/App.h"
#include "platform/forms/MsgBox.h"

#include <QString>
#include <functional>
#include <vector>

class QMessageBox;

namespace forms {
class Form;
class Menu;
} // namespace forms

// Hooks for tests: no test ever blocks on a modal box, a popup or a modal form.
namespace forms::testing {

void enable(); // called once by the test main
// Forgets queued answers, hooks (the handler before an end on error too), records and a
// set screen size, and lets go of every loaded form without raising its events, so each
// test starts from a new program state.
void reset();

// Makes Screen::Width()/Height() report these twips until reset(); Screen::Monitors() then
// reports one monitor of that size, with no panel.
void setScreenSize(float widthTwips, float heightTwips);
// Makes Screen::Monitors() report these until reset().
void setMonitors(const std::vector<Monitor>& monitors);
// Makes App::Path() report this folder (a test's database beside the program) until it is
// set again; empty: the real one again. Kept over reset(), as a program's folder is over a restart.
void setAppPath(const QString& folder);

struct ShownMessage {
    QString prompt;
    int32_t buttons;
    QString title;
};
void queueMsgBoxAnswer(MsgBoxResult answer);
// Every box shown since the last reset. A box shown with no queued answer records itself
// and returns vbCancel; tests check shownMessages() / unansweredMessages().
const std::vector<ShownMessage>& shownMessages();
int unansweredMessages();

// The next MsgBox() really shows its box, and the handler runs inside the box's loop as a
// user would act (clicks a button, say). A box the handler leaves open is closed, so that no
// test hangs. Such a box takes no queued answer and is not recorded in shownMessages().
void onNextMsgBox(std::function<void(QMessageBox&)> handler);

// The next modal Show() runs the handler inside its nested event loop. If the handler
// returns with the form still shown modally, the form is hidden (so a failing check never
// hangs a test) and modalsLeftOpen() counts it.
void onNextModal(std::function<void(Form&)> handler);
int modalsLeftOpen();

// The next PopupMenu() calls the handler instead of showing the menu; the handler may
// click an item (MenuArray::Click). Without a handler the popup is only counted.
void onNextPopup(std::function<void(Menu&)> handler);
int popupsShown();

// End() under testing throws this instead of ending the process. A test that calls the
// program directly catches it; guard() catches it and records it in programEnds().
struct ProgramEnded {
    int exitCode;
};
int programEnds();

// A data or forms error caught by guard() under testing is recorded, not shown.
const std::vector<QString>& guardedErrors();

} // namespace forms::testing
