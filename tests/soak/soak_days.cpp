// Soak: many working days in one process, the scene loaded afresh after each, and the
// live heap measured on the title after every reload (docs/performance.md, "Soak").
//
// Each day is played through the driver's commands as a player would play it: the start
// button, a desk question answered on the walk there, a walker stopped and kicked in
// berserk mode, a desk employee kicked, a binder picked up and thrown, a walk with the
// stick while the next walker comes in, that walker kicked too (its ragdoll still lying
// when the day ends), then the exit button and the result board, which loads the scene
// again. Every step is checked, so a day that stopped doing its work fails the soak
// rather than passing it cheaply.
//
// The live heap is counted by replacing the allocation functions: in the normal build
// malloc itself (Bullet, Detour and SQLite allocate there, our code through operator new
// on top of it), under AddressSanitizer only operator new, as the sanitizer owns malloc.
// Live bytes are the sizes asked for of the blocks not yet freed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "driver/driver.h"
#include "driver/front_end.h"
#include "driver/session.h"
#include "platform/scene/world.h"
#include "tests/support/temp_dir.h"

#if defined(__SANITIZE_ADDRESS__)
#define OB_COUNT_MALLOC 0
#else
#define OB_COUNT_MALLOC 1
#endif

// ---------------------------------------------------------------------------
// Live heap: bytes asked for and blocks not yet freed. The sizes asked for, not the
// allocator's usable sizes: those vary by 16 bytes with where a block happens to land,
// which would drown a small leak in fragmentation noise. The size of each live block is
// kept in a table beside the heap (open addressing, linear probing, deletion by shifting
// back), which itself never allocates. The table holds each address inverted: a plain
// address would make LeakSanitizer take every block as still referenced.

namespace {

class LiveBlocks {
 public:
  void added(void* p, std::size_t n) {
    if (!p) return;
    Lock lock(busy_);
    std::size_t i = home(p);
    while (slots_[i].key) i = (i + 1) & kMask;
    if (++blocks_ > static_cast<long long>(kSlots / 2)) {
      std::fputs("soak: the live-block table is full\n", stderr);
      std::abort();
    }
    slots_[i] = {keyOf(p), n};
    bytes_ += static_cast<long long>(n);
  }
  // Blocks not in the table (made before it counted, or by another allocator) are ignored.
  void removed(void* p) {
    if (!p) return;
    Lock lock(busy_);
    const std::uintptr_t key = keyOf(p);
    std::size_t i = home(p);
    while (slots_[i].key && slots_[i].key != key) i = (i + 1) & kMask;
    if (!slots_[i].key) return;
    bytes_ -= static_cast<long long>(slots_[i].size);
    --blocks_;
    // Shift back the entries after it that would no longer be found.
    for (std::size_t j = (i + 1) & kMask; slots_[j].key; j = (j + 1) & kMask) {
      const std::size_t h = home(reinterpret_cast<void*>(~slots_[j].key));
      if (((j - h) & kMask) >= ((j - i) & kMask)) {
        slots_[i] = slots_[j];
        i = j;
      }
    }
    slots_[i] = {};
  }
  long long bytes() const { return bytes_; }
  long long blocks() const { return blocks_; }

 private:
  static constexpr int kBits = 18;
  static constexpr std::size_t kSlots = std::size_t{1} << kBits;
  static constexpr std::size_t kMask = kSlots - 1;
  struct Slot {
    std::uintptr_t key;
    std::size_t size;
  };
  struct Lock {
    explicit Lock(std::atomic_flag& f) : flag(f) {
      while (flag.test_and_set(std::memory_order_acquire)) {
      }
    }
    ~Lock() { flag.clear(std::memory_order_release); }
    std::atomic_flag& flag;
  };
  static std::uintptr_t keyOf(void* p) { return ~reinterpret_cast<std::uintptr_t>(p); }
  static std::size_t home(void* p) {
    return static_cast<std::size_t>((reinterpret_cast<std::uintptr_t>(p) >> 4) * 0x9E3779B97F4A7C15ull >> (64 - kBits));
  }

  std::atomic_flag busy_ = ATOMIC_FLAG_INIT;
  long long bytes_ = 0, blocks_ = 0;
  Slot slots_[kSlots] = {};
};

constinit LiveBlocks gLive;

void noteAllocated(void* p, std::size_t n) { gLive.added(p, n); }
void noteFreed(void* p) { gLive.removed(p); }

}  // namespace

#if OB_COUNT_MALLOC
// glibc's own entry points: the replacements below count and pass on.
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void* __libc_valloc(std::size_t);
void* __libc_pvalloc(std::size_t);
void __libc_free(void*);

void* malloc(std::size_t n) noexcept {
  void* p = __libc_malloc(n);
  noteAllocated(p, n);
  return p;
}
void* calloc(std::size_t n, std::size_t size) noexcept {
  void* p = __libc_calloc(n, size);
  noteAllocated(p, n * size);
  return p;
}
void* realloc(void* p, std::size_t n) noexcept {
  void* q = __libc_realloc(p, n);
  // realloc(p, 0) frees p; any other failure leaves p as it was.
  if (q || n == 0) noteFreed(p);
  noteAllocated(q, n);
  return q;
}
void free(void* p) noexcept {
  noteFreed(p);
  __libc_free(p);
}
void* memalign(std::size_t align, std::size_t n) noexcept {
  void* p = __libc_memalign(align, n);
  noteAllocated(p, n);
  return p;
}
void* aligned_alloc(std::size_t align, std::size_t n) noexcept { return memalign(align, n); }
int posix_memalign(void** out, std::size_t align, std::size_t n) noexcept {
  void* p = memalign(align, n);
  if (!p) return ENOMEM;
  *out = p;
  return 0;
}
void* valloc(std::size_t n) noexcept {
  void* p = __libc_valloc(n);
  noteAllocated(p, n);
  return p;
}
void* pvalloc(std::size_t n) noexcept {
  void* p = __libc_pvalloc(n);
  noteAllocated(p, n);
  return p;
}
}
#else
namespace {
void* countedNew(std::size_t n) {
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  noteAllocated(p, n);
  return p;
}
void* countedNewAligned(std::size_t n, std::align_val_t a) {
  const std::size_t align = static_cast<std::size_t>(a);
  void* p = std::aligned_alloc(align, (n + align - 1) / align * align);
  if (!p) throw std::bad_alloc();
  noteAllocated(p, n);
  return p;
}
void countedDelete(void* p) noexcept {
  noteFreed(p);
  std::free(p);
}
}  // namespace

#include "tests/support/replace_operator_new.h"
#endif

namespace {

using Json = nlohmann::json;

long long residentBytes() {
  std::ifstream statm("/proc/self/statm");
  long long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}

// How many days, the build's default unless OB_SOAK_DAYS says otherwise.
int soakDays() {
  if (const char* v = std::getenv("OB_SOAK_DAYS")) {
    const int n = std::atoi(v);
    if (n < 1) throw std::runtime_error(std::string("OB_SOAK_DAYS: expected a whole number above 0, got \"") + v + "\"");
    return n;
  }
  return OB_SOAK_DAYS;
}

// What one day left behind, read on the title after the reload.
struct DaySample {
  long long liveBytes, liveBlocks, resident;
  std::size_t objects;
  long long frame;
};

// The real game headless in this process, played through the driver's commands.
class Game {
 public:
  explicit Game(const std::filesystem::path& dataDir) : session_(options(dataDir)), driver_(session_, frontEnd_) {}

  // Runs one command; a refused command stops the soak, naming the day and the command.
  Json run(const std::string& line) {
    Json reply = driver_.execute(line);
    if (!reply.is_object() || !reply.value("ok", false))
      throw std::runtime_error("day " + std::to_string(day) + ": \"" + line + "\" answered " + reply.dump());
    return reply;
  }
  Json field(const std::string& object, const std::string& component, const std::string& name) {
    return run("field " + object + " " + component + " " + name)["value"];
  }
  Json objects(const std::string& prefix) { return run("objects " + prefix)["objects"]; }
  bool exists(const std::string& name) { return objects(name).contains(name); }
  int count(const std::string& name) { return objects(name).value(name, 0); }
  bool shown(const std::string& name) { return run("get " + name)["shown"].get<bool>(); }
  std::string label(const std::string& name) { return run("label " + name)["text"].get<std::string>(); }
  std::vector<float> position(const std::string& name) {
    return run("get " + name)["position"].get<std::vector<float>>();
  }
  int timer() { return field("\"Main Camera\"", "camera", "timer").get<int>(); }
  int walkers() { return field("\"Main Camera\"", "camera", "HumanCount").get<int>(); }
  void stepTo(int spawnerTimer) {
    const int n = spawnerTimer - timer();
    if (n < 0) throw std::runtime_error("day " + std::to_string(day) + ": the spawner is past " + std::to_string(spawnerTimer));
    run("step " + std::to_string(n));
  }
  eng::World& world() { return session_.world(); }

  int day = 0;

 private:
  static driver::Options options(const std::filesystem::path& dataDir) {
    driver::Options o;
    o.dataDir = dataDir;
    o.scene = OB_ASSETS_DIR "/scenes/office.json";
    return o;
  }

  driver::Session session_;
  driver::HeadlessFrontEnd frontEnd_;
  driver::Driver driver_;
};

float distance(const std::vector<float>& a, const std::vector<float>& b) {
  return std::hypot(a.at(0) - b.at(0), a.at(1) - b.at(1), a.at(2) - b.at(2));
}

// The three gains of the result board: "今日の売上げ N 獲得\n今日の信頼度 N 獲得\n今日の人気度 N 獲得".
std::vector<int> boardGains(const std::string& text) {
  std::vector<int> gains;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string what;
    int n = 0;
    if (words >> what >> n) gains.push_back(n);
  }
  return gains;
}

// The spawner's timer a few frames before the next walker comes in (at 501).
constexpr int kBeforeSpawn = 495;

// The boss waits at (1.6, 3.3) facing west, on the path a walker sent to q6 ("rand 0 8":
// the first template, the sixth place) takes from the office door; the walker stops in
// front of it. The boss steps up to it, turns berserk and kicks.
void kickNextWalker(Game& g, const char* when) {
  g.run("place taichi 1.6 -4.3 3.3 0 270 0");
  g.stepTo(kBeforeSpawn);
  const int before = g.walkers();
  g.run("rand 0 8");
  g.run("step 10");
  EXPECT_EQ(g.walkers(), before + 1) << "day " << g.day << ": no walker came in " << when;
  EXPECT_TRUE(g.exists("man")) << "day " << g.day << " " << when;
  g.run("wait 0.7");
  EXPECT_EQ(g.run("flags man")["flags"].value("wait", false), true)
      << "day " << g.day << ": the walker did not stop before the boss " << when;
  EXPECT_TRUE(g.shown("Canvas/TalkBt")) << "day " << g.day << " " << when;
  // A step up to it, within the kick's reach.
  g.run("place taichi 1.04 -4.3 3.3 0 270 0");
  g.run("wait 0.3");
  if (!g.field("taichi", "player", "HakMode").get<bool>()) g.run("press Canvas/HakyoBt");
  g.run("press Canvas/Attack");
  g.run("step 29");
  EXPECT_FALSE(g.exists("man")) << "day " << g.day << ": the kick missed the walker " << when;
  EXPECT_EQ(g.count("rag_man"), 1) << "day " << g.day << ": no ragdoll for the walker " << when;
  EXPECT_EQ(g.walkers(), before) << "day " << g.day << " " << when;
}

// One working day from the title to the title again.
void playDay(Game& g) {
  // The title, then the start button.
  EXPECT_TRUE(g.shown("Canvas/playbt")) << "day " << g.day;
  g.run("press playbt");
  EXPECT_EQ(g.field("\"Main Camera\"", "camera", "gamestance"), 0) << "day " << g.day << ": no day started";
  g.run("step 5");
  const std::vector<float> start = g.position("taichi");

  // A walk with the stick to the boss's desk, where a question comes up; a bad answer
  // (category -1, entry 2, answer 3) costs trust.
  g.run("stick -1 0");
  g.run("wait 0.8");
  g.run("stick 0 1");
  g.run("rand 4 2");
  g.run("wait 3");
  g.run("stick 0 0");
  EXPECT_GT(distance(g.position("taichi"), start), 5.0f) << "day " << g.day << ": the boss did not walk";
  EXPECT_TRUE(g.shown("Canvas/situgi")) << "day " << g.day << ": no question at the desk";
  const int trust = g.field("taichi", "player", "PoiKib").get<int>();
  g.run("press Canvas/a3");
  EXPECT_LT(g.field("taichi", "player", "PoiKib").get<int>(), trust) << "day " << g.day << ": the answer scored nothing";
  EXPECT_FALSE(g.shown("Canvas/situgi")) << "day " << g.day << ": the question stayed after the answer";

  // The first walker, kicked in berserk mode.
  kickNextWalker(g, "first");

  // A desk employee kicked from the aisle at its back: its ragdoll stays all day.
  g.run("place taichi -2 -4.3 -7.8 0 180 0");
  g.run("step 10");
  g.run("press Canvas/Attack");
  g.run("wait 1");
  EXPECT_FALSE(g.exists("e4")) << "day " << g.day << ": the kick missed e4";
  EXPECT_EQ(g.count("rag_e4"), 1) << "day " << g.day << ": no ragdoll for e4";

  // Work mode: a binder picked up by the meeting table; berserk: thrown.
  g.run("press Canvas/HakyoBt");
  g.run("place taichi -2.6 -4.3 0.5 0 90 0");
  g.run("step 2");
  g.run("stick 0 0.5");
  g.run("step 15");
  EXPECT_EQ(g.field("taichi", "player", "GetItem"), "Binder2") << "day " << g.day << ": no binder to pick up";
  g.run("press Canvas/LayUpBt");
  g.run("stick 0 0");
  g.run("wait 1");
  EXPECT_EQ(g.run("get Binder2")["parent"], "Hand") << "day " << g.day << ": the binder is not in the hand";
  const std::vector<float> held = g.position("Binder2");
  g.run("press Canvas/HakyoBt");
  EXPECT_EQ(g.label("Canvas/Attack"), "投げる") << "day " << g.day;
  g.run("press Canvas/Attack");
  g.run("wait 0.8");
  // A thrown object loses its name and flies on the thrown layer.
  EXPECT_FALSE(g.exists("Binder2")) << "day " << g.day << ": the binder was not thrown";
  const Json thrown = g.run("get \"\"");
  EXPECT_EQ(thrown["layer"], 17) << "day " << g.day;
  EXPECT_GT(distance(thrown["position"].get<std::vector<float>>(), held), 1.0f) << "day " << g.day << ": the binder did not fly";

  // Work mode again: the boss walks in wide circles on a slowly turning stick while the
  // first walker's ragdoll lies and the next walker is on its way.
  g.run("press Canvas/HakyoBt");
  g.run("place taichi 1.6 -4.3 3.3 0 270 0");
  g.run("step 1");
  const std::vector<float> before = g.position("taichi");
  char stick[64];
  for (int f = 0; g.timer() < kBeforeSpawn - 90; ++f) {
    const float a = static_cast<float>(f) * 0.01f;
    std::snprintf(stick, sizeof stick, "stick %.3f %.3f", std::sin(a), std::cos(a));
    g.run(stick);
    g.run("step 1");
  }
  g.run("stick 0 0");
  EXPECT_GT(distance(g.position("taichi"), before), 1.0f) << "day " << g.day << ": the boss did not walk in circles";
  g.run("wait 0.5");  // comes to a stop

  // The second walker, kicked: its ragdoll is still lying when the day ends.
  kickNextWalker(g, "second");

  // The exit button books the day once; the board reloads the scene.
  const Json prefs = g.run("prefs")["prefs"];
  g.run("press Canvas/ExitBt");
  EXPECT_TRUE(g.shown("Canvas/Kekka")) << "day " << g.day << ": no result board";
  EXPECT_EQ(g.field("taichi", "player", "gameover"), true) << "day " << g.day;
  const std::vector<int> gains = boardGains(g.label("Canvas/Kekka"));
  const Json booked = g.run("prefs")["prefs"];
  if (gains.size() == 3) {
    const char* keys[] = {"gold", "sinrai", "ninki"};
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(booked.value(keys[i], -1), std::max(0, prefs.value(keys[i], 0) + gains[i]))
          << "day " << g.day << ": " << keys[i] << " was not booked";
  } else {
    ADD_FAILURE() << "day " << g.day << ": the board shows no three gains: " << g.label("Canvas/Kekka");
  }
  g.run("press Canvas/Kekka");
  g.run("step 2");

  // The title of a fresh scene: nothing of the day is left.
  EXPECT_EQ(g.field("\"Main Camera\"", "camera", "gamestance"), 1) << "day " << g.day;
  EXPECT_TRUE(g.shown("Canvas/playbt")) << "day " << g.day << ": not back on the title";
  EXPECT_FALSE(g.shown("Canvas/Kekka")) << "day " << g.day;
  EXPECT_EQ(g.objects("rag"), Json::object()) << "day " << g.day << ": ragdolls outlived the reload";
  EXPECT_FALSE(g.exists("man")) << "day " << g.day << ": a walker outlived the reload";
  EXPECT_TRUE(g.exists("e4")) << "day " << g.day << ": e4 is not back at its desk";
}

std::string table(const std::vector<DaySample>& days) {
  std::ostringstream out;
  out << "day  live bytes  live blocks  resident KiB  objects  frame\n";
  for (std::size_t i = 0; i < days.size(); ++i) {
    char line[128];
    std::snprintf(line, sizeof line, "%3zu  %10lld  %11lld  %12lld  %7zu  %lld\n", i + 1, days[i].liveBytes,
                  days[i].liveBlocks, days[i].resident / 1024, days[i].objects, days[i].frame);
    out << line;
  }
  return out.str();
}

// Days before the figures settle. Pools and containers reach their working sizes on
// the first day and one buffer grows once on the fifth. After that the figures go round
// a cycle of six days: on every sixth day, from the fifth, the title's first frames leave
// 25 bodies' lists of child colliders in the physics layer empty (25 blocks of 8 bytes
// fewer). The warm-up covers one whole turn of it, so its highest figures are the cycle's.
constexpr int kWarmUpDays = 6;
// How far a settled day may rise above the warm-up's highest figures: nothing in blocks
// (a block lost a day would be 94 after the warm-up), a few bytes, as a label or stored
// text whose figure gains a digit holds a longer string. A leak of a single byte a day
// exceeds it over the 94 days after the warm-up of a hundred.
constexpr long long kBytesNoise = 64;
// The resident size moves by some 150 KiB from day to day as the allocator hands freed
// pages back at its own pace; memory that is not the heap's (mappings) and grows by more
// than about 11 KiB a day shows over the days after the warm-up.
constexpr long long kResidentNoise = 1024 * 1024;

TEST(Soak, DaysInARowKeepTheHeapSteady) {
  const int days = soakDays();
  ASSERT_GT(days, kWarmUpDays) << "the soak needs more days than its warm-up";
  testing_support::TempDir dir("ob-soak");
  Game game(dir.path());
  std::vector<DaySample> samples;
  samples.reserve(static_cast<std::size_t>(days));  // its own growth would count as the game's
  const auto began = std::chrono::steady_clock::now();
  for (int d = 1; d <= days; ++d) {
    game.day = d;
    playDay(game);
    if (testing::Test::HasFailure()) break;
    samples.push_back({gLive.bytes(), gLive.blocks(), residentBytes(), game.world().objects().size(),
                       static_cast<long long>(game.world().time().frameCount)});
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  ASSERT_FALSE(testing::Test::HasFailure()) << "after " << samples.size() << " days:\n" << table(samples);

  // From the end of the warm-up on, nothing grows beyond the noise.
  DaySample peak = samples[0];
  for (int i = 0; i < kWarmUpDays; ++i) {
    peak.liveBytes = std::max(peak.liveBytes, samples[i].liveBytes);
    peak.liveBlocks = std::max(peak.liveBlocks, samples[i].liveBlocks);
    peak.resident = std::max(peak.resident, samples[i].resident);
  }
  DaySample after = peak;
  for (std::size_t i = kWarmUpDays; i < samples.size(); ++i) {
    after.liveBytes = std::max(after.liveBytes, samples[i].liveBytes);
    after.liveBlocks = std::max(after.liveBlocks, samples[i].liveBlocks);
    after.resident = std::max(after.resident, samples[i].resident);
    EXPECT_EQ(samples[i].objects, samples[0].objects) << "objects on the title of day " << i + 1;
  }
  EXPECT_LE(after.liveBytes - peak.liveBytes, kBytesNoise) << "the live heap grew after the warm-up";
  EXPECT_LE(after.liveBlocks - peak.liveBlocks, 0) << "live blocks grew after the warm-up";
#if OB_COUNT_MALLOC
  // Under the sanitizer freed memory waits in quarantine, which the resident size shows.
  EXPECT_LE(after.resident - peak.resident, kResidentNoise) << "the resident size grew after the warm-up";
#endif
  if (testing::Test::HasFailure() || std::getenv("OB_SOAK_TABLE")) std::printf("%s", table(samples).c_str());

  std::printf("soak: %d days, %lld frames in %.1f s. Live heap on the title, highest in the %d days of "
              "warm-up: %lld bytes in %lld blocks; highest after: %lld bytes in %lld blocks; last day: %lld bytes "
              "in %lld blocks. Resident: %lld KiB, highest after the warm-up %lld KiB.\n",
              days, samples.back().frame, seconds, kWarmUpDays, peak.liveBytes, peak.liveBlocks, after.liveBytes,
              after.liveBlocks, samples.back().liveBytes, samples.back().liveBlocks, peak.resident / 1024,
              after.resident / 1024);
}

}  // namespace
