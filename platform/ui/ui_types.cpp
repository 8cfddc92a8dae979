/*
 * Registers the UI components under the names that data uses for their fields, event bindings and
 * methods. The converters turn JSON into colours, pairs and alignments. Each throws a FieldError
 * quoting the rejected value and writes its target only after the whole value has passed, so a
 * failed set leaves the field as it was.
 */
#include <cmath>

#include "platform/scene/engine_types.h"
#include "platform/scene/registry.h"
#include "platform/ui/controls.h"

namespace eng {

namespace {
// Indexed by the TextAlign value in both directions, so the order must match the enum: index 2 is
// upperRight, index 3 is middleLeft.
constexpr std::string_view kAlignNames[] = {"upperLeft",  "upperCenter",  "upperRight",
                                            "middleLeft", "middleCenter", "middleRight",
                                            "lowerLeft",  "lowerCenter",  "lowerRight"};

float number(const Json& j, const char* what) {
  if (!j.is_number()) throw FieldError(std::string("expected a number for ") + what + ", got " + j.dump());
  return floatOf(j);
}
}  // namespace

std::string_view textAlignName(TextAlign a) { return kAlignNames[static_cast<int>(a)]; }

void FieldTraits<Color>::set(Color& c, const Json& j, const Resolver&) {
  if (!j.is_array() || j.size() < 3 || j.size() > 4) throw FieldError("expected [r, g, b] or [r, g, b, a], got " + j.dump());
  // Alpha starts at 1, so [1, 0, 0] gives an opaque red.
  float v[4] = {0, 0, 0, 1};
  for (std::size_t i = 0; i < j.size(); ++i) {
    v[i] = number(j[i], "a colour component");
    // Written as a negated range test so that NaN, which fails every comparison, is rejected too.
    if (!(v[i] >= 0 && v[i] <= 1)) throw FieldError("colour components lie in 0..1, got " + j.dump());
  }
  c = {v[0], v[1], v[2], v[3]};
}

void FieldTraits<Float2>::set(Float2& v, const Json& j, const Resolver&) {
  if (!j.is_array() || j.size() != 2) throw FieldError("expected [x, y], got " + j.dump());
  v = {number(j[0], "x"), number(j[1], "y")};
}

// Must stand before registerUiTypes, whose alignment field uses it.
template <>
struct FieldTraits<TextAlign> {
  static constexpr FieldKind kind = FieldKind::String;
  static Json get(const TextAlign& a) { return std::string(textAlignName(a)); }
  static void set(TextAlign& a, const Json& j, const Resolver&) {
    if (j.is_string()) {
      std::string s = j.get<std::string>();
      // A short form accepted on input only; get writes middleCenter back.
      if (s == "center") s = "middleCenter";
      for (int i = 0; i < static_cast<int>(std::size(kAlignNames)); ++i)
        if (kAlignNames[i] == s) {
          a = static_cast<TextAlign>(i);
          return;
        }
    }
    throw FieldError("expected an alignment (upperLeft, upperCenter, upperRight, middleLeft, center, middleRight, "
                     "lowerLeft, lowerCenter, lowerRight), got " + j.dump());
  }
};

void registerUiTypes(Registry& reg) {
  reg.define<Canvas>("Canvas").field("sortOrder", &Canvas::sortOrder);
  reg.define<RectTransform>("RectTransform")
      .field("size", &RectTransform::size)
      .field("pivot", &RectTransform::pivot)
      .field("anchored", &RectTransform::anchored)
      .field("anchor", &RectTransform::anchor);
  reg.define<Text>("Text")
      .field("text", &Text::text)
      .field("key", &Text::key)
      .field("color", &Text::color)
      .field("fontSize", &Text::fontSize)
      .field("alignment", &Text::alignment)
      .field("wrap", &Text::wrap);
  reg.define<Image>("Image").field("color", &Image::color).field("raycastTarget", &Image::raycastTarget);
  // Selectable holds interactable, so &Button::interactable is a pointer to a Selectable member.
  // Naming bool spares the compiler from deducing the type through the base class; Slider and
  // Joystick do the same.
  reg.define<Button>("Button")
      .field<bool>("interactable", &Button::interactable)
      .bindings("onClick", &Button::onClick)
      .method("press", &Button::press);
  reg.define<Slider>("Slider")
      .field<bool>("interactable", &Slider::interactable)
      .field("minValue", &Slider::minValue)
      .field("maxValue", &Slider::maxValue)
      .field("value", &Slider::value)
      .bindings("onValueChanged", &Slider::onValueChanged)
      .method("setValue", &Slider::setValue)
      .method("drag", &Slider::drag);
  reg.define<Joystick>("Joystick")
      .field<bool>("interactable", &Joystick::interactable)
      .field("handleRange", &Joystick::handleRange)
      .field("deadZone", &Joystick::deadZone)
      .method("setHeld", &Joystick::setHeld);
}

}  // namespace eng
