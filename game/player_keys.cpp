#include "game/player_keys.h"

#include <vector>

#include "game/manager/camera.h"
#include "platform/ads/ads.h"
#include "platform/scene/world.h"
#include "platform/ui/controls.h"
#include "platform/ui/ui.h"

namespace game {

namespace {

// A day's button for a key or pad button, by object name.
struct Binding {
  std::string_view input, button;
};
constexpr Binding kDayKeys[] = {
    {"space", "Attack"}, {"e", "LayUpBt"}, {"q", "HakyoBt"}, {"t", "TalkBt"}, {"1", "a1"},
    {"2", "a2"},         {"3", "a3"},      {"return", "playbt"}, {"escape", "SettingBt"},
};
constexpr Binding kDayPad[] = {
    {"a", "Attack"}, {"b", "LayUpBt"}, {"x", "HakyoBt"}, {"y", "TalkBt"}, {"lb", "a1"}, {"up", "a2"}, {"rb", "a3"},
    {"left", "playerchange Down"}, {"right", "playerchange Up"},
};
constexpr std::string_view kKeys[] = {"up", "down", "left", "right", "w", "a", "s", "d", "return",
                                      "space", "escape", "p", "e", "q", "t", "1", "2", "3"};
constexpr std::string_view kPadButtons[] = {"a", "b", "x", "y", "start", "up", "down", "left", "right", "lb", "rb"};

constexpr std::string_view kStart = "playbt";
constexpr std::string_view kPrevious = "playerchange Down";
constexpr std::string_view kNext = "playerchange Up";

template <std::size_t N>
bool listed(const std::string_view (&names)[N], std::string_view name) {
  for (std::string_view n : names)
    if (n == name) return true;
  return false;
}

template <std::size_t N>
std::string_view boundButton(const Binding (&table)[N], std::string_view input) {
  for (const Binding& b : table)
    if (b.input == input) return b.button;
  return {};
}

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

bool isKeyName(std::string_view name) { return listed(kKeys, name); }
bool isPadButtonName(std::string_view name) { return listed(kPadButtons, name); }

bool pauseDay(eng::World& world) { return !world.paused() && pressNamed(world, "PauseBt"); }

bool keysSteer(eng::World& world) { return !navigating(world); }

StickValue keyStick(bool up, bool down, bool left, bool right) {
  StickValue s{static_cast<float>(right) - static_cast<float>(left), static_cast<float>(up) - static_cast<float>(down)};
  if (s.h != 0 && s.v != 0) {
    s.h *= 0.70710678f;
    s.v *= 0.70710678f;
  }
  return s;
}

KeyUse pressKey(eng::World& world, std::string_view name) {
  if (!listed(kKeys, name)) return KeyUse::Unknown;
  world.input().noteDevice(eng::Device::KeyboardMouse);
  if (world.ads().network().playing()) {
    // The video covers everything: Escape shuts it, nothing else gets through.
    if (name != "escape") return KeyUse::Unused;
    world.ads().network().closeEarly();
    return KeyUse::Used;
  }
  if (name == "p") return togglePause(world);
  if (navigating(world)) {
    if (name == "up") return navigate(world, 0, 1);
    if (name == "down") return navigate(world, 0, -1);
    if (name == "left") return navigate(world, -1, 0);
    if (name == "right") return navigate(world, 1, 0);
    if (name == "return" || name == "space") return confirm(world);
    if (name == "escape" && world.ui().topPanel()) return closePanel(world);
  }
  return used(pressNamed(world, boundButton(kDayKeys, name)));
}

KeyUse pressPadButton(eng::World& world, std::string_view name) {
  if (!listed(kPadButtons, name)) return KeyUse::Unknown;
  world.input().noteDevice(eng::Device::Pad);
  if (world.ads().network().playing()) {
    if (name != "b") return KeyUse::Unused;
    world.ads().network().closeEarly();
    return KeyUse::Used;
  }
  if (name == "start") {
    if (KeyUse u = togglePause(world); u == KeyUse::Used) return u;
    return used(!world.ui().topPanel() && pressNamed(world, kStart));
  }
  if (navigating(world)) {
    if (name == "up") return navigate(world, 0, 1);
    if (name == "down") return navigate(world, 0, -1);
    if (name == "left") return navigate(world, -1, 0);
    if (name == "right") return navigate(world, 1, 0);
    if (name == "a") return confirm(world);
    if (name == "b" && world.ui().topPanel()) return closePanel(world);
  }
  return used(pressNamed(world, boundButton(kDayPad, name)));
}

}  // namespace game
