#pragma once
// Failures of the drawing layer: no GL context, a shader that does not compile, a file that cannot be written.

#include <stdexcept>
#include <string>

namespace engine {

class RenderError : public std::runtime_error {
public:
    explicit RenderError(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace engine
