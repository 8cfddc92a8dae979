// The ad network behind RewardedVideo. Scripted (headless): it does nothing by
// itself and the driver's `ad EVENT` reports events. Timed (window): a load
// succeeds one second later when the network is reachable, a shown video plays
// five seconds and then rewards and closes; the timer runs on a worker thread
// and its events reach the handlers through the main-thread queue.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/ads/rewarded_video.h"

namespace eng {

struct AdTiming {
  std::chrono::steady_clock::duration loadDelay = std::chrono::seconds(1);
  std::chrono::steady_clock::duration playback = std::chrono::seconds(5);
};

class SimulatedAdNetwork final : public AdBackend {
 public:
  enum class Mode { Scripted, Timed };

  struct LoadRecord {
    std::uint64_t requestSerial = 0;
    std::string unitId;
  };

  // Attaches itself to `video`, which must outlive it. `reachable` is asked on
  // the main thread when a timed load ends; without one the network is up.
  SimulatedAdNetwork(RewardedVideo& video, Mode mode, std::function<bool()> reachable = {},
                     AdTiming timing = AdTiming());
  ~SimulatedAdNetwork() override;
  SimulatedAdNetwork(const SimulatedAdNetwork&) = delete;
  SimulatedAdNetwork& operator=(const SimulatedAdNetwork&) = delete;

  Mode mode() const { return mode_; }

  // Raises an event as if the network had reported it, in either mode. A
  // report of `closed` also ends a timed video that is playing.
  void report(AdEventKind kind);
  void report(AdNotice notice);

  // The close button of the playing video: it closes without a reward.
  void closeEarly();
  // For the window's full-screen video.
  bool playing() const;
  float playbackSecondsLeft() const;

  // Every load and show asked of the network so far, in either mode.
  std::vector<LoadRecord> loads() const;
  int shows() const;

  void load(const AdRequest& request, const std::string& unitId) override;
  void show() override;

 private:
  struct Timer {
    std::chrono::steady_clock::time_point due;
    bool playbackEnd = false;  // otherwise a load finishing
    std::uint64_t playbackGeneration = 0;
  };

  void run();
  void fire(const Timer& timer);  // worker thread, lock held
  void finishLoad();              // main thread

  RewardedVideo& video_;
  const Mode mode_;
  const std::function<bool()> reachable_;
  const AdTiming timing_;

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<Timer> timers_;
  bool stopping_ = false;
  bool playing_ = false;
  std::uint64_t playbackGeneration_ = 0;
  std::chrono::steady_clock::time_point playbackEnd_;
  std::vector<LoadRecord> loads_;
  int shows_ = 0;

  std::shared_ptr<char> alive_ = std::make_shared<char>();
  std::thread worker_;
};

}  // namespace eng
