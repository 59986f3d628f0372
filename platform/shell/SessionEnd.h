#pragma once

#include <functional>

// The session's end: signals, the session manager, and the loss of the X server.
namespace shell {

// Session end (SIGTERM, SIGHUP, SIGINT, SIGQUIT, the session manager's end of session, an
// exit() called on the user-interface thread, as Qt's when the X server goes away): the
// handler runs once, on the user-interface thread. It must end the process itself.
void onSessionEnd(std::function<void()> handler);
// The session's end reaches the user-interface thread only once that thread is free. If it
// has not begun the end afterMs after the signal (it is busy with a long search, say), the
// handler runs on a thread of its own to cut that work short, and again every afterMs until
// the end begins: it must be safe from any thread. From then on errors are quiet (forms::quietErrorsFromNow): the work
// cut short ends without a box, and the session's end follows.
void onSessionEndWhileBusy(std::function<void()> handler, int afterMs);
// Whether the session's end has begun: from then on no box waits for an answer.
bool SessionEnding();

} // namespace shell
