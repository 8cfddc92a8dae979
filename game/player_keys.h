// Keys and gamepad buttons as the game understands them, for the window and the
// driver's `key` and `pad` commands alike: the window names each SDL key and pad
// button and hands it here, and a recorded session writes those names, so a
// replay goes through the very same mapping.
//
// While a panel is shown, or no working day runs (the title), the arrows and the
// d-pad move the focus between the controls that take input, Enter, Space and
// the pad's A press it (with nothing focused: the topmost panel's close button,
// else the start button), and Escape or the pad's B close the topmost panel.
// On the start button and the carousel's arrows, left and right browse the
// carousel instead. In a day with no panel the keys work the day's buttons.
// The pause key (P) and button (Start) pause a day and resume it. The keys named here
// are the default bindings (game/key_bindings.h).
#pragma once

#include <string_view>

namespace eng {
class World;
}

namespace game {

// What became of a key.
enum class KeyUse {
  Unknown,  // not a key or button name of ours
  Unused,   // nothing to do with it now (a direction that steers, a hidden button)
  Used,     // it pressed, moved the focus or slid
};

bool isKeyName(std::string_view name);
bool isPadButtonName(std::string_view name);

// Key and pad button names: game::keyNames() and padButtonNames(). What each does
// follows game::bindings(); while the controls panel waits for a binding, it takes them.
KeyUse pressKey(eng::World& world, std::string_view name);
KeyUse pressPadButton(eng::World& world, std::string_view name);

// Pauses a working day as the pause button does (a window losing the focus);
// false when there is no day to pause or it is paused already.
bool pauseDay(eng::World& world);

// Four direction keys as a joystick value: each axis -1, 0 or 1, diagonals
// scaled into the unit circle.
struct StickValue {
  float h = 0, v = 0;
};
StickValue keyStick(bool up, bool down, bool left, bool right);

// The controls panel waits for a new key or pad button: the pad's stick, which stands in
// for the d-pad elsewhere, must not become the binding.
bool awaitingBinding(eng::World& world);

// Keys and the pad's stick steer the joystick only in a day with no panel; elsewhere
// the stick moves the focus as the d-pad does.
bool keysSteer(eng::World& world);

}  // namespace game
