// Driver commands on what the player sees and works on the screen: controls, key, pad,
// pause. The work is done in driver/screen_commands.cpp; a refusal is named here.
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "driver/commands/command.h"
#include "driver/driver.h"
#include "driver/screen_commands.h"
#include "driver/session.h"

namespace driver {

namespace {

std::optional<std::string_view> how(const Args& a) {
  return a.size() > 1 ? std::optional<std::string_view>(a[1]) : std::nullopt;
}

Json controls(const Args& a) { return listControls(a.session.world()); }

Json key(const Args& a) {
  try {
    return feedKey(a.session.world(), a.driver.heldKeys(), a[0], how(a));
  } catch (const std::invalid_argument& e) {
    a.fail(e.what());
  }
}

Json pad(const Args& a) {
  try {
    return feedPad(a.session.world(), a[0], how(a));
  } catch (const std::invalid_argument& e) {
    a.fail(e.what());
  }
}

Json pause(const Args& a) {
  try {
    setPause(a.session.world(), a[0]);
  } catch (const std::invalid_argument& e) {
    a.fail(e.what());
  }
  return success();
}

}  // namespace

void addScreenCommands(std::vector<Command>& table) {
  table.insert(table.end(), {
      {"controls", "controls", 0, 0, &controls},
      {"key", "key NAME [down|up]", 1, 2, &key},
      {"pad", "pad BUTTON [down|up]", 1, 2, &pad},
      {"pause", "pause on|off", 1, 1, &pause},
  });
}

}  // namespace driver
