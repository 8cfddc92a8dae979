#include "game/player_keys.h"

#include <optional>
#include <span>
#include <vector>

#include "game/key_bindings.h"
#include "game/manager/key_panel.h"
#include "game/manager/camera.h"
#include "platform/ads/ads.h"
#include "platform/scene/world.h"
#include "platform/ui/controls.h"
#include "platform/ui/ui.h"

namespace game {

namespace {

// The button each action presses in a day (or on the title, when a menu key did not take it).
std::string_view buttonOf(std::optional<Action> a) {
  if (!a) return {};
  switch (*a) {
    case Action::Confirm: return "playbt";
    case Action::Back: return "SettingBt";
    case Action::Attack: return "Attack";
    case Action::PickUp: return "LayUpBt";
    case Action::Berserk: return "HakyoBt";
    case Action::Talk: return "TalkBt";
    case Action::Answer1: return "a1";
    case Action::Answer2: return "a2";
    case Action::Answer3: return "a3";
    default: return {};
  }
}

bool listed(std::span<const std::string_view> names, std::string_view name) {
  for (std::string_view n : names)
    if (n == name) return true;
  return false;
}

constexpr std::string_view kStart = "playbt";
constexpr std::string_view kPrevious = "playerchange Down";
constexpr std::string_view kNext = "playerchange Up";

bool usable(eng::World& world, const eng::Button* b) {
  return b && b->isActiveAndEnabled() && b->interactable && world.ui().takesInput(b->gameObject());
}

// Pressed at once, as the driver's `press` does.
bool press(eng::World& world, eng::Button* b) {
  if (!usable(world, b)) return false;
  b->press();
  return true;
}

bool pressNamed(eng::World& world, std::string_view name) {
  eng::GameObject* obj = name.empty() ? nullptr : world.findPath(name);
  return obj && press(world, obj->getComponent<eng::Button>());
}

// The title, or any panel: keys move a focus rather than steer. A scene without a game
// manager has no title.
bool navigating(eng::World& world) {
  if (world.ui().topPanel()) return true;
  for (const auto& obj : world.objects())
    if (const auto* manager = obj->destroying() ? nullptr : obj->getComponent<game::camera>()) return manager->gamestance != 0;
  return false;
}

// What Enter presses and the focus starts on: the topmost panel's close button when it lies
// inside the panel, else the panel's first control; with no panel, the start button.
eng::GameObject* defaultControl(eng::World& world) {
  eng::Ui& ui = world.ui();
  eng::GameObject* top = ui.topPanel();
  if (!top) return world.findPath(kStart);
  const auto inside = [&](const eng::GameObject& o) { return &o == top || o.transform().isChildOf(top->transform()); };
  eng::Button* close = ui.topPanelClose();
  if (close && inside(close->gameObject())) return &close->gameObject();
  std::vector<eng::Selectable*> shown;
  ui.focusables(shown);
  for (eng::Selectable* s : shown)
    if (inside(s->gameObject())) return &s->gameObject();
  return nullptr;
}

bool onCarousel(const eng::Selectable* focus) {
  if (!focus) return true;
  const std::string& n = focus->gameObject().name;
  return n == kStart || n == kPrevious || n == kNext;
}

KeyUse navigate(eng::World& world, int dx, int dy) {
  eng::Ui& ui = world.ui();
  eng::Selectable* focus = ui.focused();
  // On the start button (or nothing yet) and the arrows, left and right browse the carousel.
  if (dx != 0 && !ui.topPanel() && onCarousel(focus) && pressNamed(world, dx < 0 ? kPrevious : kNext))
    return KeyUse::Used;
  if (auto* slider = dynamic_cast<eng::Slider*>(focus); slider && dx != 0) {
    slider->drag(slider->value + static_cast<float>(dx) * (slider->maxValue - slider->minValue) / 20);
    return KeyUse::Used;
  }
  ui.moveFocus(dx, dy, defaultControl(world));
  return ui.focused() ? KeyUse::Used : KeyUse::Unused;
}

KeyUse confirm(eng::World& world) {
  eng::Ui& ui = world.ui();
  if (auto* b = dynamic_cast<eng::Button*>(ui.focused())) return press(world, b) ? KeyUse::Used : KeyUse::Unused;
  // Nothing focused: the default control is pressed when it is a button, else focused.
  eng::GameObject* d = defaultControl(world);
  if (!d) return KeyUse::Unused;
  if (press(world, d->getComponent<eng::Button>())) return KeyUse::Used;
  ui.moveFocus(0, 0, d);
  return ui.focused() ? KeyUse::Used : KeyUse::Unused;
}

KeyUse closePanel(eng::World& world) {
  eng::Ui& ui = world.ui();
  if (!ui.topPanel()) return KeyUse::Unused;
  press(world, ui.topPanelClose());
  return KeyUse::Used;  // never passed on to what lies behind
}

KeyUse togglePause(eng::World& world) {
  if (world.paused()) return pressNamed(world, "Canvas/Pause/resume") ? KeyUse::Used : KeyUse::Unused;
  return pauseDay(world) ? KeyUse::Used : KeyUse::Unused;
}

KeyUse used(bool b) { return b ? KeyUse::Used : KeyUse::Unused; }

}  // namespace

bool isKeyName(std::string_view name) { return listed(keyNames(), name); }
bool isPadButtonName(std::string_view name) { return listed(padButtonNames(), name); }

bool pauseDay(eng::World& world) { return !world.paused() && pressNamed(world, "PauseBt"); }

bool keysSteer(eng::World& world) { return !navigating(world); }

bool awaitingBinding(eng::World& world) {
  const keybinds* panel = keybinds::of(world);
  return panel && panel->waiting >= 0;
}

StickValue keyStick(bool up, bool down, bool left, bool right) {
  StickValue s{static_cast<float>(right) - static_cast<float>(left), static_cast<float>(up) - static_cast<float>(down)};
  if (s.h != 0 && s.v != 0) {
    s.h *= 0.70710678f;
    s.v *= 0.70710678f;
  }
  return s;
}

KeyUse pressKey(eng::World& world, std::string_view name) {
  if (!isKeyName(name)) return KeyUse::Unknown;
  world.input().noteDevice(eng::Device::KeyboardMouse);
  if (keybinds* panel = keybinds::of(world); panel && panel->take(name, false)) return KeyUse::Used;
  const Bindings& b = bindings();
  const std::string_view back = b.keyOf(Action::Back);
  if (world.ads().network().playing()) {
    // The video covers everything: the back key shuts it, nothing else gets through.
    if (name != back) return KeyUse::Unused;
    world.ads().network().closeEarly();
    return KeyUse::Used;
  }
  if (name == b.keyOf(Action::Pause)) return togglePause(world);
  if (navigating(world)) {
    if (name == "up") return navigate(world, 0, 1);
    if (name == "down") return navigate(world, 0, -1);
    if (name == "left") return navigate(world, -1, 0);
    if (name == "right") return navigate(world, 1, 0);
    if (name == b.keyOf(Action::Confirm) || name == b.keyOf(Action::Attack)) return confirm(world);
    if (name == back && world.ui().topPanel()) return closePanel(world);
  }
  return used(pressNamed(world, buttonOf(b.keyAction(name))));
}

KeyUse pressPadButton(eng::World& world, std::string_view name) {
  if (!isPadButtonName(name)) return KeyUse::Unknown;
  world.input().noteDevice(eng::Device::Pad);
  if (keybinds* panel = keybinds::of(world); panel && panel->take(name, true)) return KeyUse::Used;
  const Bindings& b = bindings();
  if (world.ads().network().playing()) {
    if (name != b.padOf(Action::Back)) return KeyUse::Unused;
    world.ads().network().closeEarly();
    return KeyUse::Used;
  }
  if (name == b.padOf(Action::Pause)) {
    if (KeyUse u = togglePause(world); u == KeyUse::Used) return u;
    // On the title the pad's pause button starts the day.
    return used(!world.ui().topPanel() && pressNamed(world, kStart));
  }
  if (navigating(world)) {
    if (name == "up") return navigate(world, 0, 1);
    if (name == "down") return navigate(world, 0, -1);
    if (name == "left") return navigate(world, -1, 0);
    if (name == "right") return navigate(world, 1, 0);
    if (name == b.padOf(Action::Confirm)) return confirm(world);
    if (name == b.padOf(Action::Back) && world.ui().topPanel()) return closePanel(world);
  }
  // Confirm and back work menus only: a day's button sits on the day's side.
  const std::optional<Action> a = b.padAction(name, false);
  return used(pressNamed(world, a == Action::Back || a == Action::Confirm ? std::string_view{} : buttonOf(a)));
}

}  // namespace game
