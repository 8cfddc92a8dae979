// The running scene: owns every object and runs the frame. The engine's
// subsystems are reached through it (its Scene, scene.h, which is all they see of
// it) but built by the class that composes them (eng::EngineWorld,
// platform/engine), which also runs their share of the frame through the hooks
// below; so this module includes none of them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/game_object.h"
#include "platform/scene/layers.h"
#include "platform/scene/prefab.h"
#include "platform/scene/scene.h"
#include "platform/time/random.h"
#include "platform/time/routine.h"

namespace eng {

class Store;
class System;
class Registry;
struct MethodInfo;

struct WorldOptions {
  int screenWidth = 1280;
  int screenHeight = 720;
  float nominalFrameTime = 1.0f / 60.0f;
  std::uint32_t seed = 1;
  // The first day's guide may show: a player's own session, not a script's (the game's guide).
  bool guide = false;
};

class World : public Scene {
 public:
  virtual ~World();

  const WorldOptions& options() const { return options_; }
  Random& random() { return random_; }
  const Registry& registry() const { return *registry_; }

  // --- objects ---
  GameObject& createObject(std::string name, Transform* parent = nullptr);
  // First shown object of that name in scene order, or null.
  GameObject* find(std::string_view name) const;
  // First live object (shown or hidden) matching a name or a path "a/b/c", in scene order.
  GameObject* findPath(std::string_view path) const;

  // Takes effect at the end of the frame; the object gets no more steps or messages from now on.
  void destroy(GameObject& obj);
  void destroy(GameObject& obj, float seconds);
  void keepAcrossLoads(GameObject& obj);
  GameObject& instantiate(const Prefab& prefab, Vector3 position, Quaternion rotation);

  // --- scene loading ---
  // The builder fills the world with the scene; it runs now and at each requested load.
  void setSceneBuilder(std::function<void(World&)> builder);
  void buildScene();
  // Loads the scene afresh at the end of the frame.
  void loadScene(int buildIndex);
  bool sceneLoadPending() const { return loadRequested_; }
  // Runs `awake` on every component created while awake was deferred (the loader defers it
  // until all fields are set).
  void deferAwake(bool defer);

  // --- the frame ---
  void frame(float dt);
  // Paused, a frame lets no game time pass: it takes the input, delivers the UI's queued
  // presses and slides, runs pending starts and the end of the frame (destructions, a
  // requested load), and nothing else: no physics, steps, delayed calls, routines,
  // navigation or animation, and the frame count and game time stand still.
  void setPaused(bool paused) { paused_ = paused; }
  bool paused() const { return paused_; }
  // Runs `start` of every shown component that has not started; `frame` calls it after the
  // input and before the fixed steps.
  void runStarts();

  // --- delayed calls and routines ---
  // Calls the component's registered method `name` after `seconds`; each call is independent.
  void invoke(Component& target, std::string_view name, float seconds);
  int pendingInvokes(const Component& target, std::string_view name) const;
  void cancelInvokes(const Component& target);
  // Runs the routine at once up to its first wait; it is dropped with its component.
  void startRoutine(Component& owner, Routine routine);
  void stopRoutines(const Component& owner);

  // --- backends (the subsystems are the Scene's) ---
  Store& store();
  System& system();
  bool hasStore() const { return store_ != nullptr; }
  bool hasSystem() const { return system_ != nullptr; }

  // What the world carries from one frame to the next besides its objects: for the
  // state hash. Calls and routines in the order they were scheduled.
  struct Schedule {
    struct Call {
      const Component* target;
      std::string_view method;
      double due;
    };
    struct Wake {
      const Component* owner;
      double at;
    };
    struct Destroy {
      const GameObject* object;
      double due;
    };
    std::vector<Call> calls;
    std::vector<Wake> routines;
    std::vector<Destroy> destroys;
    float fixedTimeCarried;  // frame time not yet used up by fixed steps
    bool loadPending;
  };
  Schedule schedule() const;

  // Called by GameObject when a component is attached.
  void adopt(Component& c);
  // Something that decides which components take part in a frame's phases changed: a
  // component started, joined, was enabled or disabled; an object was shown, hidden,
  // re-parented or destroyed. The phases then check each component again.
  void hierarchyChanged() { ++hierarchyEpoch_; }

 protected:
  explicit World(WorldOptions options);

  // The subsystems' share of the frame, in its order: before the starts (input,
  // queued events), each fixed step, after the routines (navigation, animation),
  // and after a scene is built.
  virtual void beginFrame() = 0;
  virtual void fixedStep(float dt) = 0;
  virtual void stepSubsystems(float dt) = 0;
  virtual void sceneBuilt() = 0;
  // Drops every routine, call and object, telling each component first; the
  // composer runs it before its subsystems go, so that components can leave them.
  void teardown();

  // Set by the composer and shared with it.
  std::shared_ptr<Store> store_;
  std::shared_ptr<System> system_;

 private:
  struct PendingInvoke {
    Ref<Component> target;
    const MethodInfo* method;
    double due;
    std::uint64_t seq;
  };
  struct RoutineSlot {
    Ref<Component> owner;
    Routine::Handle handle;
  };
  struct DelayedDestroy {
    Ref<GameObject> object;
    double due;
  };

  // Who takes part in a phase, as worked out at `epoch`: the components in order, and
  // where each stands in the phase's list (to go on from there after a change).
  struct PhaseCast {
    std::vector<Component*> go;
    std::vector<std::uint32_t> at;
    std::uint64_t epoch = 0;
  };

  void markDestroying(GameObject& obj);
  // Runs one phase's step on the components of `list` that take part: started, enabled,
  // shown and not being destroyed. Which those are is kept in `cast` and worked out again
  // only after a hierarchy change; one during the phase has the rest checked one by one.
  template <void (Component::*Step)()>
  void runPhase(const std::vector<Component*>& list, PhaseCast& cast);
  void runInvokes();
  void runRoutines();
  void endOfFrame();
  void flushDestroyed();
  void unloadScene();

  WorldOptions options_;
  Random random_;
  const Registry* registry_;

  std::vector<Component*> components_;  // creation order
  // Subsequences of components_, in the same order: those not started yet, and those
  // whose class has an update or lateUpdate step (unregistered classes count as having both).
  std::vector<Component*> unstarted_;
  std::vector<Component*> updaters_;
  std::vector<Component*> lateUpdaters_;
  std::uint64_t startsEpoch_ = 0;  // the epoch at which a start pass last found none to start
  PhaseCast updateCast_, lateCast_;
  std::vector<GameObject*> destroyQueue_;
  std::vector<DelayedDestroy> delayedDestroys_;
  std::vector<PendingInvoke> invokes_;
  std::vector<std::size_t> dueScratch_;
  std::vector<PendingInvoke> dueInvokes_;
  std::vector<RoutineSlot> routines_;
  std::uint64_t invokeSeq_ = 0;
  int awakeDeferred_ = 0;
  std::vector<Component*> awaitingAwake_;
  bool paused_ = false;
  bool loadRequested_ = false;
  bool anyDestroyed_ = false;
  float fixedAccumulator_ = 0;
  std::function<void(World&)> sceneBuilder_;
};

}  // namespace eng
