// The rewarded-video service: keeps a video loaded through the SDK and shows it on
// request. The first service made lives for the whole run; the copy that a
// reloaded scene brings removes itself.
#pragma once

#include <functional>
#include <string>

#include "platform/ads/rewarded_video.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"
#include "platform/scene/ref.h"
#include "platform/time/routine.h"

namespace eng {
template <class T>
class TypeBuilder;
}

namespace game {

class ads : public eng::Component {
 public:
  static void describe(eng::TypeBuilder<ads>& t);

  // The text key of the message shown when a video is asked for before one is loaded.
  static constexpr const char* kNotLoadedMessage = "ads.notLoaded";

  // --- fields, in the order the registry lists them ---
 private:
  std::string adid;  // the ad unit sent with every load

 public:
  eng::Ref<eng::GameObject> situgi;  // the not-loaded message label

 private:
  eng::AdRequest adRequest;                       // sent again by the reload after a close
  eng::RewardedVideo* rewardBasedVideo = nullptr;  // the SDK's one rewarded-video object
  std::function<void()> rewardedHandler;          // runs when the shown video rewards
  static bool rewardBasedEventHandlersSet;

 public:
  static eng::Ref<ads> instance;  // the live service

  // --- engine steps ---
  void awake() override;  // the first service becomes `instance`; a later copy removes itself
  void start() override;
  void onDestroy() override;

  // Plays the loaded video, `handler` running at its reward; without one, says so.
  void Show(std::function<void()> handler);

  // --- the SDK's events ---
  void HandleRewardBasedVideoLoaded(eng::RewardedVideo& sender, const eng::AdEventArgs& args);
  void HandleRewardBasedVideoFailedToLoad(eng::RewardedVideo& sender, const eng::AdFailedToLoadEventArgs& args);
  void HandleRewardBasedVideoOpened(eng::RewardedVideo& sender, const eng::AdEventArgs& args);
  void HandleRewardBasedVideoStarted(eng::RewardedVideo& sender, const eng::AdEventArgs& args);
  void HandleRewardBasedVideoRewarded(eng::RewardedVideo& sender, const eng::Reward& args);
  void HandleRewardBasedVideoClosed(eng::RewardedVideo& sender, const eng::AdEventArgs& args);
  void HandleRewardBasedVideoLeftApplication(eng::RewardedVideo& sender, const eng::AdEventArgs& args);

 private:
  void RequestRewardBasedVideo();
  // Waits until the network is reachable, then requests a video.
  eng::Routine _waitConnectReward();
  void we();  // hides the message label
  void subscribeHandlers();
  void unsubscribeHandlers();

  // Subscription tokens, so that the live service can take its handlers back.
  eng::AdSubscription subscriptions_[eng::kAdEventKindCount] = {};
};

}  // namespace game
