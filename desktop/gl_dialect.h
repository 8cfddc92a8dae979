// The one place where desktop OpenGL 3.3 core and OpenGL ES 3.0 (the browser's WebGL2) part: the API's
// header and the shading language. Shaders are written once without a #version line; linkProgram puts
// the header of the current context's language in front.
#pragma once

#if defined(__EMSCRIPTEN__)
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif

#include <string>
#include <string_view>

namespace desktop {

enum class GlslDialect { Glsl330, Essl300 };

// The shading language of the current context.
GlslDialect currentDialect();
// `body` behind the dialect's version line; ES gets the precisions desktop GLSL has by default.
std::string shaderSource(GlslDialect dialect, std::string_view body);

}  // namespace desktop
