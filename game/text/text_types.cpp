// Declares the text area's component to the registry.
#include "game/text/languages.h"
#include "platform/scene/registry.h"

namespace game {

void languages::describe(eng::TypeBuilder<languages>& t) { t.method("Next", &languages::Next); }

void registerTextTypes(eng::Registry& reg) {
  auto t = reg.define<languages>("languages");
  languages::describe(t);
}

}  // namespace game
