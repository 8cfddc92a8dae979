/*
 * Fills a registry with the engine's component types by running each platform module's
 * registration function in turn.
 */
#include "platform/scene/engine_types.h"

#include "platform/scene/registry.h"
#include "platform/scene/visuals.h"

namespace eng {

void registerEngineTypes(Registry& reg) {
  registerVisualTypes(reg);
  registerPhysicsTypes(reg);
  registerNavTypes(reg);
  registerAnimTypes(reg);
  registerAudioTypes(reg);
  registerUiTypes(reg);
}

}  // namespace eng
