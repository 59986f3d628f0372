#pragma once

// Shared by the shell stand-in's own sources (not part of its interface).
namespace shell::detail {

bool sessionEnding();            // the session's end has begun: no request is served any more
void resetInstanceRequests();    // forgets the request handler (testing::reset)

} // namespace shell::detail
