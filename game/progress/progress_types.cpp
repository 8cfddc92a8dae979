// Declares the progress area's component to the registry.
#include "game/progress/save_notice.h"
#include "platform/scene/registry.h"

namespace game {

void SaveNotice::describe(eng::TypeBuilder<SaveNotice>&) {}

void registerProgressTypes(eng::Registry& reg) {
  auto t = reg.define<SaveNotice>("SaveNotice");
  SaveNotice::describe(t);
}

}  // namespace game
