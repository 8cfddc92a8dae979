#include "desktop/input_map.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "desktop/recorder.h"
#include "game/key_bindings.h"
#include "platform/ui/player_input.h"
#include "platform/scene/world.h"
#include "platform/ui/controls.h"
#include "platform/ui/ui.h"

namespace desktop {

namespace {

// Pixels the virtual finger travels per frame at full deflection of the right stick.
constexpr float kPadDragSpeed = 14;

}  // namespace

namespace {

// Every key the game names; the keypad's Enter and digits are their main keys' aliases.
// F11 stays the window's fullscreen key.
struct NamedKey {
  SDL_Keycode code;
  std::string_view name;
};
constexpr NamedKey kNamedKeys[] = {
    {SDLK_UP, "up"}, {SDLK_DOWN, "down"}, {SDLK_LEFT, "left"}, {SDLK_RIGHT, "right"}, {SDLK_RETURN, "return"},
    {SDLK_KP_ENTER, "return"}, {SDLK_SPACE, "space"}, {SDLK_ESCAPE, "escape"}, {SDLK_TAB, "tab"},
    {SDLK_BACKSPACE, "backspace"}, {SDLK_KP_0, "0"}, {SDLK_KP_1, "1"}, {SDLK_KP_2, "2"}, {SDLK_KP_3, "3"},
    {SDLK_KP_4, "4"}, {SDLK_KP_5, "5"}, {SDLK_KP_6, "6"}, {SDLK_KP_7, "7"}, {SDLK_KP_8, "8"}, {SDLK_KP_9, "9"},
    {SDLK_F1, "f1"}, {SDLK_F2, "f2"}, {SDLK_F3, "f3"}, {SDLK_F4, "f4"}, {SDLK_F5, "f5"}, {SDLK_F6, "f6"},
    {SDLK_F7, "f7"}, {SDLK_F8, "f8"}, {SDLK_F9, "f9"}, {SDLK_F10, "f10"}, {SDLK_F12, "f12"},
    {SDLK_LSHIFT, "lshift"}, {SDLK_RSHIFT, "rshift"}, {SDLK_LCTRL, "lctrl"}, {SDLK_RCTRL, "rctrl"},
    {SDLK_LALT, "lalt"}, {SDLK_RALT, "ralt"}, {SDLK_MINUS, "minus"}, {SDLK_EQUALS, "equals"},
    {SDLK_COMMA, "comma"}, {SDLK_PERIOD, "period"}, {SDLK_SLASH, "slash"}, {SDLK_SEMICOLON, "semicolon"},
};

}  // namespace

std::string_view keyName(SDL_Keycode key) {
  // Letters and digits are their own characters, as SDL's key codes are.
  if ((key >= SDLK_a && key <= SDLK_z) || (key >= SDLK_0 && key <= SDLK_9)) {
    for (std::string_view n : game::keyNames())
      if (n.size() == 1 && n[0] == static_cast<char>(key)) return n;
  }
  for (const NamedKey& k : kNamedKeys)
    if (k.code == key) return k.name;
  return {};
}

SDL_Scancode keyScancode(std::string_view name) {
  if (name.size() == 1) return SDL_GetScancodeFromKey(static_cast<SDL_Keycode>(name[0]));
  for (const NamedKey& k : kNamedKeys)
    if (k.name == name) return SDL_GetScancodeFromKey(k.code);
  return SDL_SCANCODE_UNKNOWN;
}

std::string_view padButtonName(SDL_GameControllerButton button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A: return "a";
    case SDL_CONTROLLER_BUTTON_B: return "b";
    case SDL_CONTROLLER_BUTTON_X: return "x";
    case SDL_CONTROLLER_BUTTON_Y: return "y";
    case SDL_CONTROLLER_BUTTON_START: return "start";
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return "up";
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return "down";
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return "left";
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return "right";
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return "lb";
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return "rb";
    case SDL_CONTROLLER_BUTTON_BACK: return "back";
    case SDL_CONTROLLER_BUTTON_LEFTSTICK: return "ls";
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return "rs";
    default: return {};
  }
}

StickValue padStick(int rawX, int rawY, float deadZone) {
  float x = std::clamp(static_cast<float>(rawX) / 32767.0f, -1.0f, 1.0f);
  float y = std::clamp(-static_cast<float>(rawY) / 32767.0f, -1.0f, 1.0f);
  const float len = std::sqrt(x * x + y * y);
  if (len <= deadZone) return {};
  // Rescale past the dead zone so that the value starts at 0 and reaches 1.
  const float scale = std::min(1.0f, (len - deadZone) / (1 - deadZone)) / len;
  return {x * scale, y * scale};
}

// --- PointerTracker ---

PointerTracker::Pointer* PointerTracker::find(int id) {
  for (Pointer& p : pointers_)
    if (p.id == id) return &p;
  return nullptr;
}

const PointerTracker::Pointer* PointerTracker::find(int id) const {
  for (const Pointer& p : pointers_)
    if (p.id == id) return &p;
  return nullptr;
}

bool PointerTracker::isDown(int id) const {
  const Pointer* p = find(id);
  return p && p->down;
}

int PointerTracker::freeId() const {
  for (int id = 0;; ++id)
    if (!find(id)) return id;
}

void PointerTracker::down(int id, float x, float y) {
  if (Pointer* p = find(id)) {
    // Lifted and pressed again within one frame: the touch carries on.
    if (!p->down) p->down = true, p->ended = p->canceled = false;
    return move(id, x, y);
  }
  for (Pointer& p : pointers_)
    if (p.id < 0) {
      p = Pointer{id, x, y, true, false, false, false, true, ++serial_};
      return;
    }
}

void PointerTracker::move(int id, float x, float y) {
  Pointer* p = find(id);
  if (!p || !p->down) return;
  if (p->x != x || p->y != y) p->moved = true;
  p->x = x, p->y = y;
}

void PointerTracker::up(int id, float x, float y) {
  Pointer* p = find(id);
  if (!p || !p->down) return;
  p->x = x, p->y = y;
  p->down = false;
  p->ended = true;
}

void PointerTracker::cancel(int id) {
  Pointer* p = find(id);
  if (!p || !p->down) return;
  if (p->began) {
    p->id = -1;
    return;
  }
  p->down = false;
  p->canceled = true;
}

void PointerTracker::cancelAll() {
  for (Pointer& p : pointers_)
    if (p.id >= 0) cancel(p.id);
}

void PointerTracker::emit(std::vector<eng::Touch>& out) {
  // At most a dozen pointers: pick them in the order they went down.
  std::uint64_t after = 0;
  for (;;) {
    Pointer* next = nullptr;
    for (Pointer& p : pointers_)
      if (p.id >= 0 && p.order > after && (!next || p.order < next->order)) next = &p;
    if (!next) break;
    after = next->order;
    Pointer& p = *next;
    eng::TouchPhase phase;
    if (p.began) {
      phase = eng::TouchPhase::Began;
      p.began = p.moved = false;
    } else if (p.ended || p.canceled) {
      phase = p.ended ? eng::TouchPhase::Ended : eng::TouchPhase::Canceled;
    } else if (p.moved) {
      phase = eng::TouchPhase::Moved;
      p.moved = false;
    } else {
      phase = eng::TouchPhase::Stationary;
    }
    out.push_back({p.id, p.x, p.y, phase});
    if (phase == eng::TouchPhase::Ended || phase == eng::TouchPhase::Canceled) p.id = -1;
  }
}

// --- InputMapper ---

InputMapper::InputMapper() {
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return;
  for (int i = 0; i < SDL_NumJoysticks() && !pad_; ++i)
    if (SDL_IsGameController(i)) pad_ = SDL_GameControllerOpen(i);
}

InputMapper::~InputMapper() {
  if (pad_) SDL_GameControllerClose(pad_);
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void InputMapper::setViewport(int windowWidth, int windowHeight, int drawableWidth, int drawableHeight) {
  scaleX_ = windowWidth > 0 ? static_cast<float>(drawableWidth) / static_cast<float>(windowWidth) : 1;
  scaleY_ = windowHeight > 0 ? static_cast<float>(drawableHeight) / static_cast<float>(windowHeight) : 1;
  drawableWidth_ = std::max(drawableWidth, 1);
  drawableHeight_ = std::max(drawableHeight, 1);
}

float InputMapper::toPixelX(float windowX) const { return windowX * scaleX_; }
float InputMapper::toPixelY(float windowY) const { return static_cast<float>(drawableHeight_) - windowY * scaleY_; }

// The shared mapping decides; what it used is written as the same key, so that a replay
// goes through it again.
void InputMapper::key(std::string_view name, bool pad, eng::World& world) {
  if (name.empty()) return;
  const game::KeyUse use = pad ? game::pressPadButton(world, name) : game::pressKey(world, name);
  if (use != game::KeyUse::Used) return;
  if (recorder_) pad ? recorder_->pad(name) : recorder_->key(name);
  // Arrows that browsed or moved the focus do not also steer.
  if (!pad && name == "left") leftToButton_ = true;
  if (!pad && name == "right") rightToButton_ = true;
}

// Pointers reach the UI and the game as whole-frame touches, when the frame's
// touches are fed (see feedTouches); the release is fed as it happens.
void InputMapper::pointerDown(int id, float x, float y) {
  bool anyDown = false;
  for (int i = 0; i < PointerTracker::kMaxPointers && !anyDown; ++i) anyDown = pointers_.isDown(i);
  if (!anyDown || primary_ < 0) primary_ = id;
  pointers_.down(id, x, y);
}

void InputMapper::pointerMove(int id, float x, float y) { pointers_.move(id, x, y); }

void InputMapper::pointerUp(int id, float x, float y, eng::World& world) {
  pointers_.up(id, x, y);
  if (id == primary_) {
    if (recorder_) recorder_->release();
    world.input().queueRelease();
    primary_ = -1;
  }
}

void InputMapper::feedTouches(eng::World& world) {
  touches_.clear();
  pointers_.emit(touches_);
  for (const eng::Touch& t : touches_) {
    if (recorder_) recorder_->touch(t);
    eng::feedTouch(world, t);
  }
}

// Keys hold the stick every frame; only a change is worth a line of the script.
void InputMapper::holdStick(eng::Joystick& stick, float h, float v) {
  const float oldH = stick.Horizontal(), oldV = stick.Vertical();
  stick.setHeld(h, v);
  if (recorder_ && (stick.Horizontal() != oldH || stick.Vertical() != oldV)) recorder_->stick(h, v);
}

void InputMapper::handle(const SDL_Event& e, eng::World& world) {
  // Help names the controls of what the player touched last; keys and pad buttons say so
  // through the shared key mapping.
  // A change is written to a recording, as what shows for touch (the turn prompt) depends on it.
  const auto note = [&](eng::Device d, std::string_view name) {
    if (world.input().device() == d) return;
    world.input().noteDevice(d);
    if (recorder_) recorder_->device(name);
  };
  if (e.type == SDL_FINGERDOWN) note(eng::Device::Touch, "touch");
  if (e.type == SDL_MOUSEBUTTONDOWN && e.button.which != SDL_TOUCH_MOUSEID) note(eng::Device::KeyboardMouse, "keys");
  if (e.type == SDL_CONTROLLERAXISMOTION && std::abs(e.caxis.value) > 16000) note(eng::Device::Pad, "pad");
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || mouseDown_) break;
      mouseDown_ = true;
      pointerDown(0, toPixelX(static_cast<float>(e.button.x)), toPixelY(static_cast<float>(e.button.y)));
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID || !mouseDown_) break;
      pointerMove(0, toPixelX(static_cast<float>(e.motion.x)), toPixelY(static_cast<float>(e.motion.y)));
      break;
    case SDL_MOUSEBUTTONUP:
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || !mouseDown_) break;
      mouseDown_ = false;
      pointerUp(0, toPixelX(static_cast<float>(e.button.x)), toPixelY(static_cast<float>(e.button.y)), world);
      break;
    case SDL_FINGERDOWN: {
      if (fingerCount_ >= PointerTracker::kMaxPointers) break;
      // Finger ids start after the mouse's 0 so that both can be down at once.
      int id = 1;
      while (pointers_.isDown(id) || id == kPadDragId ||
             std::any_of(fingers_.begin(), fingers_.begin() + fingerCount_, [&](const auto& f) { return f.second == id; }))
        ++id;
      fingers_[fingerCount_++] = {e.tfinger.fingerId, id};
      pointerDown(id, e.tfinger.x * static_cast<float>(drawableWidth_), (1 - e.tfinger.y) * static_cast<float>(drawableHeight_));
      break;
    }
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
      for (int i = 0; i < fingerCount_; ++i) {
        if (fingers_[i].first != e.tfinger.fingerId) continue;
        const float x = e.tfinger.x * static_cast<float>(drawableWidth_);
        const float y = (1 - e.tfinger.y) * static_cast<float>(drawableHeight_);
        if (e.type == SDL_FINGERMOTION) {
          pointerMove(fingers_[i].second, x, y);
        } else {
          pointerUp(fingers_[i].second, x, y, world);
          fingers_[i] = fingers_[--fingerCount_];
        }
        break;
      }
      break;
    case SDL_KEYDOWN: {
      if (e.key.repeat) break;
      key(keyName(e.key.keysym.sym), false, world);
      break;
    }
    case SDL_KEYUP:
      if (e.key.keysym.sym == SDLK_LEFT) leftToButton_ = false;
      if (e.key.keysym.sym == SDLK_RIGHT) rightToButton_ = false;
      break;
    case SDL_CONTROLLERDEVICEADDED:
      if (!pad_ && SDL_IsGameController(e.cdevice.which)) pad_ = SDL_GameControllerOpen(e.cdevice.which);
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      if (pad_ && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad_)) == e.cdevice.which) {
        SDL_GameControllerClose(pad_);
        pad_ = nullptr;
      }
      break;
    case SDL_CONTROLLERBUTTONDOWN:
      key(padButtonName(static_cast<SDL_GameControllerButton>(e.cbutton.button)), true, world);
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) releaseAll(world);
      break;
    default: break;
  }
}

void InputMapper::releaseAll(eng::World& world) {
  // The cancels are fed now: the UI lets go at once, the game reads them next frame.
  pointers_.cancelAll();
  feedTouches(world);
  if (primary_ >= 0) {
    if (recorder_) recorder_->release();
    world.input().queueRelease();
  }
  primary_ = -1;
  mouseDown_ = false;
  fingerCount_ = 0;
  padDragging_ = false;
  if (holding_) {
    // Keys still down steer again at the next frame that takes input.
    if (eng::Joystick* stick = joystick(world); stick && !stick->dragging()) holdStick(*stick, 0, 0);
    holding_ = false;
  }
}

eng::Joystick* InputMapper::joystick(eng::World& world) {
  eng::Joystick* stick = eng::playerJoystick(world, order_);
  return stick && stick->isActiveAndEnabled() ? stick : nullptr;
}

void InputMapper::updateJoystick(eng::World& world) {
  const Uint8* keys = SDL_GetKeyboardState(nullptr);
  const game::Bindings& b = game::bindings();
  const auto held = [&](game::Action a) {
    const SDL_Scancode code = keyScancode(b.keyOf(a));
    return code != SDL_SCANCODE_UNKNOWN && keys[code];
  };
  StickValue s = keyStick(held(game::Action::WalkForward) || keys[SDL_SCANCODE_UP],
                          held(game::Action::WalkBack) || keys[SDL_SCANCODE_DOWN],
                          held(game::Action::WalkLeft) || (keys[SDL_SCANCODE_LEFT] && !leftToButton_),
                          held(game::Action::WalkRight) || (keys[SDL_SCANCODE_RIGHT] && !rightToButton_));
  const bool steer = game::keysSteer(world);
  if (pad_) {
    StickValue p = padStick(SDL_GameControllerGetAxis(pad_, SDL_CONTROLLER_AXIS_LEFTX),
                            SDL_GameControllerGetAxis(pad_, SDL_CONTROLLER_AXIS_LEFTY));
    if (p.h != 0 || p.v != 0) s = p;
    // Off the day, a push of the stick moves the focus once, as a d-pad press; it must come
    // back near the middle before the next.
    const float push = std::max(std::abs(p.h), std::abs(p.v));
    if (!steer && push > 0.6f && !stickNavigated_ && !game::awaitingBinding(world)) {
      key(std::abs(p.h) > std::abs(p.v) ? (p.h > 0 ? "right" : "left") : (p.v > 0 ? "up" : "down"), true, world);
      stickNavigated_ = true;
    } else if (push < 0.3f) {
      stickNavigated_ = false;
    }
  }
  // Off the day, or under a panel, nothing steers.
  if (!steer) s = {};
  const bool steering = s.h != 0 || s.v != 0;
  if (!steering && !holding_) return;
  if (eng::Joystick* stick = joystick(world); stick && !stick->dragging()) holdStick(*stick, s.h, s.v);
  holding_ = steering;
}

void InputMapper::updatePadDrag() {
  if (!pad_) return;
  StickValue r = padStick(SDL_GameControllerGetAxis(pad_, SDL_CONTROLLER_AXIS_RIGHTX),
                          SDL_GameControllerGetAxis(pad_, SDL_CONTROLLER_AXIS_RIGHTY));
  const bool active = r.h != 0 || r.v != 0;
  if (active && !padDragging_) {
    // Touch down on the upper right of the screen, where a drag turns the camera.
    padDragX_ = static_cast<float>(drawableWidth_) * 0.75f;
    padDragY_ = static_cast<float>(drawableHeight_) * 0.66f;
    pointers_.down(kPadDragId, padDragX_, padDragY_);
    padDragging_ = true;
  } else if (active) {
    padDragX_ += r.h * kPadDragSpeed;
    padDragY_ += r.v * kPadDragSpeed;
    pointers_.move(kPadDragId, padDragX_, padDragY_);
  } else if (padDragging_) {
    pointers_.up(kPadDragId, padDragX_, padDragY_);
    padDragging_ = false;
  }
}

void InputMapper::beginFrame(eng::World& world) {
  updateJoystick(world);
  updatePadDrag();
  feedTouches(world);
}

}  // namespace desktop
