/*
 * Runs the areas' registration functions against the one shared registry, a single time per
 * process however often it is called.
 */
#include "game/registry.h"

#include <mutex>

#include "platform/scene/registry.h"

namespace game {

// Each owner registers its classes from its own file; one line each here.
void registerManagerTypes(eng::Registry& reg);
void registerBossTypes(eng::Registry& reg);
void registerStaffTypes(eng::Registry& reg);
void registerAdsTypes(eng::Registry& reg);
void registerProgressTypes(eng::Registry& reg);
void registerFeelTypes(eng::Registry& reg);
void registerTextTypes(eng::Registry& reg);

void registerGameTypes() {
  // Every Scenario constructed comes through here, so repeats must do nothing; a concurrent caller
  // waits until the first has finished registering.
  static std::once_flag once;
  std::call_once(once, [] {
    [[maybe_unused]] eng::Registry& reg = eng::Registry::instance();
    registerManagerTypes(reg);
    registerBossTypes(reg);
    registerStaffTypes(reg);
    registerAdsTypes(reg);
    registerProgressTypes(reg);
    registerFeelTypes(reg);
    registerTextTypes(reg);
  });
}

}  // namespace game
