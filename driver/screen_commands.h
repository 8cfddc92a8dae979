// What the driver's screen commands do (driver/commands/screen.cpp adds them): the
// shown controls, keys and pad buttons through the window's mapping, the pause.
// Each takes its arguments parsed and throws std::invalid_argument with what is
// wrong; the command names it.
#pragma once

#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace eng {
class World;
}

namespace driver {

// The direction keys held down through `key NAME down`, which steer as in the window.
struct HeldKeys {
  bool up = false, down = false, left = false, right = false;
};

// `controls`: every shown button, slider and joystick in draw order with its rectangle
// on the screen, its panel and whether it takes input now.
nlohmann::json listControls(eng::World& world);
// `key NAME [down|up]` and `pad BUTTON [down|up]`: down (or no word) presses, up lets
// a held direction go; the reply tells whether the press was used.
nlohmann::json feedKey(eng::World& world, HeldKeys& held, std::string_view name, std::optional<std::string_view> how);
nlohmann::json feedPad(eng::World& world, std::string_view name, std::optional<std::string_view> how);
// `pause on|off`: pauses the day as the pause button does, or resumes it.
void setPause(eng::World& world, std::string_view how);

}  // namespace driver
