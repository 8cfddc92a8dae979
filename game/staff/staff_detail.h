// Layers and steps that the desk employees and the walking staff share; not part
// of their interface.
#pragma once

#include "platform/scene/ref.h"

namespace game {
class camera;
class player;
}  // namespace game

namespace game::staff_detail {

// A ragdoll appears this far above the struck character, so it does not start in the floor.
inline constexpr float kRagdollLift = 1.1f;

// The boss of the day: the player on the manager's targetObj, or null before a day starts.
player* bossOfDay(const eng::Ref<camera>& ca);

// A struck member of staff: the boss vents (3 trust lost, 14 stress relieved) and
// the manager's click sounds.
void scoreStrike(const eng::Ref<camera>& ca);

}  // namespace game::staff_detail
