// Draws the first frame of a scene twice with the window's renderer and UI painter: as the window does (an
// OpenGL 3.3 core context, the font fontconfig picks) and as the browser does (an OpenGL ES 3.0 context,
// the bundled font subset). The shaders written once must compile in both dialects and the two frames must
// be the same (at most 0.5% of the pixels more than 8 apart in a channel). Both pictures are left in
// OUT_DIR. Usage: es-frame SCENE FONT_SUBSET OUT_DIR (needs an X display).
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#include "desktop/font.h"
#include "desktop/gl_util.h"
#include "desktop/png_file.h"
#include "desktop/renderer.h"
#include "desktop/ui_painter.h"
#include "game/scenario.h"

namespace {

constexpr int kWidth = 640, kHeight = 360;

std::string drawFrame(const std::string& scene, bool es, const desktop::FontSource& fontSource,
                      const std::string& file) {
  std::string rgba;
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_Window* window =
      SDL_CreateWindow("es-frame", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWidth, kHeight, SDL_WINDOW_OPENGL);
  if (!window) throw std::runtime_error(std::string("no window: ") + SDL_GetError());
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (!context) throw std::runtime_error(std::string("no context: ") + SDL_GetError());
  if ((desktop::currentDialect() == desktop::GlslDialect::Essl300) != es)
    throw std::runtime_error("the context is not of the language asked for");
  {
    eng::WorldOptions options;
    options.screenWidth = kWidth;
    options.screenHeight = kHeight;
    game::Scenario scenario(scene, options);
    desktop::Font font(fontSource, 1024);
    desktop::Renderer renderer;
    desktop::UiPainter painter(font);
    desktop::FrameTarget target;
    target.setSamples(0);
    target.begin(kWidth, kHeight);
    renderer.draw(scenario.world(), kWidth, kHeight);
    painter.paintCanvases(scenario.world(), kWidth, kHeight);
    int w = 0, h = 0;
    if (!target.readPixels(rgba, w, h)) throw std::runtime_error("no frame to read");
    if (std::string error = desktop::writePng(file, reinterpret_cast<const std::uint8_t*>(rgba.data()), w, h); !error.empty()) throw std::runtime_error(error);
  }
  SDL_GL_DeleteContext(context);
  SDL_DestroyWindow(window);
  return rgba;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: es-frame SCENE FONT_SUBSET OUT_DIR\n");
    return 2;
  }
  try {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) throw std::runtime_error(SDL_GetError());
    const std::string core = drawFrame(argv[1], false, desktop::FontconfigSource(":lang=ja"), std::string(argv[3]) + "/core.png");
    const std::string es = drawFrame(argv[1], true, desktop::FontFile(argv[2]), std::string(argv[3]) + "/es.png");
    SDL_Quit();
    std::size_t apart = 0;
    for (std::size_t i = 0; i < core.size(); i += 4)
      for (std::size_t c = 0; c < 3; ++c)
        if (std::abs(int(static_cast<unsigned char>(core[i + c])) - int(static_cast<unsigned char>(es[i + c]))) > 8) {
          ++apart;
          break;
        }
    const double fraction = double(apart) / double(core.size() / 4);
    std::printf("es-frame: %.4f%% of the pixels apart\n", fraction * 100);
    if (fraction > 0.005) return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "es-frame: %s\n", e.what());
    return 1;
  }
  return 0;
}
