// Loading the office: reading the scene file, building and starting it, the
// navigation mesh alone, and the reload at the end of a day.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/nav_mesh.h"
#include "bench/office.h"
#include "platform/nav/nav.h"
#include "platform/scene/scene_file.h"

namespace {

using bench::kFrame;
using bench::kOfficeScene;

// Reading and checking the file (JSON parse, prefab table).
void BM_OfficeSceneRead(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(eng::SceneFile::read(kOfficeScene));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OfficeSceneRead)->Unit(benchmark::kMillisecond);

// What the game does at start-up: read, build (objects, components, fields,
// awake, physics bodies, the navigation mesh), then every start. Tearing the
// world down is not timed.
void BM_OfficeSceneLoad(benchmark::State& state) {
  std::size_t objects = 0;
  for (auto _ : state) {
    auto office = std::make_unique<game::Scenario>(kOfficeScene);
    objects = office->world().objects().size();
    state.PauseTiming();
    office.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["objects"] = static_cast<double>(objects);
}
BENCHMARK(BM_OfficeSceneLoad)->Unit(benchmark::kMillisecond);

// A scene as deep as objects may nest (256 levels) and a prefab as deep, with names of
// `range(0)` bytes: reading, checking and building it grows with the file, not with the
// square of its depth (object paths are put together only for messages, and the prefab
// is checked without copies of its subtrees).
void BM_NestedSceneLoad(benchmark::State& state) {
  const std::string name(static_cast<std::size_t>(state.range(0)), 'n');
  std::string nested;
  for (std::size_t i = 0; i < eng::kMaxObjectDepth; ++i) nested += R"({"name": ")" + name + R"(", "children": [)";
  for (std::size_t i = 0; i < eng::kMaxObjectDepth; ++i) nested += "]}";
  const std::string text = R"({"objects": [)" + nested + R"(], "prefabs": [)" + nested + "]}";
  for (auto _ : state) {
    eng::EngineWorld world;
    eng::SceneFile::parse(text, "nested.json")->build(world);
  }
  state.SetComplexityN(static_cast<benchmark::IterationCount>(text.size()));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_NestedSceneLoad)->RangeMultiplier(4)->Range(16, 4096)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

// The navigation mesh of the office, rebuilt from its static colliders.
void BM_OfficeNavBuild(benchmark::State& state) {
  bench::Office office;
  int polygons = 0;
  for (auto _ : state) polygons = bench::buildNavMesh(office.world).polygons;
  state.SetItemsProcessed(state.iterations());
  state.counters["polygons"] = polygons;
}
BENCHMARK(BM_OfficeNavBuild)->Unit(benchmark::kMillisecond);

// The end of a day: the scene is unloaded and built afresh in the same world (the
// kept advertising service stays), then the next frame starts everything.
void BM_OfficeReload(benchmark::State& state) {
  bench::Office office;
  office.world.frame(kFrame);
  for (auto _ : state) {
    office.world.loadScene(0);
    office.world.frame(kFrame);  // unload and build at its end
    office.world.frame(kFrame);  // the starts
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OfficeReload)->Unit(benchmark::kMillisecond);

}  // namespace
