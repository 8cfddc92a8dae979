#include "driver/screen_commands.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/ui/player_input.h"
#include "game/key_bindings.h"
#include "game/player_keys.h"
#include "platform/scene/world.h"
#include "platform/system/system.h"
#include "platform/ui/controls.h"
#include "platform/ui/ui.h"

namespace driver {

using game::isKeyName;
using game::isPadButtonName;
using game::keyStick;
using game::keysSteer;
using game::KeyUse;
using game::pauseDay;
using game::pressKey;
using game::pressPadButton;
using game::StickValue;

namespace {

using Json = nlohmann::json;

// The object's path of names from its root, as NAME arguments take it.
std::string pathOf(const eng::GameObject& obj) {
  std::string path = obj.name;
  for (const eng::Transform* t = obj.transform().parent(); t; t = t->parent()) path = t->gameObject().name + "/" + path;
  return path;
}

// Whether a down or an up; no word is a down.
bool isDown(std::optional<std::string_view> how) {
  if (!how || *how == "down") return true;
  if (*how == "up") return false;
  throw std::invalid_argument("expected down or up, got \"" + std::string(*how) + "\"");
}

}  // namespace

Json listControls(eng::World& world) {
  eng::Ui& ui = world.ui();
  std::vector<eng::GameObject*> order;
  ui.drawOrder(order);
  const eng::Selectable* focus = ui.focused();
  Json list = Json::array();
  for (eng::GameObject* obj : order) {
    const eng::Selectable* s = obj->getComponent<eng::Selectable>();
    if (!s || !s->isActiveAndEnabled()) continue;
    const eng::Rect r = obj->getComponent<eng::RectTransform>()->screenRect();
    const eng::GameObject* panel = ui.panelOf(*obj);
    const char* kind = dynamic_cast<const eng::Button*>(s) ? "button" : dynamic_cast<const eng::Slider*>(s) ? "slider" : "joystick";
    list.push_back({{"name", pathOf(*obj)},
                    {"kind", kind},
                    {"x", r.xMin},
                    {"y", r.yMin},
                    {"w", r.width()},
                    {"h", r.height()},
                    {"panel", panel ? Json(pathOf(*panel)) : Json(nullptr)},
                    {"input", s->interactable && ui.takesInput(*obj)},
                    {"focused", s == focus}});
  }
  const eng::GameObject* top = ui.topPanel();
  return {{"ok", true},
          {"controls", list},
          {"top", top ? Json(pathOf(*top)) : Json(nullptr)},
          {"paused", world.paused()},
          {"quit", world.system().quitRequested()}};
}

Json feedKey(eng::World& world, HeldKeys& held, std::string_view name, std::optional<std::string_view> how) {
  if (!isKeyName(name)) throw std::invalid_argument("unknown key \"" + std::string(name) + "\"");
  const bool down = isDown(how);
  // The arrows and the bound walk keys.
  const game::Bindings& b = game::bindings();
  const auto is = [&](std::string_view arrow, game::Action walk) { return name == arrow || name == b.keyOf(walk); };
  bool* direction = is("up", game::Action::WalkForward)     ? &held.up
                    : is("down", game::Action::WalkBack)    ? &held.down
                    : is("left", game::Action::WalkLeft)    ? &held.left
                    : is("right", game::Action::WalkRight)  ? &held.right
                                                            : nullptr;
  // Keys act as they go down; an up only lets a held direction go.
  const bool used = down && pressKey(world, name) == KeyUse::Used;
  // A direction that did not go to the focus or the carousel steers, as held keys do in the window.
  if (direction && !used) {
    *direction = down;
    std::vector<eng::GameObject*> scratch;
    if (eng::Joystick* stick = eng::playerJoystick(world, scratch); stick && !stick->dragging()) {
      const StickValue v = keysSteer(world) ? keyStick(held.up, held.down, held.left, held.right) : StickValue{};
      stick->setHeld(v.h, v.v);
    }
  }
  return {{"ok", true}, {"used", used}};
}

Json feedPad(eng::World& world, std::string_view name, std::optional<std::string_view> how) {
  if (!isPadButtonName(name)) throw std::invalid_argument("unknown pad button \"" + std::string(name) + "\"");
  const bool used = isDown(how) && pressPadButton(world, name) == KeyUse::Used;
  return {{"ok", true}, {"used", used}};
}

void setPause(eng::World& world, std::string_view how) {
  if (how == "on") {
    if (world.paused()) throw std::invalid_argument("the day is paused already");
    if (!pauseDay(world)) throw std::invalid_argument("no working day to pause (or a panel is open)");
  } else if (how == "off") {
    if (!world.paused()) throw std::invalid_argument("the day is not paused");
    if (pressKey(world, game::bindings().keyOf(game::Action::Pause)) != KeyUse::Used)
      throw std::invalid_argument("the pause panel is under another panel");
  } else {
    throw std::invalid_argument("expected on or off, got \"" + std::string(how) + "\"");
  }
}

}  // namespace driver
