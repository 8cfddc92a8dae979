// The network behind the rewarded video, as the engine, the driver and the
// front ends see it. The program's composer picks one: the timed network for the
// window, the scripted one for headless runs and tests; a browser build brings
// its own.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ads/rewarded_video.h"

namespace eng {

class AdNetwork : public AdBackend {
 public:
  struct LoadRecord {
    std::uint64_t requestSerial = 0;
    std::string unitId;
  };

  // Attaches itself to `video`, which must outlive it.
  explicit AdNetwork(RewardedVideo& video);
  ~AdNetwork() override;
  AdNetwork(const AdNetwork&) = delete;
  AdNetwork& operator=(const AdNetwork&) = delete;

  // Raises an event as if the network had reported it (the driver's `ad`).
  void report(AdEventKind kind);
  virtual void report(AdNotice notice);

  // The close button of a playing video: it closes without a reward.
  virtual void closeEarly() = 0;
  // For a front end that shows the video full screen.
  virtual bool playing() const = 0;
  virtual float playbackSecondsLeft() const = 0;

  // Every load and show asked of the network so far.
  virtual std::vector<LoadRecord> loads() const = 0;
  virtual int shows() const = 0;

 protected:
  // What the simulated networks report for an event they raise themselves.
  static AdNotice defaultNotice(AdEventKind kind);

  RewardedVideo& video_;
};

// Makes the network behind `video`; `reachable` tells, on the main thread,
// whether the host is online now.
using AdNetworkFactory =
    std::function<std::unique_ptr<AdNetwork>(RewardedVideo& video, std::function<bool()> reachable)>;

}  // namespace eng
