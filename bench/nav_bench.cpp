// The navigation mesh of an office-sized floor, and agents walking on it.
#include <benchmark/benchmark.h>

#include <random>

#include "platform/nav/nav.h"
#include "platform/physics/components.h"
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
  eng::World world;
  buildOffice(world);
  for (auto _ : state) {
    world.nav().sceneLoaded();
    benchmark::DoNotOptimize(world.nav().polygonCount());
  }
  state.counters["polygons"] = world.nav().polygonCount();
}
BENCHMARK(BM_OfficeMeshBuild)->Unit(benchmark::kMillisecond);

// 22 agents, 15 of them renewing their destination every frame as followers do.
void BM_OfficeAgentsStep(benchmark::State& state) {
  eng::World world;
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
