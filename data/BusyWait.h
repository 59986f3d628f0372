#pragma once

#include <chrono>

namespace data {

// PLACEHOLDER until the data engine's version is merged.
class BusyDeadline {
public:
    explicit BusyDeadline(std::chrono::milliseconds) {}
    ~BusyDeadline() {}
};

} // namespace data
