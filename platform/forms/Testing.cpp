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
    std::deque<std::function<void(Form&)>> modalHandlers;
    int modalsLeftOpen = 0;
    std::deque<std::function<void(Menu&)>> popupHandlers;
    int popups = 0;
    int programEnds = 0;
    std::vector<QString> guardedErrors;
    std::optional<QSizeF> screenSize;
};

State& state()
{
    static State s;
    return s;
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

std::function<void(Form&)> takeModalHandler()
{
    State& s = state();
    if (s.modalHandlers.empty())
        return {};
    auto handler = std::move(s.modalHandlers.front());
    s.modalHandlers.pop_front();
    return handler;
}

void countModalLeftOpen()
{
    ++state().modalsLeftOpen;
}

std::function<void(Menu&)> takePopupHandler()
{
    State& s = state();
    ++s.popups;
    if (s.popupHandlers.empty())
        return {};
    auto handler = std::move(s.popupHandlers.front());
    s.popupHandlers.pop_front();
    return handler;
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

} // namespace detail
} // namespace forms::testing
