// The game manager on a small title scene: the three characters with their
// outfits, seven employees, four axes, walker templates, the title and day
// controls, a click source, a mixer and a hidden wall on the layer "field".
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "build_settings.h"
#include "game/boss/player.h"
#include "game/manager/buuton_transform.h"
#include "game/manager/camera.h"
#include "game/registry.h"
#include "game/scenario.h"
#include "game/staff/enemy.h"
#include "platform/anim/anim.h"
#include "platform/audio/audio.h"
#include "platform/input/input.h"
#include "platform/physics/components.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_file.h"
#include "platform/engine/engine_world.h"
#include "platform/scene/world.h"
#include "platform/store/store.h"
#include "platform/system/system.h"
#include "platform/ui/controls.h"

namespace {

using eng::Json;
using eng::Vector3;

constexpr float kFrame = 1.0f / 60.0f;

const std::shared_ptr<const eng::SceneFile>& titleScene() {
  static const auto scene = eng::SceneFile::read(OB_FIXTURES_DIR "/game/manager/title.json");
  return scene;
}

// Answers every lookup with nothing, which is enough for setting plain numbers and flags.
class NoResolver : public eng::Resolver {
 public:
  eng::GameObject* object(std::string_view) const override { return nullptr; }
  eng::Prefab prefab(std::string_view) const override { return {}; }
};

// What a player's store holds before the game starts. Keys left out are absent, so the manager
// falls back to its defaults for them.
struct Stored {
  std::map<std::string, int> ints;
  std::map<std::string, float> floats;
};

// Compares each component by itself, so a failure tells which axis is off; `what` names the case.
void expectNear(Vector3 got, Vector3 want, const std::string& what, float eps = 1e-4f) {
  EXPECT_NEAR(got.x, want.x, eps) << what;
  EXPECT_NEAR(got.y, want.y, eps) << what;
  EXPECT_NEAR(got.z, want.z, eps) << what;
}

// Runs the manager on "Main Camera" over an in-memory store that the fixture shares with the
// world. Tests with stored progress call load() again, which throws away the scene that SetUp
// built.
class ManagerTest : public ::testing::Test {
 protected:
  void SetUp() override { load({}); }

  // A fresh title scene over a store holding `stored`.
  void load(const Stored& stored, int width = 1280, int height = 720) {
    manager = nullptr;
    // The old world goes before its store is replaced, and the manager pointer is cleared because
    // it pointed into that world.
    scenario_.reset();
    eng::WorldOptions options;
    options.screenWidth = width;
    options.screenHeight = height;
    store_ = std::make_shared<eng::Store>(eng::Store::inMemory());
    // The store must be filled before the scenario is built, because the manager reads amounts,
    // flags and volumes when it starts.
    for (const auto& [k, v] : stored.ints) store_->setInt(k, v);
    for (const auto& [k, v] : stored.floats) store_->setFloat(k, v);
    // The world gets the same store object, so what the game writes can be read through store().
    scenario_ = std::make_unique<game::Scenario>(titleScene(), options, eng::Backends{store_, {}, {}});
    manager = obj("Main Camera").getComponent<game::camera>();
    ASSERT_NE(manager, nullptr);
  }

  eng::World& world() { return scenario_->world(); }
  eng::Store& store() { return *store_; }
  eng::GameObject& obj(std::string_view path) {
    eng::GameObject* o = world().findPath(path);
    if (!o) throw std::runtime_error("fixture has no " + std::string(path));
    return *o;
  }
  bool exists(std::string_view path) {
    eng::GameObject* o = world().findPath(path);
    // An object marked for destruction can still be found by its path, so it has to be ruled out
    // separately.
    return o && !o->destroying();
  }
  // Looks at the object's own flag only; a hidden parent does not make it false.
  bool shown(std::string_view path) { return obj(path).activeSelf(); }
  std::string label(std::string_view path) { return eng::labelOf(obj(path))->text; }
  std::string playLabel() { return label("Canvas/playbt"); }
  // Counts how often the click source has played. Tests compare with an earlier reading, so the
  // count at the start does not matter.
  int clicks() { return obj("Click").getComponent<eng::AudioSource>()->playCount(); }
  void press(std::string_view path) { obj(path).getComponent<eng::Button>()->press(); }
  game::player& boss(std::string_view name) { return *obj(name).getComponent<game::player>(); }
  eng::Transform& cam() { return obj("Main Camera").transform(); }

  // The manager's working state, through the same table the driver uses.
  Json state(const char* name) {
    const eng::FieldInfo* f = eng::Registry::instance().of(*manager)->field(name);
    if (!f) throw std::runtime_error(std::string("camera has no field ") + name);
    return f->get(*manager);
  }
  void setState(const char* name, const Json& value) {
    const eng::FieldInfo* f = eng::Registry::instance().of(*manager)->field(name);
    if (!f) throw std::runtime_error(std::string("camera has no field ") + name);
    f->set(*manager, value, NoResolver());
  }
  void show(int entry) {
    // male is the carousel position, 0 to 15. change() then repaints the scene for it, so an entry
    // can be reached without stepping through the ones before it.
    manager->male = entry;
    manager->change();
  }
  void frames(int n) {
    for (int k = 0; k < n; ++k) world().frame(kFrame);
  }
  int walkers() {
    int n = 0;
    // Walkers are recognised by their names, "man" and "man2" among them; those already being
    // destroyed are left out.
    for (const auto& o : world().objects())
      if (!o->destroying() && o->name.starts_with("man")) ++n;
    return n;
  }
  // The event is only queued and takes effect in the next frame. That is why tests run a frame
  // between the start of a touch and its movement.
  void touch(int finger, eng::TouchPhase phase, float x, float y) { world().input().queueTouch({finger, x, y, phase}); }
  // Starts a day with taichi (entry 9, owned from the start).
  void startDay() {
    // One press is enough because there is nothing to buy for entry 9.
    manager->play();
    ASSERT_EQ(manager->gamestance, 0);
  }

  std::shared_ptr<eng::Store> store_;
  std::unique_ptr<game::Scenario> scenario_;
  game::camera* manager = nullptr;
};

// An axe stands here while it is for sale, in the order of kAxes.
const Vector3 kDisplayAxe[] = {{4.76f, 7.48f, 2.83f}, {4.76f, 7.2f, 2.83f}, {4.76f, 7.0f, 2.83f}, {4.76f, 7.0f, 2.83f}};
// An axe moves here once it is owned, each place 2 further along Z than the one before.
const Vector3 kOwnedAxe[] = {{-27, -3.6f, -9}, {-27, -3.6f, -7}, {-27, -3.6f, -5}, {-27, -3.6f, -3}};
const char* const kAxes[] = {"axe", "axe1", "axe2", "axe3"};

// --- start-up ---

TEST_F(ManagerTest, StartUpOnAnEmptyStore) {
  // Entry 9 is taichi in the basic outfit, the one look that needs no purchase.
  EXPECT_EQ(manager->male, 9);
  // 1 stands for the title screen and 0 for a running day.
  EXPECT_EQ(manager->gamestance, 1);
  EXPECT_EQ(label("Canvas/goldtext"), "総売上 0");
  EXPECT_EQ(label("Canvas/sinraitext"), "信頼度 0");
  EXPECT_EQ(label("Canvas/ninkitext"), "人気度 0");
  EXPECT_EQ(playLabel(), "scene text");  // the carousel has not run
  for (const char* hidden : {"Canvas/Review", "Canvas/Setting", "Canvas/Kekka", "Canvas/ExitBt", "Canvas/HakyoBt",
                             "Canvas/Attack", "sibu", "honoka"})
    EXPECT_FALSE(shown(hidden)) << hidden;
  for (const char* visible : {"taichi", "Canvas/goldtext", "Canvas/sinraitext", "Canvas/ninkitext"})
    EXPECT_TRUE(shown(visible)) << visible;
  for (int k = 0; k < 4; ++k) expectNear(obj(kAxes[k]).transform().position(), kDisplayAxe[k], kAxes[k]);
  // Without stored volumes both channels are at 0, the top of the slider range.
  EXPECT_EQ(world().audio().getFloat("BGM"), 0.0f);
  EXPECT_EQ(world().audio().getFloat("SE"), 0.0f);
  EXPECT_EQ(obj("Canvas/Setting/bgms").getComponent<eng::Slider>()->value, 0.0f);
  EXPECT_EQ(obj("Canvas/Setting/ses").getComponent<eng::Slider>()->value, 0.0f);
  // The title employees look at taichi.
  for (const char* e : {"enemy1", "enemy2"}) {
    // target is the character as a whole and TargetNeck the neck to look at; both must be changed
    // together when the shown character changes.
    EXPECT_EQ(obj(e).getComponent<game::enemy>()->target.get(), &obj("taichi")) << e;
    EXPECT_EQ(obj(e).getComponent<game::enemy>()->TargetNeck.get(), &obj("taichi/neck")) << e;
  }
  // No price has been worked out, because only the carousel's change() sets one.
  EXPECT_EQ(state("Hgold"), 0);
}

TEST_F(ManagerTest, StartUpReadsAmountsAndVolumes) {
  load({{{"gold", 123}, {"sinrai", -4}, {"ninki", 56}}, {{"bgm", -23.5f}, {"se", -7.25f}}});
  EXPECT_EQ(label("Canvas/goldtext"), "総売上 123");
  // Amounts are shown as stored; a negative one is not lifted to 0.
  EXPECT_EQ(label("Canvas/sinraitext"), "信頼度 -4");
  EXPECT_EQ(label("Canvas/ninkitext"), "人気度 56");
  EXPECT_EQ(world().audio().getFloat("BGM"), -23.5f);
  EXPECT_EQ(world().audio().getFloat("SE"), -7.25f);
  EXPECT_EQ(obj("Canvas/Setting/bgms").getComponent<eng::Slider>()->value, -23.5f);
  EXPECT_EQ(obj("Canvas/Setting/ses").getComponent<eng::Slider>()->value, -7.25f);
}

TEST_F(ManagerTest, StoredFlagsAndTheReviewButton) {
  struct Case {
    const char* key;
    int value;
    bool review;
    const char* flag;
    bool owned;
  };
  // Only the value 1 means owned, so "swim" = 2 does not count. The review button appears for
  // blazer, swim, casu and hadaka, but not for the other keys tested. Some fields are spelled
  // differently from their keys, such as Ax2 for "axe2".
  const Case cases[] = {
      {"blazer", 1, true, "blazer", true}, {"swim", 1, true, "swim", true},  {"casu", 1, true, "casu", true},
      {"hadaka", 1, true, "hadaka", true}, {"sibu", 1, false, "Sibu", true}, {"Tcasu2", 1, false, "Tcasu2", true},
      {"Thada", 1, false, "Thada", true},  {"axe2", 1, false, "Ax2", true},  {"swim", 2, false, "swim", false},
      {"leo", 0, false, "leo", false},
  };
  for (const Case& c : cases) {
    // The flags are read at start-up only, so each row needs a new scene.
    load({{{c.key, c.value}}});
    EXPECT_EQ(shown("Canvas/Review"), c.review) << c.key << "=" << c.value;
    EXPECT_EQ(state(c.flag), c.owned) << c.key << "=" << c.value;
  }
}

TEST_F(ManagerTest, OwnedAxesStandOnTheRack) {
  // axe1 is stored as 2, which is not the value for owned, so it must stay at its sales place with
  // axe2.
  load({{{"axe", 1}, {"axe3", 1}, {"axe1", 2}}});
  for (int k = 0; k < 4; ++k) {
    const bool owned = k == 0 || k == 3;
    expectNear(obj(kAxes[k]).transform().position(), owned ? kOwnedAxe[k] : kDisplayAxe[k], kAxes[k]);
  }
}

TEST_F(ManagerTest, DragSensitivityFollowsTheScreenWidth) {
  // The sensitivity falls by 0.0001 for each pixel of width: 0.44 - 0.108 = 0.332 at 1080 and 0.44
  // - 0.24 = 0.2 at 2400. It reaches 0 at 4400.
  for (auto [width, kando] : {std::pair{1080, 0.332f}, {2400, 0.2f}, {4400, 0.0f}}) {
    load({}, width, 720);
    EXPECT_NEAR(state("kando").get<float>(), kando, 1e-6f) << width;
  }
}

// --- title carousel ---

TEST_F(ManagerTest, ArrowsWrapAround) {
  struct Case {
    int from;
    bool up;
    int to;
  };
  // The sixteen entries form a ring: 15 is followed by 0, and going down from 0 leads to 15. The
  // other two rows are plain steps.
  for (const Case& c : {Case{15, true, 0}, {0, false, 15}, {9, true, 10}, {5, false, 4}}) {
    manager->male = c.from;
    c.up ? manager->chup() : manager->chdown();
    EXPECT_EQ(manager->male, c.to) << c.from << (c.up ? " up" : " down");
  }
}

TEST_F(ManagerTest, EveryEntryShowsItsLookPriceAndLabel) {
  struct Case {
    int entry;
    const char* character;  // shown character, or null for an axe
    const char* outfit;     // the outfit object shown, or null
    // The price in total sales, trust and popularity, as the manager keeps it after showing the
    // entry.
    int gold, sinrai, ninki;
    // The sales, trust and stress the boss would begin the day with.
    int sei, kib, yum;
    const char* label;
  };
  // The order of the rows matters. They are shown one after another in a single scene, and entry 9
  // has no price of its own, so its expected numbers are those of row 8.
  const Case cases[] = {
      {0, "sibu", nullptr, 600, 500, 700, 60, 80, 10, "必要総売上 600\n必要信頼度 500\n必要人気度 700\n登用する"},
      {1, "honoka", "blazer", 130, 80, 70, 0, 60, 40, "必要総売上 130\n必要信頼度 80\n必要人気度 70\n登用する"},
      {2, "honoka", "sch", 110, 80, 80, 2, 65, 45, "必要総売上 110\n必要信頼度 80\n必要人気度 80\n登用する"},
      {3, "honoka", "bul", 400, 220, 250, 24, 67, 35, "必要総売上 400\n必要信頼度 220\n必要人気度 250\n登用する"},
      {4, "honoka", "leo", 230, 140, 155, 20, 45, 45, "必要総売上 230\n必要信頼度 140\n必要人気度 155\n登用する"},
      {5, "honoka", "bat", 500, 330, 350, 18, 70, 20, "必要総売上 500\n必要信頼度 330\n必要人気度 350\n登用する"},
      {6, "honoka", "swim", 800, 600, 602, 55, 90, 3, "必要総売上 800\n必要信頼度 600\n必要人気度 602\n登用する"},
      {7, "honoka", "hada", 760, 450, 450, 35, 78, 2, "必要総売上 760\n必要信頼度 450\n必要人気度 450\n登用する"},
      {8, "honoka", "cas", 110, 100, 90, 2, 55, 38, "必要総売上 110\n必要信頼度 100\n必要人気度 90\n登用する"},
      // Entry 9 keeps the price of the entry before it (8 here).
      {9, "taichi", "Tble", 110, 100, 90, 0, 50, 50, "出社する"},
      {10, "taichi", "Tcasu2", 50, 50, 40, 2, 55, 50, "必要総売上 50\n必要信頼度 50\n必要人気度 40\n登用する"},
      {11, "taichi", "Thada", 114, 194, 514, 100, 0, 100, "必要総売上 114\n必要信頼度 194\n必要人気度 514\n登用する"},
      {12, nullptr, "axe", 100, 0, 0, 0, 0, 0, "必要総売上 100\nストレス解消値 +1"},
      {13, nullptr, "axe1", 250, 0, 0, 0, 0, 0, "必要総売上 250\nストレス解消値 +2\n信頼度軽減 +1"},
      {14, nullptr, "axe2", 400, 0, 0, 0, 0, 0, "必要総売上 400\nストレス解消値 +5"},
      {15, nullptr, "axe3", 700, 0, 0, 0, 0, 0, "必要総売上 700\nストレス解消値 +5\n信頼度軽減 +1"},
  };
  const std::vector<std::string> honokaOutfits = {"blazer", "sch", "bul", "leo", "bat", "swim", "hada", "cas"};
  const std::vector<std::string> taichiOutfits = {"Tble", "Tcasu1", "Tcasu2", "Thada"};
  for (const Case& c : cases) {
    const std::string at = "entry " + std::to_string(c.entry);
    show(c.entry);
    EXPECT_EQ(playLabel(), c.label) << at;
    EXPECT_EQ(state("Hgold"), c.gold) << at;
    EXPECT_EQ(state("Hsinrai"), c.sinrai) << at;
    EXPECT_EQ(state("Hninki"), c.ninki) << at;
    for (const char* ch : {"taichi", "honoka", "sibu"})
      EXPECT_EQ(shown(ch), c.character && std::string(ch) == c.character) << at << " " << ch;
    // An axe entry hides all three characters and shows only that axe; a character entry hides all
    // axes.
    for (const char* a : kAxes) EXPECT_EQ(shown(a), !c.character && std::string(a) == c.outfit) << at << " " << a;
    // Employees keep looking at taichi while an axe is shown.
    const std::string looked = c.character ? c.character : "taichi";
    // This also checks that the neck reference moves on with every change of character, which a
    // hidden character would otherwise keep.
    EXPECT_EQ(obj("enemy2").getComponent<game::enemy>()->TargetNeck.get(), &obj(looked + "/neck")) << at;
    // Axes have no starting figures and no outfit, so the remaining checks do not apply to them.
    if (!c.character) continue;
    game::player& b = boss(c.character);
    EXPECT_EQ(b.PoiSei, c.sei) << at;
    EXPECT_EQ(b.PoiKib, c.kib) << at;
    EXPECT_EQ(b.PoiYum, c.yum) << at;
    if (!c.outfit) continue;
    const std::string character = c.character;
    // Exactly one outfit may be visible, or two models would be drawn on top of each other.
    for (const std::string& o : character == "honoka" ? honokaOutfits : taichiOutfits)
      EXPECT_EQ(shown(character + "/" + o), o == c.outfit) << at << " " << o;
    // The boss sends its pose flags to this animator as well. It has to be that of the outfit
    // worn, or the visible clothes would not follow the body.
    EXPECT_EQ(b.anim.get(), obj(character + "/" + c.outfit).getComponent<eng::Animator>()) << at;
  }
}

TEST_F(ManagerTest, OwnedEntriesReadAsOwned) {
  Stored all;
  // These are the store's spellings. Several differ from the outfit objects in the scene: "blu"
  // for bul, "bath" for bat, "hadaka" for hada and "casu" for cas.
  for (const char* key : {"sibu", "blazer", "sch", "blu", "leo", "bath", "swim", "hadaka", "casu", "Tcasu2", "Thada",
                          "axe", "axe1", "axe2", "axe3"})
    all.ints[key] = 1;
  load(all);
  for (int entry = 0; entry <= 11; ++entry) {
    // An owned look drops its price from the button and offers to go to work, just as entry 9
    // does.
    show(entry);
    EXPECT_EQ(playLabel(), "出社する") << entry;
  }
  const char* owned[] = {"木の斧\n入荷済み", "素晴らしい斧\n入荷済み", "痛そうな斧\n入荷済み", "発狂の斧\n入荷済み"};
  for (int k = 0; k < 4; ++k) {
    // The axes follow the characters in the carousel, so axe k is entry 12 + k.
    show(12 + k);
    EXPECT_EQ(playLabel(), owned[k]) << 12 + k;
  }
}

TEST_F(ManagerTest, SteppingFromTenToNineKeepsThePrice) {
  // Coming from 10, entry 9 holds on to 50, 50 and 40. Coming from 8, as in the table above, it
  // would hold 110, 100 and 90.
  show(10);
  manager->chdown();
  EXPECT_EQ(manager->male, 9);
  EXPECT_EQ(state("Hgold"), 50);
  EXPECT_EQ(state("Hsinrai"), 50);
  EXPECT_EQ(state("Hninki"), 40);
  EXPECT_EQ(playLabel(), "出社する");
  // Entry 9 is never bought, however rich the player.
  manager->gold = manager->sinrai = manager->ninki = 1000;
  manager->play();
  // All three totals would cover the price left over from entry 10, so an unchanged amount shows
  // that no purchase was tried; the day starts instead.
  EXPECT_EQ(manager->gold, 1000);
  EXPECT_EQ(manager->gamestance, 0);
}

TEST_F(ManagerTest, EachArrowPressClicksOnce) {
  const int before = clicks();
  // Pressed through the button, so this covers the scene's wiring as well as the method, and would
  // notice a click played by both.
  press("Canvas/playerchange Up");
  EXPECT_EQ(clicks(), before + 1);
  press("Canvas/playerchange Down");
  EXPECT_EQ(clicks(), before + 2);
  EXPECT_EQ(manager->male, 9);
}

// --- purchases and day start ---

TEST_F(ManagerTest, BuyingAnOutfitSpendsThePriceThenTheNextPressStartsTheDay) {
  // Exactly the price of entry 6. Having just enough is enough, and all three totals end at 0.
  manager->gold = 800;
  manager->sinrai = 600;
  manager->ninki = 602;
  show(6);
  manager->play();
  EXPECT_EQ(manager->gold, 0);
  EXPECT_EQ(manager->sinrai, 0);
  EXPECT_EQ(manager->ninki, 0);
  EXPECT_EQ(store().getInt("swim", 0), 1);
  // The fallback -1 tells a stored 0 from a key that was never written.
  EXPECT_EQ(store().getInt("gold", -1), 0);
  EXPECT_EQ(store().getInt("sinrai", -1), 0);
  EXPECT_EQ(store().getInt("ninki", -1), 0);
  EXPECT_EQ(label("Canvas/goldtext"), "総売上 0");
  // After a purchase the label differs from the one shown for looks owned since start-up.
  EXPECT_EQ(playLabel(), "面接開始");
  EXPECT_EQ(manager->gamestance, 1);  // the buying press does not start the day
  EXPECT_FALSE(shown("Canvas/Review"));  // not before the next load

  manager->play();
  EXPECT_EQ(manager->gamestance, 0);
  // targetObj is the character the camera follows during the day; it is set when the day starts,
  // not when the look is bought.
  EXPECT_EQ(manager->targetObj.get(), &obj("honoka"));
  EXPECT_TRUE(shown("honoka/swim"));
  EXPECT_EQ(boss("honoka").anim.get(), obj("honoka/swim").getComponent<eng::Animator>());
}

TEST_F(ManagerTest, AnAxeNeedsOnlyTotalSalesAndOnceOwnedOnlyClicks) {
  // Trust and popularity are 0 in the empty store, so only the sales total can decide the
  // purchase.
  manager->gold = 250;
  show(13);
  manager->play();
  EXPECT_EQ(manager->gold, 0);
  EXPECT_EQ(store().getInt("axe1", 0), 1);
  EXPECT_TRUE(state("Ax1").get<bool>());
  // The axe moves to the rack at once, without waiting for the next load.
  expectNear(obj("axe1").transform().position(), kOwnedAxe[1], "bought axe");
  EXPECT_EQ(playLabel(), "入荷済み");

  const int before = clicks();
  // Enough for a second purchase at 250, so an unchanged amount proves that an owned axe is not
  // charged again. It does not start a day either.
  manager->gold = 5000;
  manager->play();
  EXPECT_EQ(clicks(), before + 1);
  EXPECT_EQ(manager->gold, 5000);
  EXPECT_EQ(manager->gamestance, 1);
  EXPECT_EQ(playLabel(), "入荷済み");
}

TEST_F(ManagerTest, AnUnaffordableEntryOnlyClicks) {
  // Trust and popularity match the price exactly, 80 and 70, so the missing 1 in sales alone
  // refuses the purchase.
  manager->gold = 129;  // one short of entry 1
  manager->sinrai = 80;
  manager->ninki = 70;
  show(1);
  const int before = clicks();
  manager->play();
  EXPECT_EQ(clicks(), before + 1);
  EXPECT_EQ(manager->gold, 129);
  EXPECT_FALSE(state("blazer").get<bool>());
  EXPECT_EQ(manager->gamestance, 1);
  // No day has started, so there is still nobody for the camera to follow.
  EXPECT_FALSE(manager->targetObj);
}

TEST_F(ManagerTest, AnOwnedEntryStartsTheDayBelowItsPrice) {
  // Owned, but with all totals at 0 while the entry costs 600, 500 and 700: the price must not be
  // checked again for a look already bought.
  load({{{"sibu", 1}}});
  show(0);
  manager->play();
  EXPECT_EQ(manager->gamestance, 0);
  EXPECT_EQ(manager->targetObj.get(), &obj("sibu"));
  EXPECT_EQ(manager->gold, 0);
  // The two characters not chosen are destroyed at the day's start, and one frame lets that take
  // effect.
  frames(1);
  EXPECT_FALSE(exists("honoka"));
  EXPECT_FALSE(exists("taichi"));
}

TEST_F(ManagerTest, DayStartRightAfterStartUpTakesTaichi) {
  // change() has not run in this scene, so play() has to manage with what start-up set for entry
  // 9.
  startDay();
  eng::GameObject& taichi = obj("taichi");
  EXPECT_EQ(manager->targetObj.get(), &taichi);
  expectNear(taichi.transform().position(), {-1, -4.27f, 4}, "boss position");
  expectNear(taichi.transform().forward(), {1, 0, 0}, "boss facing");
  // On the title the body may be held in place; for the day it must respond to velocity, because
  // the boss walks by it.
  EXPECT_FALSE(taichi.getComponent<eng::Rigidbody>()->isKinematic);
  // Pitch 30 and yaw 90 make the camera look along +X and downwards, the way the boss is facing.
  expectNear(cam().forward(), eng::Quaternion::euler(30, 90, 0) * Vector3::forward(), "manager rotation");
  // All seven employees are pointed at the chosen boss, including the five that the start-up test
  // does not look at.
  for (const char* e : {"enemy1", "enemy2", "e1", "e2", "e3", "e4", "e5"}) {
    const game::enemy& en = *obj(e).getComponent<game::enemy>();
    EXPECT_EQ(en.target.get(), &taichi) << e;
    EXPECT_EQ(en.TargetNeck.get(), &obj("taichi/neck")) << e;
    EXPECT_EQ(en.Pl.get(), &boss("taichi")) << e;
  }
  for (const char* hidden : {"Canvas/playerchange Up", "Canvas/playbt", "Canvas/playerchange Down", "Canvas/goldtext",
                             "Canvas/watchads", "Canvas/privacy", "Canvas/othergames", "Canvas/sinraitext",
                             "Canvas/ninkitext", "Canvas/InfoBt", "Canvas/Review"})
    EXPECT_FALSE(shown(hidden)) << hidden;
  // The store is empty, so none of the axes is owned; all four are shown for the day regardless.
  for (const char* visible : {"Canvas/Attack", "Canvas/ExitBt", "Canvas/HakyoBt", "axe", "axe1", "axe2", "axe3"})
    EXPECT_TRUE(shown(visible)) << visible;
  frames(1);
  EXPECT_FALSE(exists("honoka"));
  EXPECT_FALSE(exists("sibu"));
  EXPECT_TRUE(exists("taichi"));
}

TEST_F(ManagerTest, BackToTheTitleReloadsTheScene) {
  startDay();
  frames(2);
  manager->kekkapush();
  frames(1);
  // The reload replaces every object, so the old manager pointer is dead and must be fetched again
  // before it is used.
  manager = obj("Main Camera").getComponent<game::camera>();
  // The new scene's start methods must have run before its state and the visible controls mean
  // anything.
  world().runStarts();
  EXPECT_EQ(manager->gamestance, 1);
  EXPECT_TRUE(exists("honoka"));
  EXPECT_TRUE(exists("sibu"));
  EXPECT_TRUE(shown("Canvas/playbt"));
}

TEST_F(ManagerTest, InfoShowsTheBoardAndPunOnlyClicks) {
  const int before = clicks();
  // Called directly: it plays the click and must leave the board hidden.
  manager->pun();
  EXPECT_EQ(clicks(), before + 1);
  EXPECT_FALSE(shown("Canvas/Kekka"));
  press("Canvas/InfoBt");
  EXPECT_TRUE(shown("Canvas/Kekka"));
}

// --- the camera step ---

TEST_F(ManagerTest, NothingMovesOnTheTitleScreen) {
  const Vector3 before = cam().position();
  touch(0, eng::TouchPhase::Began, 900, 600);
  frames(1);
  touch(0, eng::TouchPhase::Moved, 1000, 650);
  // More than the 501 frames after which a walker would appear during a day, so the walker timer
  // is shown to stand still as well.
  frames(600);
  expectNear(cam().position(), before, "title camera");
  EXPECT_EQ(state("rotX"), 0.0f);
  EXPECT_EQ(state("timer"), 0);
  EXPECT_EQ(walkers(), 0);
}

TEST_F(ManagerTest, WalkersComeEvery501FramesWhileAtMost14Live) {
  startDay();
  // One draw for each walker: 2 makes a "man2", and the 0 left over makes the later one a "man".
  world().random().force({2, 0});
  frames(500);
  EXPECT_EQ(walkers(), 0);
  // The 501st frame of the day brings the first walker, not the 500th.
  frames(1);
  ASSERT_EQ(walkers(), 1);
  EXPECT_TRUE(exists("man2"));
  expectNear(obj("man2").transform().position(), {-1.28f, -4.3f, 3.59f}, "spawn point");

  manager->HumanCount = 15;  // the templates here do not count themselves
  // The counter runs on while the crowd is full, so a walker is overdue by the end of these
  // frames.
  frames(600);
  EXPECT_EQ(walkers(), 1);
  // 14 is the highest count that still lets a walker in; 15 above was the first to hold it back.
  manager->HumanCount = 14;
  frames(1);  // the overdue walker comes at once
  EXPECT_EQ(walkers(), 2);
  EXPECT_TRUE(exists("man"));
}

// 1280 x 720: a drag needs x > 426 and y > 240, whole pixels.
TEST_F(ManagerTest, DragsStartOnlyAboveAndRightOfTheScreenThirds) {
  struct Case {
    float x, y;
    bool drags;
  };
  // The limits come from whole-number division: 1280 / 3 is 426 and 720 / 3 is 240. The position
  // itself keeps its fraction, so 426.5 is already past the limit while 426 is not.
  const Case cases[] = {{426, 500, false}, {426.5f, 500, true}, {427, 500, true},
                        {800, 240, false}, {800, 240.5f, true}, {200, 100, false}};
  for (const Case& c : cases) {
    load({});
    startDay();
    // Where the touch begins decides whether it is a drag. The movement afterwards is the same 10
    // pixels each way in every row.
    touch(0, eng::TouchPhase::Began, c.x, c.y);
    frames(1);
    touch(0, eng::TouchPhase::Moved, c.x + 10, c.y + 10);
    frames(1);
    EXPECT_EQ(state("rotX").get<float>() != 0, c.drags) << c.x << "," << c.y;
  }
}

TEST_F(ManagerTest, OnlyTheDraggingFingerStopsTheOrbit) {
  startDay();
  touch(0, eng::TouchPhase::Began, 800, 500);
  frames(1);
  touch(0, eng::TouchPhase::Moved, 790, 510);
  frames(1);
  const float kando = state("kando").get<float>();
  // A width of 1280 gives a sensitivity of 0.312. Moving 10 pixels left gives rotX = -3.12, and
  // moving 10 up gives rotY = -3.12, since the vertical step has its sign reversed.
  EXPECT_FLOAT_EQ(state("rotX").get<float>(), -(kando * 10));
  EXPECT_FLOAT_EQ(state("rotY").get<float>(), kando * -10);

  touch(0, eng::TouchPhase::Stationary, 790, 510);
  // Another finger is lifted in the same frame, outside the drag area. Its end must not be taken
  // for the end of the drag.
  touch(1, eng::TouchPhase::Ended, 300, 100);
  frames(1);
  EXPECT_NE(state("rotX").get<float>(), 0.0f);  // keeps turning at the last speed

  // Now the finger that started the drag goes up, and both speeds fall to 0 in that frame.
  touch(0, eng::TouchPhase::Ended, 790, 510);
  frames(1);
  EXPECT_EQ(state("rotX").get<float>(), 0.0f);
  EXPECT_EQ(state("rotY").get<float>(), 0.0f);
}

TEST_F(ManagerTest, PointerReleaseStopsTheOrbit) {
  startDay();
  touch(0, eng::TouchPhase::Began, 800, 500);
  frames(1);
  touch(0, eng::TouchPhase::Moved, 790, 510);
  frames(1);
  ASSERT_NE(state("rotX").get<float>(), 0.0f);
  // A release reported by the pointer, without an Ended event for the finger, has to stop the
  // turning just the same.
  world().input().queueRelease();
  frames(1);
  EXPECT_EQ(state("rotX").get<float>(), 0.0f);
  EXPECT_EQ(state("rotY").get<float>(), 0.0f);
}

// Looking almost straight down, a drag that would pitch further down is dropped;
// the horizontal step is kept.
TEST_F(ManagerTest, PitchLimitDropsTheVerticalStep) {
  // The finger moves 10 pixels down, a step of about +3.12 degrees. From 89 that would go past
  // straight down, from 30 it would not.
  for (auto [pitch, keepsRotY] : {std::pair{89.0f, false}, {30.0f, true}}) {
    load({});
    startDay();
    // Set after startDay(), which turns the camera to a pitch of 30 itself.
    cam().setRotation(eng::Quaternion::euler(pitch, 90, 0));
    touch(0, eng::TouchPhase::Began, 800, 500);
    frames(1);
    touch(0, eng::TouchPhase::Moved, 790, 490);  // rotY > 0: further down
    frames(1);
    EXPECT_NE(state("rotX").get<float>(), 0.0f) << pitch;
    EXPECT_EQ(state("rotY").get<float>() != 0, keepsRotY) << pitch;
  }
}

TEST_F(ManagerTest, TheFirstFrameKeepsFiveThenFour) {
  startDay();
  // The camera aims 1.6 above the boss's position, not at the position itself.
  const Vector3 lookAt = Vector3{-1, -4.27f, 4} + Vector3::up() * 1.6f;
  frames(1);
  // The distance is 5 on the first frame of the day only; the second frame already brings the
  // camera in to 4.
  EXPECT_NEAR(distance(cam().position(), lookAt), 5.0f, 1e-4f);
  expectNear(cam().forward(), (lookAt - cam().position()).normalized(), "looks at the boss");
  EXPECT_FLOAT_EQ(obj("Main Camera").getComponent<eng::Camera>()->fieldOfView, 50);
  frames(1);
  EXPECT_NEAR(distance(cam().position(), lookAt), 4.0f, 1e-4f);
}

TEST_F(ManagerTest, AWallBetweenBossAndCameraPullsTheCameraIn) {
  // The day's first frame puts the camera 5 behind and above the boss, along -X;
  // the wall's near face stands at x = -2.9, between them.
  obj("wall").setActive(true);
  // The wall is switched on before the day starts, so that it is there for the first camera step.
  startDay();
  frames(1);
  const Vector3 lookAt{-1, -4.27f + 1.6f, 4};
  // The place the camera would take with nothing in the way: 5 back along the view direction, at
  // about x = -5.33 and y = -0.17.
  const Vector3 unpulled = lookAt - eng::Quaternion::euler(30, 90, 0) * Vector3::forward() * 5.0f;
  // The test for walls starts 1 above the boss, lower than the aim point at 1.6, so the hit lies
  // on a different line from the line of sight.
  const Vector3 from{-1, -4.27f + 1, 4};
  // The share of the way at which the line crosses the wall's face: (-2.9 + 1) / (-5.33 + 1) = 1.9
  // / 4.33, about 0.44.
  const float s = (-2.9f - from.x) / (unpulled.x - from.x);
  expectNear(cam().position(), from + (unpulled - from) * s, "on the hit point", 1e-3f);
  // The hit is kept in the manager's state; its X must be that of the wall's near face.
  EXPECT_NEAR(state("hit")["point"][0].get<float>(), -2.9f, 1e-3f);
}

// --- settings, sound and links ---

TEST_F(ManagerTest, TheSettingsButtonTogglesThePanel) {
  // The panel is hidden at start-up, so the first press has to show it.
  for (bool want : {true, false, true}) {
    press("Canvas/SettingBt");
    EXPECT_EQ(shown("Canvas/Setting"), want);
  }
}

TEST_F(ManagerTest, VolumeSlidersPassTheirValueUnchanged) {
  obj("Canvas/Setting/bgms").getComponent<eng::Slider>()->drag(-33.3f);
  obj("Canvas/Setting/ses").getComponent<eng::Slider>()->drag(-0.125f);
  // Compared exactly: the slider's value goes to the mixer and the store with no conversion in
  // between.
  EXPECT_EQ(world().audio().getFloat("BGM"), -33.3f);
  EXPECT_EQ(world().audio().getFloat("SE"), -0.125f);
  EXPECT_EQ(store().getFloat("bgm", 1), -33.3f);
  EXPECT_EQ(store().getFloat("se", 1), -0.125f);
}

// A stored volume outside the slider's range reaches neither the mixer nor the
// slider; the stored value itself stays until the slider moves.
TEST_F(ManagerTest, StoredVolumesAreClampedToTheSliderRange) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    // The range is -80 to 0. Values beyond it, infinities included, end at the nearer limit, and
    // -23.5 inside it passes unchanged.
    float stored, used;
  } cases[] = {{40, 0}, {inf, 0}, {-1000, -80}, {-inf, -80}, {-23.5f, -23.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    load({{}, {{"bgm", c.stored}, {"se", c.stored}}});
    EXPECT_EQ(world().audio().getFloat("BGM"), c.used);
    EXPECT_EQ(world().audio().getFloat("SE"), c.used);
    EXPECT_EQ(obj("Canvas/Setting/bgms").getComponent<eng::Slider>()->value, c.used);
    EXPECT_EQ(obj("Canvas/Setting/ses").getComponent<eng::Slider>()->value, c.used);
    // Start-up corrects only what it uses and does not write the correction back to the store.
    EXPECT_EQ(store().getFloat("bgm", 1), c.stored);
    EXPECT_EQ(store().getFloat("se", 1), c.stored);
  }
}

// The mixer follows each step of a drag; the store is written once, at its end.
TEST_F(ManagerTest, AVolumeDragReachesTheStoreWhenItEnds) {
  const struct {
    const char* slider;
    const char* parameter;
    const char* key;
  } sliders[] = {{"Canvas/Setting/bgms", "BGM", "bgm"}, {"Canvas/Setting/ses", "SE", "se"}};
  for (const auto& s : sliders) {
    SCOPED_TRACE(s.key);
    auto* slider = obj(s.slider).getComponent<eng::Slider>();
    for (float v : {-10.0f, -20.5f}) {
      // One step of the drag with the finger still down, unlike drag(), which includes the
      // release.
      slider->dragTo(v);
      EXPECT_EQ(world().audio().getFloat(s.parameter), v);
      // The fallback 1 lies outside the slider's range, so getting it back means that the key is
      // still absent.
      EXPECT_EQ(store().getFloat(s.key, 1), 1) << "stored during the drag";
    }
    // Letting go stores the last value only; the -10 on the way never gets there.
    slider->release();
    EXPECT_EQ(store().getFloat(s.key, 1), -20.5f);
    EXPECT_EQ(world().audio().getFloat(s.parameter), -20.5f);
  }
}

TEST_F(ManagerTest, LinkButtonsOpenTheirAddressesOnly) {
  struct Case {
    const char* button;
    const char* url;
  };
  const Case cases[] = {{"Canvas/senden/sendengo", settings::kPromotedUrl},
                        {"Canvas/privacy", settings::kPrivacyUrl},
                        {"Canvas/othergames", settings::kOtherGamesUrl},
                        {"Canvas/Review", settings::kReviewUrl}};
  // The expected list grows with each press and is compared whole, so a button that opened two
  // pages, or the wrong one, would fail.
  std::vector<std::string> opened;
  for (const Case& c : cases) {
    press(c.button);
    opened.push_back(c.url);
    EXPECT_EQ(world().system().openedUrls(), opened) << c.button;
  }
  // Opening the promoted page does not close its panel and writes nothing to the store; the panel
  // goes only with its own exit button.
  EXPECT_TRUE(shown("Canvas/senden"));
  EXPECT_TRUE(store().all().empty());
  press("Canvas/senden/sendenexit");
  EXPECT_FALSE(shown("Canvas/senden"));
}

// --- screen grid ---

TEST(BuutonTransformTest, PlacesAndScalesOnceAtStart) {
  // This test builds its world without a Scenario, so it registers the game's component types
  // itself before the scene names them.
  game::registerGameTypes();
  // "Attack" and "attack" differ only in case, which tests that the position table is searched by
  // exact name.
  const std::string scene = R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
      {"name": "Fixed Joystick", "position": [5, 6, 0], "components": [{"type": "RectTransform"}, {"type": "BuutonTransform"}]},
      {"name": "Attack", "position": [5, 6, 0], "components": [{"type": "RectTransform"}, {"type": "BuutonTransform"}]},
      {"name": "attack", "position": [5, 6, 0], "components": [{"type": "RectTransform"}, {"type": "BuutonTransform"}]}]}]})";
  struct Case {
    int width, height;
    Vector3 joystick, attack, scale;
  };
  // The grid has twenty cells each way, with the cell size cut to whole pixels. At 1920 x 1080 a
  // cell is 96 x 54: the joystick sits at 3 and 4 cells (288, 216), the attack button at 15.3 and
  // 5 (1468.8, 270). At 1919 x 1079 it is only 95 x 53, hence 285 and 212.
  const Case cases[] = {
      {1920, 1080, {288, 216, 0}, {1468.8f, 270, 0}, {1.1f, 1.1f, 1}},
      {1280, 720, {192, 144, 0}, {979.2f, 180, 0}, {1, 1, 1}},
      {1600, 900, {240, 180, 0}, {1224, 225, 0}, {1.04f, 1.035f, 1}},
      {1919, 1079, {285, 212, 0}, {1453.5f, 265, 0}, {1.1f, 1.1f, 1}},
  };
  for (const Case& c : cases) {
    eng::WorldOptions options;
    options.screenWidth = c.width;
    options.screenHeight = c.height;
    eng::EngineWorld world(options);
    eng::SceneFile::parse(scene, "grid.json")->build(world);
    // Placing and scaling happen in the component's start, so nothing has moved before this call.
    world.runStarts();
    const std::string at = std::to_string(c.width) + "x" + std::to_string(c.height);
    expectNear(world.findPath("Canvas/Fixed Joystick")->transform().position(), c.joystick, at + " joystick", 1e-3f);
    expectNear(world.findPath("Canvas/Attack")->transform().position(), c.attack, at + " attack", 1e-3f);
    // Not in the table (the case differs): stays, but is scaled all the same.
    expectNear(world.findPath("Canvas/attack")->transform().position(), {5, 6, 0}, at + " unknown", 1e-3f);
    for (const char* name : {"Canvas/Fixed Joystick", "Canvas/attack"})
      expectNear(world.findPath(name)->transform().localScale(), c.scale, at + " scale " + name, 1e-4f);

    // Placed once: a later screen change moves nothing.
    world.input().setScreenSize(c.width / 2, c.height / 2);
    // The frame gives the component a chance to react to the halved screen; the position must
    // still be the one for the old size.
    world.frame(kFrame);
    expectNear(world.findPath("Canvas/Fixed Joystick")->transform().position(), c.joystick, at + " after resize", 1e-3f);
  }
}

}  // namespace
