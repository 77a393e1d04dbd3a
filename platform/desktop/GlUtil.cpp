/*
 * Turns GLSL text into linked programs and drains GL's error queue into the log. compileProgram
 * sends both stages through compileStage; when a stage or the link fails, infoLog fetches the
 * driver's message, the objects made so far are deleted, and the message goes back inside an
 * Error, so a failed call leaves no GL object behind.
 */
#include "platform/desktop/GlUtil.h"

#include <cstdio>
#include <vector>

#include "engine/core/Log.h"

namespace sb::desktop {

namespace {

const char* errorName(GLenum e) {
    switch (e) {
    case GL_INVALID_ENUM: return "GL_INVALID_ENUM";
    case GL_INVALID_VALUE: return "GL_INVALID_VALUE";
    case GL_INVALID_OPERATION: return "GL_INVALID_OPERATION";
    case GL_INVALID_FRAMEBUFFER_OPERATION: return "GL_INVALID_FRAMEBUFFER_OPERATION";
    case GL_OUT_OF_MEMORY: return "GL_OUT_OF_MEMORY";
    default: return "unknown";
    }
}

// The length GL reports counts the closing zero. A length of 0 still gets a one-byte zeroed
// buffer, so an object without a log gives an empty string.
std::string infoLog(GLuint object, bool program) {
    GLint length = 0;
    program ? glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length) : glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    std::vector<char> text(size_t(std::max(length, 1)), '\0');
    program ? glGetProgramInfoLog(object, length, nullptr, text.data())
            : glGetShaderInfoLog(object, length, nullptr, text.data());
    return text.data();
}

Result<GLuint> compileStage(std::string_view name, GLenum stage, const std::string& source) {
    GLuint shader = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        std::string message = infoLog(shader, false);
        glDeleteShader(shader);
        return Error{"shader \"" + std::string(name) + "\": the " +
                     (stage == GL_VERTEX_SHADER ? "vertex" : "fragment") + " stage does not compile: " + message};
    }
    return shader;
}

}  // namespace

// Each glGetError call takes one error off the queue, hence the loop. It stops after 16, so a
// driver that keeps reporting errors cannot hang the frame.
int checkGlErrors(std::string_view where) {
    int count = 0;
    for (GLenum e = glGetError(); e != GL_NO_ERROR && count < 16; e = glGetError()) {
        char code[16];
        std::snprintf(code, sizeof code, "0x%04X", unsigned(e));
        Log::error("GL error " + std::string(code) + " " + errorName(e) + " in " + std::string(where));
        ++count;
    }
    return count;
}

Result<GLuint> compileProgram(std::string_view name, const std::string& vertexSource,
                              const std::string& fragmentSource) {
    auto vs = compileStage(name, GL_VERTEX_SHADER, vertexSource);
    if (!vs) return vs.error();
    auto fs = compileStage(name, GL_FRAGMENT_SHADER, fragmentSource);
    if (!fs) {
        glDeleteShader(*vs);
        return fs.error();
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, *vs);
    glAttachShader(program, *fs);
    // Locations take effect only at link time, so they are bound before it. The vertex arrays in
    // Renderer.cpp use the same numbers for position, normal, uv and colour.
    glBindAttribLocation(program, 0, "aPosition");
    glBindAttribLocation(program, 1, "aNormal");
    glBindAttribLocation(program, 2, "aUv");
    glBindAttribLocation(program, 3, "aColor");
    glLinkProgram(program);
    // An attached shader is only marked for deletion here; GL frees it together with the program,
    // on the failed path below too.
    glDeleteShader(*vs);
    glDeleteShader(*fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        std::string message = infoLog(program, true);
        glDeleteProgram(program);
        return Error{"shader \"" + std::string(name) + "\" does not link: " + message};
    }
    return program;
}

}  // namespace sb::desktop
