/*
 * Turns a pair of GLSL sources into a linked program, deleting the GL objects made so far on each
 * failure path so that a 0 result leaves nothing for the caller to free.
 */
#include "engine/render/gl_program.h"

#include <epoxy/gl.h>

#include "engine/core/log.h"

namespace engine {
namespace {
GLuint Compile(GLenum type, const std::string& src, const char* who) {
    GLuint s = glCreateShader(type);
    const char* p = src.c_str();
    glShaderSource(s, 1, &p, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        Log::Error(who, ": shader compile failed: ", log);
        glDeleteShader(s);
        return 0;
    }
    return s;
}
} // namespace

unsigned int BuildGlProgram(const std::string& vertexSource, const std::string& fragmentSource, const char* who) {
    GLuint v = Compile(GL_VERTEX_SHADER, vertexSource, who);
    GLuint f = Compile(GL_FRAGMENT_SHADER, fragmentSource, who);
    // Checked only after both compiles, so errors in both shaders are logged in one run.
    if (!v || !f) {
        if (v) glDeleteShader(v);
        if (f) glDeleteShader(f);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // Attached shaders are only flagged here; GL frees them once the program is deleted.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        Log::Error(who, ": shader link failed: ", log);
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

} // namespace engine
