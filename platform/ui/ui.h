// The user interface's routing: presses and slider drags queued by the front end
// and delivered at the start of the next frame, before any component runs; pointer
// routing to the controls under it; and the draw order of the canvases' controls.
#pragma once

#include <vector>

#include "platform/input/input.h"
#include "platform/scene/ref.h"
#include "platform/ui/controls.h"

namespace eng {

class Scene;
class GameObject;

class Ui {
 public:
  explicit Ui(Scene& scene);
  ~Ui();

  // --- queued by the front end, delivered at the start of the next frame ---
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

  // The screen size from now on (a window resized or made fullscreen, the driver's
  // `screen`): sets the input's size (throws std::invalid_argument unless both are
  // positive) and, when it changed, places every started control again, hidden ones
  // included, so that a control shown later stands where the new size puts it.
  void setScreenSize(int width, int height);
  // The safe area's insets from now on (the front end's; the window's are zero): placers
  // keep controls inside the safe area, and a change places every control again as a
  // new screen size does. Throws std::invalid_argument for a negative inset.
  void setInsets(const Insets& insets);
  // Runs `place` of every started ScreenPlacement below the canvases, in scene order, and
  // of the panels' ones that have not started yet.
  void placeAll();
  // The player's UI size: 1 leaves the controls as the layout places them; placers scale
  // each control by it about its place. Clamped to kMinScale..kMaxScale; a change places
  // every control again.
  static constexpr float kMinScale = 0.75f, kMaxScale = 2.5f;
  void setScale(float scale);
  float scale() const { return scale_; }

  // --- panels ---
  // A panel over the screen: while it is the topmost shown panel (by draw order) it owns
  // the input: only controls inside it take a pointer, a key or the focus, and pointers
  // that go down elsewhere do not reach the game either. `close` is the button that
  // closes it (Escape presses it). Panels whose object is gone are forgotten. A panel's
  // controls are placed from here on, shown or not, so that it stands right when shown.
  void addPanel(Ref<GameObject> root, Ref<Button> close);
  // The panel the object lies in (or is), or null.
  GameObject* panelOf(const GameObject& obj) const;
  // The topmost shown panel, or null.
  GameObject* topPanel() const;
  // The control may take input now: no panel is shown, or it lies inside the topmost.
  bool takesInput(const GameObject& control) const;
  // The topmost shown panel's close button, or null.
  Button* topPanelClose() const;
  // The pointer went down while a panel was shown: its touches stay away from the game.
  bool pointerHeldByPanel(int pointer) const;

  // --- focus: the control that keys and the pad work ---
  // The shown, interactable buttons and sliders that take input now, in draw order.
  void focusables(std::vector<Selectable*>& out) const;
  // The focused control while it is still a focusable one, else null.
  Selectable* focused() const;
  void setFocus(Selectable* control);
  // Moves the focus to the nearest focusable in the direction (dx, dy: -1, 0 or 1 each);
  // with nothing focused, it goes to `fallback` when that is focusable, else the first.
  void moveFocus(int dx, int dy, const GameObject* fallback = nullptr);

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
  struct Panel {
    Ref<GameObject> root;
    Ref<Button> close;
  };
  Capture* capture(int pointer);
  const Panel* topPanelEntry() const;
  void release(int pointer);

  Scene& scene_;
  std::vector<Canvas*> canvases_;  // made order
  mutable std::vector<Canvas*> sorted_;
  mutable std::vector<GameObject*> scratch_;
  std::vector<Event> queue_, delivering_;
  std::vector<Capture> captures_;
  std::vector<Panel> panels_;
  float scale_ = 1;
  std::vector<int> panelPointers_;
  Ref<Selectable> focus_;
  mutable std::vector<Selectable*> focusScratch_;
  mutable std::vector<GameObject*> panelScratch_;
};

}  // namespace eng
