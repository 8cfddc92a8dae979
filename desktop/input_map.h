// Turns the player's mouse, fingers, keyboard and gamepad into the engine's
// input: touches with phases (routed through the UI as they are fed), the
// primary pointer release, the joystick's held value and button presses by
// object name. No game rules: keys name objects, and only shown, usable
// buttons are pressed. Everything fed to the world goes through the player-input
// functions the driver uses too (platform/ui/player_input.h) and, when recording,
// into the script as well.
#pragma once

#include <SDL.h>

#include <array>
#include <span>
#include <string_view>
#include <vector>

#include "game/player_keys.h"
#include "platform/input/input.h"

namespace eng {
class World;
class GameObject;
class Joystick;
}

namespace desktop {
class ScriptRecorder;
}

namespace desktop {

// A key's or pad button's name as game::pressKey and pressPadButton take it
// (and a recorded script writes it); empty for one the game does not use.
std::string_view keyName(SDL_Keycode key);
std::string_view padButtonName(SDL_GameControllerButton button);
// The physical key under a key name, to read whether it is held; unknown for none.
SDL_Scancode keyScancode(std::string_view name);

using game::keyStick;
using game::StickValue;
// A gamepad stick axis pair (SDL's -32768..32767) with a radial dead zone,
// y turned so that up is positive.
StickValue padStick(int rawX, int rawY, float deadZone = 0.2f);

// Pointers (mouse, fingers, the gamepad's virtual drag) as touches of whole
// frames: a pointer reports began on its first frame, then moved or stationary
// each frame it stays down, then ended (or canceled). Several events inside one
// frame fold into one touch per pointer, except that a press and release in
// the same frame still report began, then ended on the next frame.
class PointerTracker {
 public:
  static constexpr int kMaxPointers = 12;

  void down(int id, float x, float y);
  void move(int id, float x, float y);
  void up(int id, float x, float y);
  // A pointer that no touch has reported yet goes without a trace.
  void cancel(int id);
  void cancelAll();
  bool isDown(int id) const;
  // A touch id that no pointer uses, lowest first.
  int freeId() const;

  // This frame's touches, one per pointer, in the order the pointers went down.
  void emit(std::vector<eng::Touch>& out);

 private:
  struct Pointer {
    int id = -1;
    float x = 0, y = 0;
    bool began = false, moved = false, ended = false, canceled = false;
    bool down = false;     // still held
    std::uint64_t order = 0;
  };
  Pointer* find(int id);
  const Pointer* find(int id) const;
  std::array<Pointer, kMaxPointers> pointers_{};
  std::uint64_t serial_ = 0;
};

class InputMapper {
 public:
  // The gamepad's right stick drags a virtual finger with this id.
  static constexpr int kPadDragId = 9;

  InputMapper();
  ~InputMapper();
  InputMapper(const InputMapper&) = delete;
  InputMapper& operator=(const InputMapper&) = delete;

  // Window points to pixels from the lower left of the drawable.
  void setViewport(int windowWidth, int windowHeight, int drawableWidth, int drawableHeight);
  float toPixelX(float windowX) const;
  float toPixelY(float windowY) const;

  // One SDL event from the player.
  void handle(const SDL_Event& e, eng::World& world);
  // Before each frame: sticks and keys to the joystick, the virtual drag, this frame's touches.
  void beginFrame(eng::World& world);
  // Lets go of everything held (focus lost, an ad taking the screen).
  void releaseAll(eng::World& world);

  // From now on everything fed to the world is also written here (null: not recording).
  void setRecorder(ScriptRecorder* recorder) { recorder_ = recorder; }

 private:
  void feedTouches(eng::World& world);
  void holdStick(eng::Joystick& stick, float h, float v);
  void key(std::string_view name, bool pad, eng::World& world);
  void pointerDown(int id, float x, float y);
  void pointerMove(int id, float x, float y);
  void pointerUp(int id, float x, float y, eng::World& world);
  void updateJoystick(eng::World& world);
  void updatePadDrag();
  // The first shown joystick in draw order, or null.
  eng::Joystick* joystick(eng::World& world);

  PointerTracker pointers_;
  float scaleX_ = 1, scaleY_ = 1;
  int drawableHeight_ = 1, drawableWidth_ = 1;
  int primary_ = -1;  // the pointer whose release is the primary pointer release
  std::array<std::pair<SDL_FingerID, int>, PointerTracker::kMaxPointers> fingers_{};
  int fingerCount_ = 0;
  bool mouseDown_ = false;
  // Keys that went to a button do not also steer.
  bool leftToButton_ = false, rightToButton_ = false;
  bool holding_ = false;  // the joystick is held by keys or the pad
  bool stickNavigated_ = false;  // the pad's stick moved the focus and has not come back
  SDL_GameController* pad_ = nullptr;
  bool padDragging_ = false;
  float padDragX_ = 0, padDragY_ = 0;
  std::vector<eng::GameObject*> order_;
  std::vector<eng::Touch> touches_;
  ScriptRecorder* recorder_ = nullptr;
};

}  // namespace desktop
