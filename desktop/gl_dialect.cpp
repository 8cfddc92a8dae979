#include "desktop/gl_dialect.h"

namespace desktop {

GlslDialect currentDialect() {
#if defined(__EMSCRIPTEN__)
  return GlslDialect::Essl300;
#else
  return epoxy_is_desktop_gl() ? GlslDialect::Glsl330 : GlslDialect::Essl300;
#endif
}

std::string shaderSource(GlslDialect dialect, std::string_view body) {
  // ES has no default float precision in fragment shaders and none for shadow samplers at all.
  std::string s = dialect == GlslDialect::Glsl330
                      ? "#version 330 core\n"
                      : "#version 300 es\nprecision highp float;\nprecision highp int;\n"
                        "precision highp sampler2D;\nprecision highp sampler2DShadow;\n";
  s += body;
  return s;
}

}  // namespace desktop
