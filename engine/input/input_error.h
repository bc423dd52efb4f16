#pragma once

#include <string>

#include "engine/core/load_error.h"

namespace engine {

/// A malformed bindings or timeline file, or a misuse of the input system. For a file it names
/// the file, the entry and the field in the one load-error format.
class InputError : public LoadError {
public:
    explicit InputError(std::string message) : LoadError("", "", "", "", std::move(message)) {}
    using LoadError::LoadError;
};

}  // namespace engine
