/*
 * Checks that ad events reach their handlers on the thread that drains the main-thread queue, in
 * order and at the right moment. The first tests drive the queue alone; later ones raise events on
 * a RewardedVideo, by hand or through a scripted or timed network, and compare what a Recorder has
 * collected. The test thread plays the main thread, so nothing queued runs until a test calls
 * drain or pumpUntil. The handlers append to plain vectors and counters without locks, which holds
 * only while they run on that one thread.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/ads/main_thread_queue.h"
#include "platform/ads/rewarded_video.h"
#include "platform/ads/scripted_ad_network.h"
#include "platform/ads/timed_ad_network.h"

namespace {

using namespace std::chrono_literals;
using eng::AdEventKind;
using eng::AdNotice;
using eng::MainThreadQueue;
using eng::RewardedVideo;
using eng::ScriptedAdNetwork;
using eng::TimedAdNetwork;

// Joining the worker first makes the five calls certainly queued, so an empty `ran` shows that
// posting runs nothing by itself. The last drain returns 0 because a call leaves the queue when it
// has run.
TEST(MainThreadQueue, RunsPostsFromOtherThreadsOnlyWhenDrainedInOrder) {
  MainThreadQueue queue;
  std::vector<int> ran;
  std::vector<std::thread::id> threads;
  std::thread worker([&] {
    for (int i = 0; i < 5; ++i)
      queue.post([&, i] {
        ran.push_back(i);
        threads.push_back(std::this_thread::get_id());
      });
  });
  worker.join();
  EXPECT_TRUE(ran.empty());
  EXPECT_EQ(queue.pending(), 5u);

  EXPECT_EQ(queue.drain(), 5u);
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3, 4}));
  for (auto id : threads) EXPECT_EQ(id, std::this_thread::get_id());
  EXPECT_EQ(queue.drain(), 0u);
}

TEST(MainThreadQueue, CallsPostedWhileDrainingWaitForTheNextDrain) {
  MainThreadQueue queue;
  std::vector<std::string> ran;
  queue.post([&] {
    ran.push_back("first");
    queue.post([&] { ran.push_back("posted during drain"); });
  });
  queue.post([&] { ran.push_back("second"); });
  // A drain takes on just the calls that were waiting when it began, so it reports 2 although a
  // third was posted meanwhile. Otherwise a call that posts itself again could keep one drain from
  // ever returning.
  EXPECT_EQ(queue.drain(), 2u);
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(queue.drain(), 1u);
  EXPECT_EQ(ran.back(), "posted during drain");
}

TEST(MainThreadQueue, ThrowingCallKeepsTheRestQueued) {
  MainThreadQueue queue;
  std::vector<int> ran;
  queue.post([&] { ran.push_back(1); });
  queue.post([] { throw std::runtime_error("boom"); });
  queue.post([&] { ran.push_back(3); });
  EXPECT_THROW(queue.drain(), std::runtime_error);
  EXPECT_EQ(ran, (std::vector<int>{1}));
  // The throwing call itself is used up: of three calls the first ran, the second left the queue
  // with its exception, and only the third remains to be counted.
  EXPECT_EQ(queue.drain(), 1u);
  EXPECT_EQ(ran, (std::vector<int>{1, 3}));
}

// Records every event with the thread its handler ran on.
struct Recorder {
  struct Entry {
    AdEventKind kind;
    std::thread::id thread;
    std::string message;
    eng::Reward reward;
  };
  std::vector<Entry> entries;

  // Attaches one handler per event. They capture this recorder's address, so it must stay in place
  // while the video can still raise events.
  void subscribeAll(RewardedVideo& video) {
    auto note = [this](AdEventKind kind) {
      return [this, kind](RewardedVideo&, const eng::AdEventArgs&) {
        entries.push_back({kind, std::this_thread::get_id(), {}, {}});
      };
    };
    video.loaded.subscribe(note(AdEventKind::Loaded));
    video.failedToLoad.subscribe([this](RewardedVideo&, const eng::AdFailedToLoadEventArgs& a) {
      entries.push_back({AdEventKind::FailedToLoad, std::this_thread::get_id(), a.message, {}});
    });
    video.opened.subscribe(note(AdEventKind::Opened));
    video.started.subscribe(note(AdEventKind::Started));
    video.rewarded.subscribe([this](RewardedVideo&, const eng::Reward& r) {
      entries.push_back({AdEventKind::Rewarded, std::this_thread::get_id(), {}, r});
    });
    video.closed.subscribe(note(AdEventKind::Closed));
    video.leftApplication.subscribe(note(AdEventKind::LeftApplication));
  }
  std::vector<AdEventKind> kinds() const {
    std::vector<AdEventKind> out;
    for (auto& e : entries) out.push_back(e.kind);
    return out;
  }
  bool has(AdEventKind kind) const {
    for (auto& e : entries)
      if (e.kind == kind) return true;
    return false;
  }
};

// Drains until `done` holds; the deadline only guards against a hang.
bool pumpUntil(MainThreadQueue& queue, const std::function<bool()>& done) {
  auto deadline = std::chrono::steady_clock::now() + 20s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    // The wait is capped at 50 ms so that `done` and the deadline are looked at again even when
    // nothing is posted. `done` is also tested before the first wait, so a condition that already
    // holds returns at once without draining.
    queue.waitForPending(50ms);
    queue.drain();
  }
  return true;
}

// The queue is declared before the video, which is built on it and so must also be destroyed
// first. Each test gets a fresh fixture, so entries[0] is that test's first event, and the
// recorder's handlers are subscribed ahead of the test's own.
struct AdsFixture : ::testing::Test {
  MainThreadQueue queue;
  RewardedVideo video{queue};
  Recorder rec;
  void SetUp() override { rec.subscribeAll(video); }
};

TEST_F(AdsFixture, EventsRaisedOffTheMainThreadRunOnItDuringDrainInOrder) {
  std::thread network([&] {
    video.raise({AdEventKind::Loaded, {}, {}});
    video.raise({AdEventKind::FailedToLoad, "no fill", {}});
    video.raise({AdEventKind::Opened, {}, {}});
    video.raise({AdEventKind::Started, {}, {}});
    video.raise({AdEventKind::Rewarded, {}, {"gems", 3.5}});
    video.raise({AdEventKind::Closed, {}, {}});
    video.raise({AdEventKind::LeftApplication, {}, {}});
  });
  network.join();
  EXPECT_TRUE(rec.entries.empty());
  EXPECT_FALSE(video.isLoaded());

  queue.drain();
  // ASSERT rather than EXPECT, because the indexes 1 and 4 below are only valid when all seven
  // entries are there.
  ASSERT_EQ(rec.kinds(),
            (std::vector<AdEventKind>{AdEventKind::Loaded, AdEventKind::FailedToLoad, AdEventKind::Opened,
                                      AdEventKind::Started, AdEventKind::Rewarded, AdEventKind::Closed,
                                      AdEventKind::LeftApplication}));
  for (auto& e : rec.entries) EXPECT_EQ(e.thread, std::this_thread::get_id());
  EXPECT_EQ(rec.entries[1].message, "no fill");
  EXPECT_EQ(rec.entries[4].reward.type, "gems");
  EXPECT_EQ(rec.entries[4].reward.amount, 3.5);
}

TEST_F(AdsFixture, LoadedStateIsVisibleToHandlers) {
  std::vector<bool> seen;
  video.loaded.subscribe([&](RewardedVideo& sender, const eng::AdEventArgs&) { seen.push_back(sender.isLoaded()); });
  video.closed.subscribe([&](RewardedVideo& sender, const eng::AdEventArgs&) { seen.push_back(sender.isLoaded()); });
  // Raised on the test thread, so the handlers run inside raise and no drain is needed. The flag
  // must be updated before the handlers are called: it reads true within Loaded and false within
  // Closed.
  video.raise({AdEventKind::Loaded, {}, {}});
  video.raise({AdEventKind::Closed, {}, {}});
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}

TEST_F(AdsFixture, ScriptedNetworkOnlyReports) {
  ScriptedAdNetwork net(video);
  auto request = eng::AdRequest::Builder().build();
  video.loadAd(request, "unit-1");
  video.show();  // nothing loaded: ignored
  EXPECT_EQ(queue.pending(), 0u);
  EXPECT_TRUE(rec.entries.empty());
  ASSERT_EQ(net.loads().size(), 1u);
  EXPECT_EQ(net.loads()[0].requestSerial, request.serial());
  EXPECT_EQ(net.loads()[0].unitId, "unit-1");
  EXPECT_EQ(net.shows(), 0);

  net.report(AdEventKind::Loaded);  // from the main thread: at once
  EXPECT_EQ(rec.kinds(), (std::vector<AdEventKind>{AdEventKind::Loaded}));
  EXPECT_TRUE(video.isLoaded());

  video.show();
  EXPECT_EQ(net.shows(), 1);
  EXPECT_FALSE(video.isLoaded());
  EXPECT_FALSE(net.playing());
  EXPECT_EQ(queue.pending(), 0u);

  for (auto kind : {AdEventKind::Opened, AdEventKind::Started, AdEventKind::Rewarded, AdEventKind::Closed,
                    AdEventKind::LeftApplication, AdEventKind::FailedToLoad})
    net.report(kind);
  // One Loaded from before plus the six reported here. Index 3 is therefore Rewarded (after
  // Loaded, Opened and Started) and index 6 FailedToLoad; both must carry content although report
  // was given only a kind.
  EXPECT_EQ(rec.kinds().size(), 7u);
  EXPECT_FALSE(rec.entries[3].reward.type.empty());
  EXPECT_FALSE(rec.entries[6].message.empty());
}

TEST_F(AdsFixture, BadLoadsFailWithAReason) {
  ScriptedAdNetwork net(video);
  // A default-constructed request and an empty unit id are both refused before the network records
  // them, which is why loads() is empty at the end. The failures are queued even though the calls
  // come from the main thread.
  video.loadAd(eng::AdRequest(), "unit-1");
  video.loadAd(eng::AdRequest::Builder().build(), "");
  EXPECT_TRUE(rec.entries.empty());  // reported later, like any outcome
  queue.drain();
  ASSERT_EQ(rec.entries.size(), 2u);
  EXPECT_NE(rec.entries[0].message.find("not built"), std::string::npos) << rec.entries[0].message;
  EXPECT_NE(rec.entries[1].message.find("ad unit"), std::string::npos) << rec.entries[1].message;
  EXPECT_TRUE(net.loads().empty());
}

TEST_F(AdsFixture, TimedLoadFollowsReachability) {
  std::atomic<bool> reachable{true};
  std::vector<std::thread::id> reachabilityThreads;
  TimedAdNetwork net(
      video,
      [&] {
        reachabilityThreads.push_back(std::this_thread::get_id());
        return reachable.load();
      },
      {5ms, 5ms});
  auto request = eng::AdRequest::Builder().build();

  video.loadAd(request, "unit-1");
  ASSERT_TRUE(pumpUntil(queue, [&] { return !rec.entries.empty(); }));
  EXPECT_EQ(rec.kinds(), (std::vector<AdEventKind>{AdEventKind::Loaded}));
  EXPECT_TRUE(video.isLoaded());

  // The second load fails and must also clear the loaded state left by the first, so that an old
  // ad is not taken as ready.
  reachable = false;
  video.loadAd(request, "unit-1");
  ASSERT_TRUE(pumpUntil(queue, [&] { return rec.entries.size() == 2; }));
  EXPECT_EQ(rec.entries[1].kind, AdEventKind::FailedToLoad);
  EXPECT_NE(rec.entries[1].message.find("not reachable"), std::string::npos);
  EXPECT_FALSE(video.isLoaded());

  for (auto& e : rec.entries) EXPECT_EQ(e.thread, std::this_thread::get_id());
  ASSERT_EQ(reachabilityThreads.size(), 2u);
  for (auto id : reachabilityThreads) EXPECT_EQ(id, std::this_thread::get_id());
}

TEST_F(AdsFixture, TimedVideoPlaysToItsRewardThenCloses) {
  TimedAdNetwork net(video, {}, {1ms, 5ms});
  video.loadAd(eng::AdRequest::Builder().build(), "unit-1");
  ASSERT_TRUE(pumpUntil(queue, [&] { return video.isLoaded(); }));

  video.show();
  EXPECT_FALSE(video.isLoaded());
  EXPECT_EQ(rec.kinds().size(), 1u);  // nothing runs inside show()
  ASSERT_TRUE(pumpUntil(queue, [&] { return rec.has(AdEventKind::Closed); }));
  EXPECT_EQ(rec.kinds(), (std::vector<AdEventKind>{AdEventKind::Loaded, AdEventKind::Opened, AdEventKind::Started,
                                                   AdEventKind::Rewarded, AdEventKind::Closed}));
  for (auto& e : rec.entries) EXPECT_EQ(e.thread, std::this_thread::get_id());
  EXPECT_FALSE(net.playing());
  EXPECT_FALSE(video.isLoaded());
}

TEST_F(AdsFixture, CloseButtonEndsWithoutReward) {
  // With an hour of playback the reward cannot come due during the test, so Closed can only come
  // from closeEarly. The hour is also the 3600 seconds used as the upper bound below.
  TimedAdNetwork net(video, {}, {1ms, 1h});
  video.loadAd(eng::AdRequest::Builder().build(), "unit-1");
  ASSERT_TRUE(pumpUntil(queue, [&] { return video.isLoaded(); }));

  video.show();
  EXPECT_TRUE(net.playing());
  EXPECT_GT(net.playbackSecondsLeft(), 0.0f);
  EXPECT_LE(net.playbackSecondsLeft(), 3600.0f);

  net.closeEarly();
  EXPECT_FALSE(net.playing());
  EXPECT_EQ(net.playbackSecondsLeft(), 0.0f);
  ASSERT_TRUE(pumpUntil(queue, [&] { return rec.has(AdEventKind::Closed); }));
  EXPECT_EQ(rec.kinds(), (std::vector<AdEventKind>{AdEventKind::Loaded, AdEventKind::Opened, AdEventKind::Started,
                                                   AdEventKind::Closed}));
  net.closeEarly();  // already closed: no second event
  queue.drain();
  EXPECT_EQ(rec.kinds().size(), 4u);
}

TEST_F(AdsFixture, SubscribeAndUnsubscribeByToken) {
  EXPECT_EQ(video.handlerCount(AdEventKind::Loaded), 1u);  // the recorder's
  int a = 0, b = 0;
  auto tokenA = video.loaded.subscribe([&](RewardedVideo&, const eng::AdEventArgs&) { ++a; });
  auto tokenB = video.loaded.subscribe([&](RewardedVideo& sender, const eng::AdEventArgs&) {
    ++b;
    sender.loaded.unsubscribe(tokenA);  // takes effect within this very event
  });
  EXPECT_NE(tokenA, tokenB);
  // The recorder's handler, A and B make 3. After the first event A is gone, leaving 2, and once B
  // is removed a second event raises neither counter, so a + b stays 2.
  EXPECT_EQ(video.handlerCount(AdEventKind::Loaded), 3u);
  for (auto kind : {AdEventKind::FailedToLoad, AdEventKind::Opened, AdEventKind::Started, AdEventKind::Rewarded,
                    AdEventKind::Closed, AdEventKind::LeftApplication})
    EXPECT_EQ(video.handlerCount(kind), 1u);

  video.raise({AdEventKind::Loaded, {}, {}});
  EXPECT_EQ(a, 1);  // subscribed before B, so it ran before B removed it
  EXPECT_EQ(b, 1);
  EXPECT_EQ(video.handlerCount(AdEventKind::Loaded), 2u);

  EXPECT_TRUE(video.loaded.unsubscribe(tokenB));
  EXPECT_FALSE(video.loaded.unsubscribe(tokenB));
  EXPECT_FALSE(video.closed.unsubscribe(999));
  video.raise({AdEventKind::Loaded, {}, {}});
  EXPECT_EQ(a + b, 2);
  EXPECT_THROW(video.opened.subscribe({}), std::invalid_argument);
}

TEST_F(AdsFixture, UnsubscribedDuringEventIsSkipped) {
  int later = 0;
  // Declared before both handlers because the first captures it by reference; its real value is
  // set by the second subscribe and read when the event runs.
  eng::AdSubscription lateToken = 0;
  video.closed.subscribe([&](RewardedVideo& sender, const eng::AdEventArgs&) { sender.closed.unsubscribe(lateToken); });
  lateToken = video.closed.subscribe([&](RewardedVideo&, const eng::AdEventArgs&) { ++later; });
  video.raise({AdEventKind::Closed, {}, {}});
  // Dispatch has to check that a handler is still subscribed just before calling it; walking a
  // copy made at the start would give 1.
  EXPECT_EQ(later, 0);
}

TEST(AdsSdk, InitializeCompletesOnALaterDrain) {
  MainThreadQueue queue;
  RewardedVideo video(queue);
  bool done = false;
  video.initialize([&] { done = true; });
  EXPECT_TRUE(video.initialized());
  EXPECT_FALSE(done);
  queue.drain();
  EXPECT_TRUE(done);
}

TEST(AdsSdk, EventsQueuedForADestroyedVideoAreDropped) {
  MainThreadQueue queue;
  int ran = 0;
  {
    RewardedVideo video(queue);
    video.loaded.subscribe([&](RewardedVideo&, const eng::AdEventArgs&) { ++ran; });
    // post queues even on the main thread, unlike raise, so the event is still waiting when the
    // video goes out of scope.
    video.post({AdEventKind::Loaded, {}, {}});
  }
  // The queued call still runs and is counted as 1; it just must not reach the handlers of the
  // destroyed video.
  EXPECT_EQ(queue.drain(), 1u);
  EXPECT_EQ(ran, 0);
}

TEST(AdsSdk, RequestsAndEventNames) {
  auto r1 = eng::AdRequest::Builder().build();
  auto r2 = eng::AdRequest::Builder().build();
  EXPECT_TRUE(r1.built());
  EXPECT_NE(r1.serial(), r2.serial());
  EXPECT_FALSE(eng::AdRequest().built());

  for (std::size_t i = 0; i < eng::kAdEventKindCount; ++i) {
    auto kind = static_cast<AdEventKind>(i);
    EXPECT_EQ(eng::parseAdEvent(eng::adEventName(kind)), kind);
  }
  // Pins two spellings that differ from the enumerators' names. "Loaded", spelled like its
  // enumerator, is refused, and text that names no event gives an empty optional rather than a
  // default kind.
  EXPECT_EQ(eng::parseAdEvent("left"), AdEventKind::LeftApplication);
  EXPECT_EQ(eng::parseAdEvent("failed"), AdEventKind::FailedToLoad);
  EXPECT_FALSE(eng::parseAdEvent("Loaded").has_value());
  EXPECT_FALSE(eng::parseAdEvent("").has_value());
}

}  // namespace
