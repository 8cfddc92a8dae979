// Paints the canvases: images, buttons, sliders, the joystick and text, in the
// UI's draw order, in pixels from the lower left. Also a small immediate API
// (rectangles, circles, text) for the window's own overlays.
#pragma once


#include <string_view>
#include <vector>

#include "desktop/font.h"
#include "desktop/gl_dialect.h"
#include "desktop/text_layout.h"
#include "platform/ui/controls.h"

namespace eng {
class World;
class GameObject;
}

namespace desktop {

class UiPainter {
 public:
  // Needs a current OpenGL context; `font` must outlive the painter.
  explicit UiPainter(Font& font);
  ~UiPainter();
  UiPainter(const UiPainter&) = delete;
  UiPainter& operator=(const UiPainter&) = delete;

  // Draws every shown control of the world's canvases over the bound framebuffer.
  void paintCanvases(eng::World& world, int width, int height);

  // --- immediate drawing, between begin() and end() ---
  void begin(int width, int height);
  // A filled rectangle with corners rounded by `radius` pixels (half the
  // smaller side gives a circle or a pill).
  void rect(const eng::Rect& r, eng::Color color, float radius = 0);
  void circle(float cx, float cy, float radius, eng::Color color);
  void text(std::string_view utf8, const TextBox& box, eng::Color color);
  void end();

 private:
  struct Vertex {
    float x, y, u, v;
    float r, g, b, a;
    float mode, radius, halfW, halfH;  // mode 0: rounded rectangle, 1: glyph
  };
  void quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, eng::Color c, float mode,
            float radius);
  void paintObject(eng::GameObject& obj);
  // Queues the glyphs laid out in glyphs_ at `pixelSize`; `generation`: the font's
  // atlas generation before they were laid out.
  void placedText(int pixelSize, eng::Color color, int generation);
  void flush();

  Font& font_;
  GLuint program_ = 0, vao_ = 0, vbo_ = 0, atlas_ = 0;
  GLint screenLoc_ = -1, atlasLoc_ = -1;
  std::size_t vboCapacity_ = 0;
  int width_ = 1, height_ = 1;
  bool atlasReset_ = false;
  std::vector<Vertex> vertices_;
  std::vector<eng::GameObject*> order_;
  const eng::Selectable* focus_ = nullptr;  // ringed while painting
  std::vector<PlacedGlyph> glyphs_;
  LayoutScratch layout_;
};

// The text box of a label: its rectangle, size and alignment. The painter lowers the
// size where the text would not fit (fittingPixelSize).
TextBox textBoxOf(const eng::Text& text, const eng::Rect& rect, float scale);

}  // namespace desktop
