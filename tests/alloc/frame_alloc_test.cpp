// Steady-state frames allocate nothing on the heap (docs/performance.md).
//
// This binary replaces the global allocation functions with counting ones, so it
// stays apart from unit_tests. Both operator new and malloc itself are counted:
// Bullet and Detour allocate through malloc, our own code through operator new.
// Under AddressSanitizer malloc belongs to the sanitizer and only operator new
// is counted. A failure lists the call stacks of the allocations it found.
#include <gtest/gtest.h>

#include <cxxabi.h>
#include <execinfo.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "game/manager/camera.h"
#include "game/scenario.h"
#include "platform/anim/anim.h"
#include "platform/audio/audio.h"
#include "platform/input/input.h"
#include "platform/nav/nav.h"
#include "platform/scene/scene_file.h"
#include "platform/scene/world.h"
#include "platform/ui/controls.h"
#include "platform/ui/ui.h"

#if defined(__SANITIZE_ADDRESS__)
#define OB_COUNT_MALLOC 0
#else
#define OB_COUNT_MALLOC 1
#endif

// ---------------------------------------------------------------------------
// Counting allocation functions.

namespace {

std::atomic<bool> gCounting{false};
std::atomic<long> gMallocs{0};  // malloc-level calls (operator new's included)
std::atomic<long> gNews{0};     // operator new calls

// Where the first allocations of a counted stretch came from, for the failure message.
constexpr int kMaxTraces = 4096;
constexpr int kTraceDepth = 24;
struct Trace {
  int depth;
  void* frames[kTraceDepth];
};
std::array<Trace, kMaxTraces> gTraces;
std::atomic<int> gTraceCount{0};
thread_local bool tInHook = false;

void noteAllocation() {
  if (!gCounting.load(std::memory_order_relaxed) || tInHook) return;
  gMallocs.fetch_add(1, std::memory_order_relaxed);
  int slot = gTraceCount.fetch_add(1, std::memory_order_relaxed);
  if (slot >= kMaxTraces) return;
  tInHook = true;
  gTraces[slot].depth = backtrace(gTraces[slot].frames, kTraceDepth);
  tInHook = false;
}

void* countedNew(std::size_t n) {
  gNews.fetch_add(gCounting.load(std::memory_order_relaxed) ? 1 : 0, std::memory_order_relaxed);
  void* p = std::malloc(n ? n : 1);
#if !OB_COUNT_MALLOC
  noteAllocation();
#endif
  if (!p) throw std::bad_alloc();
  return p;
}

void* countedNewAligned(std::size_t n, std::align_val_t a) {
  gNews.fetch_add(gCounting.load(std::memory_order_relaxed) ? 1 : 0, std::memory_order_relaxed);
  const std::size_t align = static_cast<std::size_t>(a);
  void* p = std::aligned_alloc(align, (n + align - 1) / align * align);
#if !OB_COUNT_MALLOC
  noteAllocation();
#endif
  if (!p) throw std::bad_alloc();
  return p;
}

}  // namespace

#if OB_COUNT_MALLOC
// glibc's own entry points: the replacements below only count and pass on.
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);

void* malloc(std::size_t n) noexcept {
  noteAllocation();
  return __libc_malloc(n);
}
void* calloc(std::size_t n, std::size_t size) noexcept {
  noteAllocation();
  return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t n) noexcept {
  noteAllocation();
  return __libc_realloc(p, n);
}
void free(void* p) noexcept { __libc_free(p); }
void* memalign(std::size_t align, std::size_t n) noexcept {
  noteAllocation();
  return __libc_memalign(align, n);
}
void* aligned_alloc(std::size_t align, std::size_t n) noexcept {
  noteAllocation();
  return __libc_memalign(align, n);
}
int posix_memalign(void** out, std::size_t align, std::size_t n) noexcept {
  noteAllocation();
  void* p = __libc_memalign(align, n);
  if (!p) return ENOMEM;
  *out = p;
  return 0;
}
}
#endif

namespace {
void countedDelete(void* p) noexcept { std::free(p); }
}  // namespace
#include "tests/support/replace_operator_new.h"

namespace {

// Counts the allocations between its construction and stop().
class AllocationCount {
 public:
  AllocationCount() {
    gMallocs = 0;
    gNews = 0;
    gTraceCount = 0;
    gCounting = true;
  }
  ~AllocationCount() { gCounting = false; }
  void stop() { gCounting = false; }

  // What has been counted so far; rollBack forgets everything after a mark.
  struct Mark {
    long mallocs, news;
    int traces;
  };
  Mark mark() const { return {gMallocs.load(), gNews.load(), gTraceCount.load()}; }
  void rollBack(const Mark& m) {
    gMallocs = m.mallocs;
    gNews = m.news;
    gTraceCount = m.traces;
  }
};

// "binary(mangled+0x12) [0x...]" -> "binary(readable name+0x12)"
std::string demangle(const char* line) {
  std::string s(line);
  std::size_t open = s.find('('), plus = s.find('+', open);
  if (open == std::string::npos || plus == std::string::npos || plus == open + 1) return s;
  std::string mangled = s.substr(open + 1, plus - open - 1);
  int status = 0;
  char* name = abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status);
  if (status != 0 || !name) return s;
  std::string readable = s.substr(0, open + 1) + name + s.substr(plus, s.find(')', plus) - plus + 1);
  std::free(name);
  return readable;
}

// The call stacks of the allocations counted, alike ones together; those beyond the
// traced ones are only counted.
std::string stacksOfAllocations() {
  const int traced = std::min(gTraceCount.load(), kMaxTraces);
  std::vector<std::pair<const Trace*, int>> stacks;
  for (int i = 0; i < traced; ++i) {
    const Trace& t = gTraces[i];
    auto same = [&](const std::pair<const Trace*, int>& s) {
      return s.first->depth == t.depth && std::equal(t.frames, t.frames + t.depth, s.first->frames);
    };
    if (auto it = std::find_if(stacks.begin(), stacks.end(), same); it != stacks.end())
      ++it->second;
    else
      stacks.push_back({&t, 1});
  }
  std::ostringstream text;
  for (auto [t, times] : stacks) {
    text << times << " x\n";
    char** lines = backtrace_symbols(t->frames, t->depth);
    // Frame 0 is the hook; the test harness below the test body says nothing.
    for (int f = 1; lines && f < t->depth && !std::strstr(lines[f], "testing::"); ++f)
      text << "    " << demangle(lines[f]) << "\n";
    std::free(lines);
  }
  if (gTraceCount.load() > kMaxTraces) text << (gTraceCount.load() - kMaxTraces) << " more, not traced\n";
  return text.str();
}

// The guarantee over the frames counted: no allocation at all.
void expectSteadyFrames(int frames) {
  EXPECT_EQ(gMallocs.load(), 0) << "allocations over " << frames << " steady frames (" << gNews.load()
                                << " through operator new), by call stack:\n"
                                << stacksOfAllocations();
}

constexpr float kFrame = 1.0f / 60.0f;

// ---------------------------------------------------------------------------
// A small scene of every per-frame engine path: resting and swinging bodies, a
// hinge joint, a trigger crossed by the pendulum (a door toggling its animated
// panel), a walker on the navigation mesh with a posed rig, button presses and
// slider drags through the UI queue, touches, sounds and delayed calls.

class SmallScene : public ::testing::Test {
 protected:
  SmallScene() : scene(OB_ALLOC_DIR "/small.json") {}

  // The driving each frame: everything a player or the front end feeds in.
  void feed(int frame) {
    eng::World& w = scene.world();
    if (frame % 20 == 0) w.ui().queuePress(eng::Ref<eng::Button>(*beep));
    if (frame % 20 == 10) w.ui().queueSlide(eng::Ref<eng::Slider>(*vol), -40.0f + static_cast<float>(frame % 40));
    if (frame % 30 == 0) w.invoke(*speaker, "play", 0.25f);
    // A drag across the screen: down, moves, up.
    const int phase = frame % 12;
    const eng::TouchPhase p = phase == 0 ? eng::TouchPhase::Began : phase == 11 ? eng::TouchPhase::Ended : eng::TouchPhase::Moved;
    w.input().queueTouch({1, 900.0f + static_cast<float>(phase) * 10, 500, p});
    if (phase == 11) w.input().queueRelease();
    if (!walker->pathPending() && walker->remainingDistance() < 0.5f) {
      toB = !toB;
      walker->setDestination((toB ? postB : postA)->transform().position());
    }
  }

  game::Scenario scene;
  eng::Button* beep = &scene.component<eng::Button>("Canvas/beep");
  eng::Slider* vol = &scene.component<eng::Slider>("Canvas/vol");
  eng::AudioSource* speaker = &scene.component<eng::AudioSource>("speaker");
  eng::NavAgent* walker = &scene.component<eng::NavAgent>("walker");
  eng::GameObject* postA = scene.world().findPath("postA");
  eng::GameObject* postB = scene.world().findPath("postB");
  bool toB = false;
};

TEST_F(SmallScene, SteadyFramesAllocateNothing) {
  eng::World& w = scene.world();
  // Warm-up: every container reaches its working size, every path has run once.
  for (int f = 0; f < 600; ++f) {
    feed(f);
    w.frame(kFrame);
  }
  eng::Animator& door = scene.component<eng::Animator>("gate/panel");
  eng::Slider& mirror = scene.component<eng::Slider>("Canvas/mirror");
  const int playsBefore = speaker->playCount();
  const eng::Vector3 bobBefore = w.findPath("bob")->transform().position();
  const eng::Vector3 walkerBefore = w.findPath("walker")->transform().position();
  const std::size_t objectsBefore = w.objects().size();

  constexpr int kFrames = 600;
  int doorTurns = 0;
  AllocationCount count;
  for (int f = 600; f < 600 + kFrames; ++f) {
    feed(f);
    const bool wasOpen = door.getBool("open");
    w.frame(kFrame);
    doorTurns += door.getBool("open") != wasOpen;
  }
  count.stop();

  expectSteadyFrames(kFrames);

  // The frames did their work: presses and delayed calls played, drags reached the
  // mirror, the pendulum swung through the door's trigger and the walker walked.
  EXPECT_GE(speaker->playCount() - playsBefore, kFrames / 20 + kFrames / 30 - 1);
  EXPECT_FLOAT_EQ(mirror.value, -40.0f + static_cast<float>((600 + kFrames - 10) % 40));
  EXPECT_GE(doorTurns, 2);
  EXPECT_GT(eng::distance(w.findPath("bob")->transform().position(), bobBefore), 0.01f);
  EXPECT_GT(eng::distance(w.findPath("walker")->transform().position(), walkerBefore), 1.0f);
  EXPECT_EQ(w.objects().size(), objectsBefore);
}

// ---------------------------------------------------------------------------
// Agents walking, one following another (a new destination every frame), one
// heading for a goal it cannot reach and one stopped half way: the navigation
// step alone.

TEST(Navigation, StepAllocatesNothingOnceAgentsWalk) {
  game::Scenario rooms(OB_FIXTURES_DIR "/nav/rooms.json");
  eng::World& w = rooms.world();
  auto spawn = [&](eng::Vector3 at) -> eng::NavAgent& {
    eng::GameObject& o = w.createObject("agent");
    o.transform().setPosition(at);
    eng::NavAgent& a = o.addComponent<eng::NavAgent>();
    a.speed = 3;
    a.acceleration = 10;
    return a;
  };
  eng::NavAgent* walkers[] = {&spawn({-8, 0, 0}), &spawn({0, 0, 5}), &spawn({9, 0, -5})};
  eng::NavAgent& follower = spawn({-8, 0, 4});
  walkers[0]->setDestination({9, 0, 5});
  walkers[1]->setDestination({5, 0, 0});  // unreachable
  walkers[2]->setDestination({-9, 0, -5});
  for (int i = 0; i < 5; ++i) w.frame(kFrame);
  AllocationCount count;
  for (int i = 0; i < 200; ++i) {
    follower.setDestination(walkers[0]->transform().position());
    if (i == 100) walkers[2]->setStopped(true);
    w.nav().step(kFrame);
  }
  count.stop();
  expectSteadyFrames(200);
  EXPECT_GT(eng::distance(follower.transform().position(), {-8, 0, 4}), 1.0f);
}

// ---------------------------------------------------------------------------
// The office on the title screen: the carousel's character stands posed, the
// camera rests, the advertising service waits.

TEST(OfficeTitle, SteadyFramesAllocateNothing) {
  game::Scenario office(OB_ASSETS_DIR "/scenes/office.json");
  eng::World& w = office.world();
  for (int f = 0; f < 120; ++f) w.frame(kFrame);
  constexpr int kFrames = 300;
  AllocationCount count;
  for (int f = 0; f < kFrames; ++f) w.frame(kFrame);
  count.stop();
  expectSteadyFrames(kFrames);
  EXPECT_EQ(office.component<game::camera>("Main Camera").gamestance, 1);
}

// ---------------------------------------------------------------------------
// The office during a day: the boss walks on the held stick, walkers wander and
// stop by the boss, employees work at their desks, the camera follows and casts
// against the walls. Frames in which an object is made or destroyed (a walker
// spawned or struck, a ragdoll made or gone), and the two after each (the new
// objects start), are left out.

TEST(OfficeDay, SteadyFramesAllocateNothing) {
  game::Scenario office(OB_ASSETS_DIR "/scenes/office.json");
  eng::World& w = office.world();
  game::camera& manager = office.component<game::camera>("Main Camera");
  eng::Joystick& stick = office.component<eng::Joystick>("Fixed Joystick");
  for (int f = 0; f < 30; ++f) w.frame(kFrame);
  manager.play();
  ASSERT_EQ(manager.gamestance, 0) << "the start button did not start a day";
  eng::GameObject& boss = *manager.targetObj;

  // The stick turns slowly, so the boss walks in wide circles rather than into a wall.
  int frame = 0;
  auto runFrame = [&] {
    const float a = static_cast<float>(frame++) * 0.01f;
    stick.setHeld(std::sin(a), std::cos(a));
    w.frame(kFrame);
  };
  // Two walkers have come in (frames 501 and 1002 of the day) and found their way.
  for (int f = 0; f < 1020; ++f) runFrame();
  ASSERT_GE(manager.HumanCount, 1) << "no walker spawned";

  constexpr int kFrames = 460;  // up to just before the third walker
  constexpr int kSettle = 2;
  int steady = 0, sinceChange = kSettle + 1;
  const eng::Vector3 bossBefore = boss.transform().position();
  AllocationCount count;
  for (int f = 0; f < kFrames; ++f) {
    const AllocationCount::Mark before = count.mark();
    const std::size_t objects = w.objects().size();
    const eng::GameObject* last = w.objects().back().get();
    runFrame();
    const bool changed = w.objects().size() != objects || w.objects().back().get() != last;
    sinceChange = changed ? 0 : sinceChange + 1;
    if (sinceChange <= kSettle)
      count.rollBack(before);
    else
      ++steady;
  }
  count.stop();

  expectSteadyFrames(steady);
  EXPECT_GE(steady, kFrames / 2) << "too few frames without objects made or destroyed";
  EXPECT_GT(eng::distance(boss.transform().position(), bossBefore), 1.0f) << "the boss did not walk";
}

}  // namespace
