/*
 * Keeps one process-wide State, which the test-side functions fill (queued answers, handlers, a
 * fake screen and monitors) and read back (counters and records). The detail functions consult the
 * same State at each place where a user would act or the process would end. answerInsteadOfBox,
 * actInsideBox, actInsideModal, popupInstead, endInstead and recordErrorInstead do nothing until
 * enable() has set enabled. Handlers are queued first in, first out, and each one is taken by a
 * single box, modal form or popup. The app folder lives outside State, so reset() leaves it as it
 * is.
 */
#include "platform/forms/ErrorBoundary.h"
#include "platform/forms/Form.h"
#include "platform/forms/TestingPrivate.h"

#include <QMessageBox>
#include <QTimer>
#include <deque>

namespace forms::testing {
namespace {

// Every test-visible record and queue. unanswered counts boxes that found no queued answer, and
// modalsLeftOpen counts forms that were hidden because they were still modal after their handler.
struct State {
    bool enabled = false;
    std::deque<MsgBoxResult> answers;
    std::vector<ShownMessage> shown;
    int unanswered = 0;
    std::deque<std::function<void(QMessageBox&)>> msgBoxHandlers;
    std::deque<std::function<void(Form&)>> modalHandlers;
    int modalsLeftOpen = 0;
    std::deque<std::function<void(Menu&)>> popupHandlers;
    int popups = 0;
    int programEnds = 0;
    std::vector<QString> guardedErrors;
    std::optional<QSizeF> screenSize;
    std::optional<std::vector<Monitor>> monitors;
};

State& state()
{
    // A function-local static is built at first use and shared by every caller.
    static State s;
    return s;
}

QString& appFolder()
{
    static QString folder;
    return folder;
}

template<typename Handler> Handler takeFirst(std::deque<Handler>& handlers)
{
    // An empty queue gives a default, empty std::function, which is why the callers test the
    // handler before calling it.
    if (handlers.empty())
        return {};
    Handler handler = std::move(handlers.front());
    handlers.pop_front();
    return handler;
}

} // namespace

void enable()
{
    state().enabled = true;
}

void reset()
{
    // A fresh State starts with enabled false, so the flag is set again on the next line.
    state() = State{};
    state().enabled = true;
    onEndOnError(nullptr);
    onModalShow(nullptr);
    detail::showErrorsAgain();
    detail::releaseLoadedForms();
}

void setScreenSize(float widthTwips, float heightTwips)
{
    state().screenSize = QSizeF(widthTwips, heightTwips);
}

void setMonitors(const std::vector<Monitor>& monitors)
{
    state().monitors = monitors;
}

void setAppPath(const QString& folder)
{
    appFolder() = folder;
}

void queueMsgBoxAnswer(MsgBoxResult answer)
{
    state().answers.push_back(answer);
}

const std::vector<ShownMessage>& shownMessages()
{
    return state().shown;
}

int unansweredMessages()
{
    return state().unanswered;
}

void onNextMsgBox(std::function<void(QMessageBox&)> handler)
{
    state().msgBoxHandlers.push_back(std::move(handler));
}

void onNextModal(std::function<void(Form&)> handler)
{
    state().modalHandlers.push_back(std::move(handler));
}

int modalsLeftOpen()
{
    return state().modalsLeftOpen;
}

void onNextPopup(std::function<void(Menu&)> handler)
{
    state().popupHandlers.push_back(std::move(handler));
}

int popupsShown()
{
    return state().popups;
}

int programEnds()
{
    return state().programEnds;
}

const std::vector<QString>& guardedErrors()
{
    return state().guardedErrors;
}

namespace detail {

std::optional<MsgBoxResult> answerInsteadOfBox(const ShownMessage& message)
{
    State& s = state();
    // This only looks at whether a handler is queued; actInsideBox takes it later, when the box is
    // shown.
    if (!s.enabled || !s.msgBoxHandlers.empty())
        return std::nullopt;
    s.shown.push_back(message);
    if (s.answers.empty()) {
        ++s.unanswered;
        return vbCancel;
    }
    const MsgBoxResult answer = s.answers.front();
    s.answers.pop_front();
    return answer;
}

void actInsideBox(QMessageBox& box)
{
    if (!state().enabled)
        return;
    // The handler is taken now, when the box is about to show. The zero-delay timer fires once the
    // box's own event loop runs, and using the box as the context object drops the call if the box
    // is destroyed first.
    QTimer::singleShot(0, &box, [&box, handler = takeFirst(state().msgBoxHandlers)] {
        if (handler)
            handler(box);
        if (box.isVisible())
            box.reject();
    });
}

void actInsideModal(Form& form, std::function<bool()> stillModal)
{
    if (!state().enabled)
        return;
    QTimer::singleShot(0, form.widget(),
                       [&form, stillModal = std::move(stillModal), handler = takeFirst(state().modalHandlers)] {
                           if (handler)
                               guard([&] { handler(form); });
                           // stillModal is asked only after the handler has run, so a handler that
                           // closed the form is not counted.
                           if (stillModal()) {
                               ++state().modalsLeftOpen;
                               form.Hide();
                           }
                       });
}

bool popupInstead(Menu& menu)
{
    if (!state().enabled)
        return false;
    // Counted whether or not a handler waits.
    ++state().popups;
    if (auto handler = takeFirst(state().popupHandlers))
        handler(menu);
    return true;
}

void endInstead(int exitCode)
{
    // Outside testing this returns with nothing done.
    if (state().enabled)
        throw ProgramEnded{exitCode};
}

bool recordErrorInstead(const QString& description)
{
    if (!state().enabled)
        return false;
    state().guardedErrors.push_back(description);
    return true;
}

void recordProgramEnd()
{
    ++state().programEnds;
}

std::optional<QSizeF> screenSize()
{
    return state().screenSize;
}

std::optional<std::vector<Monitor>> monitors()
{
    return state().monitors;
}

QString appPath()
{
    return appFolder();
}

} // namespace detail
} // namespace forms::testing
