/*
 * Turns controls and immediate shapes into a list of coloured triangles and draws that list with
 * one shader program. Shapes and glyphs both end in quad(), which appends six vertices to
 * vertices_; end() then sends the list to OpenGL through flush(), so later calls paint over
 * earlier ones. Glyph quads point into a texture copy of the font's atlas, which flush() brings up
 * to date before drawing. If the font clears its atlas during a pass, placedText() sets
 * atlasReset_ and paintCanvases() builds the list a second time.
 */
#include "desktop/ui_painter.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "desktop/gl_util.h"
#include "platform/scene/world.h"
#include "platform/ui/ui.h"

namespace desktop {

namespace {

// Positions arrive in pixels from the lower left and are mapped to clip space: on a screen 800
// wide, x = 200 becomes 200 / 800 * 2 - 1 = -0.5. aShape carries mode, radius and the two half
// sizes.
constexpr const char* kVertex = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aShape;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
flat out vec4 vShape;
void main() {
  vUv = aUv;
  vColor = aColor;
  vShape = aShape;
  gl_Position = vec4(aPosition / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Rectangles are a signed distance to a rounded box in pixels, so edges and
// circles come out smooth without textures.
constexpr const char* kFragment = R"(
in vec2 vUv;
in vec4 vColor;
flat in vec4 vShape;
uniform sampler2D uAtlas;
out vec4 fragColor;
void main() {
  float coverage;
  if (vShape.x > 0.5) {
    coverage = texture(uAtlas, vUv).r;
  } else {
    float r = vShape.y;
    vec2 q = abs(vUv) - vShape.zw + vec2(r);
    float d = length(max(q, vec2(0.0))) + min(max(q.x, q.y), 0.0) - r;
    coverage = clamp(0.5 - d, 0.0, 1.0);
  }
  fragColor = vec4(vColor.rgb, vColor.a * coverage);
}
)";

// Scales the colour and leaves alpha alone; a k above 1 brightens, and the result is not clamped
// here.
eng::Color shade(eng::Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }
// Scales alpha alone, so the hue stays and more of the background shows through.
eng::Color faded(eng::Color c, float k) { return {c.r, c.g, c.b, c.a * k}; }

// How a control shows its state: darker while held, faded when it cannot be used.
eng::Color stateColor(eng::Color c, const eng::Selectable* s) {
  if (!s) return c;
  // Tested before pressed(), so a control that cannot be used looks faded even while held.
  if (!s->interactable) return faded(c, 0.5f);
  if (s->pressed()) return shade(c, 0.78f);
  return c;
}

}  // namespace

// Converts a label's design units to pixels; lineSpacing keeps the TextBox default of 1.
TextBox textBoxOf(const eng::Text& text, const eng::Rect& rect, float scale) {
  TextBox box;
  box.left = rect.xMin, box.bottom = rect.yMin, box.width = rect.width(), box.height = rect.height();
  // The absolute value keeps a mirrored label readable, and the floor of 1 avoids a zero size.
  // Font size 14 at scale 1.5 gives 21.
  box.pixelSize = std::max(1, static_cast<int>(std::lround(text.fontSize * std::abs(scale))));
  // The alignment counts row by row, three to a row: 5 gives 5 % 3 = 2, Right, and 5 / 3 = 1,
  // Middle. This depends on the order of the values in HAlign and VAlign.
  const int a = static_cast<int>(text.alignment);
  box.hAlign = static_cast<HAlign>(a % 3);
  box.vAlign = static_cast<VAlign>(a / 3);
  box.wrap = text.wrap;
  return box;
}

UiPainter::UiPainter(Font& font) : font_(font) {
  program_ = linkProgram(kVertex, kFragment, "UI");
  screenLoc_ = glGetUniformLocation(program_, "uScreen");
  atlasLoc_ = glGetUniformLocation(program_, "uAtlas");
  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vbo_);
  // The vertex array records the attribute layout together with the buffer bound at each
  // glVertexAttribPointer call, so vbo_ has to be bound before them. flush() then needs to bind
  // just vao_ to get the layout back.
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  const GLsizei stride = sizeof(Vertex);
  glEnableVertexAttribArray(0);
  // The four attributes take 2, 2, 4 and 4 floats, matching the runs in Vertex that start at x, u,
  // r and mode, and the locations in kVertex. Reordering Vertex must keep each run contiguous.
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, x)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, u)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, r)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, mode)));
  glBindVertexArray(0);

  glGenTextures(1, &atlas_);
  glBindTexture(GL_TEXTURE_2D, atlas_);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Atlas rows are one byte per pixel without padding; the default alignment of 4 would misread
  // rows whose length is not a multiple of 4.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // The whole atlas goes up once here, and marking it uploaded lets flush() send just the rows
  // changed since.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, font_.atlasSize(), font_.atlasSize(), 0, GL_RED, GL_UNSIGNED_BYTE,
               font_.atlasPixels());
  font_.markUploaded();
  vertices_.reserve(6 * 1024);
  order_.reserve(256);
  glyphs_.reserve(256);
}

// Needs the OpenGL context still current, so the painter must be destroyed before the context is.
UiPainter::~UiPainter() {
  glDeleteTextures(1, &atlas_);
  glDeleteBuffers(1, &vbo_);
  glDeleteVertexArrays(1, &vao_);
  glDeleteProgram(program_);
}

void UiPainter::begin(int width, int height) {
  // At least 1 in both directions, because the vertex shader divides by the screen size.
  width_ = std::max(width, 1);
  height_ = std::max(height, 1);
  // Drops whatever was queued and not flushed, which is how a repeated pass replaces the first
  // one.
  vertices_.clear();
  atlasReset_ = false;
}

void UiPainter::quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, eng::Color c,
                     float mode, float radius) {
  const float hw = (x1 - x0) * 0.5f, hh = (y1 - y0) * 0.5f;
  // Corners are a lower left, b lower right, d upper right and e upper left. All of them carry the
  // same mode, radius and half sizes, which the shader reads as flat values.
  const Vertex a{x0, y0, u0, v0, c.r, c.g, c.b, c.a, mode, radius, hw, hh};
  Vertex b = a, d = a, e = a;
  b.x = x1, b.u = u1;
  d.x = x1, d.y = y1, d.u = u1, d.v = v1;
  e.y = y1, e.v = v1;
  // Two triangles, a-b-d and a-d-e, share the diagonal from a to d.
  vertices_.insert(vertices_.end(), {a, b, d, a, d, e});
}

void UiPainter::rect(const eng::Rect& r, eng::Color color, float radius) {
  // Also turns away inverted rectangles, so both half sizes are positive when the radius is
  // clamped.
  if (color.a <= 0 || r.width() <= 0 || r.height() <= 0) return;
  const float hw = r.width() * 0.5f, hh = r.height() * 0.5f;
  // A 100 by 20 rectangle with radius 30 is cut to radius 10, which makes a pill.
  radius = std::clamp(radius, 0.0f, std::min(hw, hh));
  // Local coordinates run from -half to +half so the shader measures from the centre.
  quad(r.xMin, r.yMin, r.xMax, r.yMax, -hw, -hh, hw, hh, color, 0, radius);
}

void UiPainter::circle(float cx, float cy, float radius, eng::Color color) {
  // A square whose corner radius is half its side: the shader's distance reduces to the distance
  // from the centre minus the radius.
  rect({cx - radius, cy - radius, cx + radius, cy + radius}, color, radius);
}

void UiPainter::text(std::string_view utf8, const TextBox& box, eng::Color color) {
  if (utf8.empty() || color.a <= 0) return;
  // Read before the layout, since measuring glyphs can already clear the atlas; placedText()
  // compares it with the generation after its own glyph lookups.
  const int generation = font_.generation();
  layoutText(utf8, box, font_, glyphs_, layout_);
  placedText(box.pixelSize, color, generation);
}

void UiPainter::placedText(int pixelSize, eng::Color color, int generation) {
  const float inv = 1.0f / static_cast<float>(font_.atlasSize());
  for (const PlacedGlyph& p : glyphs_) {
    const Font::Glyph& g = font_.glyph(p.codepoint, pixelSize);
    // Glyphs without pixels, such as a space, have moved the pen during layout and need no quad.
    if (g.width == 0) continue;
    // Whole pixels keep small text crisp.
    const float x0 = std::round(p.x) + g.left, y1 = std::round(p.y) + g.top;
    const float x1 = x0 + static_cast<float>(g.width), y0 = y1 - static_cast<float>(g.height);
    // v is swapped: the quad's lower edge takes the glyph's last atlas row, because atlas rows run
    // downwards while screen y runs upwards.
    quad(x0, y0, x1, y1, static_cast<float>(g.x) * inv, static_cast<float>(g.y + g.height) * inv,
         static_cast<float>(g.x + g.width) * inv, static_cast<float>(g.y) * inv, color, 1, 0);
  }
  // A full atlas was cleared while laying out: text queued before points at the old one.
  if (font_.generation() != generation) atlasReset_ = true;
}

void UiPainter::flush() {
  if (vertices_.empty()) return;
  glBindTexture(GL_TEXTURE_2D, atlas_);
  // Must precede the draw, as queued quads may use glyphs added to the atlas since the last
  // upload.
  if (font_.dirty()) {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Full-width rows are sent, with dirtyBottom() exclusive: top 10 and bottom 14 send 4 rows.
    const int top = font_.dirtyTop(), rows = font_.dirtyBottom() - font_.dirtyTop();
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, top, font_.atlasSize(), rows, GL_RED, GL_UNSIGNED_BYTE,
                    font_.atlasPixels() + static_cast<std::size_t>(top) * font_.atlasSize());
    font_.markUploaded();
  }
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  const std::size_t bytes = vertices_.size() * sizeof(Vertex);
  if (bytes > vboCapacity_) {
    // Growing to at least double keeps reallocations rare; smaller lists reuse the storage.
    vboCapacity_ = std::max(bytes, vboCapacity_ * 2);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vboCapacity_), nullptr, GL_STREAM_DRAW);
  }
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), vertices_.data());
  // With no depth test, the order of the list alone decides what covers what.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  // Alpha is blended with its own factors so that an opaque target stays opaque: source alpha 0.5
  // over 1 gives 0.5 + 1 * 0.5 = 1, where the colour factors would give 0.25 + 0.5 = 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(program_);
  glUniform2f(screenLoc_, static_cast<float>(width_), static_cast<float>(height_));
  glActiveTexture(GL_TEXTURE0);
  glUniform1i(atlasLoc_, 0);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices_.size()));
  glBindVertexArray(0);
  glDisable(GL_BLEND);
  vertices_.clear();
}

void UiPainter::end() { flush(); }

// Paints one control shape at most, then the label, then the focus ring. A disabled selectable
// falls through to the plain image, if that is shown.
void UiPainter::paintObject(eng::GameObject& obj) {
  const auto* rt = obj.getComponent<eng::RectTransform>();
  if (!rt) return;
  const eng::Rect r = rt->screenRect();
  const eng::Vector3 scale = obj.transform().lossyScale();
  // Margins, shadows and corner sizes are multiples of this, so they scale with the canvas.
  const float unit = std::max(std::abs(scale.y), 0.01f);  // pixels per design pixel
  const auto* image = obj.getComponent<eng::Image>();
  const bool imageShown = image && image->enabled();
  const auto* selectable = obj.getComponent<eng::Selectable>();
  const bool controlShown = selectable && selectable->enabled();

  if (const auto* stick = dynamic_cast<const eng::Joystick*>(selectable); stick && controlShown) {
    const float radius = std::min(r.width(), r.height()) * 0.5f;
    eng::Color base = imageShown ? image->color : eng::Color{0, 0, 0, 0.28f};
    circle(r.centerX(), r.centerY(), radius, stateColor(base, stick));
    circle(r.centerX(), r.centerY(), radius * 0.92f, faded(shade(base, 1.25f), 0.6f));
    // How far the handle's centre travels at full deflection: with width 200 and handleRange 1, a
    // Horizontal() of 0.5 puts it 50 pixels right of the centre.
    const float reachX = r.width() * 0.5f * stick->handleRange, reachY = r.height() * 0.5f * stick->handleRange;
    const float kx = r.centerX() + stick->Horizontal() * reachX, ky = r.centerY() + stick->Vertical() * reachY;
    // The shadow goes first, offset down and to the right, so that the handle covers most of it.
    circle(kx + 2 * unit, ky - 3 * unit, radius * 0.42f, {0, 0, 0, 0.22f});
    circle(kx, ky, radius * 0.42f, stateColor({0.97f, 0.97f, 0.97f, 0.92f}, stick));
  } else if (const auto* slider = dynamic_cast<const eng::Slider*>(selectable); slider && controlShown) {
    if (imageShown) rect(r, image->color, 0);
    // At unit 1, a height of 20 gives a track of 5.6 pixels, while a height of 100 gives 28, cut
    // to 12.
    const float trackH = std::clamp(r.height() * 0.28f, 4 * unit, 12 * unit);
    const float knob = std::clamp(r.height() * 0.42f, 6 * unit, 16 * unit);
    // Accepts the limits in either order; equal limits give t = 0 instead of a division by zero.
    const float lo = std::min(slider->minValue, slider->maxValue), hi = std::max(slider->minValue, slider->maxValue);
    const float t = hi > lo ? eng::clamp01((slider->value - lo) / (hi - lo)) : 0;
    const float cy = r.centerY();
    if (!slider->interactable) {
      // A slider nobody can work is a meter: a bar filled to its value, with no knob to grab.
      const float hx = r.xMin + r.width() * t;
      rect({r.xMin, cy - trackH / 2, r.xMax, cy + trackH / 2}, {0.15f, 0.17f, 0.2f, 0.45f}, trackH / 2);
      if (t > 0) rect({r.xMin, cy - trackH / 2, hx, cy + trackH / 2}, {0.27f, 0.58f, 0.95f, 0.95f}, trackH / 2);
    } else {
      // The knob's centre stays one knob radius inside the ends: from 100 to 300 with knob 16 it
      // runs from 116 to 284.
      const float x0 = r.xMin + knob, x1 = r.xMax - knob;
      const float hx = x0 + (x1 - x0) * t;
      rect({r.xMin, cy - trackH / 2, r.xMax, cy + trackH / 2}, stateColor({0.15f, 0.17f, 0.2f, 0.45f}, slider), trackH / 2);
      rect({r.xMin, cy - trackH / 2, hx, cy + trackH / 2}, stateColor({0.27f, 0.58f, 0.95f, 0.95f}, slider), trackH / 2);
      circle(hx + unit, cy - 2 * unit, knob, {0, 0, 0, 0.25f});
      circle(hx, cy, knob, stateColor({0.98f, 0.98f, 0.98f, 1}, slider));
    }
  } else if (dynamic_cast<const eng::Button*>(selectable) && controlShown) {
    eng::Color bg = imageShown ? image->color : eng::Color{0.96f, 0.96f, 0.96f, 0.94f};
    const float radius = std::min(10 * unit, std::min(r.width(), r.height()) * 0.5f);
    // A button with a nearly invisible background gets no shadow, which would otherwise show by
    // itself.
    if (bg.a > 0.05f)
      rect({r.xMin + 1.5f * unit, r.yMin - 2.5f * unit, r.xMax + 1.5f * unit, r.yMax - 2.5f * unit},
           {0, 0, 0, 0.22f * bg.a}, radius);
    rect(r, stateColor(bg, selectable), radius);
  } else if (imageShown) {
    rect(r, image->color, 0);
  }

  if (const auto* label = obj.getComponent<eng::Text>();
      label && label->enabled() && !label->text.empty() && label->color.a > 0) {
    const int generation = font_.generation();
    // Leaves glyphs_ laid out at the returned size, so placedText() must be given that same size
    // to fetch matching glyphs.
    const int size = fittingPixelSize(label->text, textBoxOf(*label, r, scale.y), font_, glyphs_, layout_);
    placedText(size, label->color, generation);
  }

  // The control that keys and the pad work: a bright ring around it, over its label.
  if (selectable && selectable == focus_) {
    // The bars' outer edge lies 4 units outside the control and they are 3 thick, which leaves a
    // gap of 1.
    const float w = 3 * unit, pad = 4 * unit;
    const eng::Color ring{1.0f, 0.62f, 0.1f, 1};
    rect({r.xMin - pad, r.yMax + pad - w, r.xMax + pad, r.yMax + pad}, ring);
    rect({r.xMin - pad, r.yMin - pad, r.xMax + pad, r.yMin - pad + w}, ring);
    rect({r.xMin - pad, r.yMin - pad, r.xMin - pad + w, r.yMax + pad}, ring);
    rect({r.xMax + pad - w, r.yMin - pad, r.xMax + pad, r.yMax + pad}, ring);
  }
}

void UiPainter::paintCanvases(eng::World& world, int width, int height) {
  world.ui().drawOrder(order_);
  // Refreshed at the start of each paint; paintObject() just compares the pointer.
  focus_ = world.ui().focused();
  // Once more when the glyph atlas had to be cleared part way: it now has room for all.
  for (int attempt = 0; attempt < 2; ++attempt) {
    // Clears both the queued vertices and atlasReset_, so nothing from an abandoned pass is drawn.
    begin(width, height);
    for (eng::GameObject* obj : order_) paintObject(*obj);
    if (!atlasReset_) break;
  }
  end();
}

}  // namespace desktop
