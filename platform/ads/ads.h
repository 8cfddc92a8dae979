// The ad platform the world owns: the main-thread queue, the shared rewarded
// video and the network behind it (declared in that order so the network goes
// first).
#pragma once

#include <functional>
#include <memory>

#include "platform/ads/ad_network.h"
#include "platform/ads/main_thread_queue.h"
#include "platform/ads/rewarded_video.h"
#include "platform/ads/scripted_ad_network.h"

namespace eng {

class Ads {
 public:
  // Without a factory the network is the scripted one.
  Ads(const AdNetworkFactory& makeNetwork, std::function<bool()> reachable)
      : video(queue),
        network_(makeNetwork ? makeNetwork(video, std::move(reachable)) : std::make_unique<ScriptedAdNetwork>(video)) {}

  AdNetwork& network() { return *network_; }

  MainThreadQueue queue;
  RewardedVideo video;

 private:
  std::unique_ptr<AdNetwork> network_;
};

}  // namespace eng
