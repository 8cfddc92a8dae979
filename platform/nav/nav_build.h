// Building the Detour mesh from the scene's static colliders (private to platform/nav).
#pragma once

#include <memory>

#include <DetourNavMesh.h>

#include "platform/math/math.h"

namespace eng {

class World;
class NavMeshSettings;

namespace navbuild {

struct MeshDeleter {
  void operator()(dtNavMesh* m) const { dtFreeNavMesh(m); }
};
using MeshPtr = std::unique_ptr<dtNavMesh, MeshDeleter>;

// Poly flag of every walkable polygon; queries include only these.
inline constexpr unsigned short kWalkFlag = 1;

struct Result {
  MeshPtr mesh;  // null when the scene has nothing to walk on
  int polygons = 0;
  Vector3 bmin, bmax;
};

// `settings` may be null (defaults). Throws SceneLoadError for settings that cannot work.
Result build(World& world, const NavMeshSettings* settings);

}  // namespace navbuild
}  // namespace eng
