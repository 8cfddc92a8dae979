// Canvas controls: rect transforms, labels, images, buttons, sliders and the joystick.
//
// A canvas covers the screen and its world units are pixels from the lower-left
// corner (x right, y up), so a control's Transform *is* its place on the screen:
// the world position of its object is where its pivot sits, in pixels, and its
// local scale scales its size. The canvas object itself stays at the origin.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/registry.h"
#include "platform/scene/visuals.h"

namespace eng {

class Ui;

// Colours in the scene file: [r, g, b] or [r, g, b, a], each 0..1 (alpha 1 when left out).
template <>
struct FieldTraits<Color> {
  static constexpr FieldKind kind = FieldKind::Vector3;
  static Json get(const Color& c) { return Json::array({c.r, c.g, c.b, c.a}); }
  static void set(Color& c, const Json& j, const Resolver&);
};

struct Float2 {
  float x = 0, y = 0;
};
// Written [x, y] in the scene file.
template <>
struct FieldTraits<Float2> {
  static constexpr FieldKind kind = FieldKind::Vector3;
  static Json get(const Float2& v) { return Json::array({v.x, v.y}); }
  static void set(Float2& v, const Json& j, const Resolver&);
};

// A screen rectangle in pixels.
struct Rect {
  float xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  float width() const { return xMax - xMin; }
  float height() const { return yMax - yMin; }
  float centerX() const { return (xMin + xMax) / 2; }
  float centerY() const { return (yMin + yMax) / 2; }
  // Edges included.
  bool contains(float x, float y) const { return x >= xMin && x <= xMax && y >= yMin && y <= yMax; }
};

// Covers the screen. Canvases draw in rising sortOrder, equal ones in the order they were made.
class Canvas : public Component {
 public:
  int sortOrder = 0;

  Rect rect() const;
  void awake() override;
  void onDestroy() override;
};

// A component that places its control from the screen size: at its start, and again
// whenever the screen size changes (Ui::setScreenSize), by the same rules.
class ScreenPlacement : public Component {
 public:
  void start() override { place(); }
  virtual void place() {}
};

// Size and pivot of a control; its position and scale are its object's Transform.
class RectTransform : public ScreenPlacement {
 public:
  Float2 size = {100, 30};     // pixels, before scale
  Float2 pivot = {0.5f, 0.5f};  // 0..1 across the rectangle from its lower-left corner
  // An anchored control keeps its place on any screen: its position becomes the anchor's
  // point of the screen (0..1 from the lower left) plus the position the scene gave it.
  bool anchored = false;
  Float2 anchor = {0.5f, 0.5f};

  // The rectangle on the screen: the pivot at the world position, the size times the world scale.
  Rect screenRect() const;
  void place() override;

 private:
  std::optional<Vector3> offset_;  // the scene's position, taken at the first placing
};

enum class TextAlign { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };
// "upperLeft" ... "lowerRight"; "center" is read as middleCenter.
std::string_view textAlignName(TextAlign a);

class Text : public Component {
 public:
  std::string text;  // UTF-8; "\n" breaks lines
  // Names the text in the game's tables of languages: when the label awakes, a
  // key the lookup knows replaces `text` with the text in the language shown.
  std::string key;
  using Lookup = std::optional<std::string> (*)(std::string_view key);
  static void setLookup(Lookup lookup);
  void awake() override;
  Color color = {0.2f, 0.2f, 0.2f, 1};
  float fontSize = 24;  // pixels
  TextAlign alignment = TextAlign::MiddleCenter;
  // Lines longer than the rectangle break; else each line stays whole and the text is
  // drawn smaller until it fits across (columns whose lines stand beside another's).
  bool wrap = true;
};

// A filled rectangle. As a pointer target it blocks the controls drawn below it.
class Image : public Component {
 public:
  Color color;
  bool raycastTarget = true;
};

// What a pointer can work: buttons, sliders, the joystick.
class Selectable : public Component {
 public:
  bool interactable = true;
  // A pointer went down on it and has not come up (for the painter).
  bool pressed() const { return pressed_; }

 private:
  friend class Ui;
  bool pressed_ = false;
};

class Button : public Selectable {
 public:
  std::vector<Binding> onClick;

  // Runs each bound call in order; calls on destroyed targets are skipped.
  void press();
};

class Slider : public Selectable {
 public:
  float minValue = 0, maxValue = 1;
  float value = 0;
  std::vector<Binding> onValueChanged;

  // From code: clamps into the range and tells no one.
  void setValue(float v);
  // A user's drag in one go (the driver's `slide`): clamps into the range, then
  // runs each bound call with the value (a call with fixed arguments gets those
  // instead), the drag already over.
  void drag(float v);
  // A pointer's drag in steps: each step moves the slider as drag does, with
  // dragging() true while the calls run; release() lets go and runs the calls
  // once more with the final value, dragging() false, so that a handler can keep
  // its costly part (a save) for the end of the drag.
  void dragTo(float v);
  void release();
  bool dragging() const { return dragging_; }
  // The value the pointer at screen x stands for (left edge minimum, right edge maximum).
  float valueAt(float x) const;

  void awake() override;

 private:
  float clamped(float v) const;
  void changed();
  bool dragging_ = false;
};

// The on-screen stick: a drag that begins inside it deflects it, each axis -1..1
// (the deflection is held within the unit circle), and it springs back to 0 on release.
class Joystick : public Selectable {
 public:
  float handleRange = 1;  // fraction of the half size that is full deflection
  float deadZone = 0;     // deflections shorter than this read 0

  float Horizontal() const { return h_; }
  float Vertical() const { return v_; }
  // Holds the stick at (h, v), each clamped to -1..1, until changed (the driver's `stick`).
  void setHeld(float h, float v);

  void beginDrag(float x, float y);
  void dragTo(float x, float y);
  void endDrag();
  bool dragging() const { return dragging_; }

 private:
  float h_ = 0, v_ = 0;
  bool dragging_ = false;
};

// A control's label: its own Text, else the first Text among its children depth-first,
// hidden ones included; null when there is none.
Text* labelOf(GameObject& obj);

}  // namespace eng
