// The user interface's routing: presses and slider drags queued by the front end
// and delivered at the frame's first step, pointer routing to the controls under
// it, and the draw order of the canvases' controls.
#pragma once

#include <vector>

#include "platform/scene/ref.h"
#include "platform/ui/controls.h"

namespace eng {

class World;
class GameObject;

class Ui {
 public:
  explicit Ui(World& world);
  ~Ui();

  // --- queued from the front end, delivered at the frame's step 1 ---
  void queuePress(Ref<Button> button);
  // A step of a pointer's drag of the slider; a later step of the same slider
  // before delivery replaces the earlier one.
  void queueSlide(Ref<Slider> slider, float value);
  // The end of the slider's drag.
  void queueRelease(Ref<Slider> slider);
  // Delivers in queue order; a control destroyed, hidden, disabled or made
  // non-interactable in the meantime gets nothing, except that the end of a
  // drag reaches a slider that still exists, so that what was dragged is kept.
  void deliverQueued();
  bool hasQueued() const { return !queue_.empty(); }

  // The topmost control under a screen point (later canvases and later objects
  // in the hierarchy draw on top); null when there is none, when an image that
  // is not part of a control covers the point, or when the control under it is
  // not interactable.
  Selectable* hitTest(float x, float y) const;

  // A pointer as a player works it (mouse or finger `pointer`): down on the joystick
  // starts a drag, on a slider moves it to the pointer, on a button arms it; the
  // button fires on release over it. Joystick drags act at once; slides and presses
  // are queued. pointerDown is true when a control took the pointer.
  bool pointerDown(float x, float y, int pointer = 0);
  void pointerMove(float x, float y, int pointer = 0);
  void pointerUp(float x, float y, int pointer = 0);
  // The pointer went away (focus lost): lets go without pressing anything.
  void pointerCancel(int pointer = 0);

  // Shown objects with a RectTransform below the canvases, in draw order (last on top).
  void drawOrder(std::vector<GameObject*>& out) const;
  // Canvases in draw order.
  const std::vector<Canvas*>& canvases() const;

  void add(Canvas& c);
  void remove(Canvas& c);

 private:
  struct Event {
    Ref<Button> button;
    Ref<Slider> slider;
    float value = 0;
    bool release = false;  // the slider's drag ends
  };
  struct Capture {
    int pointer;
    Ref<Selectable> control;
    float lastValue = 0;  // the slider value last queued
  };
  Capture* capture(int pointer);
  void release(int pointer);

  World& world_;
  std::vector<Canvas*> canvases_;  // made order
  mutable std::vector<Canvas*> sorted_;
  mutable std::vector<GameObject*> scratch_;
  std::vector<Event> queue_, delivering_;
  std::vector<Capture> captures_;
};

}  // namespace eng
