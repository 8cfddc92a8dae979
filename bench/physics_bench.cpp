// The office's physics step through the physics module, and the same bodies stepped
// by a bare Bullet world (bench/bare_physics.h). Items are steps.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "bench/bare_physics.h"
#include "bench/office.h"
#include "bench/summary.h"
#include "platform/physics/physics.h"

namespace {

constexpr float kStep = eng::Time::fixedDeltaTime;

// Largest distance between a body of the module and its copy, over the moving bodies.
double largestDrift(const eng::Physics& physics, const bench::BarePhysics& bare) {
  double worst = 0;
  const btCollisionObjectArray& objects = physics.bulletWorld().getCollisionObjectArray();
  for (int i = 0; i < objects.size(); ++i) {
    const btRigidBody* b = btRigidBody::upcast(objects[i]);
    if (!b || b->isStaticOrKinematicObject()) continue;
    const btCollisionObject* c = bare.copyOf(b);
    const double d = (b->getWorldTransform().getOrigin() - c->getWorldTransform().getOrigin()).length();
    worst = std::max(worst, d);
  }
  return worst;
}

// The moment of the day the steps start from. Stepping without frames, the bodies keep
// the velocities that moment gave them: with `boss:walking` the boss goes on at its
// walking speed and presses into whatever it meets, which keeps Bullet's narrow phase
// busy; with `boss:standing` the stick was let go two seconds before and the office
// is nearly at rest, so the module's own pass weighs more.
void dayAt(bench::Office& office, benchmark::State& state) {
  bench::dayWithWalkers(office, static_cast<int>(state.range(0)));
  if (state.range(1) == 0) {
    office.stickHeld = false;
    for (int f = 0; f < 120; ++f) office.dayFrame();
  }
  state.SetLabel(state.range(1) ? "boss walking" : "boss standing");
}

// One fixed step of the office during a day through the module: comparing the scene
// with what Bullet holds, Bullet's step, poses written back, touching pairs read and
// the contact and trigger messages sent.
void BM_OfficePhysicsStep(benchmark::State& state) {
  bench::Office office;
  dayAt(office, state);
  eng::Physics& physics = office.world.physics();
  {
    bench::Counted counted(state);
    for (auto _ : state) physics.fixedStep(kStep);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["objects"] = physics.bulletWorld().getNumCollisionObjects();
  state.counters["manifolds"] =
      const_cast<btDiscreteDynamicsWorld&>(physics.bulletWorld()).getDispatcher()->getNumManifolds();
}
BENCHMARK(BM_OfficePhysicsStep)->ArgNames({"walkers", "boss"})->Args({15, 1})->Args({15, 0})->Unit(benchmark::kMicrosecond);

// The same office at the same moment copied into a bare Bullet world, stepped alone.
// Before timing, both worlds step 50 times side by side and the moving bodies must
// still agree: the copy is the same simulation, not a lighter one.
void BM_BarePhysicsStep(benchmark::State& state) {
  bench::Office office;
  dayAt(office, state);
  eng::Physics& physics = office.world.physics();
  bench::BarePhysics bare(physics);
  for (int i = 0; i < 50; ++i) {
    physics.fixedStep(kStep);
    bare.step(kStep);
  }
  const double drift = largestDrift(physics, bare);
  if (drift > 0.01) {
    state.SkipWithError(("the bare copy drifted " + std::to_string(drift) + " m from the module's bodies").c_str());
    return;
  }
  {
    bench::Counted counted(state);
    for (auto _ : state) bare.step(kStep);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["objects"] = bare.world().getNumCollisionObjects();
  state.counters["joints"] = bare.joints();
  state.counters["manifolds"] = bare.world().getDispatcher()->getNumManifolds();
  state.counters["drift after 50 (m)"] = drift;
}
BENCHMARK(BM_BarePhysicsStep)->ArgNames({"walkers", "boss"})->Args({15, 1})->Args({15, 0})->Unit(benchmark::kMicrosecond);

}  // namespace
