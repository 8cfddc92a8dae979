#include "game/staff/rig.h"

namespace game {

void rig::start() {}
void rig::update() {}

}  // namespace game
