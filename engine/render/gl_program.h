#pragma once
// A linked shader program with cached uniform locations (private to engine/render).

#include <string>
#include <unordered_map>

#include "engine/render/gl_api.h"

namespace engine {

class GlProgram {
public:
    /// Compiles and links; each source gets versionLine first and the common block for fragments.
    /// Throws RenderError with the driver's log.
    GlProgram(const std::string& name, const char* versionLine, const char* common, const char* vertex,
              const char* fragment);
    ~GlProgram();
    GlProgram(const GlProgram&) = delete;
    GlProgram& operator=(const GlProgram&) = delete;

    void Use() const { glUseProgram(m_Program); }
    /// Location of a uniform, -1 when the linker dropped it.
    GLint Uniform(const char* name);

private:
    GLuint m_Program = 0;
    std::unordered_map<std::string, GLint> m_Uniforms;
};

}  // namespace engine
