/*
 * Turns pointer positions into control state, measured in screen pixels. Sliders and the joystick
 * compare the pointer with the rectangle from screenRect(), which follows the transform that
 * place() moves for anchored controls, so placing has to come before pointer work. New slider
 * values pass through clamped(), and the drag methods then run the bound calls through changed(),
 * while the joystick only stores its axes for others to read. The text lookup is one pointer
 * shared by all labels, so it must be set before they awake.
 */
#include "platform/ui/controls.h"

#include <algorithm>
#include <cmath>

#include "platform/input/input.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"
#include "platform/ui/ui.h"

namespace eng {

namespace {
// A NaN becomes 0 here, because std::clamp would let it through.
float clampUnit(float v) { return std::isnan(v) ? 0 : std::clamp(v, -1.0f, 1.0f); }

Text* firstTextBelow(const GameObject& o) {
  for (const Transform* c : o.transform().children()) {
    if (Text* t = c->gameObject().getComponent<Text>()) return t;
    if (Text* t = firstTextBelow(c->gameObject())) return t;
  }
  return nullptr;
}
}  // namespace

Rect Canvas::rect() const {
  const Input& in = scene().input();
  return {0, 0, static_cast<float>(in.screenWidth()), static_cast<float>(in.screenHeight())};
}

void Canvas::awake() { scene().ui().add(*this); }
void Canvas::onDestroy() { scene().ui().remove(*this); }

Rect RectTransform::screenRect() const {
  Vector3 p = transform().position();
  Vector3 s = transform().lossyScale();
  float w = size.x * s.x, h = size.y * s.y;
  // With pivot.x 0.5, a width of 100 and p.x at 200, the edges are 150 and 250.
  float x0 = p.x - pivot.x * w, y0 = p.y - pivot.y * h;
  // A negative scale mirrors; the rectangle is the same area.
  return {std::min(x0, x0 + w), std::min(y0, y0 + h), std::max(x0, x0 + w), std::max(y0, y0 + h)};
}

void RectTransform::place() {
  if (!anchored) return;
  // Taken once, since setPosition below overwrites it; reading it again on a resize would add the
  // anchor's share twice.
  if (!offset_) offset_ = transform().position();
  // Anchored inside the safe area: the whole screen unless a cut-out takes an edge.
  const SafeArea a = scene().input().safeArea();
  const Vector3 p = *offset_;
  transform().setPosition({static_cast<float>(a.x) + anchor.x * static_cast<float>(a.width) + p.x,
                           static_cast<float>(a.y) + anchor.y * static_cast<float>(a.height) + p.y, p.z});
}

void Button::press() {
  // By index rather than on a copy, so a press allocates nothing. No handler rewires
  // a button: only the loader and the driver do, between frames.
  for (std::size_t i = 0; i < onClick.size(); ++i) callBinding(onClick[i], {});
}

float Slider::clamped(float v) const {
  // std::clamp needs its bounds in order, so swapped limits are sorted first.
  float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  if (std::isnan(v)) return lo;
  return std::clamp(v, lo, hi);
}

void Slider::awake() { value = clamped(value); }

void Slider::setValue(float v) { value = clamped(v); }

void Slider::drag(float v) {
  dragging_ = false;
  value = clamped(v);
  changed();
}

void Slider::dragTo(float v) {
  dragging_ = true;
  value = clamped(v);
  changed();
}

void Slider::release() {
  // After drag(), or with no dragTo() before it, there is nothing to let go and no call runs.
  if (!dragging_) return;
  dragging_ = false;
  changed();
}

void Slider::changed() {
  const double arg = value;
  // By index, as Button::press does.
  for (std::size_t i = 0; i < onValueChanged.size(); ++i) callBinding(onValueChanged[i], std::span<const double>(&arg, 1));
}

float Slider::valueAt(float x) const {
  const RectTransform* rt = gameObject().getComponent<RectTransform>();
  if (!rt) return value;
  Rect r = rt->screenRect();
  float t = r.width() > 0 ? clamp01((x - r.xMin) / r.width()) : 0;
  // Swapped limits work too: minValue 10, maxValue 0 and t 0.25 give 7.5.
  return clamped(minValue + t * (maxValue - minValue));
}

void Joystick::setHeld(float h, float v) {
  h_ = clampUnit(h);
  v_ = clampUnit(v);
}

void Joystick::beginDrag(float x, float y) {
  dragging_ = true;
  dragTo(x, y);
}

void Joystick::dragTo(float x, float y) {
  if (!dragging_) return;
  const RectTransform* rt = gameObject().getComponent<RectTransform>();
  if (!rt) return;
  Rect r = rt->screenRect();
  float rx = r.width() / 2 * handleRange, ry = r.height() / 2 * handleRange;
  float dx = rx > 0 ? (x - r.centerX()) / rx : 0;
  float dy = ry > 0 ? (y - r.centerY()) / ry : 0;
  float len = std::sqrt(dx * dx + dy * dy);
  // Shortens the pull to length 1 and keeps its direction: (3, 4) has length 5 and becomes (0.6,
  // 0.8).
  if (len > 1) {
    dx /= len;
    dy /= len;
  }
  // len is still the length before shortening.
  if (len < deadZone) dx = dy = 0;
  h_ = clampUnit(dx);
  v_ = clampUnit(dy);
}

void Joystick::endDrag() {
  dragging_ = false;
  h_ = v_ = 0;
}

namespace {
Text::Lookup textLookup = nullptr;
}

void Text::setLookup(Lookup lookup) { textLookup = lookup; }

void Text::awake() {
  if (key.empty() || !textLookup) return;
  if (std::optional<std::string> t = textLookup(key)) text = std::move(*t);
}

Text* labelOf(GameObject& obj) {
  if (Text* t = obj.getComponent<Text>()) return t;
  return firstTextBelow(obj);
}

}  // namespace eng
