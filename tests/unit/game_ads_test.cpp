// The rewarded-video service on a small scene: the game manager (disabled, only its
// amounts, labels and watch button are used) and the ADS object with its own label.
// The headless ad network is scripted: the tests report its events.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>

#include "build_settings.h"
#include "game/ads/ads.h"
#include "game/manager/camera.h"
#include "game/scenario.h"
#include "platform/ads/ads.h"
#include "platform/scene/scene_file.h"
#include "platform/scene/world.h"
#include "platform/store/store.h"
#include "platform/system/system.h"
#include "platform/ui/controls.h"

namespace {

// At this step a tenth of a second is six frames, so checks at 3.9 and 4.1 seconds sit well clear
// of a four-second limit.
constexpr float kFrame = 1.0f / 60.0f;
constexpr const char* kBonusText = "総売上 70獲得！\n信頼度 70獲得！\n人気度 70獲得！";

class AdsTest : public ::testing::Test {
 protected:
  // The members are built before this runs, so the scene is already loaded and a missing service
  // ends the test here.
  void SetUp() override { ASSERT_TRUE(game::ads::instance); }

  // A wrong path throws, which gtest reports as a failure of that test, instead of handing out a
  // null reference.
  eng::GameObject& obj(std::string_view path) {
    eng::GameObject* o = world.findPath(path);
    if (!o) throw std::runtime_error("fixture has no " + std::string(path));
    return *o;
  }
  // Looked up anew at each call, so after a scene reload it gives the new scene's manager.
  game::camera& manager() { return *obj("Main Camera").getComponent<game::camera>(); }
  eng::AdNetwork& network() { return world.ads().network(); }
  eng::RewardedVideo& video() { return world.ads().video; }
  std::size_t loads() { return network().loads().size(); }
  // Needs at least one recorded load, because back() on an empty list is undefined.
  std::uint64_t lastSerial() { return network().loads().back().requestSerial; }
  bool shown(std::string_view path) { return obj(path).activeSelf(); }
  const std::string& text(std::string_view path) { return eng::labelOf(obj(path))->text; }

  // Steps whole frames until the world clock has moved on by the given time. The small 1e-6
  // allowance keeps rounding in the summed frame times from costing one frame more.
  void run(float seconds) {
    const double until = world.time().time + seconds - 1e-6;
    while (world.time().time < until) world.frame(kFrame);
  }

  // The store is seeded before the scene loads, so a later 0 under RunCount must have been written
  // by the scene. Members initialise in order of declaration: store and system have to stay above
  // scenario, which takes them, and world below it.
  std::shared_ptr<eng::Store> store = [] {
    auto s = std::make_shared<eng::Store>(eng::Store::inMemory());
    s->setInt("RunCount", 7);
    return s;
  }();
  std::shared_ptr<eng::System> system = std::make_shared<eng::RecordingSystem>();
  game::Scenario scenario{OB_FIXTURES_DIR "/game/ads/office.json", eng::WorldOptions{}, eng::Backends{store, system, {}}};
  eng::World& world = scenario.world();
};

// No frame is run here: all that is checked has happened by the time the fixture is built.
TEST_F(AdsTest, StartWritesRunCountAndRequestsOneVideoWithTheBuildUnit) {
  // The seed was 7 and the default is -1, so 0 can be neither the old value nor a missing key.
  EXPECT_EQ(store->getInt("RunCount", -1), 0);
  ASSERT_EQ(loads(), 1u);
  EXPECT_EQ(network().loads()[0].unitId, settings::kAdUnitId);
  EXPECT_NE(lastSerial(), 0u);
  EXPECT_TRUE(video().initialized());
  for (std::size_t k = 0; k < eng::kAdEventKindCount; ++k)
    EXPECT_EQ(video().handlerCount(static_cast<eng::AdEventKind>(k)), 1u) << eng::adEventName(static_cast<eng::AdEventKind>(k));
}

TEST_F(AdsTest, PressWithoutVideoShowsTheMessageFourSecondsAndRequestsOnceTheNetworkIsBack) {
  system->setReachability(eng::Reachability::NotReachable);
  manager().watchAds();
  EXPECT_TRUE(shown("ADS/Canvas/situgi"));
  EXPECT_EQ(text("ADS/Canvas/situgi"), "まだ動画の読み込みがされていません。少し時間を置いてから呼び出してください。");
  EXPECT_EQ(network().shows(), 0);

  run(3.9f);
  // The message is checked on both sides of its limit: still up at 3.9 seconds, gone at 4.1.
  EXPECT_TRUE(shown("ADS/Canvas/situgi"));
  run(0.2f);
  EXPECT_FALSE(shown("ADS/Canvas/situgi"));

  // Ten seconds without a network: the routine keeps polling and asks for nothing.
  run(5.9f);
  // The one load is still the request made at the start.
  EXPECT_EQ(loads(), 1u);
  const std::uint64_t before = lastSerial();
  system->setReachability(eng::Reachability::ViaCarrier);
  run(1.1f);
  ASSERT_EQ(loads(), 2u);
  EXPECT_NE(lastSerial(), before) << "the routine builds a fresh request";
  run(5.0f);
  EXPECT_EQ(loads(), 2u) << "each routine ends with exactly one request";

  // The press stored no callback: a reward now pays nothing.
  network().report(eng::AdEventKind::Rewarded);
  EXPECT_EQ(manager().gold, 0);
}

TEST_F(AdsTest, WatchedVideoAddsSeventyToEachAmountStoresThemAndShowsTheBonus) {
  game::camera& m = manager();
  m.gold = 100;
  m.sinrai = -5;
  // Adding 70 gives 2147483070, which is 577 below the int limit, so nothing is cut off here.
  m.ninki = 2147483000;  // no cap of the game's own
  network().report(eng::AdEventKind::Loaded);
  m.watchAds();
  EXPECT_EQ(network().shows(), 1);
  EXPECT_FALSE(shown("Canvas/situgi"));
  network().report(eng::AdEventKind::Opened);
  network().report(eng::AdEventKind::Started);
  // Opening and starting the video pay nothing; the amounts move only on the reward event.
  EXPECT_EQ(m.gold, 100);

  network().report(eng::AdEventKind::Rewarded);  // the network says 10 coins; the bonus is fixed
  EXPECT_EQ(m.gold, 170);
  EXPECT_EQ(m.sinrai, 65);
  EXPECT_EQ(m.ninki, 2147483070);
  EXPECT_EQ(store->getInt("gold", 0), 170);
  EXPECT_EQ(store->getInt("sinrai", 0), 65);
  EXPECT_EQ(store->getInt("ninki", 0), 2147483070);
  EXPECT_EQ(text("Canvas/goldtext"), "総売上 170");
  EXPECT_TRUE(shown("Canvas/situgi"));
  EXPECT_EQ(text("Canvas/situgi"), kBonusText);

  // The close reloads at once with the stored request; the routine adds a fresh one a second later.
  const std::uint64_t stored = lastSerial();
  network().report(eng::AdEventKind::Closed);
  ASSERT_EQ(loads(), 2u);
  EXPECT_EQ(lastSerial(), stored);
  run(1.1f);
  ASSERT_EQ(loads(), 3u);
  EXPECT_NE(lastSerial(), stored);

  // Reports do not advance the clock, so with the 1.1 seconds above this is 3.9 seconds after the
  // reward, and the next step makes it 4.1.
  run(2.8f);
  EXPECT_TRUE(shown("Canvas/situgi"));
  run(0.2f);
  EXPECT_FALSE(shown("Canvas/situgi"));
}

TEST_F(AdsTest, TheBonusHoldsEachAmountAtTheIntLimit) {
  constexpr int kMax = std::numeric_limits<int>::max();
  // The sum stops at the limit instead of wrapping: kMax - 10 would pass it by 60 and is held,
  // while kMax - 70 lands on it exactly. The lowest int shows that negative amounts take the plain
  // sum, -2147483648 + 70 = -2147483578.
  struct Case {
    int before, after;
  } cases[] = {{kMax - 10, kMax}, {kMax, kMax}, {kMax - 70, kMax}, {std::numeric_limits<int>::min(), -2147483578}};
  game::camera& m = manager();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    m.gold = m.sinrai = m.ninki = c.before;
    // Each round goes through load, press, reward and close, so every press has a loaded video of
    // its own.
    network().report(eng::AdEventKind::Loaded);
    m.watchAds();
    network().report(eng::AdEventKind::Rewarded);
    network().report(eng::AdEventKind::Closed);
    // The default 0 is not among the expected values, so a key that was never written fails too.
    for (const char* key : {"gold", "sinrai", "ninki"}) EXPECT_EQ(store->getInt(key, 0), c.after) << key;
    EXPECT_EQ(m.gold, c.after);
    EXPECT_EQ(m.ninki, c.after);
  }
}

TEST_F(AdsTest, VideoClosedBeforeItsRewardChangesNothingAndReloads) {
  game::camera& m = manager();
  m.gold = m.sinrai = m.ninki = 10;
  network().report(eng::AdEventKind::Loaded);
  m.watchAds();
  network().report(eng::AdEventKind::Closed);
  run(5.0f);
  EXPECT_EQ(m.gold, 10);
  EXPECT_EQ(m.sinrai, 10);
  EXPECT_EQ(m.ninki, 10);
  // Getting the default back shows that the key was never written, not merely that the amount
  // stayed the same.
  EXPECT_EQ(store->getInt("gold", -1), -1);
  EXPECT_FALSE(shown("Canvas/situgi"));
  // The start's request plus the reload on close. After a reward a third follows about a second
  // later; here five seconds bring none.
  EXPECT_EQ(loads(), 2u);
}

TEST_F(AdsTest, FailedLoadRetriesASecondLater) {
  network().report(eng::AdEventKind::FailedToLoad);
  // No load at 0.9 seconds and one at 1.1 places the retry at about a second, not at once on the
  // failure.
  run(0.9f);
  EXPECT_EQ(loads(), 1u);
  run(0.2f);
  EXPECT_EQ(loads(), 2u);
}

TEST_F(AdsTest, ReloadedSceneKeepsTheFirstServiceAndSubscribesNothingTwice) {
  // Kept to compare identity: after the reload the instance must be this same object, not a new
  // one from the loaded scene.
  game::ads* first = game::ads::instance.get();
  world.loadScene(0);
  world.frame(kFrame);
  world.frame(kFrame);
  EXPECT_EQ(game::ads::instance.get(), first);
  int services = 0;
  // Objects already marked for destruction may still be in the list, so they are left out of the
  // count.
  for (const auto& o : world.objects())
    if (!o->destroying() && o->getComponent<game::ads>()) ++services;
  EXPECT_EQ(services, 1);
  // Still one handler per event kind; a second would mean that the reload had subscribed again.
  for (std::size_t k = 0; k < eng::kAdEventKindCount; ++k)
    EXPECT_EQ(video().handlerCount(static_cast<eng::AdEventKind>(k)), 1u) << eng::adEventName(static_cast<eng::AdEventKind>(k));
  EXPECT_EQ(loads(), 1u) << "the copy took no part: no start, no request";

  // The kept service still works with the new scene's manager.
  game::camera& m = manager();
  network().report(eng::AdEventKind::Loaded);
  m.watchAds();
  network().report(eng::AdEventKind::Rewarded);
  // The new manager starts from 0, so exactly 70 shows that the reward reached it and was paid
  // once.
  EXPECT_EQ(m.gold, 70);
}

}  // namespace
