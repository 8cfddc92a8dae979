#include "platform/nav/nav.h"

#include <DetourCommon.h>
#include <DetourLocalBoundary.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <DetourObstacleAvoidance.h>
#include <DetourPathCorridor.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/nav/nav_build.h"
#include "platform/physics/components.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"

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
// Local avoidance: an agent looks this far ahead (seconds) for someone in its way, and
// counts a pass closer than this beyond touching as in its way.
constexpr float kHorizon = 0.5f;
constexpr float kClearance = 0.1f;
// Obstacles are seen later: game code mostly stops an agent in front of one (the boss's
// proximity volume) before that, and only what would walk into it steers around it.
constexpr float kObstacleHorizon = 0.25f;
// The nearest agents and obstacles it steers around, as many walls (the local
// boundary's own limit), and the passes that push apart what still overlaps.
constexpr int kMaxNeighbours = 6;
constexpr int kMaxWalls = 8;
constexpr int kSeparationPasses = 4;
// A blocked agent that is not steered this step (over the budget) keeps to what its
// last steering chose if that is at most this many steps old: half the horizon that
// steering looked ahead, at 60 steps a second, and more than the budget takes to come
// round to everyone while fewer than 15 budgets' worth are blocked. Older, that velocity
// says little about where the others are now, and the agent walks its path.
constexpr std::uint64_t kHoldSteps = 15;
// A walking agent that came nearer its end slower than this at the last step (m/s,
// along its path) made no headway: it is pressing on against someone.
constexpr float kHeadway = 0.05f;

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
  // The last straight path searched in full, with the corridor and end it was searched
  // along. Detour's path beyond a corner is worked out from that corner, the corridor
  // past it and the end alone, so a later search that comes to the same first corner on
  // the same rest of the corridor takes the rest of the path from here.
  struct Straight {
    bool valid = false;
    std::vector<float> points;  // 3 a point
    std::vector<unsigned char> flags;
    std::vector<dtPolyRef> refs;
    std::vector<dtPolyRef> corridor;
    float target[3] = {};
    dtStatus status = 0;
  } straight;

  // This step's walk, planned before anyone moves so that every agent steers around
  // where the others stand now: present (shown, enabled, a mesh), at (its feet),
  // moving (it walks this step), from the corridor's position toward goal, at the
  // velocity its path asks for (want) and the speed its acceleration allows.
  bool present = false;
  bool moving = false;
  // Stands at its path's end this step (arrived, or stopped with a path), or in the queue
  // for it.
  bool atEnd = false;
  bool queued = false;
  float headway = 0;  // how much nearer its end the last step took it, per second
  Vector3 at, from, goal, want;
  float speedNow = 0;
  Vector3 vel;  // moved at the step before
  float flatSpeed = 0;  // of want, 0 when standing
  struct Near {
    int slot;      // index among the slots, or -1 - index among the obstacles
    float d2;      // horizontal distance squared
  };
  std::array<Near, kMaxNeighbours> near{};
  int nearCount = 0;
  dtLocalBoundary walls;  // the mesh's edges around it, for the avoidance
  std::uint64_t steeredAt = 0;  // the step it last steered at, 0 for never
  Vector3 steered;              // the velocity that steering chose
};

struct Navigation::Impl {
  navbuild::MeshPtr mesh;
  navbuild::Cache built;  // the last build, for reloads of the same scene
  std::filesystem::path cacheFile;    // empty: none
  std::filesystem::path shippedFile;  // empty: none
  struct QueryDeleter {
    void operator()(dtNavMeshQuery* q) const { dtFreeNavMeshQuery(q); }
  };
  std::unique_ptr<dtNavMeshQuery, QueryDeleter> query;
  dtQueryFilter filter;
  int polygons = 0;
  Vector3 bmin, bmax;
  std::vector<std::unique_ptr<NavAgentSlot>> slots;  // sign-in order, which is the order of moving
  std::vector<NavObstacle*> obstacles;               // sign-in order
  struct AvoidanceDeleter {
    void operator()(dtObstacleAvoidanceQuery* q) const { dtFreeObstacleAvoidanceQuery(q); }
  };
  std::unique_ptr<dtObstacleAvoidanceQuery, AvoidanceDeleter> avoidance;
  dtObstacleAvoidanceParams avoidanceParams{};
  std::vector<Vector3> push;  // the separation's moves, one per slot
  // The present agents by their x, as the neighbour search reads them: side by side,
  // so that the search runs down one array.
  struct Placed {
    Vector3 at;
    float speed, radius;
    int slot;
  };
  std::vector<Placed> byX;
  std::vector<int> toSteer;   // the blocked walking slots of this step
  std::uint64_t steps = 0;    // navigation steps so far
  Navigation::Steering lastSteering;

  std::array<dtPolyRef, kMaxPath> path{};
  std::vector<dtPolyRef> reachable;  // sized to the mesh
  std::array<float, kMaxStraight * 3> straight{};
  std::array<unsigned char, kMaxStraight> straightFlags{};
  std::array<dtPolyRef, kMaxStraight> straightRefs{};

  Impl() {
    filter.setIncludeFlags(navbuild::kWalkFlag);
    filter.setExcludeFlags(0);
    avoidance.reset(dtAllocObstacleAvoidanceQuery());
    if (!avoidance || !avoidance->init(kMaxNeighbours, kMaxWalls)) throw std::bad_alloc();
    // Detour's crowd defaults at its "good" sampling (7 directions, 2 rings, 3 refinements).
    avoidanceParams.velBias = 0.4f;
    avoidanceParams.weightDesVel = 2.0f;
    avoidanceParams.weightCurVel = 0.75f;
    avoidanceParams.weightSide = 0.75f;
    avoidanceParams.weightToi = 2.5f;
    avoidanceParams.horizTime = kHorizon;
    avoidanceParams.gridSize = 33;
    avoidanceParams.adaptiveDivs = 7;
    avoidanceParams.adaptiveRings = 2;
    avoidanceParams.adaptiveDepth = 3;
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
    dtStatus st = straightPath(s, n);
    keepCorners(s, n);
    float len = 0;
    for (int i = 1; i < n; ++i) len += distance(v3(&straight[(i - 1) * 3]), v3(&straight[i * 3]));
    if (n > 0 && (st & DT_BUFFER_TOO_SMALL)) len += distance(v3(&straight[(n - 1) * 3]), v3(s.corridor.getTarget()));
    return len < kArrived ? 0 : len;
  }

  // The string-pulled path along the agent's corridor into `straight` (Detour's
  // findStraightPath, up to kMaxStraight points), its status returned. A search up to the
  // first corner comes first; when that corner, the corridor from the polygon past it and
  // the end are those of the last full search, the rest is that search's, bit for bit.
  dtStatus straightPath(NavAgentSlot& s, int& n) {
    const dtPolyRef* path = s.corridor.getPath();
    const int count = s.corridor.getPathCount();
    const float* target = s.corridor.getTarget();
    NavAgentSlot::Straight& last = s.straight;
    dtStatus st = query->findStraightPath(s.corridor.getPos(), target, path, count, straight.data(),
                                          straightFlags.data(), straightRefs.data(), &n, 2, 0);
    if (dtStatusFailed(st) || (st & DT_PARTIAL_RESULT) || n < 2 || straightFlags[1] == DT_STRAIGHTPATH_END) return st;
    const float corner[3] = {straight[3], straight[4], straight[5]};
    const unsigned char cornerFlags = straightFlags[1];
    const dtPolyRef cornerRef = straightRefs[1];
    // The corner's polygon is the one past the corner's portal: its place in the corridor
    // says where the search went on from.
    auto tail = [&](const dtPolyRef* refs, int size) -> const dtPolyRef* {
      const dtPolyRef* at = std::find(refs, refs + size, cornerRef);
      return at != refs + size && std::find(at + 1, refs + size, cornerRef) == refs + size ? at : nullptr;
    };
    const dtPolyRef* from = tail(path, count);
    if (from && last.valid && last.refs[1] == cornerRef && last.flags[1] == cornerFlags &&
        std::memcmp(corner, &last.points[3], sizeof corner) == 0 && std::memcmp(target, last.target, sizeof corner) == 0) {
      const dtPolyRef* lastPath = last.corridor.data();
      const int lastCount = static_cast<int>(last.corridor.size());
      const dtPolyRef* lastFrom = tail(lastPath, lastCount);
      if (lastFrom && std::equal(from, path + count, lastFrom, lastPath + lastCount)) {
        n = static_cast<int>(last.flags.size());
        std::copy(last.points.begin() + 3, last.points.end(), straight.begin() + 3);
        std::copy(last.flags.begin() + 1, last.flags.end(), straightFlags.begin() + 1);
        std::copy(last.refs.begin() + 1, last.refs.end(), straightRefs.begin() + 1);
        return last.status;
      }
    }
    st = query->findStraightPath(s.corridor.getPos(), target, path, count, straight.data(), straightFlags.data(),
                                 straightRefs.data(), &n, kMaxStraight, 0);
    // Kept only when its first corner is the short search's (a later corner at the same
    // place would have taken over the corner's flags).
    last.valid = !dtStatusFailed(st) && n >= 2 && straightRefs[1] == cornerRef && straightFlags[1] == cornerFlags &&
                 std::memcmp(corner, &straight[3], sizeof corner) == 0;
    if (last.valid) {
      last.points.assign(straight.begin(), straight.begin() + n * 3);
      last.flags.assign(straightFlags.begin(), straightFlags.begin() + n);
      last.refs.assign(straightRefs.begin(), straightRefs.begin() + n);
      last.corridor.assign(path, path + count);
      std::copy_n(target, 3, last.target);
      last.status = st;
    }
    return st;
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

  // Where the path takes the agent this step, before anyone moves.
  void plan(NavAgentSlot& s, float dt) {
    NavAgent& a = *s.agent;
    float toGo = a.remaining_ - std::max(a.stoppingDistance, 0.0f);
    if (toGo <= kArrived) {
      s.speed = 0;
      a.velocity_ = {};
      s.atEnd = true;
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
    s.moving = true;
    s.from = from;
    s.at = from;
    s.goal = goal;
    s.want = (goal - from) / dt;
    s.speedNow = speedNow;
  }

  void finishMove(NavAgentSlot& s, float dt) {
    NavAgent& a = *s.agent;
    Vector3 from = s.from;
    s.corridor.movePosition(f3(s.goal), query.get(), &filter);
    s.length = -1;
    Vector3 now = v3(s.corridor.getPos());
    a.velocity_ = (now - from) / dt;
    s.speed = s.speedNow;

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
    s.vel = a.velocity_;
    s.moving = s.atEnd = s.queued = false;
    s.nearCount = 0;
    a.velocity_ = {};
    s.present = a.isActiveAndEnabled() && mesh;
    s.at = a.transform().position() - Vector3::up() * a.baseOffset;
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
      s.atEnd = true;
      return;
    }
    plan(s, dt);
  }

  static float radiusOf(const NavAgentSlot& s) { return std::max(s.agent->radius, 0.0f); }

  // The obstacles' moves since the last step.
  void trackObstacles(float dt) {
    for (NavObstacle* o : obstacles) {
      if (!o->isActiveAndEnabled()) {
        o->known_ = false;
        o->velocity_ = {};
        continue;
      }
      Vector3 p = o->transform().position();
      o->velocity_ = o->known_ ? (p - o->last_) / dt : Vector3{};
      o->last_ = p;
      o->known_ = true;
    }
  }

  // Keeps the `kMaxNeighbours` nearest, in order of distance (ties by order of finding).
  static void keepNear(NavAgentSlot& s, int who, float d2) {
    int i = s.nearCount < kMaxNeighbours ? s.nearCount++ : kMaxNeighbours;
    if (i == kMaxNeighbours) {
      if (d2 >= s.near[kMaxNeighbours - 1].d2) return;
      i = kMaxNeighbours - 1;
    }
    for (; i > 0 && s.near[i - 1].d2 > d2; --i) s.near[i] = s.near[i - 1];
    s.near[i] = {who, d2};
  }

  // A neighbour as the avoidance sees it: where it stands, where it goes this step,
  // its last and its wanted velocity.
  struct Other {
    Vector3 at, goal, vel, want;
    float radius;
    bool moving;
  };
  Other other(const NavAgentSlot::Near& n) const {
    if (n.slot >= 0) {
      const NavAgentSlot& o = *slots[static_cast<std::size_t>(n.slot)];
      if (o.moving) return {o.at, o.goal, o.vel, o.want, radiusOf(o), true};
      return {o.at, o.at, o.vel, {}, radiusOf(o), false};
    }
    const NavObstacle& o = *obstacles[static_cast<std::size_t>(-1 - n.slot)];
    return {o.last_, o.last_, o.velocity_, o.velocity_, std::max(o.radius, 0.0f), false};
  }

  // Whether the two, each going on as it means to, come closer than touching (plus the
  // clearance) within the horizon.
  static bool inTheWay(Vector3 d, Vector3 w, float reach, float horizon) {
    float w2 = w.x * w.x + w.z * w.z;
    float t = w2 > 0 ? std::clamp((d.x * w.x + d.z * w.z) / w2, 0.0f, horizon) : 0;
    float cx = d.x - w.x * t, cz = d.z - w.z * t;
    return cx * cx + cz * cz < reach * reach;
  }

  // Every walking agent that has someone in its way steers around them (Detour's
  // obstacle avoidance, sampling velocities around the one its path asks for), then
  // what still overlaps is pushed apart. An agent with no one in its way walks its path
  // exactly as alone. Standing agents and obstacles are not pushed: game code may pose
  // a standing agent, and obstacles move themselves.
  static float flatLength(Vector3 v) { return std::sqrt(v.x * v.x + v.z * v.z); }

  void avoid(float dt) {
    const int count = static_cast<int>(slots.size());
    // The present agents by x (then by order), so each looks only at those within its reach.
    int present = 0;
    float widest = 0, fastest = 0;
    for (int j = 0; j < count; ++j) {
      NavAgentSlot& o = *slots[static_cast<std::size_t>(j)];
      if (!o.present) continue;
      o.flatSpeed = o.moving ? flatLength(o.want) : 0;
      widest = std::max(widest, radiusOf(o));
      fastest = std::max(fastest, o.flatSpeed);
      byX[static_cast<std::size_t>(present++)] = {o.at, o.flatSpeed, radiusOf(o), j};
    }
    std::sort(byX.begin(), byX.begin() + present, [](const Placed& a, const Placed& b) {
      return a.at.x < b.at.x || (a.at.x == b.at.x && a.slot < b.slot);
    });
    for (int i = 0; i < count; ++i) {
      NavAgentSlot& s = *slots[static_cast<std::size_t>(i)];
      if (!s.moving) continue;
      const float r = radiusOf(s), height = std::max(s.agent->height, 1.0f);
      const float speed = s.flatSpeed;
      auto consider = [&](int who, Vector3 at, float otherSpeed, float radius) {
        Vector3 d = at - s.from;
        if (std::fabs(d.y) >= height) return;
        float reach = r + radius + (speed + otherSpeed) * kHorizon;
        float d2 = d.x * d.x + d.z * d.z;
        if (d2 < reach * reach) keepNear(s, who, d2);
      };
      const float bound = r + widest + (speed + fastest) * kHorizon;
      auto first = std::lower_bound(byX.begin(), byX.begin() + present, s.from.x - bound,
                                    [](const Placed& o, float x) { return o.at.x < x; });
      for (auto it = first; it != byX.begin() + present && it->at.x <= s.from.x + bound; ++it)
        if (it->slot != i) consider(it->slot, it->at, it->speed, it->radius);
      for (int j = 0; j < static_cast<int>(obstacles.size()); ++j) {
        const NavObstacle& o = *obstacles[static_cast<std::size_t>(j)];
        if (o.known_) consider(-1 - j, o.last_, flatLength(o.velocity_), std::max(o.radius, 0.0f));
      }
    }
    // The queues, from those standing at their ends outward: one who joins lets another
    // join behind it, so passes go on until nobody joins (the same whatever the order).
    for (bool joined = true; joined;) {
      joined = false;
      for (auto& slot : slots)
        if (slot->moving && !slot->queued && queues(*slot)) slot->queued = joined = true;
    }
    // Those in a queue stand this step: the others see them standing.
    for (auto& slot : slots) {
      slot->agent->inQueue_ = slot->queued;
      if (slot->queued) {
        slot->moving = false;
        slot->flatSpeed = slot->speed = 0;
      }
    }
    bool any = false;
    toSteer.clear();
    for (int i = 0; i < count; ++i) {
      NavAgentSlot& s = *slots[static_cast<std::size_t>(i)];
      if (!s.moving) continue;
      const float r = radiusOf(s);
      const float speed = s.flatSpeed;
      bool blocked = false;
      for (int k = 0; k < s.nearCount && !blocked; ++k) {
        const NavAgentSlot::Near& n = s.near[static_cast<std::size_t>(k)];
        Other o = other(n);
        blocked = inTheWay(o.at - s.from, s.want - o.want, r + o.radius + kClearance,
                           n.slot >= 0 ? kHorizon : kObstacleHorizon);
      }
      if (!blocked) continue;
      if (speed > kArrived) toSteer.push_back(i);
      any = true;
    }
    // Steering reads only this step's plan, never another's steering, so the order of
    // steering does not matter. Over the budget those who waited longest since their
    // last steering go first (then by order), so everyone's turn comes round; the rest
    // hold their last steering.
    lastSteering = {static_cast<int>(toSteer.size()), static_cast<int>(toSteer.size())};
    if (toSteer.size() > static_cast<std::size_t>(kSteeringBudget)) {
      auto turn = toSteer.begin() + kSteeringBudget;
      std::nth_element(toSteer.begin(), turn, toSteer.end(), [&](int a, int b) {
        const std::uint64_t ta = slots[static_cast<std::size_t>(a)]->steeredAt;
        const std::uint64_t tb = slots[static_cast<std::size_t>(b)]->steeredAt;
        return ta < tb || (ta == tb && a < b);
      });
      for (auto it = turn; it != toSteer.end(); ++it) hold(*slots[static_cast<std::size_t>(*it)], dt);
      toSteer.erase(turn, toSteer.end());
      lastSteering.steered = kSteeringBudget;
    }
    for (int i : toSteer) {
      NavAgentSlot& s = *slots[static_cast<std::size_t>(i)];
      steer(s, radiusOf(s), s.speedNow, dt);
    }
    if (any) separate();
  }

  // A blocked agent's walk when its turn to steer has not come: on at the velocity its
  // last steering chose, while that is fresh, so that it neither turns back into the
  // ones it steered around nor jitters between steered and planned steps; no faster
  // than it may walk now (it may have to brake for its end since).
  void hold(NavAgentSlot& s, float dt) const {
    if (s.steeredAt == 0 || steps - s.steeredAt > kHoldSteps) return;  // walks its path
    Vector3 v = s.steered;
    const float length = flatLength(v);
    if (length > s.speedNow) v = v * (s.speedNow / length);
    s.goal = s.from + v * dt;
  }

  // Whether a walking agent joins the queue for its end: it came no nearer to it at the
  // last step, and it touches (within the clearance) an agent whose path ends where its
  // own does (closer than the two are wide, so only one can take the point) and who
  // stands there or has joined the queue this step. A queue so hangs on someone at the
  // end, and moves up as soon as those ahead walk off.
  bool queues(const NavAgentSlot& s) const {
    if (s.headway >= kHeadway) return false;
    const float r = radiusOf(s);
    for (int k = 0; k < s.nearCount; ++k) {
      const int who = s.near[static_cast<std::size_t>(k)].slot;
      if (who < 0) continue;
      const NavAgentSlot& o = *slots[static_cast<std::size_t>(who)];
      if (!(o.atEnd || o.queued)) continue;
      const float apart = r + radiusOf(o);
      const float dx = o.at.x - s.from.x, dz = o.at.z - s.from.z;
      const float ex = o.end.x - s.end.x, ez = o.end.z - s.end.z;
      if (dx * dx + dz * dz < (apart + kClearance) * (apart + kClearance) && ex * ex + ez * ez < apart * apart &&
          std::fabs(o.end.y - s.end.y) < std::max(s.agent->height, 1.0f))
        return true;
    }
    return false;
  }

  void steer(NavAgentSlot& s, float r, float speed, float dt) {
    avoidance->reset();
    for (int k = 0; k < s.nearCount; ++k) {
      Other o = other(s.near[static_cast<std::size_t>(k)]);
      Vector3 at{o.at.x, s.from.y, o.at.z};  // the avoidance is on the plane
      o.vel.y = o.want.y = 0;
      avoidance->addCircle(f3(at), o.radius, f3(o.vel), f3(o.want));
    }
    const float range = r + speed * kHorizon;
    if (dtVdist2DSqr(f3(s.from), s.walls.getCenter()) > range * range * 0.0625f ||
        !s.walls.isValid(query.get(), &filter))
      s.walls.update(s.corridor.getFirstPoly(), f3(s.from), range, query.get(), &filter);
    for (int k = 0; k < s.walls.getSegmentCount(); ++k) {
      const float* w = s.walls.getSegment(k);
      if (dtTriArea2D(f3(s.from), w, w + 3) < 0) continue;  // behind the wall's face
      avoidance->addSegment(w, w + 3);
    }
    Vector3 vel{s.vel.x, 0, s.vel.z}, want{s.want.x, 0, s.want.z}, chosen;
    avoidance->sampleVelocityAdaptive(f3(s.from), r, speed, f3(vel), f3(want), &chosen.x, &avoidanceParams);
    s.steered = {chosen.x, 0, chosen.z};
    s.steeredAt = steps;
    s.goal = s.from + s.steered * dt;
  }

  // Walking agents that overlap someone are pushed out, half each between two walking
  // agents, the whole way from a standing one or an obstacle.
  void separate() {
    const std::size_t count = slots.size();
    for (int pass = 0; pass < kSeparationPasses; ++pass) {
      bool moved = false;
      for (std::size_t i = 0; i < count; ++i) {
        NavAgentSlot& s = *slots[i];
        push[i] = {};
        if (!s.moving) continue;
        const float r = radiusOf(s);
        for (int k = 0; k < s.nearCount; ++k) {
          const NavAgentSlot::Near& n = s.near[static_cast<std::size_t>(k)];
          Other o = other(n);
          float dx = s.goal.x - o.goal.x, dz = s.goal.z - o.goal.z;
          float dist = std::sqrt(dx * dx + dz * dz), overlap = r + o.radius - dist;
          if (overlap <= 0) continue;
          if (dist < 1e-4f) {
            // Exactly on top of each other: apart sideways to the walk, the earlier agent to its left.
            dx = -s.want.z;
            dz = s.want.x;
            if (n.slot >= 0 && static_cast<std::size_t>(n.slot) < i) dx = -dx, dz = -dz;
            dist = std::hypot(dx, dz);
            if (dist < 1e-6f) dx = 1, dz = 0, dist = 1;
          }
          float share = (o.moving ? 0.5f : 1.0f) * overlap / dist;
          push[i].x += dx * share;
          push[i].z += dz * share;
        }
      }
      for (std::size_t i = 0; i < count; ++i) {
        if (push[i].x == 0 && push[i].z == 0) continue;
        NavAgentSlot& s = *slots[i];
        s.goal = s.goal + push[i];
        moved = true;
      }
      if (!moved) break;
    }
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

bool NavAgent::warp(Vector3 position) { return scene().nav().warp(*this, position); }

void NavAgent::awake() {
  scene().nav().add(*this);
  if (auto* body = gameObject().getComponent<Rigidbody>()) body->setKinematic(true);
}

void NavAgent::onDestroy() { scene().nav().remove(*this); }

void NavObstacle::awake() { scene().nav().add(*this); }
void NavObstacle::onDestroy() { scene().nav().remove(*this); }

// --- Navigation ---

Navigation::Navigation(Scene& scene) : scene_(scene), impl_(std::make_unique<Impl>()) {}
Navigation::~Navigation() = default;

void Navigation::setCacheFile(std::filesystem::path file) { impl_->cacheFile = std::move(file); }
void Navigation::setShippedFile(std::filesystem::path file) { impl_->shippedFile = std::move(file); }

void Navigation::sceneLoaded() {
  const NavMeshSettings* settings = nullptr;
  for (const auto& obj : scene_.objects()) {
    if (obj->destroying()) continue;
    if ((settings = obj->getComponent<NavMeshSettings>())) break;
  }
  auto given = [](const std::filesystem::path& f) { return f.empty() ? nullptr : &f; };
  navbuild::Result built =
      navbuild::build(scene_, settings, &impl_->built, given(impl_->cacheFile), given(impl_->shippedFile));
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
    s->straight.valid = false;
  }
}

void Navigation::step(float dt) {
  if (!(dt > 0)) return;
  ++impl_->steps;
  for (auto& s : impl_->slots) impl_->stepAgent(*s, dt);
  impl_->trackObstacles(dt);
  impl_->avoid(dt);
  for (auto& s : impl_->slots) {
    if (!s->moving) {
      s->headway = 0;
      continue;
    }
    const float before = s->agent->remaining_;
    impl_->finishMove(*s, dt);
    s->agent->remaining_ = impl_->pathLength(*s);
    s->headway = (before - s->agent->remaining_) / dt;
  }
}

bool Navigation::hasMesh() const { return impl_->mesh != nullptr; }
int Navigation::polygonCount() const { return impl_->polygons; }
int Navigation::agentCount() const { return static_cast<int>(impl_->slots.size()); }
Navigation::Steering Navigation::lastSteering() const { return impl_->lastSteering; }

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

void Navigation::add(NavObstacle& obstacle) {
  if (obstacle.signedIn_) return;
  obstacle.signedIn_ = true;
  obstacle.known_ = false;
  impl_->obstacles.push_back(&obstacle);
}

void Navigation::remove(NavObstacle& obstacle) {
  if (!obstacle.signedIn_) return;
  auto& all = impl_->obstacles;
  all.erase(std::find(all.begin(), all.end(), &obstacle));
  obstacle.signedIn_ = false;
}

void Navigation::add(NavAgent& agent) {
  if (agent.slot_) return;
  auto slot = std::make_unique<NavAgentSlot>();
  slot->agent = &agent;
  slot->corridor.init(kMaxPath);
  // Room for the longest path up front: a day's steady frames allocate nothing.
  slot->straight.points.reserve(kMaxStraight * 3);
  slot->straight.flags.reserve(kMaxStraight);
  slot->straight.refs.reserve(kMaxStraight);
  slot->straight.corridor.reserve(kMaxPath);
  agent.slot_ = slot.get();
  impl_->slots.push_back(std::move(slot));
  impl_->push.resize(impl_->slots.size());
  impl_->byX.resize(impl_->slots.size());
  impl_->toSteer.reserve(impl_->slots.size());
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
