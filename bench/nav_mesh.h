#pragma once
// The benchmarks' navigation mesh builds (kept apart from office.h: it brings Detour's
// headers, which only the headless benchmarks are compiled with).
#include "platform/nav/nav.h"
#include "platform/nav/nav_build.h"
#include "platform/scene/world.h"

namespace bench {

// The world's navigation mesh built from its static colliders and settings, as a scene
// load builds it but without the copy a reload with the same inputs gets.
inline eng::navbuild::Result buildNavMesh(eng::World& world) {
  const eng::NavMeshSettings* settings = nullptr;
  for (const auto& obj : world.objects())
    if ((settings = obj->getComponent<eng::NavMeshSettings>())) break;
  return eng::navbuild::build(world, settings);
}

}  // namespace bench
