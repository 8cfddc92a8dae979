// The action sounds: named one-shots on the SE group, beside the scene's click
// (whose plays keep their own count). Each is a synthesised description from
// the catalogue in cues.cpp; one that happens somewhere in the office is placed
// there, heard from the main camera.
#pragma once

#include <optional>
#include <string_view>

#include "platform/math/math.h"

namespace eng {
class GameObject;
class World;
}  // namespace eng

namespace game::feel {

// Ragdoll thuds: none below this speed, full volume from kLoudImpact, at most
// one every kImpactInterval seconds however many parts land.
inline constexpr float kQuietImpact = 1.5f;  // m/s
inline constexpr float kLoudImpact = 7.0f;
inline constexpr float kImpactInterval = 0.08f;

// Plays cue `name` from the catalogue, at `at` when given, its volume scaled by
// `loudness` (0..1). Names: kick.staff, axe.staff, thrown.staff, chair.knock,
// chair.sit, throw, pickup, putdown, ragdoll.impact, answer.good, answer.bad,
// purchase, bonus, door.
void cue(eng::World& world, std::string_view name, std::optional<eng::Vector3> at = {}, float loudness = 1);

// A ragdoll part struck something at `speed` metres a second.
void impact(eng::World& world, eng::Vector3 at, float speed);

// A staff member struck by `volume` (the boss's strike volume or a thrown item):
// the kick, the axe or the thrown item's hit, where the staff member stands.
void staffHit(eng::World& world, const eng::GameObject& volume, eng::Vector3 at);

}  // namespace game::feel
