// The navigation mesh of an office-sized floor, agents walking on it, and a path
// query on the office through an agent against the same query straight to Detour.
#include <benchmark/benchmark.h>

#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "bench/nav_mesh.h"
#include "bench/office.h"
#include "bench/summary.h"
#include "platform/nav/nav.h"
#include "platform/nav/nav_build.h"
#include "platform/physics/components.h"
#include "platform/engine/engine_world.h"
#include "platform/scene/world.h"

namespace {

// A 60 x 40 m floor with 200 desks, cabinets and pillars on a loose grid.
void buildOffice(eng::World& world) {
  world.layers().setName(8, "floor");
  auto& nav = world.createObject("Nav").addComponent<eng::NavMeshSettings>();
  nav.walkableLayers = "floor";
  eng::GameObject& floor = world.createObject("Floor");
  floor.layer = 8;
  floor.transform().setPosition({0, -0.1f, 0});
  floor.addComponent<eng::BoxCollider>().size = {60, 0.2f, 40};
  std::mt19937 gen(7);
  std::uniform_real_distribution<float> jitter(-0.6f, 0.6f), size(0.4f, 2.0f), yaw(0, 90);
  for (int i = 0; i < 200; ++i) {
    eng::GameObject& box = world.createObject("Box");
    float x = -27 + (i % 20) * 2.8f + jitter(gen), z = -17 + (i / 20) * 3.6f + jitter(gen);
    float h = size(gen);
    box.transform().setPosition({x, h * 0.5f, z});
    box.transform().setEulerAngles({0, i % 3 == 0 ? yaw(gen) : 0, 0});
    box.addComponent<eng::BoxCollider>().size = {size(gen), h, size(gen) * 0.6f};
  }
}

void BM_OfficeMeshBuild(benchmark::State& state) {
  eng::EngineWorld world;
  buildOffice(world);
  int polygons = 0;
  for (auto _ : state) polygons = bench::buildNavMesh(world).polygons;
  state.counters["polygons"] = polygons;
}
BENCHMARK(BM_OfficeMeshBuild)->Unit(benchmark::kMillisecond);

// 22 agents, 15 of them renewing their destination every frame as followers do.
void BM_OfficeAgentsStep(benchmark::State& state) {
  eng::EngineWorld world;
  buildOffice(world);
  world.nav().sceneLoaded();
  std::mt19937 gen(3);
  std::uniform_real_distribution<float> x(-29, 29), z(-19, 19);
  std::vector<eng::NavAgent*> agents;
  for (int i = 0; i < 22; ++i) {
    eng::GameObject& o = world.createObject("Walker");
    o.transform().setPosition({x(gen), 0, z(gen)});
    agents.push_back(&o.addComponent<eng::NavAgent>());
    agents.back()->setDestination({x(gen), 0, z(gen)});
  }
  world.nav().step(1 / 60.0f);
  for (auto _ : state) {
    for (int i = 0; i < 15; ++i) agents[i]->setDestination(agents[21]->transform().position());
    for (int i = 15; i < 22; ++i)
      if (!agents[i]->pathPending() && agents[i]->remainingDistance() < 1) agents[i]->setDestination({x(gen), 0, z(gen)});
    world.nav().step(1 / 60.0f);
  }
}
BENCHMARK(BM_OfficeAgentsStep)->Unit(benchmark::kMicrosecond);

}  // namespace

// --- a path query on the office: through an agent, and straight to Detour ---

namespace {

// Point pairs on the office's mesh with a whole path between them of at least 2 m.
struct OfficePaths {
  OfficePaths() {
    for (const auto& o : office.world.objects())
      if (auto* agent = o->getComponent<eng::NavAgent>()) agent->setEnabled(false);  // only the probe walks
    probe = &office.world.createObject("Probe").addComponent<eng::NavAgent>();
    probe->setStopped(true);  // the path is found and measured, nobody moves along it

    const eng::NavMeshSettings* settings = nullptr;
    for (const auto& o : office.world.objects())
      if ((settings = o->getComponent<eng::NavMeshSettings>())) break;
    built = eng::navbuild::build(office.world, settings);
    if (!built.mesh) throw std::runtime_error("the office has no navigation mesh");
    query.reset(dtAllocNavMeshQuery());
    if (dtStatusFailed(query->init(built.mesh.get(), std::clamp(built.polygons + 64, 2048, 65535))))
      throw std::runtime_error("the Detour query did not start");
    filter.setIncludeFlags(eng::navbuild::kWalkFlag);
    filter.setExcludeFlags(0);

    std::mt19937 gen(17);
    std::uniform_real_distribution<float> x(-29, 11), z(-14, 12);
    for (int tries = 0; pairs.size() < 64 && tries < 10000; ++tries) {
      eng::Vector3 a, b;
      if (!office.world.nav().samplePosition({x(gen), -4.3f, z(gen)}, 1, a) ||
          !office.world.nav().samplePosition({x(gen), -4.3f, z(gen)}, 1, b))
        continue;
      float length = 0;
      if (direct(a, b, length) && length > 2) pairs.push_back({a, b, length});
    }
    if (pairs.size() < 64) throw std::runtime_error("too few whole paths on the office's mesh");
  }

  // Detour alone: both ends onto the mesh, the polygon path, the string-pulled path
  // and its length. False when the path does not reach the end.
  bool direct(eng::Vector3 from, eng::Vector3 to, float& length) {
    const float extents[3] = {1, 1.8f, 1};  // as an agent of the default size looks
    dtPolyRef startRef = 0, endRef = 0;
    float start[3], end[3];
    query->findNearestPoly(&from.x, extents, &filter, &startRef, start);
    query->findNearestPoly(&to.x, extents, &filter, &endRef, end);
    if (!startRef || !endRef) return false;
    int n = 0;
    query->findPath(startRef, endRef, start, end, &filter, path, &n, kPath);
    if (n == 0 || path[n - 1] != endRef) return false;
    int corners = 0;
    query->findStraightPath(start, end, path, n, straight, flags, refs, &corners, kStraight, 0);
    length = 0;
    for (int i = 1; i < corners; ++i) {
      const float* p = &straight[(i - 1) * 3];
      const float* q = &straight[i * 3];
      length += std::sqrt((q[0] - p[0]) * (q[0] - p[0]) + (q[1] - p[1]) * (q[1] - p[1]) + (q[2] - p[2]) * (q[2] - p[2]));
    }
    return true;
  }

  // Through the agent: put it at the start, ask for the end, one navigation step.
  float throughAgent(eng::Vector3 from, eng::Vector3 to) {
    probe->warp(from);
    probe->setDestination(to);
    office.world.nav().step(bench::kFrame);
    return probe->remainingDistance();
  }

  struct Pair {
    eng::Vector3 from, to;
    float length;
  };
  static constexpr int kPath = 1024, kStraight = 256;
  bench::Office office;
  eng::NavAgent* probe = nullptr;
  eng::navbuild::Result built;
  struct QueryDeleter {
    void operator()(dtNavMeshQuery* q) const { dtFreeNavMeshQuery(q); }
  };
  std::unique_ptr<dtNavMeshQuery, QueryDeleter> query;
  dtQueryFilter filter;
  std::vector<Pair> pairs;
  dtPolyRef path[kPath];
  float straight[kStraight * 3];
  unsigned char flags[kStraight];
  dtPolyRef refs[kStraight];
};

// 64 paths across the office, taken in turn, found through a probe agent; before
// timing, every one must come out as long as Detour's own answer.
void BM_OfficePathAgent(benchmark::State& state) {
  OfficePaths paths;
  for (const auto& p : paths.pairs)
    if (std::fabs(paths.throughAgent(p.from, p.to) - p.length) > 1e-3f) {
      state.SkipWithError("the agent's path differs from Detour's");
      return;
    }
  std::size_t i = 0;
  {
    bench::Counted counted(state);
    for (auto _ : state) {
      const auto& p = paths.pairs[i++ % paths.pairs.size()];
      benchmark::DoNotOptimize(paths.throughAgent(p.from, p.to));
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OfficePathAgent)->Unit(benchmark::kMicrosecond);

// The same 64 paths straight to a Detour query on the same mesh: findNearestPoly for
// both ends, findPath, findStraightPath.
void BM_OfficePathDetour(benchmark::State& state) {
  OfficePaths paths;
  std::size_t i = 0;
  float length = 0;
  {
    bench::Counted counted(state);
    for (auto _ : state) {
      const auto& p = paths.pairs[i++ % paths.pairs.size()];
      paths.direct(p.from, p.to, length);
      benchmark::DoNotOptimize(length);
    }
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["polygons"] = paths.built.polygons;
}
BENCHMARK(BM_OfficePathDetour)->Unit(benchmark::kMicrosecond);

}  // namespace
