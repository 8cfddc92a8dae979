// Frames of the office and line casts. Items are frames or casts.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "bench/office.h"
#include "bench/summary.h"
#include "platform/nav/nav.h"
#include "platform/physics/physics.h"

namespace {

using bench::dayWithWalkers;
using bench::kFrame;

// The title screen: the carousel's character posed, the camera at rest.
void BM_OfficeTitleFrame(benchmark::State& state) {
  bench::Office office;
  for (int f = 0; f < 120; ++f) office.world.frame(kFrame);
  for (auto _ : state) office.world.frame(kFrame);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OfficeTitleFrame)->Unit(benchmark::kMicrosecond);

// A day: the boss walking on the stick, walkers wandering, the seven employees at
// their desks, the camera following and casting against the walls. 15 walkers is the
// game's own most; 50 and 200 are the stress variant, to see how the frame grows.
void BM_OfficeDayFrame(benchmark::State& state) {
  bench::Office office;
  dayWithWalkers(office, static_cast<int>(state.range(0)));
  double walkers = 0, blocked = 0, steered = 0;
  {
    bench::Counted counted(state);
    for (auto _ : state) {
      office.dayFrame();
      walkers += office.liveWalkers();
      const eng::Navigation::Steering steering = office.world.nav().lastSteering();
      blocked += steering.blocked;
      steered += steering.steered;
    }
  }
  state.SetItemsProcessed(state.iterations());
  const auto iterations = static_cast<double>(state.iterations());
  state.counters["walkers"] = walkers / iterations;
  // Agents in someone's way at a frame's navigation step, and how many of them steered
  // (the steering budget binds where the two differ).
  state.counters["blocked"] = blocked / iterations;
  state.counters["steered"] = steered / iterations;
  state.counters["objects"] = static_cast<double>(office.world.objects().size());
}
BENCHMARK(BM_OfficeDayFrame)->ArgName("walkers")->Arg(15)->Arg(50)->Arg(200)->Unit(benchmark::kMicrosecond);

// The same day, a second (60 frames, 50 physics steps) an item: instruction counts of a
// few frames depend on how many of them hold a physics step (0.83 a frame on average),
// so the walkers' growth is counted over whole seconds (bench/ratios.py).
void BM_OfficeDaySecond(benchmark::State& state) {
  bench::Office office;
  dayWithWalkers(office, static_cast<int>(state.range(0)));
  {
    bench::Counted counted(state);
    for (auto _ : state)
      for (int f = 0; f < 60; ++f) office.dayFrame();
  }
  state.SetItemsProcessed(state.iterations() * 60);
}
BENCHMARK(BM_OfficeDaySecond)->ArgName("walkers")->Arg(15)->Arg(200)->Unit(benchmark::kMillisecond);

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
