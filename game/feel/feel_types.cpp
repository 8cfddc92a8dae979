// Declares the feel area's components to the registry.
#include "game/feel/music.h"
#include "game/manager/camera.h"
#include "platform/scene/registry.h"

namespace game {

void music::describe(eng::TypeBuilder<music>& t) { t.field("manager", &music::manager); }

void registerFeelTypes(eng::Registry& reg) {
  auto t = reg.define<music>("music");
  music::describe(t);
}

}  // namespace game
