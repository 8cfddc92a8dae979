// The window's ad network: a load succeeds one second later when the network is
// reachable, a shown video plays five seconds and then rewards and closes. The
// timer runs on a worker thread and its events reach the handlers through the
// main-thread queue. The driver's `ad EVENT` reports events here too.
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

#include "platform/ads/ad_network.h"

namespace eng {

struct AdTiming {
  std::chrono::steady_clock::duration loadDelay = std::chrono::seconds(1);
  std::chrono::steady_clock::duration playback = std::chrono::seconds(5);
};

class TimedAdNetwork final : public AdNetwork {
 public:
  // `reachable` is asked on the main thread when a load ends; without one the network is up.
  explicit TimedAdNetwork(RewardedVideo& video, std::function<bool()> reachable = {}, AdTiming timing = AdTiming());
  ~TimedAdNetwork() override;

  // A report of `closed` also ends a video that is playing.
  using AdNetwork::report;
  void report(AdNotice notice) override;

  void closeEarly() override;
  bool playing() const override;
  float playbackSecondsLeft() const override;
  std::vector<LoadRecord> loads() const override;
  int shows() const override;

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
