// Driver commands on the frames and the front end: step, wait, screenshot, quit.
#include <cmath>
#include <optional>
#include <string>

#include "driver/commands/command.h"
#include "driver/driver.h"
#include "driver/front_end.h"
#include "driver/session.h"
#include "platform/scene/world.h"

namespace driver {

namespace {

Json step(const Args& a) {
  int n = a.size() ? a.integer(0, "N") : 1;
  if (n < 0) a.fail("N must not be negative, got " + a[0]);
  if (n > kMaxFramesPerCommand) a.fail("N: at most " + std::to_string(kMaxFramesPerCommand) + " frames, got " + a[0]);
  // A frame time of their own: a recorded window session's frames, as long as the live ones were.
  float dt = a.session.options().frameTime;
  if (a.size() > 1) {
    dt = a.number32(1, "DT");
    if (!(dt > 0) || dt > 1) a.fail("DT: expected seconds above 0 and at most 1, got " + a[1]);
  }
  eng::World& world = a.session.world();
  for (int i = 0; i < n; ++i) a.driver.frontEnd().runFrame(world, dt);
  return a.driver.frameReply();
}

Json wait(const Args& a) {
  double s = a.number(0, "S");
  if (s < 0) a.fail("S must not be negative, got " + a[0]);
  eng::World& world = a.session.world();
  const float dt = a.session.options().frameTime;
  // Frame times are floats; a millionth of a second of slack keeps "wait 1" at 60 frames.
  if (std::ceil((s - 1e-6) / dt) > kMaxFramesPerCommand)
    a.fail("S: " + a[0] + " seconds take more than " + std::to_string(kMaxFramesPerCommand) + " frames");
  const double until = world.time().time + s - 1e-6;
  while (world.time().time < until) {
    if (world.paused()) a.fail("the day is paused: no game time passes (pause off first)");
    a.driver.frontEnd().runFrame(world, dt);
  }
  return a.driver.frameReply();
}

Json screenshot(const Args& a) {
  // The front end's message stands alone: it already says what is missing.
  if (std::optional<std::string> error = a.driver.frontEnd().screenshot(a[0])) throw CommandError(*error);
  return success();
}

Json quit(const Args& a) {
  a.driver.requestQuit();
  return success();
}

}  // namespace

void addFrameCommands(std::vector<Command>& table) {
  table.insert(table.end(), {
      {"step", "step [N [DT]]", 0, 2, &step},
      {"wait", "wait S", 1, 1, &wait},
      {"screenshot", "screenshot FILE", 1, 1, &screenshot},
      {"quit", "quit", 0, 0, &quit},
  });
}

}  // namespace driver
