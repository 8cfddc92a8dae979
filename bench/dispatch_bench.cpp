// 10,000 components stepped through the world's frame, against a plain loop making
// the same virtual calls on the same objects. Items are component updates.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/summary.h"
#include "platform/engine/engine_world.h"
#include "platform/scene/world.h"

namespace {

constexpr int kComponents = 10000;

struct Counter : eng::Component {
  long updates = 0;
  void update() override { ++updates; }
};

// Each component on an object of its own, as scripts sit on the office's objects.
struct Crowd {
  Crowd() {
    all.reserve(kComponents);
    for (int i = 0; i < kComponents; ++i) all.push_back(&world.createObject("c").addComponent<Counter>());
    world.frame(1.0f / 60);  // the starts
  }
  bool eachUpdated(long times) const {
    for (const Counter* c : all)
      if (c->updates != times) return false;
    return true;
  }
  eng::EngineWorld world;
  std::vector<Counter*> all;
};

// The engine's frame: the start pass (nothing left to start), the fixed physics steps
// of an empty scene, the update pass, delayed calls and routines (none), navigation
// and animation (nothing to move), the late-update pass and the end of the frame.
// Each pass looks at every component: started, enabled, its object shown and not
// being destroyed.
void BM_DispatchWorldFrame(benchmark::State& state) {
  Crowd crowd;
  long frames = 1;
  {
    bench::Counted counted(state);
    for (auto _ : state) {
      crowd.world.frame(1.0f / 60);
      ++frames;
    }
  }
  if (!crowd.eachUpdated(frames)) state.SkipWithError("a component missed an update");
  state.SetItemsProcessed(state.iterations() * kComponents);
}
BENCHMARK(BM_DispatchWorldFrame)->Unit(benchmark::kMicrosecond);

// The reference: the two virtual calls a frame makes on each component (update, then
// in a second pass lateUpdate, which these leave as the base's), with no checks.
void BM_DispatchVirtualLoop(benchmark::State& state) {
  Crowd crowd;
  std::vector<eng::Component*> components(crowd.all.begin(), crowd.all.end());
  long frames = 1;
  {
    bench::Counted counted(state);
    for (auto _ : state) {
      for (eng::Component* c : components) c->update();
      for (eng::Component* c : components) c->lateUpdate();
      benchmark::ClobberMemory();
      ++frames;
    }
  }
  if (!crowd.eachUpdated(frames)) state.SkipWithError("a component missed an update");
  state.SetItemsProcessed(state.iterations() * kComponents);
}
BENCHMARK(BM_DispatchVirtualLoop)->Unit(benchmark::kMicrosecond);

}  // namespace
