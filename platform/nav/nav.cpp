#include "platform/nav/nav.h"

#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <DetourPathCorridor.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/nav/nav_build.h"
#include "platform/physics/components.h"
#include "platform/scene/game_object.h"
#include "platform/scene/world.h"

namespace eng {

namespace {

// Longest path kept, in polygons; an office path crosses far fewer.
constexpr int kMaxPath = 1024;
constexpr int kMaxStraight = 256;
constexpr int kMaxCorners = 8;
// Moves of the object smaller than this are rounding, not someone else moving it.
constexpr float kMovedBy = 1e-3f;
// Below this the agent has arrived.
constexpr float kArrived = 1e-4f;

const float* f3(const Vector3& v) { return &v.x; }
Vector3 v3(const float* f) { return {f[0], f[1], f[2]}; }

}  // namespace

// What the navigation keeps per agent: its place on the mesh and its corridor of polygons.
struct NavAgentSlot {
  NavAgent* agent = nullptr;
  dtPathCorridor corridor;
  bool placed = false;   // the corridor starts at the agent's own place on the mesh
  bool replan = false;   // the path must be found again (the agent was put somewhere else)
  Vector3 seen;          // the object's position after our last look or write
  Vector3 request;       // the destination as asked for
  Vector3 end;           // the end of the path found for it
  float speed = 0;       // current speed along the path
  // The string-pulled length of the corridor as it stands; below 0 when the corridor
  // changed since it was measured. An agent standing still keeps its measure.
  float length = -1;
  // The next corners of that same string-pulled path, as the corridor's own corner
  // search gives them (the path's first points, less those within a centimetre of the
  // agent): measured with the length, so the move needs no second search.
  std::array<float, kMaxCorners * 3> corners{};
  int cornerCount = 0;
};

struct Navigation::Impl {
  navbuild::MeshPtr mesh;
  navbuild::Cache built;  // the last build, for reloads of the same scene
  std::filesystem::path cacheFile;  // empty: none
  struct QueryDeleter {
    void operator()(dtNavMeshQuery* q) const { dtFreeNavMeshQuery(q); }
  };
  std::unique_ptr<dtNavMeshQuery, QueryDeleter> query;
  dtQueryFilter filter;
  int polygons = 0;
  Vector3 bmin, bmax;
  std::vector<std::unique_ptr<NavAgentSlot>> slots;  // sign-in order, which is the order of moving

  std::array<dtPolyRef, kMaxPath> path{};
  std::vector<dtPolyRef> reachable;  // sized to the mesh
  std::array<float, kMaxStraight * 3> straight{};
  std::array<unsigned char, kMaxStraight> straightFlags{};
  std::array<dtPolyRef, kMaxStraight> straightRefs{};

  Impl() {
    filter.setIncludeFlags(navbuild::kWalkFlag);
    filter.setExcludeFlags(0);
  }

  // Nearest polygon within the box; `anywhere` widens the box to the whole mesh.
  bool nearest(Vector3 p, Vector3 halfExtents, bool anywhere, dtPolyRef& ref, Vector3& out) const {
    ref = 0;
    query->findNearestPoly(f3(p), f3(halfExtents), &filter, &ref, &out.x);
    if (ref || !anywhere) return ref != 0;
    Vector3 mid = (bmin + bmax) * 0.5f;
    Vector3 half = (bmax - bmin) * 0.5f;
    Vector3 all{std::fabs(p.x - mid.x) + half.x + 1, std::fabs(p.y - mid.y) + half.y + 1,
                std::fabs(p.z - mid.z) + half.z + 1};
    query->findNearestPoly(f3(p), f3(all), &filter, &ref, &out.x);
    return ref != 0;
  }

  static Vector3 placeExtents(const NavAgent& a) {
    float across = std::max(2 * a.radius, 1.0f);
    return {across, std::max(a.height, 1.0f), across};
  }

  // Puts the slot's corridor at the mesh point nearest to the object's feet.
  void place(NavAgentSlot& s, Vector3 objectPos) {
    NavAgent& a = *s.agent;
    s.seen = objectPos;
    s.speed = 0;
    dtPolyRef ref;
    Vector3 at;
    s.placed = nearest(objectPos - Vector3::up() * a.baseOffset, placeExtents(a), false, ref, at);
    if (!s.placed) return;
    s.corridor.reset(ref, f3(at));
    s.length = -1;
    s.replan = a.hasPath_;
    // Agents move their objects themselves; a body on the object only follows.
    if (auto* body = a.gameObject().getComponent<Rigidbody>(); body && !body->isKinematic) body->setKinematic(true);
  }

  void findPath(NavAgentSlot& s) {
    NavAgent& a = *s.agent;
    if (a.pending_) {
      // The same point again keeps the path already walked (callers renew destinations each frame).
      bool same = !s.replan && a.hasPath_ && a.destination_ == s.request;
      s.request = a.destination_;
      a.pending_ = false;
      if (same) {
        a.destination_ = s.end;
        return;
      }
    }
    s.replan = false;
    s.length = -1;
    dtPolyRef endRef;
    Vector3 endPos;
    a.hasPath_ = false;
    a.destination_ = s.request;
    if (!nearest(s.request, placeExtents(a), true, endRef, endPos)) return;
    int n = 0;
    query->findPath(s.corridor.getFirstPoly(), endRef, s.corridor.getPos(), f3(endPos), &filter, path.data(), &n,
                    kMaxPath);
    if (n == 0) return;
    if (path[n - 1] != endRef) {
      // Out of reach: head for the reachable point nearest to what was asked for instead.
      // (The search's own partial end is only the best polygon it happened to enter.)
      if (!nearestReachable(s, endRef, endPos)) return;
      query->findPath(s.corridor.getFirstPoly(), endRef, s.corridor.getPos(), f3(endPos), &filter, path.data(), &n,
                      kMaxPath);
      if (n == 0) return;
      if (path[n - 1] != endRef) query->closestPointOnPoly(path[n - 1], f3(endPos), &endPos.x, nullptr);
    }
    s.corridor.setCorridor(f3(endPos), path.data(), n);
    s.end = endPos;
    a.destination_ = endPos;
    a.hasPath_ = true;
  }

  // Every polygon reachable from the agent, and on them the point nearest to its request.
  bool nearestReachable(const NavAgentSlot& s, dtPolyRef& ref, Vector3& point) {
    int count = 0;
    float radius = distance(bmin, bmax) + 1;
    query->findPolysAroundCircle(s.corridor.getFirstPoly(), s.corridor.getPos(), radius, &filter, reachable.data(),
                                 nullptr, nullptr, &count, static_cast<int>(reachable.size()));
    float best = -1;
    for (int i = 0; i < count; ++i) {
      Vector3 p;
      if (dtStatusFailed(query->closestPointOnPoly(reachable[i], f3(s.request), &p.x, nullptr))) continue;
      float d = (p - s.request).sqrLength();
      if (best < 0 || d < best) {
        best = d;
        ref = reachable[i];
        point = p;
      }
    }
    return best >= 0;
  }

  // Along the string-pulled path from the agent to the corridor's end: measured again
  // only when the corridor has changed.
  float pathLength(NavAgentSlot& s) {
    if (s.length < 0) s.length = measure(s);
    return s.length;
  }

  float measure(NavAgentSlot& s) {
    int n = 0;
    dtStatus st = query->findStraightPath(s.corridor.getPos(), s.corridor.getTarget(), s.corridor.getPath(),
                                          s.corridor.getPathCount(), straight.data(), straightFlags.data(),
                                          straightRefs.data(), &n, kMaxStraight, 0);
    keepCorners(s, n);
    float len = 0;
    for (int i = 1; i < n; ++i) len += distance(v3(&straight[(i - 1) * 3]), v3(&straight[i * 3]));
    if (n > 0 && (st & DT_BUFFER_TOO_SMALL)) len += distance(v3(&straight[(n - 1) * 3]), v3(s.corridor.getTarget()));
    return len < kArrived ? 0 : len;
  }

  // What dtPathCorridor::findCorners would give now, from the straight path just found for
  // the same corridor: a search with room for fewer points finds the same first points.
  // Our meshes have no off-mesh links; were there one, the corners would end at it as there.
  void keepCorners(NavAgentSlot& s, int n) {
    constexpr float kMinTargetDist = 0.01f;  // the corridor's own
    int first = 0, count = std::min(n, kMaxCorners);
    const float* pos = s.corridor.getPos();
    while (first < count && !(straightFlags[first] & DT_STRAIGHTPATH_OFFMESH_CONNECTION) &&
           dtVdist2DSqr(&straight[first * 3], pos) <= kMinTargetDist * kMinTargetDist)
      ++first;
    s.cornerCount = 0;
    for (int i = first; i < count; ++i) {
      std::copy_n(&straight[i * 3], 3, &s.corners[s.cornerCount * 3]);
      ++s.cornerCount;
      if (straightFlags[i] & DT_STRAIGHTPATH_OFFMESH_CONNECTION) break;
    }
  }

  void move(NavAgentSlot& s, float dt) {
    NavAgent& a = *s.agent;
    float toGo = a.remaining_ - std::max(a.stoppingDistance, 0.0f);
    if (toGo <= kArrived) {
      s.speed = 0;
      a.velocity_ = {};
      return;
    }
    // Speed up toward top speed, and brake in time to stop at the end.
    float top = std::max(a.speed, 0.0f);
    float speedNow = a.acceleration > 0 ? std::min({top, s.speed + a.acceleration * dt, std::sqrt(2 * a.acceleration * toGo)})
                                        : top;
    float step = std::min(speedNow * dt, toGo);
    pathLength(s);  // measures the corners too, if the corridor changed
    const int n = s.cornerCount;
    const std::array<float, kMaxCorners * 3>& corners = s.corners;
    Vector3 from = v3(s.corridor.getPos());
    Vector3 goal = from;
    float left = step;
    for (int i = 0; i < n && left > 0; ++i) {
      Vector3 c = v3(&corners[i * 3]);
      float d = distance(goal, c);
      if (d >= left) {
        goal = goal + (c - goal) * (left / d);
        left = 0;
      } else {
        goal = c;
        left -= d;
      }
    }
    // The corners leave out an end closer than a centimetre; walk the rest straight to it.
    if (left > 0) {
      Vector3 target = v3(s.corridor.getTarget());
      float d = distance(goal, target);
      goal = d > left ? goal + (target - goal) * (left / d) : target;
    }
    s.corridor.movePosition(f3(goal), query.get(), &filter);
    s.length = -1;
    Vector3 now = v3(s.corridor.getPos());
    a.velocity_ = (now - from) / dt;
    s.speed = speedNow;

    Transform& t = a.transform();
    t.setPosition(now + Vector3::up() * a.baseOffset);
    s.seen = t.position();
    turn(t, a.velocity_, a.angularSpeed * dt);
  }

  // Turns the object about world up toward the walk direction, at most `maxDegrees`.
  static void turn(Transform& t, Vector3 velocity, float maxDegrees) {
    Vector3 want{velocity.x, 0, velocity.z};
    if (want.sqrLength() < 1e-8f) return;
    want = want.normalized();
    Vector3 f = t.forward();
    f.y = 0;
    if (f.sqrLength() < 1e-8f || maxDegrees <= 0) {
      if (maxDegrees > 0) t.setRotation(Quaternion::lookRotation(want));
      return;
    }
    f = f.normalized();
    float angle = std::acos(std::clamp(dot(f, want), -1.0f, 1.0f)) * kRad2Deg;
    if (angle <= maxDegrees) {
      t.setRotation(Quaternion::lookRotation(want));
      return;
    }
    Vector3 left = Quaternion::angleAxis(maxDegrees, Vector3::up()) * f;
    Vector3 right = Quaternion::angleAxis(-maxDegrees, Vector3::up()) * f;
    t.setRotation(Quaternion::lookRotation(dot(left, want) >= dot(right, want) ? left : right));
  }

  void stepAgent(NavAgentSlot& s, float dt) {
    NavAgent& a = *s.agent;
    a.velocity_ = {};
    if (!a.isActiveAndEnabled()) {
      s.speed = 0;
      return;
    }
    if (!mesh) {
      if (a.pending_) {
        a.pending_ = false;
        a.hasPath_ = false;
        a.remaining_ = 0;
      }
      return;
    }
    Vector3 at = a.transform().position();
    if (!s.placed || distance(at, s.seen) > kMovedBy) place(s, at);
    if (!s.placed) {
      a.pending_ = false;
      a.hasPath_ = false;
      a.remaining_ = 0;
      return;
    }
    if (a.pending_ || s.replan) findPath(s);
    if (!a.hasPath_) {
      a.remaining_ = 0;
      s.speed = 0;
      return;
    }
    a.remaining_ = pathLength(s);
    if (a.stopped_) {
      s.speed = 0;
      return;
    }
    move(s, dt);
    a.remaining_ = pathLength(s);
  }
};

// --- NavAgent ---

void NavAgent::setDestination(Vector3 target) {
  destination_ = target;
  pending_ = true;
}

void NavAgent::setStopped(bool s) {
  stopped_ = s;
  if (s) velocity_ = {};
}

bool NavAgent::warp(Vector3 position) { return world().nav().warp(*this, position); }

void NavAgent::awake() {
  world().nav().add(*this);
  if (auto* body = gameObject().getComponent<Rigidbody>()) body->setKinematic(true);
}

void NavAgent::onDestroy() { world().nav().remove(*this); }

// --- Navigation ---

Navigation::Navigation(World& world) : world_(world), impl_(std::make_unique<Impl>()) {}
Navigation::~Navigation() = default;

void Navigation::setCacheFile(std::filesystem::path file) { impl_->cacheFile = std::move(file); }

void Navigation::sceneLoaded() {
  const NavMeshSettings* settings = nullptr;
  for (const auto& obj : world_.objects()) {
    if (obj->destroying()) continue;
    if ((settings = obj->getComponent<NavMeshSettings>())) break;
  }
  navbuild::Result built =
      navbuild::build(world_, settings, &impl_->built, impl_->cacheFile.empty() ? nullptr : &impl_->cacheFile);
  impl_->query.reset();
  impl_->mesh = std::move(built.mesh);
  impl_->polygons = built.polygons;
  impl_->bmin = built.bmin;
  impl_->bmax = built.bmax;
  impl_->reachable.assign(static_cast<std::size_t>(built.polygons) + 1, 0);
  if (impl_->mesh) {
    impl_->query.reset(dtAllocNavMeshQuery());
    // One node per polygon lets a search visit the whole mesh.
    int nodes = std::clamp(built.polygons + 64, 2048, 65535);
    if (!impl_->query || dtStatusFailed(impl_->query->init(impl_->mesh.get(), nodes))) {
      impl_->query.reset();
      impl_->mesh.reset();
      impl_->polygons = 0;
    }
  }
  // Old polygon references mean nothing on the new mesh.
  for (auto& s : impl_->slots) {
    s->placed = false;
    s->speed = 0;
  }
}

void Navigation::step(float dt) {
  if (!(dt > 0)) return;
  for (auto& s : impl_->slots) impl_->stepAgent(*s, dt);
}

bool Navigation::hasMesh() const { return impl_->mesh != nullptr; }
int Navigation::polygonCount() const { return impl_->polygons; }
int Navigation::agentCount() const { return static_cast<int>(impl_->slots.size()); }

void Navigation::meshTriangles(std::vector<Vector3>& out) const {
  out.clear();
  if (!impl_->mesh) return;
  const dtNavMesh& m = *impl_->mesh;
  for (int ti = 0; ti < m.getMaxTiles(); ++ti) {
    const dtMeshTile* tile = m.getTile(ti);
    if (!tile || !tile->header) continue;
    for (int i = 0; i < tile->header->polyCount; ++i) {
      const dtPoly& p = tile->polys[i];
      if (p.getType() != DT_POLYTYPE_GROUND) continue;
      const dtPolyDetail& pd = tile->detailMeshes[i];
      for (int j = 0; j < pd.triCount; ++j) {
        const unsigned char* t = &tile->detailTris[(pd.triBase + j) * 4];
        for (int k = 0; k < 3; ++k) {
          const float* v = t[k] < p.vertCount ? &tile->verts[p.verts[t[k]] * 3]
                                              : &tile->detailVerts[(pd.vertBase + t[k] - p.vertCount) * 3];
          out.push_back(v3(v));
        }
      }
    }
  }
}

bool Navigation::samplePosition(Vector3 point, float maxDistance, Vector3& out) const {
  if (!impl_->mesh) return false;
  dtPolyRef ref;
  Vector3 at;
  if (!impl_->nearest(point, {maxDistance, maxDistance, maxDistance}, false, ref, at)) return false;
  if (distance(at, point) > maxDistance) return false;
  out = at;
  return true;
}

void Navigation::add(NavAgent& agent) {
  if (agent.slot_) return;
  auto slot = std::make_unique<NavAgentSlot>();
  slot->agent = &agent;
  slot->corridor.init(kMaxPath);
  agent.slot_ = slot.get();
  impl_->slots.push_back(std::move(slot));
}

void Navigation::remove(NavAgent& agent) {
  if (!agent.slot_) return;
  auto& slots = impl_->slots;
  slots.erase(std::find_if(slots.begin(), slots.end(), [&](const auto& s) { return s.get() == agent.slot_; }));
  agent.slot_ = nullptr;
}

bool Navigation::warp(NavAgent& agent, Vector3 position) {
  Transform& t = agent.transform();
  agent.velocity_ = {};
  NavAgentSlot* s = agent.slot_;
  dtPolyRef ref = 0;
  Vector3 at;
  if (!s || !impl_->mesh ||
      !impl_->nearest(position - Vector3::up() * agent.baseOffset, Impl::placeExtents(agent), false, ref, at)) {
    t.setPosition(position);
    if (s) s->placed = false;
    return false;
  }
  t.setPosition(at + Vector3::up() * agent.baseOffset);
  s->corridor.reset(ref, f3(at));
  s->length = -1;
  s->placed = true;
  s->seen = t.position();
  s->speed = 0;
  s->replan = agent.hasPath_;
  return true;
}

}  // namespace eng
