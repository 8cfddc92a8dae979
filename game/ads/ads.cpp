#include "game/ads/ads.h"

#include "build_settings.h"
#include "game/controls.h"
#include "game/text/texts.h"
#include "platform/ads/ads.h"
#include "platform/scene/world.h"
#include "platform/store/store.h"
#include "platform/system/system.h"

namespace game {

bool ads::rewardBasedEventHandlersSet = false;
eng::Ref<ads> ads::instance;

void ads::awake() {
  // A reloaded scene brings its own copy; the first service stays the only one.
  if (instance) {
    world().destroy(gameObject());
    return;
  }
  instance = this;
  world().keepAcrossLoads(gameObject());
}

void ads::start() {
  adid = settings::kAdUnitId;
  world().store().setInt("RunCount", 0);
  eng::RewardedVideo& video = world().ads().video;
  // The outcome of the SDK's start is not waited for.
  video.initialize([] {});
  rewardBasedVideo = &video;
  RequestRewardBasedVideo();
}

void ads::onDestroy() {
  // Only the live service holds subscriptions; it gives them back when the run ends,
  // so that a later world's service starts from a clean video.
  if (instance.get() != this) return;
  unsubscribeHandlers();
  instance.reset();
}

void ads::RequestRewardBasedVideo() {
  if (!rewardBasedVideo) return;
  adRequest = eng::AdRequest::Builder().build();
  if (!rewardBasedEventHandlersSet) {
    subscribeHandlers();
    rewardBasedEventHandlersSet = true;
  }
  rewardBasedVideo->loadAd(adRequest, adid);
}

void ads::subscribeHandlers() {
  eng::RewardedVideo& v = *rewardBasedVideo;
  using K = eng::AdEventKind;
  auto slot = [this](K k) -> eng::AdSubscription& { return subscriptions_[static_cast<int>(k)]; };
  slot(K::Loaded) = v.loaded.subscribe(
      [this](eng::RewardedVideo& s, const eng::AdEventArgs& a) { HandleRewardBasedVideoLoaded(s, a); });
  slot(K::FailedToLoad) = v.failedToLoad.subscribe(
      [this](eng::RewardedVideo& s, const eng::AdFailedToLoadEventArgs& a) { HandleRewardBasedVideoFailedToLoad(s, a); });
  slot(K::Opened) = v.opened.subscribe(
      [this](eng::RewardedVideo& s, const eng::AdEventArgs& a) { HandleRewardBasedVideoOpened(s, a); });
  slot(K::Started) = v.started.subscribe(
      [this](eng::RewardedVideo& s, const eng::AdEventArgs& a) { HandleRewardBasedVideoStarted(s, a); });
  slot(K::Rewarded) = v.rewarded.subscribe(
      [this](eng::RewardedVideo& s, const eng::Reward& a) { HandleRewardBasedVideoRewarded(s, a); });
  slot(K::Closed) = v.closed.subscribe(
      [this](eng::RewardedVideo& s, const eng::AdEventArgs& a) { HandleRewardBasedVideoClosed(s, a); });
  slot(K::LeftApplication) = v.leftApplication.subscribe(
      [this](eng::RewardedVideo& s, const eng::AdEventArgs& a) { HandleRewardBasedVideoLeftApplication(s, a); });
}

void ads::unsubscribeHandlers() {
  if (!rewardBasedVideo || !rewardBasedEventHandlersSet) return;
  eng::RewardedVideo& v = *rewardBasedVideo;
  using K = eng::AdEventKind;
  auto token = [this](K k) { return subscriptions_[static_cast<int>(k)]; };
  v.loaded.unsubscribe(token(K::Loaded));
  v.failedToLoad.unsubscribe(token(K::FailedToLoad));
  v.opened.unsubscribe(token(K::Opened));
  v.started.unsubscribe(token(K::Started));
  v.rewarded.unsubscribe(token(K::Rewarded));
  v.closed.unsubscribe(token(K::Closed));
  v.leftApplication.unsubscribe(token(K::LeftApplication));
  for (eng::AdSubscription& s : subscriptions_) s = 0;
  rewardBasedEventHandlersSet = false;
}

void ads::Show(std::function<void()> handler) {
  if (rewardBasedVideo && rewardBasedVideo->isLoaded()) {
    rewardedHandler = std::move(handler);
    rewardBasedVideo->show();
    return;
  }
  // Nothing to play: say so for a while and fetch one once the network allows.
  show(situgi, true);
  setLabel(situgi, text(kNotLoadedMessage));
  world().invoke(*this, "we", 4.0f);
  world().startRoutine(*this, _waitConnectReward());
}

eng::Routine ads::_waitConnectReward() {
  for (;;) {
    co_await eng::WaitSeconds{1};
    if (world().system().reachability() != eng::Reachability::NotReachable) {
      RequestRewardBasedVideo();
      co_return;
    }
  }
}

void ads::we() {
  show(situgi, false);
}

void ads::HandleRewardBasedVideoLoaded(eng::RewardedVideo&, const eng::AdEventArgs&) {}

void ads::HandleRewardBasedVideoFailedToLoad(eng::RewardedVideo&, const eng::AdFailedToLoadEventArgs&) {
  world().startRoutine(*this, _waitConnectReward());
}

void ads::HandleRewardBasedVideoOpened(eng::RewardedVideo&, const eng::AdEventArgs&) {}

void ads::HandleRewardBasedVideoStarted(eng::RewardedVideo&, const eng::AdEventArgs&) {}

void ads::HandleRewardBasedVideoRewarded(eng::RewardedVideo&, const eng::Reward&) {
  // The bonus is fixed; what the network says the reward is does not matter.
  if (rewardedHandler) rewardedHandler();
  world().startRoutine(*this, _waitConnectReward());
}

void ads::HandleRewardBasedVideoClosed(eng::RewardedVideo&, const eng::AdEventArgs&) {
  // Reloads with the stored request rather than building a new one.
  if (rewardBasedVideo && !rewardBasedVideo->isLoaded()) rewardBasedVideo->loadAd(adRequest, adid);
}

void ads::HandleRewardBasedVideoLeftApplication(eng::RewardedVideo&, const eng::AdEventArgs&) {}

}  // namespace game
