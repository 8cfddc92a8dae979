// Building the Detour mesh from the scene's static colliders (private to platform/nav).
#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include <DetourNavMesh.h>

#include "platform/math/math.h"

namespace eng {

class Scene;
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
  // Built, copied from the cache in memory, loaded from the kept file or from the one made ahead.
  enum class Source { Built, Memory, File, Shipped } source = Source::Built;
};

// The inputs of the last build and the Detour data it made. Building is a function of
// those inputs alone, so a scene loaded again with the same static colliders and settings
// (every reload of a level) gets a copy of that data instead of a second build.
struct Cache {
  std::vector<float> key;  // the settings and the gathered geometry, flattened
  std::vector<unsigned char> data;
  int polygons = 0;
  Vector3 bmin, bmax;
};

// `settings` may be null (defaults). Throws SceneLoadError for settings that cannot work.
// With a cache, a build from the same inputs as the cached one copies its mesh. With a
// file as well, the cache is kept there between runs: a file holding a mesh of the same
// inputs (and of the same Detour data and build versions), whole and unaltered, is loaded
// instead of a build; any other file, or none, means a build, written to the file after.
// `shipped` is a file of the same kind made ahead (installed with the game's data): read
// before `file` and under the same checks, and never written.
Result build(Scene& scene, const NavMeshSettings* settings, Cache* cache = nullptr,
             const std::filesystem::path* file = nullptr, const std::filesystem::path* shipped = nullptr);

}  // namespace navbuild
}  // namespace eng
