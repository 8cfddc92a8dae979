// Frames of the office, the physics step alone and line casts. Items are frames,
// steps or casts.
#include <benchmark/benchmark.h>

#include <random>
#include <string_view>
#include <vector>

#include "bench/office.h"
#include "platform/physics/physics.h"

namespace {

using bench::kFrame;

int liveWalkers(const eng::World& world) {
  int n = 0;
  for (const auto& o : world.objects())
    if (!o->destroying() && !o->transform().parent() && std::string_view(o->name).starts_with("man")) ++n;
  return n;
}

// A day with at least `walkers` walkers in the office; the spawner is then held
// back so the count stays while the benchmark runs (a walker the boss runs into
// still falls).
void dayWithWalkers(bench::Office& office, int walkers) {
  office.startDay();
  for (int f = 0; f < 1000 || liveWalkers(office.world) < walkers; ++f) {
    if (f > 20000) throw std::runtime_error("the walkers did not come");
    office.dayFrame();
  }
  office.holdSpawner = true;
  for (int f = 0; f < 60; ++f) office.dayFrame();
}

// The title screen: the carousel's character posed, the camera at rest.
void BM_OfficeTitleFrame(benchmark::State& state) {
  bench::Office office;
  for (int f = 0; f < 120; ++f) office.world.frame(kFrame);
  for (auto _ : state) office.world.frame(kFrame);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OfficeTitleFrame)->Unit(benchmark::kMicrosecond);

// A day: the boss walking on the stick, walkers wandering, the employees at
// their desks, the camera following and casting against the walls.
void BM_OfficeDayFrame(benchmark::State& state) {
  bench::Office office;
  dayWithWalkers(office, static_cast<int>(state.range(0)));
  for (auto _ : state) office.dayFrame();
  state.SetItemsProcessed(state.iterations());
  state.counters["walkers"] = liveWalkers(office.world);
  state.counters["objects"] = static_cast<double>(office.world.objects().size());
}
BENCHMARK(BM_OfficeDayFrame)->ArgName("walkers")->Arg(2)->Arg(15)->Unit(benchmark::kMicrosecond);

// One fixed physics step of the office during a day (bodies, triggers, contact
// messages), without the rest of the frame.
void BM_OfficePhysicsStep(benchmark::State& state) {
  bench::Office office;
  dayWithWalkers(office, static_cast<int>(state.range(0)));
  eng::Physics& physics = office.world.physics();
  for (auto _ : state) physics.fixedStep(eng::Time::fixedDeltaTime);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OfficePhysicsStep)->ArgName("walkers")->Arg(2)->Arg(15)->Unit(benchmark::kMicrosecond);

// Line casts through the office between random points at head height, against
// the walls of "field" (the camera's cast) or every layer.
void BM_OfficeLineCast(benchmark::State& state) {
  bench::Office office;
  dayWithWalkers(office, 2);
  const bool fieldOnly = state.range(0) == 0;
  const std::uint32_t mask = fieldOnly ? office.world.layers().mask("field") : ~0u;
  std::mt19937 gen(5);
  std::uniform_real_distribution<float> x(-29, 11), y(-3.8f, -2.5f), z(-14, 12);
  std::vector<std::pair<eng::Vector3, eng::Vector3>> segments(512);
  for (auto& s : segments) s = {{x(gen), y(gen), z(gen)}, {x(gen), y(gen), z(gen)}};
  eng::Physics& physics = office.world.physics();
  eng::RaycastHit hit;
  std::size_t i = 0;
  long hits = 0;
  for (auto _ : state) {
    const auto& [from, to] = segments[i++ % segments.size()];
    hits += physics.lineCast(from, to, mask, &hit);
  }
  benchmark::DoNotOptimize(hits);
  state.SetItemsProcessed(state.iterations());
  state.SetLabel(fieldOnly ? "field" : "every layer");
  state.counters["hit share"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_OfficeLineCast)->ArgName("layers")->Arg(0)->Arg(1);

}  // namespace
