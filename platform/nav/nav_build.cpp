/*
 * Turns the scene's static colliders into a Detour navigation mesh of one tile. The settings are
 * checked first, then each usable collider becomes either walkable triangles or an obstacle
 * outline; Recast voxelises the triangles, cuts the obstacles out and shrinks the rest by the
 * agent's radius before it makes polygons. When the caller passes a cache, the settings and
 * geometry together form a key. A mesh whose stored key has the same bits is taken from memory,
 * the shipped file or the cache file, in that order, and only then is one built. A fresh build
 * refills the cache and its file. Settings that cannot work throw SceneLoadError, while a failed
 * build step throws runtime_error.
 */
#include "platform/nav/nav_build.h"

#include <Recast.h>
#include <DetourAlloc.h>
#include <DetourNavMeshBuilder.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/nav/nav.h"
#include "platform/physics/components.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene_file.h"
#include "platform/scene/scene.h"

namespace eng::navbuild {

namespace {

// Largest grid we build as one tile; beyond it the build would be slow and the mesh coarse anyway.
constexpr long kMaxCells = 4096L * 4096L;

// The settings after their checks, still in metres and degrees; build() turns them into voxel
// counts.
struct Params {
  float cellSize, cellHeight, agentRadius, agentHeight, agentMaxClimb, agentMaxSlope;
  // Bit n stands for layer n, so the default list "0" gives a mask of 1.
  std::uint32_t walkableMask;
};

std::string describe(const NavMeshSettings& s) {
  return "object \"" + s.gameObject().path() + "\", component \"NavMeshSettings\"";
}

// Names the object and component when the scene has settings; with s null the values were
// defaults, so the message carries only a general prefix.
[[noreturn]] void fail(const NavMeshSettings* s, const std::string& what) {
  throw SceneLoadError((s ? describe(*s) + ": " : std::string("navigation mesh: ")) + what);
}

// Builds a bit mask from the list: "0, 3" gives 1 | 8 = 9. Blank items are skipped, so an empty
// list gives 0; then no collider counts as walkable and build() returns without a mesh.
std::uint32_t parseLayers(const Scene& scene, const NavMeshSettings* s, std::string_view list) {
  std::uint32_t mask = 0;
  std::size_t start = 0;
  // After a trailing comma start equals the list's size; substr still accepts that and gives an
  // empty item, which is skipped.
  while (start <= list.size()) {
    std::size_t comma = list.find(',', start);
    std::string_view item = list.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    while (!item.empty() && std::isspace(static_cast<unsigned char>(item.front()))) item.remove_prefix(1);
    while (!item.empty() && std::isspace(static_cast<unsigned char>(item.back()))) item.remove_suffix(1);
    if (!item.empty()) {
      int layer = -1;
      if (std::all_of(item.begin(), item.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
        // Three or more digits become 99, which the range check below refuses; this also keeps a
        // long number from overflowing stoi. An item made only of digits is read as a number, not
        // as a layer name.
        layer = item.size() <= 2 ? std::stoi(std::string(item)) : 99;
        if (layer > 31) fail(s, "field \"walkableLayers\": " + std::string(item) + " is not a layer (0 to 31)");
      } else {
        layer = scene.layers().nameToLayer(item);
        if (layer < 0) fail(s, "field \"walkableLayers\": no layer named \"" + std::string(item) + "\"");
      }
      mask |= 1u << layer;
    }
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return mask;
}

// Stops at the first value that cannot work. The voxel sizes are divided by later on, so they have
// to be above 0, while a radius or climb of 0 is allowed.
Params readSettings(const Scene& scene, const NavMeshSettings* s) {
  // Stands in when the scene has no settings. It belongs to no object, so errors are reported
  // through s, which is null then, and describe() is not called on it.
  NavMeshSettings defaults;
  const NavMeshSettings& v = s ? *s : defaults;
  auto positive = [&](float x, const char* field) {
    // Written as !(x > 0) rather than x <= 0 so that NaN is refused too; isfinite catches
    // infinity.
    if (!(x > 0) || !std::isfinite(x)) fail(s, std::string("field \"") + field + "\": must be above 0, not " + std::to_string(x));
  };
  auto nonNegative = [&](float x, const char* field) {
    if (!(x >= 0) || !std::isfinite(x)) fail(s, std::string("field \"") + field + "\": must be 0 or more, not " + std::to_string(x));
  };
  positive(v.cellSize, "cellSize");
  positive(v.cellHeight, "cellHeight");
  positive(v.agentHeight, "agentHeight");
  nonNegative(v.agentRadius, "agentRadius");
  nonNegative(v.agentMaxClimb, "agentMaxClimb");
  // The negated form refuses NaN as well. 90 itself is out, as it would count vertical walls as
  // floor.
  if (!(v.agentMaxSlope >= 0 && v.agentMaxSlope < 90))
    fail(s, "field \"agentMaxSlope\": must lie in [0, 90) degrees, not " + std::to_string(v.agentMaxSlope));
  return {v.cellSize,    v.cellHeight,    v.agentRadius,
          v.agentHeight, v.agentMaxClimb, v.agentMaxSlope,
          parseLayers(scene, s, v.walkableLayers)};
}

// The scene's static collision geometry, split into what is walked on and what is walked around.
struct Geometry {
  // Each triangle brings three vertices of its own; none are shared between triangles.
  std::vector<float> verts;  // walkable surfaces, (x, y, z) each
  // Three vertex numbers per triangle; vertex i starts at verts[3 * i].
  std::vector<int> tris;
  std::vector<float> outlines;  // obstacle footprints, (x, y, z) each
  struct Obstacle {
    // Counted in points, not floats: the outline starts at outlines[first * 3], and its points lie
    // one after another.
    int first, count;
    float ymin, ymax;
  };
  std::vector<Obstacle> obstacles;
  // The bounds start inside out, so the first point sets both. Only walkable vertices widen them;
  // obstacles beyond the walkable area do not enlarge the grid.
  Vector3 bmin{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
  Vector3 bmax{-std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(), -std::numeric_limits<float>::max()};
  // Area of level, upward-facing walkable triangles by height: the most common floor height.
  std::map<float, double> levelArea;
};

// A convex solid given by its outline points, or by a segment and radius (sphere, capsule).
struct Solid {
  std::vector<Vector3> corners;  // boxes
  Vector3 a, b;                  // round solids
  float radius = -1;
  bool round() const { return radius >= 0; }
};

// Projects p on the line and clamps the result to the segment: with a = (0,0,0), b = (2,0,0) and p
// = (3,1,0) the factor 6 / 4 is cut to 1, which gives b. A segment shorter than about a micrometre
// counts as the point a, which avoids dividing by zero.
Vector3 closestOnSegment(Vector3 a, Vector3 b, Vector3 p) {
  Vector3 ab = b - a;
  float len2 = ab.sqrLength();
  if (len2 < 1e-12f) return a;
  return a + ab * clamp01(dot(p - a, ab) / len2);
}

float maxAbs(float a, float b) { return std::max(std::fabs(a), std::fabs(b)); }

// Works out the collider's shape in world space, with the object's transform applied. False means
// the kind is unknown, and gather() then leaves the collider out altogether.
bool solidOf(const Collider& c, Solid& out) {
  const Transform& t = c.transform();
  if (auto* box = dynamic_cast<const BoxCollider*>(&c)) {
    out.corners.clear();
    for (int i = 0; i < 8; ++i) {
      // Bits 0, 1 and 2 of i choose the side in x, y and z, so corner 5 is (+, -, +). The face
      // table in addSurface() relies on this numbering.
      Vector3 corner{(i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f};
      out.corners.push_back(t.transformPoint(c.center + scale(corner, box->size)));
    }
    return true;
  }
  Vector3 s = t.lossyScale();
  if (auto* sphere = dynamic_cast<const SphereCollider*>(&c)) {
    out.a = out.b = t.transformPoint(c.center);
    // A sphere stays a sphere under uneven scale: the largest axis counts, so scale (1, 2, 1)
    // doubles the radius.
    out.radius = std::fabs(sphere->radius) * std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
    return true;
  }
  if (auto* cap = dynamic_cast<const CapsuleCollider*>(&c)) {
    int d = std::clamp(cap->direction, 0, 2);
    Vector3 axis = d == 0 ? Vector3::right() : (d == 1 ? Vector3::up() : Vector3::forward());
    // The radius grows with the larger scale of the two axes across the capsule; the scale along
    // it reaches only the end points, through transformPoint.
    float across = d == 0 ? maxAbs(s.y, s.z) : (d == 1 ? maxAbs(s.x, s.z) : maxAbs(s.x, s.y));
    out.radius = std::fabs(cap->radius) * across;
    // The height includes both caps: height 2 and radius 0.5 leave 0.5 on either side of the
    // centre. A height below twice the radius gives 0, so both ends meet and the capsule becomes a
    // sphere.
    float localHalf = std::max(std::fabs(cap->height) * 0.5f - std::fabs(cap->radius), 0.0f);
    out.a = t.transformPoint(c.center - axis * localHalf);
    out.b = t.transformPoint(c.center + axis * localHalf);
    return true;
  }
  return false;  // a collider kind the mesh does not know
}

void grow(Geometry& g, Vector3 p) {
  g.bmin = {std::min(g.bmin.x, p.x), std::min(g.bmin.y, p.y), std::min(g.bmin.z, p.z)};
  g.bmax = {std::max(g.bmax.x, p.x), std::max(g.bmax.y, p.y), std::max(g.bmax.z, p.z)};
}

// Adds a triangle wound so that its normal points away from `inside` (Recast reads slope from it).
void addTriangle(Geometry& g, Vector3 p0, Vector3 p1, Vector3 p2, Vector3 inside) {
  // The cross product's length is twice the triangle's area; it serves the zero-area test, the
  // slope test and the area sum below.
  Vector3 n = cross(p1 - p0, p2 - p0);
  float len = n.length();
  if (len < 1e-9f) return;
  Vector3 centroid = (p0 + p1 + p2) / 3.0f;
  // The normal points toward the inside, so two corners are swapped to turn the winding round, and
  // n is negated to match. Callers may therefore pass corners in either order.
  if (dot(n, centroid - inside) < 0) {
    std::swap(p1, p2);
    n = -n;
  }
  int base = static_cast<int>(g.verts.size() / 3);
  for (Vector3 p : {p0, p1, p2}) {
    g.verts.insert(g.verts.end(), {p.x, p.y, p.z});
    grow(g, p);
  }
  g.tris.insert(g.tris.end(), {base, base + 1, base + 2});
  // Only level triangles that face up count, so a box's underside does not. A 2 x 3 m floor
  // arrives as two triangles of 3 m² and adds 6 at its height; build() lines the voxel grid up
  // with the height that has the most.
  if (n.y / len > 0.9999f && std::fabs(p0.y - p1.y) < 1e-4f && std::fabs(p0.y - p2.y) < 1e-4f)
    g.levelArea[p0.y] += len * 0.5;
}

void addSurface(Geometry& g, const Solid& s) {
  if (!s.round()) {
    // Each row goes round one face, so that splitting it between its first and third corner gives
    // two triangles that cover it. The winding differs from row to row; addTriangle() evens it out
    // using the box's middle.
    static constexpr int kFaces[6][4] = {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                         {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}};
    Vector3 mid;
    for (Vector3 c : s.corners) mid += c / 8.0f;
    for (const auto& f : kFaces) {
      addTriangle(g, s.corners[f[0]], s.corners[f[1]], s.corners[f[2]], mid);
      addTriangle(g, s.corners[f[0]], s.corners[f[2]], s.corners[f[3]], mid);
    }
    return;
  }
  // Two hemispheres joined by a cylinder, in rings around the segment.
  constexpr int kSegments = 12;
  // Rings 0 to 3 lie about a and rings 4 to 7 about b. The two at latitude 0 are joined into the
  // cylinder; on a sphere they coincide, and addTriangle() drops the empty triangles between them.
  constexpr float kLatitudes[] = {-90, -60, -30, 0, 0, 30, 60, 90};
  constexpr int kRings = 8;
  Vector3 u = (s.b - s.a).normalized();
  // A sphere has no axis direction, so any will do.
  if (u.sqrLength() == 0) u = Vector3::up();
  // v and w span the plane across the axis. The helper vector changes when the axis is nearly
  // vertical, because the cross product of two parallel vectors would be zero.
  Vector3 v = cross(u, std::fabs(u.y) < 0.9f ? Vector3::up() : Vector3::right()).normalized();
  Vector3 w = cross(u, v);
  Vector3 ring[kRings][kSegments];
  for (int k = 0; k < kRings; ++k) {
    Vector3 c = k < kRings / 2 ? s.a : s.b;
    float lat = kLatitudes[k] * kDeg2Rad;
    for (int j = 0; j < kSegments; ++j) {
      float lon = 2 * kPi * j / kSegments;
      ring[k][j] = c + (v * std::cos(lon) + w * std::sin(lon)) * (s.radius * std::cos(lat)) + u * (s.radius * std::sin(lat));
    }
  }
  for (int k = 0; k + 1 < kRings; ++k)
    for (int j = 0; j < kSegments; ++j) {
      int jn = (j + 1) % kSegments;
      Vector3 p0 = ring[k][j], p1 = ring[k][jn], p2 = ring[k + 1][jn], p3 = ring[k + 1][j];
      // The nearest point on the axis lies inside the solid, so the normals of the cylinder and of
      // both caps come out pointing outward.
      addTriangle(g, p0, p1, p2, closestOnSegment(s.a, s.b, (p0 + p1 + p2) / 3.0f));
      addTriangle(g, p0, p2, p3, closestOnSegment(s.a, s.b, (p0 + p2 + p3) / 3.0f));
    }
}

// Convex hull of points in the XZ plane (monotone chain); deterministic for a given input.
void hullXZ(std::vector<Vector3>& pts) {
  // Below, the points are sorted by x, then z; one pass builds the lower chain and a second, going
  // back, the upper. Points on a straight edge and duplicates are popped because a turn of 0
  // counts as no corner. The heights of the points play no part.
  if (pts.size() < 3) return;
  std::sort(pts.begin(), pts.end(), [](Vector3 p, Vector3 q) { return p.x != q.x ? p.x < q.x : p.z < q.z; });
  auto turn = [](Vector3 o, Vector3 a, Vector3 b) { return (a.x - o.x) * (b.z - o.z) - (a.z - o.z) * (b.x - o.x); };
  std::vector<Vector3> hull(2 * pts.size());
  std::size_t k = 0;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    while (k >= 2 && turn(hull[k - 2], hull[k - 1], pts[i]) <= 0) --k;
    hull[k++] = pts[i];
  }
  // i starts at the last point but one, since the last already ends the lower chain; t keeps the
  // second pass from popping into that chain.
  for (std::size_t i = pts.size() - 1, t = k + 1; i-- > 0;) {
    while (k >= t && turn(hull[k - 2], hull[k - 1], pts[i]) <= 0) --k;
    hull[k++] = pts[i];
  }
  // The second pass ends on the starting point again, so the repeated one is cut off.
  hull.resize(k > 1 ? k - 1 : k);
  pts.swap(hull);
}

// Reduces the solid to its footprint in the XZ plane and its height range. A leaning capsule gives
// the hull round both end circles, blocked over the whole range from its lowest to its highest
// point.
void addObstacle(Geometry& g, const Solid& s, float cellSize) {
  std::vector<Vector3> pts;
  float ymin, ymax;
  if (!s.round()) {
    pts = s.corners;
    ymin = ymax = pts[0].y;
    for (Vector3 p : pts) {
      ymin = std::min(ymin, p.y);
      ymax = std::max(ymax, p.y);
    }
  } else {
    // Circles drawn outside the true outline so that the polygon covers it.
    constexpr int kSides = 12;
    // A 12-sided polygon with its corners on the circle would cut inside it between them. Dividing
    // by cos 15° puts the middles of the sides on the circle instead: radius 0.5 becomes about
    // 0.518.
    float r = s.radius / std::cos(kPi / kSides);
    for (Vector3 c : {s.a, s.b})
      for (int j = 0; j < kSides; ++j) {
        float a = 2 * kPi * j / kSides;
        pts.push_back(c + Vector3{std::cos(a) * r, 0, std::sin(a) * r});
      }
    ymin = std::min(s.a.y, s.b.y) - s.radius;
    ymax = std::max(s.a.y, s.b.y) + s.radius;
  }
  // Cells are blocked by their centres; widening the outline by half a cell blocks every cell
  // the obstacle touches, so that partitions thinner than a cell still divide the floor.
  const float h = cellSize * 0.5f;
  // Taken before the loop because pts grows inside it. The original points stay in the list, and
  // the hull drops those that end up inside. With 0.15 m cells a wall 0.1 m thick becomes 0.25 m,
  // wider than a cell.
  const std::size_t n = pts.size();
  for (std::size_t i = 0; i < n; ++i)
    for (Vector3 d : {Vector3{h, 0, h}, Vector3{h, 0, -h}, Vector3{-h, 0, h}, Vector3{-h, 0, -h}})
      pts.push_back(pts[i] + d);
  hullXZ(pts);
  if (pts.size() < 3) return;
  int first = static_cast<int>(g.outlines.size() / 3);
  for (Vector3 p : pts) g.outlines.insert(g.outlines.end(), {p.x, ymin, p.z});
  g.obstacles.push_back({first, static_cast<int>(pts.size()), ymin, ymax});
}

// Static, solid, shown colliders in scene order; bodies and agents move, so they are not the map.
void gather(Scene& scene, const Params& p, Geometry& g) {
  Solid solid;
  for (const auto& obj : scene.objects()) {
    // Hidden objects and those being destroyed leave no trace in the mesh.
    if (obj->destroying() || !obj->shown()) continue;
    bool checkedOwner = false, movable = false;
    for (const auto& comp : obj->components()) {
      auto* c = dynamic_cast<const Collider*>(comp.get());
      if (!c || !c->enabled() || c->isTrigger) continue;
      if (!checkedOwner) {
        // Looked up at most once per object, and only when it has a collider that could count; the
        // answer then holds for its other colliders too.
        movable = obj->getComponentInParent<Rigidbody>() || obj->getComponentInParent<NavAgent>();
        checkedOwner = true;
      }
      if (movable || !solidOf(*c, solid)) continue;
      // The layer belongs to the object, so all its colliders go the same way: walked on or walked
      // around.
      if ((p.walkableMask >> obj->layer) & 1u)
        addSurface(g, solid);
      else
        addObstacle(g, solid, p.cellSize);
    }
  }
}

// The free function is part of the type, so these pointers release their Recast objects on each
// way out of build(), also when check() throws halfway.
template <class T, void (*Free)(T*)>
struct RcDeleter {
  void operator()(T* p) const { Free(p); }
};
using Heightfield = std::unique_ptr<rcHeightfield, RcDeleter<rcHeightfield, rcFreeHeightField>>;
using CompactHeightfield = std::unique_ptr<rcCompactHeightfield, RcDeleter<rcCompactHeightfield, rcFreeCompactHeightfield>>;
using ContourSet = std::unique_ptr<rcContourSet, RcDeleter<rcContourSet, rcFreeContourSet>>;
using PolyMesh = std::unique_ptr<rcPolyMesh, RcDeleter<rcPolyMesh, rcFreePolyMesh>>;
using PolyMeshDetail = std::unique_ptr<rcPolyMeshDetail, RcDeleter<rcPolyMeshDetail, rcFreePolyMeshDetail>>;

void check(bool ok, const char* step) {
  if (!ok) throw std::runtime_error(std::string("navigation mesh: ") + step + " failed");
}

// Everything a build reads, as one list of numbers (integers stored bit for bit).
std::vector<float> keyOf(const Params& p, const Geometry& g) {
  // Copies the bit pattern instead of converting the value, as a float cannot hold every 32-bit
  // integer exactly. The assert refuses types of another size.
  auto bits = [](auto v) {
    static_assert(sizeof(v) == sizeof(float));
    float f;
    std::memcpy(&f, &v, sizeof f);
    return f;
  };
  // A new setting that changes the mesh has to be added here, or a mesh made with its old value
  // would still match. The counts come first, so that the lists behind them cannot be read with
  // different borders. Order counts too: the same colliders in another order make another key.
  std::vector<float> k{p.cellSize, p.cellHeight, p.agentRadius, p.agentHeight, p.agentMaxClimb, p.agentMaxSlope,
                       bits(p.walkableMask), bits(static_cast<std::uint32_t>(g.verts.size())),
                       bits(static_cast<std::uint32_t>(g.tris.size())), bits(static_cast<std::uint32_t>(g.outlines.size())),
                       bits(static_cast<std::uint32_t>(g.obstacles.size()))};
  k.insert(k.end(), g.verts.begin(), g.verts.end());
  for (int t : g.tris) k.push_back(bits(t));
  k.insert(k.end(), g.outlines.begin(), g.outlines.end());
  for (const Geometry::Obstacle& o : g.obstacles) k.insert(k.end(), {bits(o.first), bits(o.count), o.ymin, o.ymax});
  return k;
}

// Compares memory, not numbers: integers stored as floats may look like NaN, which is not equal
// even to itself.
bool sameBits(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// A Detour mesh that owns its own copy of the data.
MeshPtr loadMesh(const unsigned char* bytes, int size) {
  // Taken from Detour's own allocator because the mesh frees it with dtFree. A copy is needed
  // since Detour writes its links into the tile data, while the cache has to keep the bytes as
  // they were packed.
  auto* data = static_cast<unsigned char*>(dtAlloc(size, DT_ALLOC_PERM));
  check(data != nullptr, "copying the mesh");
  std::memcpy(data, bytes, static_cast<std::size_t>(size));
  MeshPtr mesh(dtAllocNavMesh());
  if (!mesh || dtStatusFailed(mesh->init(data, size, DT_TILE_FREE_DATA))) {
    // The mesh owns the data only once init has succeeded; until then it has to be freed here.
    dtFree(data);
    check(false, "loading the mesh");
  }
  return mesh;
}

// --- the cache file ---
// magic, format, Detour's data version, key length, key, polygons, bmin, bmax, data
// length, data, then an FNV-1a hash of all of it. Raise kFileFormat whenever the build
// (this file's code or the Recast it calls) would make other data from the same inputs.
constexpr char kFileMagic[8] = {'O', 'B', 'N', 'A', 'V', 'M', 'S', 'H'};
constexpr std::uint32_t kFileFormat = 1;

std::uint64_t fnv1a(const unsigned char* p, std::size_t n, std::uint64_t h = 1469598103934665603ull) {
  for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

void put(std::vector<unsigned char>& out, const void* p, std::size_t n) {
  const auto* b = static_cast<const unsigned char*>(p);
  out.insert(out.end(), b, b + n);
}

// Reads in order from a byte range; any read past its end leaves it failed.
struct Reader {
  const unsigned char* p;
  const unsigned char* end;
  bool ok = true;
  void get(void* to, std::size_t n) {
    // After one failed read the later ones do nothing, so a caller can make several in a row and
    // test ok once. Variables not reached keep the values they had.
    if (!ok || static_cast<std::size_t>(end - p) < n) {
      ok = false;
      return;
    }
    std::memcpy(to, p, n);
    p += n;
  }
};

// Numbers go out as they lie in memory. readFile() takes the fields in this same order, so a
// change to one needs the same change in the other.
void writeFile(const std::filesystem::path& file, const Cache& c) {
  std::vector<unsigned char> out;
  const std::uint32_t format = kFileFormat, detour = DT_NAVMESH_VERSION;
  const auto keyLength = static_cast<std::uint32_t>(c.key.size());
  const auto dataLength = static_cast<std::uint32_t>(c.data.size());
  put(out, kFileMagic, sizeof kFileMagic);
  put(out, &format, sizeof format);
  put(out, &detour, sizeof detour);
  put(out, &keyLength, sizeof keyLength);
  put(out, c.key.data(), c.key.size() * sizeof(float));
  put(out, &c.polygons, sizeof c.polygons);
  put(out, &c.bmin, sizeof c.bmin);
  put(out, &c.bmax, sizeof c.bmax);
  put(out, &dataLength, sizeof dataLength);
  put(out, c.data.data(), c.data.size());
  // Covers everything put so far and stands last, so a file cut short or altered does not pass the
  // check in readFile().
  const std::uint64_t hash = fnv1a(out.data(), out.size());
  put(out, &hash, sizeof hash);
  // Written aside and renamed over: a run stopped halfway leaves the old file or none.
  std::error_code ec;
  std::filesystem::path part = file;
  part += ".part";
  {
    // The block ends the stream's life, so the file is closed before it is renamed.
    std::ofstream f(part, std::ios::binary | std::ios::trunc);
    if (!f.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()))) {
      f.close();
      std::filesystem::remove(part, ec);
      return;  // a cache that cannot be written costs the next run a build, nothing more
    }
  }
  std::filesystem::rename(part, file, ec);
  if (ec) std::filesystem::remove(part, ec);
}

// The file's cache when it is whole and made from `key`; false for anything else.
bool readFile(const std::filesystem::path& file, const std::vector<float>& key, Cache& c) {
  // With an error code, a missing or unreachable path gives false instead of an exception; having
  // no cache file is the normal state of a first run.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return false;
  std::ifstream f(file, std::ios::binary);
  if (!f) return false;
  std::vector<unsigned char> in;
  try {
    in.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  } catch (const std::ios_base::failure&) {
    return false;
  }
  std::uint64_t hash = 0;
  if (in.size() < sizeof hash) return false;
  const std::size_t body = in.size() - sizeof hash;
  std::memcpy(&hash, in.data() + body, sizeof hash);
  // Checked before any field is read, so the lengths below come from a file that is whole.
  if (hash != fnv1a(in.data(), body)) return false;
  Reader r{in.data(), in.data() + body};
  char magic[sizeof kFileMagic];
  std::uint32_t format = 0, detour = 0, keyLength = 0, dataLength = 0;
  r.get(magic, sizeof magic);
  r.get(&format, sizeof format);
  r.get(&detour, sizeof detour);
  r.get(&keyLength, sizeof keyLength);
  // The key length is compared before memory is set aside for the stored key, which is thus no
  // longer than the present one.
  if (!r.ok || std::memcmp(magic, kFileMagic, sizeof magic) != 0 || format != kFileFormat ||
      detour != DT_NAVMESH_VERSION || keyLength != key.size())
    return false;
  std::vector<float> stored(keyLength);
  r.get(stored.data(), stored.size() * sizeof(float));
  if (!r.ok || !sameBits(stored, key)) return false;
  // Filled aside and moved to c only at the end, so a refused file leaves the caller's cache
  // untouched.
  Cache got;
  r.get(&got.polygons, sizeof got.polygons);
  r.get(&got.bmin, sizeof got.bmin);
  r.get(&got.bmax, sizeof got.bmax);
  r.get(&dataLength, sizeof dataLength);
  // The data must fill the rest of the body exactly; bytes left over are refused just like missing
  // ones.
  if (!r.ok || dataLength == 0 || static_cast<std::size_t>(r.end - r.p) != dataLength || got.polygons <= 0)
    return false;
  got.data.assign(r.p, r.end);
  got.key = std::move(stored);
  c = std::move(got);
  return true;
}

}  // namespace

// With cache null, neither file is read or written and the mesh is built each time. A scene
// without walkable triangles, or one where no polygon is left over, gives back the result without
// a mesh, and the cache stays as it was.
Result build(Scene& scene, const NavMeshSettings* settings, Cache* cache, const std::filesystem::path* file,
             const std::filesystem::path* shipped) {
  const Params p = readSettings(scene, settings);
  Geometry g;
  gather(scene, p, g);
  Result result;
  if (g.tris.empty()) return result;
  std::vector<float> key;
  if (cache) {
    key = keyOf(p, g);
    // Loads the mesh before touching the other fields, so data that Detour refuses throws and
    // leaves the result empty for the next source.
    auto use = [&](const Cache& c, Result::Source source) {
      result.mesh = loadMesh(c.data.data(), static_cast<int>(c.data.size()));
      result.polygons = c.polygons;
      result.bmin = c.bmin;
      result.bmax = c.bmax;
      result.source = source;
    };
    if (!cache->data.empty() && sameBits(key, cache->key)) {
      use(*cache, Result::Source::Memory);
      return result;
    }
    // The shipped file goes first. Whichever matches is moved into the memory cache, so the next
    // build with the same inputs reads no file.
    for (auto [from, source] : {std::pair{shipped, Result::Source::Shipped}, std::pair{file, Result::Source::File}}) {
      Cache stored;
      if (!from || !readFile(*from, key, stored)) continue;
      // Detour checks the tile's own header too; data it refuses means the next file or a build.
      try {
        use(stored, source);
        *cache = std::move(stored);
        return result;
      } catch (const std::runtime_error&) {
      }
    }
  }

  rcConfig cfg{};
  cfg.cs = p.cellSize;
  cfg.ch = p.cellHeight;
  cfg.walkableSlopeAngle = p.agentMaxSlope;
  // Height and radius round up and climb rounds down, so the voxels do not allow more than the
  // settings do. The defaults give a height of 18 cells, a climb of 4 and a radius of 2.
  cfg.walkableHeight = static_cast<int>(std::ceil(p.agentHeight / cfg.ch));
  cfg.walkableClimb = static_cast<int>(std::floor(p.agentMaxClimb / cfg.ch));
  cfg.walkableRadius = static_cast<int>(std::ceil(p.agentRadius / cfg.cs));
  cfg.maxEdgeLen = static_cast<int>(12 / cfg.cs);
  cfg.maxSimplificationError = 1.3f;
  // Areas are counted in cells: at 0.15 m, 64 cells are 1.44 m², below which a region standing
  // alone is dropped, and 400 cells are 9 m², below which regions are merged with a neighbour
  // where possible.
  cfg.minRegionArea = 8 * 8;
  cfg.mergeRegionArea = 20 * 20;
  cfg.maxVertsPerPoly = 6;
  cfg.detailSampleDist = cfg.cs * 6;
  cfg.detailSampleMaxError = cfg.ch;

  // Voxel tops round up to the next cell boundary; lining the grid up just under the most
  // common floor height puts that floor's mesh within a hundredth of a cell of the real one.
  float floorY = g.bmin.y;
  // Below any real area, so the first height is taken. The map runs upward and only a larger area
  // replaces the best, so of two equal floors the lower one wins.
  double bestArea = -1;
  for (const auto& [y, area] : g.levelArea)
    if (area > bestArea) {
      bestArea = area;
      floorY = y;
    }
  // The extra cell keeps the grid's bottom below the lowest vertex. With the floor at 0, the
  // lowest point at -0.25 and cells of 0.1, this is 3 + 1 = 4 and the grid starts at -0.399. The
  // floor then lies 3.99 cells up and rounds to 4, which is 0.001 m.
  float cellsBelow = std::ceil((floorY - g.bmin.y) / cfg.ch) + 1;
  const float margin = 2 * cfg.cs;
  cfg.bmin[0] = g.bmin.x - margin;
  cfg.bmin[1] = floorY - (cellsBelow - 0.01f) * cfg.ch;
  cfg.bmin[2] = g.bmin.z - margin;
  cfg.bmax[0] = g.bmax.x + margin;
  cfg.bmax[1] = g.bmax.y + p.agentHeight + cfg.ch;
  cfg.bmax[2] = g.bmax.z + margin;
  rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
  // At the default cell size the limit of 4096 x 4096 cells is reached by a square of about 614 m,
  // margins included.
  if (static_cast<long>(cfg.width) * cfg.height > kMaxCells)
    fail(settings, "field \"cellSize\": the walkable area (" + std::to_string(cfg.bmax[0] - cfg.bmin[0]) + " x " +
                       std::to_string(cfg.bmax[2] - cfg.bmin[2]) + " m) needs " + std::to_string(cfg.width) + " x " +
                       std::to_string(cfg.height) + " cells at this cell size; raise it");

  rcContext ctx(false);
  Heightfield solid(rcAllocHeightfield());
  check(solid && rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch),
        "creating the height field");
  const int nverts = static_cast<int>(g.verts.size() / 3);
  const int ntris = static_cast<int>(g.tris.size() / 3);
  // Triangles start as not walkable and only those within the slope are marked. The steep ones are
  // rasterised all the same, so they still take up headroom.
  std::vector<unsigned char> areas(ntris, RC_NULL_AREA);
  rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, g.verts.data(), nverts, g.tris.data(), ntris, areas.data());
  check(rcRasterizeTriangles(&ctx, g.verts.data(), nverts, g.tris.data(), areas.data(), ntris, *solid,
                             cfg.walkableClimb),
        "rasterising the walkable colliders");
  // This filter can make spans walkable again, so it runs before the two that take walkable spans
  // away at ledges and under low ceilings.
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

  CompactHeightfield chf(rcAllocCompactHeightfield());
  check(chf && rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf),
        "compacting the height field");
  // The compact field holds what the later steps need, so the large voxel field is freed early.
  solid.reset();
  // Obstacles block every surface from an agent's height below them up to their top; they are
  // marked before the erosion so that the mesh keeps the agent's radius from them too.
  for (const Geometry::Obstacle& o : g.obstacles)
    rcMarkConvexPolyArea(&ctx, &g.outlines[o.first * 3], o.count, o.ymin - p.agentHeight, o.ymax - cfg.ch * 0.5f,
                         RC_NULL_AREA, *chf);
  // Shrinks the walkable area by the radius, so agents can be treated as points on the finished
  // mesh.
  check(rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf), "keeping the agent radius from walls");
  // The regions below are grown from this distance field, so it has to exist first.
  check(rcBuildDistanceField(&ctx, *chf), "building the distance field");
  check(rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea), "building regions");

  ContourSet cset(rcAllocContourSet());
  check(cset && rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset), "tracing contours");
  PolyMesh pmesh(rcAllocPolyMesh());
  check(pmesh && rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh), "building polygons");
  PolyMeshDetail dmesh(rcAllocPolyMeshDetail());
  check(dmesh && rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh),
        "building the detail mesh");
  // Nothing was left to walk on, for instance when the erosion used up a narrow floor.
  if (pmesh->npolys == 0) return result;
  // Recast lifts the detail vertices by one cell over the polygons' own; drop them back so
  // that the surface is where the voxel tops are.
  for (int i = 0; i < dmesh->nverts; ++i) dmesh->verts[i * 3 + 1] -= cfg.ch;
  // Polygons refer to vertices by 16-bit numbers, with 0xffff reserved for none. Detour would
  // refuse such a mesh as well, but without naming the setting to change.
  if (pmesh->nverts >= 0xffff)
    fail(settings, "field \"cellSize\": the mesh has too many vertices for one tile; raise the cell size");

  // Recast leaves the flags at 0, and Detour's query filter passes no polygon without a flag.
  for (int i = 0; i < pmesh->npolys; ++i) pmesh->flags[i] = pmesh->areas[i] == RC_WALKABLE_AREA ? kWalkFlag : 0;

  dtNavMeshCreateParams params{};
  params.verts = pmesh->verts;
  params.vertCount = pmesh->nverts;
  params.polys = pmesh->polys;
  params.polyAreas = pmesh->areas;
  params.polyFlags = pmesh->flags;
  params.polyCount = pmesh->npolys;
  params.nvp = pmesh->nvp;
  params.detailMeshes = dmesh->meshes;
  params.detailVerts = dmesh->verts;
  params.detailVertsCount = dmesh->nverts;
  params.detailTris = dmesh->tris;
  params.detailTriCount = dmesh->ntris;
  // These three are in metres, unlike their namesakes in cfg, which count voxels.
  params.walkableHeight = p.agentHeight;
  params.walkableRadius = p.agentRadius;
  params.walkableClimb = p.agentMaxClimb;
  rcVcopy(params.bmin, pmesh->bmin);
  rcVcopy(params.bmax, pmesh->bmax);
  params.cs = cfg.cs;
  params.ch = cfg.ch;
  params.buildBvTree = true;
  unsigned char* data = nullptr;
  int size = 0;
  check(dtCreateNavMeshData(&params, &data, &size), "packing the mesh");
  if (cache) {
    cache->key.clear();  // a half-kept entry must never match
    // Copied before init below, while the bytes are still as packed.
    cache->data.assign(data, data + size);
    cache->polygons = pmesh->npolys;
    cache->bmin = {pmesh->bmin[0], pmesh->bmin[1], pmesh->bmin[2]};
    cache->bmax = {pmesh->bmax[0], pmesh->bmax[1], pmesh->bmax[2]};
    cache->key = std::move(key);
    if (file) writeFile(*file, *cache);
  }
  MeshPtr mesh(dtAllocNavMesh());
  if (!mesh || dtStatusFailed(mesh->init(data, size, DT_TILE_FREE_DATA))) {
    dtFree(data);
    // An entry without data is not used, so the next build does not try these bytes from memory
    // again.
    if (cache) cache->data.clear();
    check(false, "loading the mesh");
  }
  result.mesh = std::move(mesh);
  result.polygons = pmesh->npolys;
  result.bmin = {pmesh->bmin[0], pmesh->bmin[1], pmesh->bmin[2]};
  result.bmax = {pmesh->bmax[0], pmesh->bmax[1], pmesh->bmax[2]};
  return result;
}

}  // namespace eng::navbuild
