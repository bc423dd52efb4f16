/*
 * Builds a shader program from source text and looks up its uniforms. The constructor compiles the
 * vertex stage, then the fragment stage, then links them; a compile or link error releases the GL
 * objects made so far and throws with the driver's log. Uniform answers from a cache that fills on
 * first use. The GL context must be current throughout, destruction included.
 */
#include "engine/render/gl_program.h"

#include <vector>

#include "engine/render/render_error.h"

namespace engine {

namespace {

// The tail goes first, then inner newlines become spaces: "a\nb\n" ends as "a b", one line for the
// error message.
std::string Trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ' || s.back() == '\0')) s.pop_back();
    for (char& c : s)
        if (c == '\n') c = ' ';
    return s;
}

GLuint Compile(const std::string& name, GLenum stage, const std::string& source) {
    GLuint shader = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
        // GL's length counts the terminating zero and is 0 without a log, so one zeroed char keeps
        // data() a valid empty string.
        std::vector<char> log(static_cast<std::size_t>(length > 1 ? length : 1));
        glGetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
        glDeleteShader(shader);
        throw RenderError("shader '" + name + "' (" + (stage == GL_VERTEX_SHADER ? "vertex" : "fragment") +
                          ") does not compile: " + Trimmed(log.data()));
    }
    return shader;
}

}  // namespace

GlProgram::GlProgram(const std::string& name, const char* versionLine, const char* common, const char* vertex,
                     const char* fragment) {
    std::string head = std::string(versionLine) + "\n";
    GLuint vs = Compile(name, GL_VERTEX_SHADER, head + "precision highp float;\n" + vertex);
    GLuint fs = 0;
    try {
        fs = Compile(name, GL_FRAGMENT_SHADER, head + common + fragment);
    } catch (...) {
        // Nothing owns the vertex shader yet, so a failing fragment stage must release it here.
        glDeleteShader(vs);
        throw;
    }
    m_Program = glCreateProgram();
    glAttachShader(m_Program, vs);
    glAttachShader(m_Program, fs);
    glLinkProgram(m_Program);
    // Attached shaders are only flagged for deletion; GL frees them together with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(m_Program, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetProgramiv(m_Program, GL_INFO_LOG_LENGTH, &length);
        std::vector<char> log(static_cast<std::size_t>(length > 1 ? length : 1));
        glGetProgramInfoLog(m_Program, static_cast<GLsizei>(log.size()), nullptr, log.data());
        // The destructor does not run when the constructor throws.
        glDeleteProgram(m_Program);
        m_Program = 0;
        throw RenderError("shader '" + name + "' does not link: " + Trimmed(log.data()));
    }
}

GlProgram::~GlProgram() {
    if (m_Program) glDeleteProgram(m_Program);
}

GLint GlProgram::Uniform(const char* name) {
    auto it = m_Uniforms.find(name);
    if (it != m_Uniforms.end()) return it->second;
    GLint location = glGetUniformLocation(m_Program, name);
    // A location of -1 is cached too, so a dropped uniform costs one GL query, not one per call.
    m_Uniforms.emplace(name, location);
    return location;
}

}  // namespace engine
