#pragma once

#include <stdexcept>

namespace engine {

/// A malformed bindings or timeline file, or a misuse of the input system. The message names
/// the file, the place in it (entry index) and the field.
class InputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace engine
