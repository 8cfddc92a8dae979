#include "driver/front_end.h"

#include "platform/scene/world.h"

namespace driver {

FrontEnd::~FrontEnd() = default;

void HeadlessFrontEnd::runFrame(eng::World& world, float dt) { world.frame(dt); }

std::optional<std::string> HeadlessFrontEnd::screenshot(const std::string&) { return "screenshot needs the window"; }

}  // namespace driver
