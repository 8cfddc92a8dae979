/*
 * Runs a scene from building to teardown. The world owns its objects, while plain pointers to
 * their components sit in lists for starting, updating and late updating. frame() fixes the order:
 * input, starts, physics steps, updates, delayed calls, routines, subsystems, late updates, then
 * destructions and a requested load. Destroying an object during a frame only marks and queues it;
 * the memory goes at the end, so pointers held by running code last until then. The counter
 * hierarchyEpoch_ tells the start pass and both update phases when what they remembered is out of
 * date.
 */
#include "platform/scene/world.h"

#include <algorithm>
#include <cassert>
#include <stdexcept>

#include "platform/scene/registry.h"

namespace eng {

// Needs the clock that startRoutine puts into the promise before the first resume. The wake time
// is absolute game time, so it does not come nearer while the world is paused.
void WaitSeconds::await_suspend(Routine::Handle h) const noexcept {
  auto& p = h.promise();
  p.wakeAt = p.clock->time + seconds;
}

World::World(WorldOptions options) : options_(options), random_(options.seed), registry_(&Registry::instance()) {
  // Gives code that runs before the first frame a usable step length.
  time_.deltaTime = options_.nominalFrameTime;
  objects_.reserve(1024);
  components_.reserve(4096);
  unstarted_.reserve(4096);
  updaters_.reserve(1024);
  lateUpdaters_.reserve(1024);
  for (PhaseCast* cast : {&updateCast_, &lateCast_}) {
    cast->go.reserve(1024);
    cast->at.reserve(1024);
  }
}

World::~World() { teardown(); }

void World::teardown() {
  // Routines go first, while the components their frames may refer to are still alive; the objects
  // go last, once no list points into them.
  for (RoutineSlot& r : routines_) r.handle.destroy();
  routines_.clear();
  invokes_.clear();
  // Components are told before anything is freed, so subsystems can drop them.
  for (Component* c : components_) c->onDestroy();
  components_.clear();
  unstarted_.clear();
  updaters_.clear();
  lateUpdaters_.clear();
  objects_.clear();
}

Store& World::store() {
  if (!store_) throw std::logic_error("the world has no settings store");
  return *store_;
}

System& World::system() {
  if (!system_) throw std::logic_error("the world has no system facility");
  return *system_;
}

// The new object keeps its default local pose, so it appears at the parent's origin rather than
// the world's. The returned reference survives growth of objects_, since the vector holds
// pointers.
GameObject& World::createObject(std::string name, Transform* parent) {
  objects_.push_back(std::make_unique<GameObject>(*this, std::move(name)));
  GameObject& obj = *objects_.back();
  if (parent) obj.transform().setParent(parent, false);
  return obj;
}

void World::adopt(Component& c) {
  c.type_ = registry_->of(c);
  components_.push_back(&c);
  unstarted_.push_back(&c);
  // A component of an unregistered type joins both lists, as nothing tells which steps it has.
  if (!c.type_ || c.type_->updates) updaters_.push_back(&c);
  if (!c.type_ || c.type_->lateUpdates) lateUpdaters_.push_back(&c);
  hierarchyChanged();
  if (awakeDeferred_ > 0) {
    awaitingAwake_.push_back(&c);
  } else {
    c.awoken_ = true;
    c.awake();
  }
}

void World::deferAwake(bool defer) {
  // Calls nest: after two defers the first release leaves the count at 1 and wakes nothing; the
  // second brings it to 0 and wakes all that waited.
  awakeDeferred_ += defer ? 1 : -1;
  assert(awakeDeferred_ >= 0);
  if (awakeDeferred_ > 0) return;
  // Awake may create further objects; those awake at once.
  std::vector<Component*> pending;
  pending.swap(awaitingAwake_);
  for (Component* c : pending)
    if (!c->awoken_) {
      c->awoken_ = true;
      c->awake();
    }
}

GameObject* World::find(std::string_view name) const {
  for (const auto& o : objects_)
    if (o->name == name && !o->destroying_ && o->shown()) return o.get();
  return nullptr;
}

// Matches the last name first and then climbs the parents. The path need not begin at a root:
// "Arm/Hand" also finds Hand in Body/Arm. Unlike find, this returns hidden objects too.
GameObject* World::findPath(std::string_view path) const {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    std::size_t slash = path.find('/', start);
    parts.push_back(path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  for (const auto& o : objects_) {
    if (o->destroying_ || o->name != parts.back()) continue;
    const Transform* t = o->transform().parent();
    bool match = true;
    for (std::size_t i = parts.size() - 1; i-- > 0;) {
      if (!t || t->gameObject().name != parts[i]) {
        match = false;
        break;
      }
      t = t->parent();
    }
    if (match) return o.get();
  }
  return nullptr;
}

void World::markDestroying(GameObject& obj) {
  // Keeps an object from entering the queue twice, for instance when it is destroyed directly and
  // again through its parent.
  if (obj.destroying_) return;
  obj.destroying_ = true;
  hierarchyChanged();
  destroyQueue_.push_back(&obj);
  for (Transform* child : obj.transform().children()) markDestroying(child->gameObject());
}

void World::destroy(GameObject& obj) { markDestroying(obj); }

void World::destroy(GameObject& obj, float seconds) {
  if (seconds <= 0) return destroy(obj);
  // Held by reference, not by pointer, because the object may be gone before its time comes;
  // endOfFrame then drops the entry.
  delayedDestroys_.push_back({Ref<GameObject>(obj), time_.time + seconds});
}

void World::keepAcrossLoads(GameObject& obj) {
  // Only roots can be kept; keeping a child keeps its root, as users expect.
  Transform* t = &obj.transform();
  while (t->parent()) t = t->parent();
  t->gameObject().kept_ = true;
}

GameObject& World::instantiate(const Prefab& prefab, Vector3 position, Quaternion rotation) {
  if (!prefab) throw std::logic_error("instantiate: empty prefab");
  return prefab.def()->build(*this, position, rotation);
}

void World::setSceneBuilder(std::function<void(World&)> builder) { sceneBuilder_ = std::move(builder); }

void World::buildScene() {
  layers_.reset();
  if (sceneBuilder_) sceneBuilder_(*this);
  sceneBuilt();
}

void World::loadScene(int buildIndex) {
  if (buildIndex != 0) throw std::out_of_range("no scene with build number " + std::to_string(buildIndex));
  // Only a request: the caller usually belongs to the scene being replaced, so the swap waits for
  // endOfFrame. Several requests in one frame cause one load.
  loadRequested_ = true;
}

void World::runStarts() {
  // Nothing changed since a pass found none to start: none can start now.
  if (startsEpoch_ == hierarchyEpoch_) return;
  // Components made by a start are appended and start in this same pass if shown.
  bool any = false;
  // Goes by index and reads the size anew each time, because a start may append to the list and
  // move its storage.
  for (std::size_t i = 0; i < unstarted_.size(); ++i) {
    Component* c = unstarted_[i];
    if (c->started_ || !c->isActiveAndEnabled()) continue;
    c->started_ = true;
    any = true;
    // started_ decides who takes part in updates, so the lists cached by runPhase must be rebuilt.
    hierarchyChanged();
    c->start();
  }
  // The epoch is recorded only after a pass that started nothing; after any start, the next pass
  // looks again.
  if (any)
    std::erase_if(unstarted_, [](const Component* c) { return c->started_; });
  else
    startsEpoch_ = hierarchyEpoch_;
}

namespace {

// Steps each component of [first, last) until a step changes `epoch`: returns the index
// of the one whose step did, or the count. Apart from the phase's other state, so that
// the loop keeps all it needs in registers across the calls.
template <void (Component::*Step)()>
[[gnu::noinline]] std::size_t callWhileUnchanged(Component* const* first, Component* const* last,
                                                 const std::uint64_t& epoch) {
  const std::uint64_t before = epoch;
  for (Component* const* p = first; p != last; ++p) {
    ((*p)->*Step)();
    if (epoch != before) return static_cast<std::size_t>(p - first);
  }
  return static_cast<std::size_t>(last - first);
}

}  // namespace

// Caches the components that take part, with their places in the list, until the epoch moves. With
// A, B, C, D and B inactive, go is A, C, D and at is 0, 2, 3. If C's step changes the epoch, k is
// 1 and the slow loop goes on from list index 3, checking D afresh. Components added meanwhile lie
// beyond n and wait for a later frame.
template <void (Component::*Step)()>
void World::runPhase(const std::vector<Component*>& list, PhaseCast& cast) {
  const std::size_t n = list.size();
  if (cast.epoch != hierarchyEpoch_) {
    cast.go.clear();
    cast.at.clear();
    for (std::size_t i = 0; i < n; ++i)
      if (list[i]->started_ && list[i]->isActiveAndEnabled()) {
        cast.go.push_back(list[i]);
        cast.at.push_back(static_cast<std::uint32_t>(i));
      }
    cast.epoch = hierarchyEpoch_;
  }
  const std::size_t k = callWhileUnchanged<Step>(cast.go.data(), cast.go.data() + cast.go.size(), hierarchyEpoch_);
  if (k == cast.go.size()) return;
  // The step of the k-th changed who takes part: the rest of the list, one by one.
  for (std::size_t i = cast.at[k] + 1; i < n; ++i) {
    Component* c = list[i];
    if (c->started_ && c->isActiveAndEnabled()) (c->*Step)();
  }
}

void World::frame(float dt) {
  // Time stands still, so no updates, delayed calls or routines run, but input, starts,
  // destructions and scene loads still do.
  if (paused_) {
    beginFrame();
    runStarts();
    endOfFrame();
    return;
  }
  // Written this way round so that NaN is replaced as well as zero and negative values.
  if (!(dt > 0)) dt = options_.nominalFrameTime;
  time_.deltaTime = dt;
  time_.time += dt;
  ++time_.frameCount;

  // Input and queued UI events, then the starts.
  beginFrame();
  runStarts();
  // Fixed physics steps.
  fixedAccumulator_ += dt;
  // The factor 0.9999 lets a step run when rounding left the sum a hair short. A frame worth 2.5
  // steps runs two, if maxFixedSteps allows, and carries the half over.
  for (int n = 0; fixedAccumulator_ >= Time::fixedDeltaTime * 0.9999f && n < Time::maxFixedSteps; ++n) {
    fixedStep(Time::fixedDeltaTime);
    fixedAccumulator_ -= Time::fixedDeltaTime;
  }
  if (fixedAccumulator_ > Time::fixedDeltaTime) fixedAccumulator_ = 0;  // drop what we cannot catch up
  runPhase<&Component::update>(updaters_, updateCast_);
  // Delayed calls, then routines; navigation and animation see what they moved.
  runInvokes();
  runRoutines();
  stepSubsystems(dt);
  runPhase<&Component::lateUpdate>(lateUpdaters_, lateCast_);
  // Destructions and a requested scene load.
  endOfFrame();
}

void World::invoke(Component& target, std::string_view name, float seconds) {
  // The name is looked up now, so an unknown method throws here at the caller and not later when
  // the call falls due.
  const TypeInfo* type = registry_->of(target);
  const MethodInfo* m = type ? type->method(name) : nullptr;
  if (!m || m->arity != 0)
    throw std::logic_error("invoke: " + (type ? type->name : std::string("unregistered component")) +
                           " has no argument-free method \"" + std::string(name) + "\"");
  invokes_.push_back({Ref<Component>(target), m, time_.time + seconds, invokeSeq_++});
}

int World::pendingInvokes(const Component& target, std::string_view name) const {
  int n = 0;
  for (const PendingInvoke& p : invokes_)
    if (p.target.get() == &target && p.method->name == name) ++n;
  return n;
}

void World::cancelInvokes(const Component& target) {
  std::erase_if(invokes_, [&](const PendingInvoke& p) { return p.target.get() == &target; });
}

void World::runInvokes() {
  dueScratch_.clear();
  for (std::size_t i = 0; i < invokes_.size(); ++i)
    if (invokes_[i].due <= time_.time + 1e-9) dueScratch_.push_back(i);
  if (dueScratch_.empty()) return;
  // Earliest due first, ties in the order they were scheduled: calls (due 1.0, seq 5), (0.5, 7)
  // and (1.0, 2) run as 7, 2, 5.
  std::sort(dueScratch_.begin(), dueScratch_.end(), [&](std::size_t a, std::size_t b) {
    return invokes_[a].due != invokes_[b].due ? invokes_[a].due < invokes_[b].due : invokes_[a].seq < invokes_[b].seq;
  });
  // Calls may schedule more; take the due ones out before any runs.
  std::vector<PendingInvoke>& due = dueInvokes_;  // kept, so its room is reused
  due.clear();
  for (std::size_t i : dueScratch_) due.push_back(invokes_[i]);
  // Uses the same test and the same time as the collection above, so exactly the calls copied to
  // due are removed.
  std::erase_if(invokes_, [&](const PendingInvoke& p) { return p.due <= time_.time + 1e-9; });
  for (PendingInvoke& p : due) {
    Component* c = p.target.get();
    // Checked just before each call, since an earlier one in this batch may have destroyed the
    // target.
    if (!c || c->gameObject().destroying()) continue;
    p.method->call(*c, {});
  }
  due.clear();
}

// A snapshot of what is still to come; entries whose component or object is gone are left out.
World::Schedule World::schedule() const {
  Schedule s{{}, {}, {}, fixedAccumulator_, loadRequested_};
  for (const PendingInvoke& p : invokes_)
    if (const Component* c = p.target.get()) s.calls.push_back({c, p.method->name, p.due});
  for (const RoutineSlot& r : routines_)
    if (const Component* c = r.owner.get()) s.routines.push_back({c, r.handle.promise().wakeAt});
  for (const DelayedDestroy& d : delayedDestroys_)
    if (const GameObject* o = d.object.get()) s.destroys.push_back({o, d.due});
  return s;
}

void World::startRoutine(Component& owner, Routine routine) {
  Routine::Handle h = routine.release();
  if (!h) return;
  h.promise().clock = &time_;
  // Runs the first stretch at once, inside the caller. A routine that ends without waiting never
  // enters the list.
  h.resume();
  if (h.done()) {
    h.destroy();
    return;
  }
  routines_.push_back({Ref<Component>(owner), h});
}

void World::stopRoutines(const Component& owner) {
  for (RoutineSlot& r : routines_)
    if (r.owner.get() == &owner) {
      r.handle.destroy();
      r.handle = {};
    }
  std::erase_if(routines_, [](const RoutineSlot& r) { return !r.handle; });
}

void World::runRoutines() {
  bool finished = false;
  // The count is taken beforehand, so routines started during this pass are first looked at in the
  // next one. Finished slots are only emptied here and erased after the loop, which keeps the
  // indices valid.
  for (std::size_t i = 0, n = routines_.size(); i < n; ++i) {
    RoutineSlot& r = routines_[i];
    Component* c = r.owner.get();
    if (!c || c->gameObject().destroying()) {
      r.handle.destroy();
      r.handle = {};
      finished = true;
      continue;
    }
    if (r.handle.promise().wakeAt > time_.time + 1e-9) continue;
    Routine::Handle h = r.handle;  // the slot may move if the routine starts another
    h.resume();
    if (h.done()) {
      h.destroy();
      routines_[i].handle = {};
      finished = true;
    }
  }
  if (finished) std::erase_if(routines_, [](const RoutineSlot& r) { return !r.handle; });
}

void World::endOfFrame() {
  // Delayed destructions that are due join the queue before the flush, so they take effect in this
  // same frame.
  for (DelayedDestroy& d : delayedDestroys_)
    if (d.object && d.due <= time_.time + 1e-9) destroy(*d.object);
  std::erase_if(delayedDestroys_, [&](const DelayedDestroy& d) { return !d.object || d.object->destroying(); });
  flushDestroyed();
  if (loadRequested_) {
    loadRequested_ = false;
    unloadScene();
    buildScene();
  }
}

void World::flushDestroyed() {
  if (destroyQueue_.empty()) return;
  std::vector<GameObject*> queue;
  queue.swap(destroyQueue_);
  // Every handler in the batch runs before anything is marked dead, so it can still reach the
  // other objects dying with it.
  for (GameObject* o : queue)
    for (const auto& c : o->components_) c->onDestroy();
  for (GameObject* o : queue) {
    for (const auto& c : o->components_) c->markDead();
    o->transform_.markDead();
    o->markDead();
    // Only the top of a dying subtree has to leave its parent's child list; below it, parent and
    // child go together.
    if (Transform* p = o->transform_.parent(); p && !p->gameObject().destroying_) o->transform_.detachFromParent();
  }
  const auto dying = [](const Component* c) { return c->gameObject().destroying_; };
  std::erase_if(components_, dying);
  std::erase_if(unstarted_, dying);
  std::erase_if(updaters_, dying);
  std::erase_if(lateUpdaters_, dying);
  hierarchyChanged();
  // The owners were marked dead above, so their references now read as empty, which is how their
  // calls and routines are found.
  std::erase_if(invokes_, [](const PendingInvoke& p) { return !p.target; });
  for (RoutineSlot& r : routines_)
    if (!r.owner) {
      r.handle.destroy();
      r.handle = {};
    }
  std::erase_if(routines_, [](const RoutineSlot& r) { return !r.handle; });
  std::erase_if(objects_, [](const std::unique_ptr<GameObject>& o) { return o->destroying_; });
  // Destroying may have queued more (onDestroy handlers); take them too.
  if (!destroyQueue_.empty()) flushDestroyed();
}

void World::unloadScene() {
  for (const auto& o : objects_) {
    // Children follow their root, which is where keepAcrossLoads puts the flag: a kept root saves
    // its whole subtree.
    if (o->transform().parent()) continue;
    if (!o->kept_) markDestroying(*o);
  }
  flushDestroyed();
  delayedDestroys_.clear();
}

}  // namespace eng
