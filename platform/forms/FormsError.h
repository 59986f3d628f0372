#pragma once

#include <stdexcept>

namespace forms {

// An error raised by the forms runtime (a missing control-array item, say).
class FormsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace forms
