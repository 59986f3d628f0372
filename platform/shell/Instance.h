#pragma once

#include "platform/shell/CommandLine.h"

#include <QString>
#include <functional>

// One running program per database. The first start holds a lock beside the database for as
// long as it runs, and listens on a socket in the user's runtime folder that only the user can
// reach; a later start hands its request over that socket and ends. No pid read from a file is
// ever trusted.
namespace shell {

enum class Instance {
    First, // this process holds the lock (a second claim of the holder answers this again)
    Handed, // another process holds it and has been handed the request: end quietly
};

// Claims the right to run over the database whose lock file is lockPath (a file beside the
// database). A lock file that is not safe to use (a directory, a symbolic link, a file of another
// user) ends the start with a box titled "Vedivad", as does a holder that cannot be reached. A
// lock file that cannot be created (a read-only folder) or locked (a file system without locks)
// leaves the program unguarded: the database's own checks report the real problem. Call it
// once the QApplication exists.
Instance ClaimInstance(const QString& lockPath, const Request& request = {});

// The handler runs on the user-interface thread for each request a later start hands over.
// While a modal window is open, that window is raised instead; once the session ends, none runs.
// Requests heard before a handler is set are kept, and carried out from the event loop once
// one is.
void onInstanceRequest(std::function<void(const Request&)> handler);

// Where the requests for the holder of lockPath pass: a socket in the user's runtime folder
// ($XDG_RUNTIME_DIR, or a folder of the user's own in the temporary folder), named after the
// lock's path. Empty when no folder that only the user can reach is found.
QString requestSocketPath(const QString& lockPath);

} // namespace shell
