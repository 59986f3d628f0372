/*
 * Runs the program's handlers with their exceptions caught. guard logs an escaping error and,
 * unless errors are quiet, shows it in a critical box (or records it under testing), runs the one
 * end-on-error handler and ends with status 1. ResumeNext only logs and carries on.
 * testing::ProgramEnded is rethrown past every catch, so under testing an end unwinds to guard's
 * outer catch.
 */
#include "platform/forms/ErrorBoundary.h"
#include "platform/forms/App.h"
#include "platform/forms/Log.h"
#include "platform/forms/MsgBox.h"
#include "platform/forms/TestingPrivate.h"

#include <atomic>
#include <exception>
#include <utility>

namespace forms {

Q_LOGGING_CATEGORY(lcForms, "vedivad.forms")

namespace {

// Atomic because quietErrorsFromNow may be called from any thread while guard reads the flag.
std::atomic<bool> quietErrors = false;

std::function<void()>& beforeEndOnError()
{
    static std::function<void()> handler;
    return handler;
}

[[noreturn]] void report(const QString& description)
{
    if (!testing::detail::recordErrorInstead(description))
        MsgBox(description, vbCritical | vbOKOnly, App::Title());
    // Taken out first: an error inside the handler ends the program without running it again.
    if (const auto handler = std::exchange(beforeEndOnError(), nullptr)) {
        try {
            handler();
        } catch (const testing::ProgramEnded&) {
            // A handler's other errors are dropped, and the end still happens.
            throw;
        } catch (...) {
        }
    }
    End(1);
}

} // namespace

void ResumeNext(const char* doing, const std::function<void()>& statement)
{
    // Only std::exception is passed over; anything else reaches the caller.
    try {
        statement();
    } catch (const std::exception& error) {
        qCWarning(lcForms, "Passed over a failure while %s: %s", doing, error.what());
    }
}

void quietErrorsFromNow()
{
    quietErrors = true;
}

void testing::detail::showErrorsAgain()
{
    quietErrors = false;
}

void onEndOnError(std::function<void()> handler)
{
    beforeEndOnError() = std::move(handler);
}

void guard(const std::function<void()>& handler)
{
    // Both catches are needed: a ProgramEnded from report, through the end-on-error handler,
    // passes the inner catch and reaches the outer one.
    try {
        try {
            handler();
        } catch (const testing::ProgramEnded&) {
            throw;
        } catch (const std::exception& e) {
            qCCritical(lcForms, "%s: %s", quietErrors ? "Passed over a failure while ending" : "Ending on a failure",
                       e.what());
            if (!quietErrors)
                report(QString::fromUtf8(e.what()));
        } catch (...) {
            qCCritical(lcForms, "%s",
                       quietErrors ? "Passed over an unexpected failure while ending"
                                   : "Ending on an unexpected failure");
            if (!quietErrors)
                report(QStringLiteral("Unexpected error"));
        }
    } catch (const testing::ProgramEnded&) {
        // Only under testing: the program would have ended here.
        testing::detail::recordProgramEnd();
    }
}

} // namespace forms
