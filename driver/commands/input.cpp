// Driver commands on what a player does: press, slide, stick, touch, release, screen,
// the safe area and the input in use.
#include <optional>
#include <string>
#include <vector>

#include "driver/commands/command.h"
#include "driver/session.h"
#include "platform/input/input.h"
#include "platform/scene/world.h"
#include "platform/ui/controls.h"
#include "platform/ui/ui.h"
#include "platform/ui/player_input.h"

namespace driver {

namespace {

// What a player could work: the control is shown, enabled and interactable.
void requireUsable(const Args& a, const eng::Selectable& control, const char* what) {
  const eng::GameObject& obj = control.gameObject();
  // Tested first, so a control that is both hidden and disabled is reported as hidden.
  if (!obj.shown()) a.fail(std::string(what) + " " + inQuotes(obj.name) + " is hidden");
  if (!control.enabled() || !control.interactable)
    a.fail(std::string(what) + " " + inQuotes(obj.name) + " is not interactable");
}

// Goes through the button component itself and sends no touch, so the button's place on the screen
// does not matter here.
Json press(const Args& a) {
  eng::GameObject& obj = a.object(0);
  auto* button = obj.getComponent<eng::Button>();
  if (!button) a.fail("object " + inQuotes(obj.name) + " has no Button");
  requireUsable(a, *button, "button");
  button->press();
  return success();
}

Json slide(const Args& a) {
  eng::GameObject& obj = a.object(0);
  auto* slider = obj.getComponent<eng::Slider>();
  if (!slider) a.fail("object " + inQuotes(obj.name) + " has no Slider");
  // Converted before the usability check: a malformed V is reported even when the slider is
  // hidden.
  float v = a.number32(1, "V");
  requireUsable(a, *slider, "slider");
  slider->drag(v);
  Json reply = success();
  // Read back after the drag, so the reply tells what the slider holds, not what was asked for.
  reply["value"] = slider->value;
  return reply;
}

Json stick(const Args& a) {
  float h = a.number32(0, "H"), v = a.number32(1, "V");
  // Needed by the lookup as a list to work in; its contents are not used here.
  std::vector<eng::GameObject*> order;
  eng::Joystick* stick = eng::playerJoystick(a.session.world(), order);
  if (!stick) a.fail("the scene has no Joystick");
  stick->setHeld(h, v);
  return success();
}

// Fills the whole touch before feeding it, so a bad phase or coordinate fails the command without
// the world seeing a partial event.
Json touch(const Args& a) {
  eng::Touch t;
  t.fingerId = a.integer(0, "ID");
  std::optional<eng::TouchPhase> phase = eng::touchPhaseFromName(a[1]);
  if (!phase) a.fail("PHASE: expected began, moved, stationary, ended or canceled, got " + inQuotes(a[1]));
  t.phase = *phase;
  t.x = a.number32(2, "X");
  t.y = a.number32(3, "Y");
  eng::feedTouch(a.session.world(), t);
  return success();
}

Json release(const Args& a) {
  // Queued on the input rather than carried out within this command.
  a.session.world().input().queueRelease();
  return success();
}

Json screen(const Args& a) {
  const int w = a.integer(0, "W"), h = a.integer(1, "H");
  // Both ends are allowed: a side of 1 or of kMaxScreenSide passes, 0 fails. The size reaches the
  // UI after both sides have passed.
  if (w < 1 || h < 1 || w > kMaxScreenSide || h > kMaxScreenSide)
    a.fail("expected sides from 1 to " + std::to_string(kMaxScreenSide) + ", got " + a[0] + " " + a[1]);
  a.session.world().ui().setScreenSize(w, h);
  return success();
}

// Reads left, top, right and bottom in that order and sets them together, so a bad fourth number
// leaves the earlier insets in force. Unlike a screen side, an inset may be 0.
Json safearea(const Args& a) {
  int side[4];
  for (int i = 0; i < 4; ++i) {
    side[i] = a.integer(static_cast<std::size_t>(i), "INSET");
    if (side[i] < 0 || side[i] > kMaxScreenSide)
      a.fail("expected insets from 0 to " + std::to_string(kMaxScreenSide) + ", got " + a[static_cast<std::size_t>(i)]);
  }
  a.session.world().ui().setInsets({side[0], side[1], side[2], side[3]});
  return success();
}

// Which input the player uses now, as the window learns it from the events (a finger on
// the screen is touch): help and prompts that depend on it follow.
Json device(const Args& a) {
  // The match is exact, so "Touch" with a capital is refused.
  const std::string& d = a[0];
  eng::Input& in = a.session.world().input();
  if (d == "touch") in.noteDevice(eng::Device::Touch);
  else if (d == "keys") in.noteDevice(eng::Device::KeyboardMouse);
  else if (d == "pad") in.noteDevice(eng::Device::Pad);
  else a.fail("expected touch, keys or pad, got " + inQuotes(d));
  return success();
}

}  // namespace

// The minimum counts matter: the handlers index their words directly, and touch reads four of them
// without asking for the size.
void addInputCommands(std::vector<Command>& table) {
  table.insert(table.end(), {
      {"press", "press NAME", 1, 1, &press},
      {"slide", "slide NAME V", 2, 2, &slide},
      {"stick", "stick H V", 2, 2, &stick},
      {"touch", "touch ID PHASE X Y", 4, 4, &touch},
      {"release", "release", 0, 0, &release},
      {"screen", "screen W H", 2, 2, &screen},
      {"safearea", "safearea LEFT TOP RIGHT BOTTOM", 4, 4, &safearea},
      {"device", "device touch|keys|pad", 1, 1, &device},
  });
}

}  // namespace driver
