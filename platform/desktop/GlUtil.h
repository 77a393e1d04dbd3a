#pragma once
// Small OpenGL helpers for the drawing code: error checks that log, and shader
// program compilation that returns the driver's message as an error. Need a
// current GL context; main thread only.

#include <epoxy/gl.h>

#include <string>
#include <string_view>

#include "engine/core/Result.h"

namespace sb::desktop {

// Logs every pending GL error once as "GL error 0x0502 GL_INVALID_OPERATION in WHERE"
// and returns how many there were (0 on a clean frame).
int checkGlErrors(std::string_view where);

// A linked program from GLSL 330 core vertex and fragment sources. `name` is used
// in the error text. The caller owns the returned program (glDeleteProgram).
Result<GLuint> compileProgram(std::string_view name, const std::string& vertexSource,
                              const std::string& fragmentSource);

}  // namespace sb::desktop
