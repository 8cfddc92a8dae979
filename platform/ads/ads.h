// The ad platform the world owns: the main-thread queue, the shared rewarded
// video and the simulated network behind it (declared in that order so the
// network goes first).
#pragma once

#include <functional>

#include "platform/ads/main_thread_queue.h"
#include "platform/ads/rewarded_video.h"
#include "platform/ads/simulated_ad_network.h"

namespace eng {

class Ads {
 public:
  // Headless, the network is scripted (driven by the driver's `ad`); in the window it is timed.
  Ads(bool headless, std::function<bool()> reachable)
      : video(queue),
        network(video, headless ? SimulatedAdNetwork::Mode::Scripted : SimulatedAdNetwork::Mode::Timed,
                std::move(reachable)) {}

  MainThreadQueue queue;
  RewardedVideo video;
  SimulatedAdNetwork network;
};

}  // namespace eng
