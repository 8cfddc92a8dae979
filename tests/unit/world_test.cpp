/*
 * Takes a scene world from loading through its frames to teardown and checks the order of
 * component steps, hiding, destruction, delayed calls, routines, prefabs, transforms, random draws
 * and loader errors. Logger components write their steps with the object's name into the fixture's
 * log through a global pointer, and tests compare that log with the order they expect. The fixture
 * parses JSON, opens it as a scene and keeps the file so that prefabs can be copied from it.
 * Loader failures are provoked in throwaway worlds, where the exception's text is checked.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "platform/scene/registry.h"
#include "platform/scene/scene_file.h"
#include "platform/engine/engine_world.h"
#include "platform/scene/world.h"

namespace {

// Points at the running test's log from SetUp() to TearDown() and is null otherwise. The fixture's
// world is destroyed after TearDown(), so a step logged that late is dropped by the null check
// below.
std::vector<std::string>* gLog = nullptr;
void logStep(const std::string& s) {
  if (gLog) gLog->push_back(s);
}

// Logs each step with its object's name.
class StepLogger : public eng::Component {
 public:
  // State kept in a part, listed under the logger's own names.
  struct Tally {
    int misses = 0;
    float last = 0;
  };
  // Raised by hit() and add(). It is registered as state and not as a field, so a scene file that
  // sets it is refused, while code can still write it through the registry.
  int hits = 0;
  int level = 0;
  Tally tally;
  float speed = 0;
  eng::Ref<eng::GameObject> other;
  eng::Prefab spawn;

  void awake() override { logStep("awake " + gameObject().name); }
  void start() override { logStep("start " + gameObject().name); }
  void update() override { logStep("update " + gameObject().name); }
  void lateUpdate() override { logStep("late " + gameObject().name); }
  void onDestroy() override { logStep("destroy " + gameObject().name); }
  void hit() {
    ++hits;
    logStep("hit " + gameObject().name);
  }
  void later() { logStep("later " + gameObject().name); }
  void add(int n) { hits += n; }

  // Logs once as soon as startRoutine() is called, then after each wait, counted in frame time.
  // The body uses the component after every wait, so it must not be resumed once that component is
  // destroyed.
  eng::Routine ticker() {
    logStep("tick0 " + gameObject().name);
    co_await eng::WaitSeconds{0.05f};
    logStep("tick1 " + gameObject().name);
    co_await eng::WaitSeconds{0.05f};
    logStep("tick2 " + gameObject().name);
  }
};

// Steps only through its base class; and a class with no steps at all.
class InheritedSteps : public StepLogger {};
class NoSteps : public eng::Component {
 public:
  void start() override { logStep("start " + gameObject().name); }
};

// Hides its target from its first update on, once.
class Hider : public eng::Component {
 public:
  eng::Ref<eng::GameObject> target;
  // Set by the first update that finds a target, so a test can show the target again without its
  // being hidden a second time.
  bool done = false;
  void update() override {
    if (done || !target) return;
    done = true;
    target->setActive(false);
  }
};

// The registry is shared by the whole process while SetUp() runs for every test, so the
// definitions happen only once. The JSON scenes and invoke() use the names given here.
void registerTestTypes() {
  static std::once_flag once;
  std::call_once(once, [] {
    eng::Registry::instance()
        .define<StepLogger>("StepLogger")
        .field("speed", &StepLogger::speed)
        .field("level", &StepLogger::level)
        .field("other", &StepLogger::other)
        .field("spawn", &StepLogger::spawn)
        .state("hits", &StepLogger::hits)
        .state("misses", &StepLogger::tally, &StepLogger::Tally::misses)
        .field("last", &StepLogger::tally, &StepLogger::Tally::last)
        .method("hit", &StepLogger::hit)
        .method("later", &StepLogger::later)
        .method("add", &StepLogger::add);
    eng::Registry::instance().define<InheritedSteps>("InheritedSteps");
    eng::Registry::instance().define<NoSteps>("NoSteps");
    eng::Registry::instance().define<Hider>("Hider").field("target", &Hider::target);
  });
}

class WorldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registerTestTypes();
    gLog = &log;
  }
  void TearDown() override { gLog = nullptr; }

  // Opening awakes the objects and runs their starts but no update. The log is not cleared
  // afterwards, so a test that wants one frame's steps has to clear it first.
  void load(const std::string& json) {
    file = eng::SceneFile::parse(json, "test.json");
    eng::openScene(world, file);
  }
  StepLogger& logger(const char* name) { return *world.findPath(name)->getComponent<StepLogger>(); }
  bool logged(const std::string& s) const { return std::find(log.begin(), log.end(), s) != log.end(); }

  // The order of these members matters: they are destroyed from last to first, so the world goes
  // while the file it was opened from and the log still exist.
  std::vector<std::string> log;
  std::shared_ptr<const eng::SceneFile> file;
  eng::EngineWorld world;
};

// `a` names `b` before the file has come to it, so references can be resolved only once the
// objects exist. The prefab refers both out to the scene's `a` and, by path, to its own child.
const char* kTwo = R"({"objects": [
  {"name": "a", "components": [{"type": "StepLogger", "other": "b"}]},
  {"name": "b", "components": [{"type": "StepLogger", "speed": 2.5}]}
], "prefabs": [
  {"name": "copy", "components": [{"type": "StepLogger", "other": "a"}],
   "children": [{"name": "part", "components": [{"type": "StepLogger", "other": "copy/part"}]}]}
]})";

// Both awakes come before either start, so a start() may rely on the other objects of the scene
// having awoken.
TEST_F(WorldTest, LoadAwakesAllAfterFieldsThenStartsBeforeFirstFrame) {
  load(kTwo);
  EXPECT_EQ(log, (std::vector<std::string>{"awake a", "awake b", "start a", "start b"}));
  EXPECT_EQ(logger("a").other.get(), world.findPath("b"));
  EXPECT_FLOAT_EQ(logger("b").speed, 2.5f);
}

TEST_F(WorldTest, FrameRunsUpdatesThenDelayedCallsThenLateUpdates) {
  load(kTwo);
  log.clear();
  // A delay of 0 does not call at once: the call waits for the frame and falls between the last
  // update and the first late update.
  world.invoke(logger("b"), "later", 0);
  world.frame(1 / 60.f);
  EXPECT_EQ(log, (std::vector<std::string>{"update a", "update b", "later b", "late a", "late b"}));
}

// The world visits in each phase only the classes with that step: one inherited from a
// registered base counts, in creation order among the others.
TEST_F(WorldTest, StepsInheritedFromABaseRunInCreationOrder) {
  load(R"({"objects": [
    {"name": "q", "components": [{"type": "NoSteps"}]},
    {"name": "i", "components": [{"type": "InheritedSteps"}]},
    {"name": "s", "components": [{"type": "StepLogger"}, {"type": "NoSteps"}]}
  ]})");
  EXPECT_EQ(log, (std::vector<std::string>{"awake i", "awake s", "start q", "start i", "start s", "start s"}));
  log.clear();
  world.frame(1 / 60.f);
  EXPECT_EQ(log, (std::vector<std::string>{"update i", "update s", "late i", "late s"}));
}

// Who takes part is checked as each component's turn comes: hidden by an earlier update of
// the same frame, disabled or shown again between frames.
TEST_F(WorldTest, StepsFollowShowingAndEnablingAsTheyHappen) {
  load(R"({"objects": [
    {"name": "h", "components": [{"type": "Hider", "target": "b"}]},
    {"name": "b", "components": [{"type": "StepLogger"}]}
  ]})");
  // Runs one frame and returns a copy of that frame's log alone, so each check below stands by
  // itself.
  auto steps = [&] {
    log.clear();
    world.frame(1 / 60.f);
    return log;
  };
  using Log = std::vector<std::string>;
  EXPECT_EQ(steps(), Log{});  // hidden by h's update before its own turn
  world.findPath("b")->setActive(true);
  EXPECT_EQ(steps(), (Log{"update b", "late b"}));
  EXPECT_EQ(steps(), (Log{"update b", "late b"}));
  logger("b").setEnabled(false);
  EXPECT_EQ(steps(), Log{});
  logger("b").setEnabled(true);
  // From here b itself stays shown and only its parent is hidden. Hider has already done its one
  // hiding, so h's updates no longer touch b.
  world.findPath("b")->transform().setParent(&world.findPath("h")->transform());
  world.findPath("h")->setActive(false);
  EXPECT_EQ(steps(), Log{});  // under a hidden parent
  world.findPath("h")->setActive(true);
  EXPECT_EQ(steps(), (Log{"update b", "late b"}));
}

// An object hidden at load gets no start until it is first shown. After the log is cleared the
// frames run shown, hidden, shown, which gives two updates but a single start.
TEST_F(WorldTest, StartRunsAtFirstShownFrameOnly) {
  load(R"({"objects": [{"name": "h", "active": false, "components": [{"type": "StepLogger"}]}]})");
  world.frame(1 / 60.f);
  EXPECT_FALSE(logged("start h"));
  EXPECT_FALSE(logged("update h"));
  world.findPath("h")->setActive(true);
  log.clear();
  world.frame(1 / 60.f);
  world.findPath("h")->setActive(false);
  world.frame(1 / 60.f);
  world.findPath("h")->setActive(true);
  world.frame(1 / 60.f);
  EXPECT_EQ(std::count(log.begin(), log.end(), "start h"), 1);
  EXPECT_EQ(log.front(), "start h");
  EXPECT_EQ(std::count(log.begin(), log.end(), "update h"), 2);
}

// Destruction has two stages. From the call on, find() passes the object over and it gets no more
// updates, but handles still reach it. At the end of the frame onDestroy() runs and the handles
// empty: to the object, to its component, and the one in a's field.
TEST_F(WorldTest, DestroyTakesEffectAtEndOfFrameAndEmptiesHandles) {
  load(kTwo);
  eng::Ref<eng::GameObject> b(world.findPath("b"));
  eng::Ref<StepLogger> bl(&logger("b"));
  world.destroy(*b);
  EXPECT_TRUE(b) << "still there until the end of the frame";
  EXPECT_EQ(world.find("b"), nullptr) << "but no longer found";
  log.clear();
  world.frame(1 / 60.f);
  EXPECT_FALSE(logged("update b")) << "no steps after the call";
  EXPECT_TRUE(logged("destroy b"));
  EXPECT_FALSE(b);
  EXPECT_FALSE(bl);
  EXPECT_FALSE(logger("a").other);
}

TEST_F(WorldTest, AHandleStaysEmptyWhenItsSlotGoesToANewObject) {
  load(kTwo);
  eng::Ref<eng::GameObject> b(world.findPath("b"));
  world.destroy(*b);
  world.frame(1 / 60.f);
  ASSERT_FALSE(b);
  // The slot just freed is the next one handed out; its generation tells the two apart.
  eng::GameObject& fresh = world.createObject("fresh");
  const eng::Ref<eng::GameObject> f(fresh);
  // The old and the new handle name the same slot, so without the generation `b` would now lead to
  // `fresh`.
  EXPECT_EQ(f.handle().index, b.handle().index);
  EXPECT_FALSE(b);
  EXPECT_EQ(f.get(), &fresh);
}

// Slots come back in two ways: `a` gives up its own at the end of the frame, and the rest go when
// the world is destroyed at the closing brace. The count covers other worlds too, so it is
// compared with its earlier value and not with zero.
TEST_F(WorldTest, AWorldGivesBackEveryHandleSlotItTook) {
  const std::size_t before = eng::Handles::live();
  {
    eng::EngineWorld other;
    eng::openScene(other, eng::SceneFile::parse(kTwo, "test.json"));
    other.destroy(*other.findPath("a"));
    other.frame(1 / 60.f);
    EXPECT_GT(eng::Handles::live(), before);
  }
  EXPECT_EQ(eng::Handles::live(), before);
}

TEST_F(WorldTest, DelayedDestroyWaitsItsSeconds) {
  load(kTwo);
  eng::Ref<eng::GameObject> b(world.findPath("b"));
  world.destroy(*b, 0.1f);
  // Five frames add up to 0.075 seconds, short of 0.1; the three after them make 0.12, past it.
  for (int i = 0; i < 5; ++i) world.frame(0.015f);
  EXPECT_TRUE(b);
  for (int i = 0; i < 3; ++i) world.frame(0.015f);
  EXPECT_FALSE(b);
}

// Calls of the same name do not replace each other: the three for `a` stay separate and bring its
// hits to 3. b's call would be due at 0.05 seconds, but b is destroyed before a frame runs, so it
// is dropped.
TEST_F(WorldTest, SeveralPendingCallsOfOneNameAllRunAndDieWithTheirComponent) {
  load(kTwo);
  StepLogger& a = logger("a");
  world.invoke(a, "hit", 0.05f);
  world.invoke(a, "hit", 0.05f);
  world.invoke(a, "hit", 0.1f);
  world.invoke(logger("b"), "hit", 0.05f);
  EXPECT_EQ(world.pendingInvokes(a, "hit"), 3);
  world.destroy(*world.findPath("b"));
  for (int i = 0; i < 10; ++i) world.frame(0.02f);
  EXPECT_EQ(a.hits, 3);
  EXPECT_FALSE(logged("hit b"));
  // An unknown method name is refused when the call is asked for, not when it comes due.
  EXPECT_THROW(world.invoke(a, "nosuch", 1), std::logic_error);
}

// One frame of 0.03 seconds is short of the 0.05 wait; two make 0.06 and pass it. b is destroyed
// between its two waits, so its routine ends there and tick2 is logged for `a` alone.
TEST_F(WorldTest, RoutinesWaitTheirSecondsAndStopWithTheirComponent) {
  load(kTwo);
  world.startRoutine(logger("a"), logger("a").ticker());
  world.startRoutine(logger("b"), logger("b").ticker());
  EXPECT_TRUE(logged("tick0 a")) << "runs at once up to its first wait";
  world.frame(0.03f);
  EXPECT_FALSE(logged("tick1 a"));
  world.frame(0.03f);
  EXPECT_TRUE(logged("tick1 a"));
  EXPECT_TRUE(logged("tick1 b"));
  world.destroy(*world.findPath("b"));
  for (int i = 0; i < 5; ++i) world.frame(0.03f);
  EXPECT_TRUE(logged("tick2 a"));
  EXPECT_FALSE(logged("tick2 b"));
}

TEST_F(WorldTest, PrefabCopiesAwakeAtOnceAndResolveTheirOwnParts) {
  load(kTwo);
  log.clear();
  // The awakes, parent before child, have run by the time this returns; the starts wait for the
  // next frame.
  eng::GameObject& c = world.instantiate(file->prefab("copy"), {1, 2, 3}, eng::Quaternion::identity());
  EXPECT_EQ(log, (std::vector<std::string>{"awake copy", "awake part"}));
  EXPECT_EQ(c.transform().position(), eng::Vector3(1, 2, 3));
  StepLogger& part = *world.findPath("copy/part")->getComponent<StepLogger>();
  EXPECT_EQ(part.other.get(), &part.gameObject()) << "own parts first";
  EXPECT_EQ(c.getComponent<StepLogger>()->other.get(), world.findPath("a"));
  world.frame(1 / 60.f);
  EXPECT_TRUE(logged("start copy"));
}

TEST_F(WorldTest, SceneLoadAtEndOfFrameKeepsKeptObjectsAndRebuildsTheRest) {
  load(R"({"objects": [
    {"name": "kept", "keep": true, "components": [{"type": "StepLogger"}]},
    {"name": "plain", "components": [{"type": "StepLogger"}]}]})");
  eng::Ref<eng::GameObject> kept(world.findPath("kept"));
  eng::Ref<eng::GameObject> plain(world.findPath("plain"));
  // Marks the old object: one built anew has 0 here, a survivor would still show 7.
  logger("plain").hits = 7;
  world.loadScene(0);
  EXPECT_TRUE(plain) << "not before the end of the frame";
  world.frame(1 / 60.f);
  EXPECT_FALSE(plain);
  ASSERT_TRUE(kept);
  EXPECT_EQ(logger("plain").hits, 0) << "rebuilt afresh";
  // The file brings its own copy of the kept object; the game decides which survives.
  std::vector<std::string> names;
  for (const auto& o : world.objects()) names.push_back(o->name);
  EXPECT_EQ(std::count(names.begin(), names.end(), "kept"), 2);
  EXPECT_EQ(world.objects().front()->name, "kept");
  EXPECT_EQ(world.objects().front().get(), kept.get());
}

// Objects are listed parent first, so index 1 is the hidden label under `ui` and index 2 the shown
// one at the top. findPath() takes the first match in that order, hidden or not, and a name
// without a slash also matches below the top level.
TEST_F(WorldTest, FindSkipsHiddenButPathsReachThem) {
  load(R"({"objects": [
    {"name": "ui", "children": [{"name": "label", "active": false}]},
    {"name": "label"}]})");
  EXPECT_EQ(world.find("label"), world.objects()[2].get());
  EXPECT_EQ(world.findPath("label"), world.objects()[1].get());
  EXPECT_EQ(world.findPath("ui/label"), world.objects()[1].get());
  EXPECT_EQ(world.findPath("x/label"), nullptr);
}

// The upper bound is excluded: in range(0, 5) a forced 10 becomes 4 and a forced -4 becomes 0.
// Forced values are used up one per draw, in order. An empty range such as (5, 5) returns its
// lower bound.
TEST_F(WorldTest, ForcedDrawsComeFirstClampedIntoRange) {
  world.random().force({3, 10, -4});
  EXPECT_EQ(world.random().range(0, 5), 3);
  EXPECT_EQ(world.random().range(0, 5), 4);
  EXPECT_EQ(world.random().range(0, 5), 0);
  for (int i = 0; i < 100; ++i) {
    int v = world.random().range(2, 4);
    EXPECT_TRUE(v == 2 || v == 3);
  }
  EXPECT_EQ(world.random().range(5, 5), 5);
}

// By default setParent() adjusts the local values so that the object stays where it is in the
// world. With false the local values stay and the object moves: (1, 2, 3) turned about Y becomes
// (3, 2, -1), and the parent's x of 10 makes that 13.
TEST_F(WorldTest, ReparentingKeepsWorldPoseUnlessAsked) {
  eng::GameObject& p = world.createObject("p");
  eng::GameObject& c = world.createObject("c");
  p.transform().setPosition({10, 0, 0});
  p.transform().setRotation(eng::Quaternion::euler(0, 90, 0));
  c.transform().setPosition({1, 2, 3});
  c.transform().setParent(&p.transform());
  eng::Vector3 w = c.transform().position();
  EXPECT_NEAR(w.x, 1, 1e-4);
  EXPECT_NEAR(w.y, 2, 1e-4);
  EXPECT_NEAR(w.z, 3, 1e-4);
  c.transform().setParent(nullptr);
  c.transform().setParent(&p.transform(), false);
  EXPECT_NEAR(c.transform().position().x, 10 + 3, 1e-4) << "local (1,2,3) turned 90 degrees about Y";
  EXPECT_NEAR(c.transform().position().z, -1, 1e-4);
}

// A parent's scale covers its child's offset as well: p's local x of 1 becomes 2, and c's offset
// of 1 adds 2 more. p's rotation is what turns c's local z into world x.
TEST_F(WorldTest, PointsPassThroughEveryParentsScale) {
  eng::GameObject& g = world.createObject("g");
  eng::GameObject& p = world.createObject("p", &g.transform());
  eng::GameObject& c = world.createObject("c", &p.transform());
  g.transform().setLocalScale({2, 2, 2});
  p.transform().setLocalPosition({1, 0, 0});
  p.transform().setLocalRotation(eng::Quaternion::euler(0, 90, 0));
  c.transform().setLocalPosition({0, 0, 1});
  eng::Vector3 w = c.transform().position();
  EXPECT_NEAR(w.x, 2 + 2, 1e-4) << "p at 2, then c's forward turned to +X and doubled";
  EXPECT_NEAR(w.z, 0, 1e-4);
  eng::Vector3 back = p.transform().inverseTransformPoint(w);
  EXPECT_NEAR(back.z, 1, 1e-4);
  // Setting a world position has to undo the whole chain; here that means a local position of (0,
  // 0, -1).
  c.transform().setPosition({0, 0, 0});
  EXPECT_NEAR(c.transform().position().x, 0, 1e-4);
}

// 90 degrees about Y take +Z to +X, so z -5 becomes x -5. rotateAround() turns the object itself
// too, which leaves it facing the centre, so lookAt() asks for the direction it already has.
TEST_F(WorldTest, RotateAroundAndLookAt) {
  eng::GameObject& o = world.createObject("o");
  o.transform().setPosition({0, 0, -5});
  o.transform().rotateAround({0, 0, 0}, eng::Vector3::up(), 90);
  EXPECT_NEAR(o.transform().position().x, -5, 1e-4);
  EXPECT_NEAR(o.transform().position().z, 0, 1e-4);
  EXPECT_NEAR(o.transform().eulerAngles().y, 90, 1e-3);
  o.transform().lookAt({0, 0, 0});
  EXPECT_NEAR(o.transform().forward().x, 1, 1e-4);
  EXPECT_NEAR(o.transform().up().y, 1, 1e-4);
}

struct LoadErrorCase {
  const char* json;
  const char* mustName;
};

// What loading the file into a fresh world reports; a failure of the test when it loads.
std::string loadError(const std::string& json) {
  try {
    // Parsing and building both stand inside the try, so an error from either is caught, as long
    // as it is a SceneLoadError.
    eng::EngineWorld w;
    eng::SceneFile::parse(json, "test.json")->build(w);
    ADD_FAILURE() << "loaded without error";
  } catch (const eng::SceneLoadError& e) {
    return e.what();
  }
  // Reached only after a load that succeeded. The empty text then fails the callers' checks on the
  // message as well.
  return {};
}

// Covers wrong types, references to nothing, misspelt keys, state set from a scene and broken
// JSON. Nested objects are named by their path, such as a/b, and mistakes inside a prefab are
// reported although the scene makes no copy of it.
TEST_F(WorldTest, LoaderErrorsNameTheObjectAndField) {
  const LoadErrorCase cases[] = {
      {R"({"objects": [{"name": "a", "components": [{"type": "StepLogger", "speed": "fast"}]}]})", "\"a\""},
      {R"({"objects": [{"name": "a", "components": [{"type": "StepLogger", "speed": "fast"}]}]})", "\"speed\""},
      {R"({"objects": [{"name": "a", "components": [{"type": "StepLogger", "other": "ghost"}]}]})", "ghost"},
      {R"({"objects": [{"name": "a", "components": [{"type": "StepLogger", "hits": 3}]}]})", "\"hits\""},
      {R"({"objects": [{"name": "a", "components": [{"type": "StepLogger", "colour": 3}]}]})", "\"colour\""},
      {R"({"objects": [{"name": "a", "children": [{"name": "b", "components": [{"type": "Nope"}]}]}]})", "a/b"},
      {R"({"objects": [{"name": "a", "layer": "nowhere"}]})", "\"layer\""},
      {R"({"objects": [{"name": "a", "positon": [0, 0, 0]}]})", "\"positon\""},
      {R"({"objects": [{"name": "a", "position": [0, 0]}]})", "\"position\""},
      {R"({"objects": [{"name": "a", "components": [{"type": "StepLogger", "spawn": "none"}]}]})", "\"spawn\""},
      {R"({"objects": [{"name": "a"}],)", "test.json"},
      {R"({"ignore": [[4294967297, 1]], "objects": []})", "\"ignore\": 4294967297 is not a layer"},
      {R"({"objs": []})", "\"objs\""},
      {R"({"objects": [], "prefabs": [{"name": "p", "children": [{"name": "q", "components": [{"type": "StepLogger", "sped": 1}]}]}]})",
       "p/q"},
      {R"({"objects": [], "prefabs": [{"name": "p", "components": [{"type": "StepLogger", "speed": true}]}]})", "\"speed\""},
      {R"({"objects": [], "prefabs": [{"name": "p", "components": [{"type": "StepLogger", "spawn": "q"}]}]})", "\"spawn\""},
  };
  for (const LoadErrorCase& c : cases) {
    SCOPED_TRACE(c.json);
    const std::string msg = loadError(c.json);
    EXPECT_NE(msg.find("test.json"), std::string::npos) << msg;
    EXPECT_NE(msg.find(c.mustName), std::string::npos) << msg;
  }
}

// Each refused at load with the file, the object's path and the field in the message:
// numbers beyond their field's type, and flags that are no flags, in objects and prefabs.
TEST_F(WorldTest, LoaderRefusesValuesOutOfRange) {
  // Several of these would slip through a narrowing cast: 4294967297 is 2^32 + 1 and would become
  // 1 in 32 bits, a valid level or layer. 1e308 fits a double but not a float, and -2147483649 is
  // one below the smallest 32-bit int.
  struct Case {
    const char* json;
    const char* where;
    const char* field;
  } cases[] = {
      {R"({"objects": [{"name": "a", "position": [0, 1e308, 0]}]})", "object \"a\"", "\"position\""},
      {R"({"objects": [{"name": "a", "rotation": [0, 0, -3.5e38]}]})", "object \"a\"", "\"rotation\""},
      {R"({"objects": [{"name": "a", "children": [{"name": "b", "components": [{"type": "StepLogger", "speed": 1e308}]}]}]})",
       "object \"a/b\", component \"StepLogger\"", "\"speed\""},
      {R"({"objects": [{"name": "a", "components": [{"type": "StepLogger", "level": 4294967297}]}]})",
       "object \"a\", component \"StepLogger\"", "\"level\""},
      {R"({"objects": [{"name": "a", "components": [{"type": "StepLogger", "level": -2147483649}]}]})",
       "object \"a\", component \"StepLogger\"", "\"level\""},
      {R"({"objects": [{"name": "a", "layer": 4294967297}]})", "object \"a\"", "\"layer\""},
      {R"({"objects": [{"name": "a", "keep": "yes"}]})", "object \"a\"", "\"keep\""},
      {R"({"objects": [], "prefabs": [{"name": "p", "keep": "x"}]})", "prefab object \"p\"", "\"keep\""},
      {R"({"objects": [], "prefabs": [{"name": "p", "layer": 4294967297}]})", "prefab object \"p\"", "\"layer\""},
      {R"({"objects": [], "prefabs": [{"name": "p", "children": [{"name": "q", "scale": [1, 1e39, 1]}]}]})",
       "prefab object \"p/q\"", "\"scale\""},
      {R"({"objects": [], "prefabs": [{"name": "p", "components": [{"type": "StepLogger", "speed": -1e300}]}]})",
       "prefab object \"p\", component \"StepLogger\"", "\"speed\""},
      {R"({"objects": [], "prefabs": [{"name": "p", "components": [{"type": "StepLogger", "level": 4294967297}]}]})",
       "prefab object \"p\", component \"StepLogger\"", "\"level\""},
      {R"({"objects": [], "prefabs": [{"name": "p", "components": [{"type": "StepLogger", "enabled": "no"}]}]})",
       "prefab object \"p\", component \"StepLogger\"", "\"enabled\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    const std::string msg = loadError(c.json);
    // rfind() from position 0 matches only at the start, so the message has to begin with file,
    // object and field in exactly this form; what follows is left open.
    EXPECT_EQ(msg.rfind(std::string("test.json: ") + c.where + ": field " + c.field, 0), 0u) << msg;
  }
  // At the edges of their ranges the same values load.
  load(R"({"objects": [{"name": "a", "layer": 31, "position": [0, 3.4e38, 0],
                        "components": [{"type": "StepLogger", "level": -2147483648, "speed": -3.4e38}]}]})");
  EXPECT_EQ(world.findPath("a")->layer, 31);
  EXPECT_EQ(logger("a").level, -2147483648);
  EXPECT_FLOAT_EQ(logger("a").speed, -3.4e38f);
}

namespace {

// `levels` objects, each the only child of the one before; names n0, n1, ...
std::string nestedObjects(int levels) {
  // Opens all levels in one loop and closes them in another, without recursion, so 20000 levels
  // put no load on the stack. For 2 it gives n0 holding n1, whose own list of children is empty.
  std::string s;
  for (int i = 0; i < levels; ++i) s += R"({"name": "n)" + std::to_string(i) + R"(", "children": [)";
  for (int i = 0; i < levels; ++i) s += "]}";
  return s;
}

}  // namespace

// Nesting is bounded where the file is read, before any of it is built or copied, so that
// no depth a file can reach overflows the stack or takes quadratic time and memory.
TEST_F(WorldTest, SceneNestingIsBounded) {
  std::string path = "n0";
  // Ends at n255, the 256th object. The path serves twice: to find the deepest object allowed, and
  // in the messages, which name the object whose children go one level too far.
  for (int i = 1; i < 256; ++i) path += "/n" + std::to_string(i);
  load("{\"objects\": [" + nestedObjects(256) + "]}");
  ASSERT_NE(world.findPath(path), nullptr);

  const std::string deepArray = std::string(20000, '[') + std::string(20000, ']');
  // Names that come after the children are not known yet where the limit is passed.
  std::string unnamed;
  // Each name stands after the children, so the limit is passed before a single name is read, and
  // the message shows question marks in their place.
  for (int i = 0; i < 300; ++i) unnamed += R"({"children": [)";
  for (int i = 0; i < 300; ++i) unnamed += R"(], "name": "x"})";
  struct Case {
    std::string json;
    std::string message;
  } cases[] = {
      {"{\"objects\": [" + nestedObjects(257) + "]}",
       "test.json: object \"" + path + "\": children nest deeper than 256 levels"},
      {"{\"objects\": [" + nestedObjects(20000) + "]}",
       "test.json: object \"" + path + "\": children nest deeper than 256 levels"},
      {"{\"objects\": [], \"prefabs\": [" + nestedObjects(10000) + "]}",
       "test.json: prefab object \"" + path + "\": children nest deeper than 256 levels"},
      {"{\"objects\": [" + unnamed + "]}", "test.json: object \"?/?/?"},
      {R"({"objects": [{"name": "a", "components": [{"type": "StepLogger", "other": )" + deepArray + "}]}]}",
       "test.json: object \"a\": field \"components\": values nest deeper than 32 levels"},
      {R"({"objects": [], "layers": )" + deepArray + "}", "test.json: field \"layers\": values nest deeper than 32 levels"},
      {deepArray, "test.json: values nest deeper than 32 levels"},
  };
  for (const Case& c : cases) {
    // The largest cases run to hundreds of kilobytes, so only the beginning is shown on a failure.
    SCOPED_TRACE(c.json.substr(0, 200));
    const std::string msg = loadError(c.json);
    EXPECT_EQ(msg.rfind(c.message, 0), 0u) << msg.substr(0, 300);
  }
}

TEST_F(WorldTest, FieldsReadAndWriteThroughTheRegistry) {
  load(kTwo);
  const eng::TypeInfo* t = world.registry().find("StepLogger");
  ASSERT_NE(t, nullptr);
  StepLogger& a = logger("a");
  EXPECT_EQ(t->field("other")->get(a), "b");
  // set() takes a resolver for values that name objects or prefabs. Plain numbers are set here, so
  // one that finds nothing is enough.
  struct NoResolve : eng::Resolver {
    eng::GameObject* object(std::string_view) const override { return nullptr; }
    eng::Prefab prefab(std::string_view) const override { return {}; }
  } none;
  t->field("hits")->set(a, 4, none);
  EXPECT_EQ(a.hits, 4);
  t->field("misses")->set(a, 2, none);
  t->field("last")->set(a, 0.5, none);
  EXPECT_EQ(a.tally.misses, 2);
  EXPECT_EQ(a.tally.last, 0.5f);
  EXPECT_EQ(t->field("misses")->get(a), 2);
  // The flag follows the registration: state() gives false and field() true, even for two members
  // of the same part.
  EXPECT_FALSE(t->field("misses")->fromScene);
  EXPECT_TRUE(t->field("last")->fromScene);
  // Arguments are handed over as doubles although add() takes an int; 3 on top of the 4 set above
  // makes 7.
  double args[] = {3};
  t->method("add")->call(a, args);
  EXPECT_EQ(a.hits, 7);
}

}  // namespace
