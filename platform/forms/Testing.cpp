#include "platform/forms/TestingPrivate.h"
#include "platform/forms/ErrorBoundary.h"

#include <deque>

namespace forms::testing {
namespace {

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
    static State s;
    return s;
}

template <typename Handler>
Handler takeFirst(std::deque<Handler>& handlers)
{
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
    state() = State{};
    state().enabled = true;
    onEndOnError(nullptr);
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

bool enabled()
{
    return state().enabled;
}

std::optional<MsgBoxResult> answerMessage(const ShownMessage& message)
{
    State& s = state();
    s.shown.push_back(message);
    if (s.answers.empty()) {
        ++s.unanswered;
        return std::nullopt;
    }
    MsgBoxResult answer = s.answers.front();
    s.answers.pop_front();
    return answer;
}

std::function<void(QMessageBox&)> takeMsgBoxHandler()
{
    return takeFirst(state().msgBoxHandlers);
}

std::function<void(Form&)> takeModalHandler()
{
    return takeFirst(state().modalHandlers);
}

void countModalLeftOpen()
{
    ++state().modalsLeftOpen;
}

std::function<void(Menu&)> takePopupHandler()
{
    ++state().popups;
    return takeFirst(state().popupHandlers);
}

void recordProgramEnd()
{
    ++state().programEnds;
}

void recordGuardedError(const QString& message)
{
    state().guardedErrors.push_back(message);
}

std::optional<QSizeF> screenSize()
{
    return state().screenSize;
}

std::optional<std::vector<Monitor>> monitors()
{
    return state().monitors;
}

} // namespace detail
} // namespace forms::testing
