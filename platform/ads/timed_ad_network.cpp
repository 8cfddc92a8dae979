/*
 * Loads and shows queue timers under one mutex, and a worker thread sleeps until the earliest is
 * due. The end of playback is posted as a reward followed by a close, while a finished load first
 * hops to the main thread, where its outcome is decided. Closing a playing video moves a
 * generation number on instead of removing its timer, so the stale timer is dropped when it fires.
 */
#include "platform/ads/timed_ad_network.h"

#include <algorithm>
#include <utility>

#include "platform/ads/main_thread_queue.h"

namespace eng {

TimedAdNetwork::TimedAdNetwork(RewardedVideo& video, std::function<bool()> reachable, AdTiming timing)
    : AdNetwork(video), reachable_(std::move(reachable)), timing_(timing) {
  worker_ = std::thread([this] { run(); });
}

TimedAdNetwork::~TimedAdNetwork() {
  {
    std::lock_guard lock(mutex_);
    // Set under the lock: the worker holds it from testing this flag until it sleeps, so the
    // wake-up cannot fall in between.
    stopping_ = true;
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
}

void TimedAdNetwork::report(AdNotice notice) {
  if (notice.kind == AdEventKind::Closed) {
    std::lock_guard lock(mutex_);
    if (playing_) {
      playing_ = false;
      ++playbackGeneration_;
    }
  }
  // The lock is released first, because on the main thread the handlers run at once, and one that
  // calls load or show would lock the same mutex again.
  video_.raise(std::move(notice));
}

void TimedAdNetwork::closeEarly() {
  std::lock_guard lock(mutex_);
  if (!playing_) return;
  playing_ = false;
  ++playbackGeneration_;  // the pending end of playback no longer counts
  video_.post(defaultNotice(AdEventKind::Closed));
}

bool TimedAdNetwork::playing() const {
  std::lock_guard lock(mutex_);
  return playing_;
}

float TimedAdNetwork::playbackSecondsLeft() const {
  std::lock_guard lock(mutex_);
  if (!playing_) return 0;
  auto left = std::chrono::duration<float>(playbackEnd_ - std::chrono::steady_clock::now()).count();
  return std::max(left, 0.0f);
}

std::vector<TimedAdNetwork::LoadRecord> TimedAdNetwork::loads() const {
  std::lock_guard lock(mutex_);
  return loads_;
}

int TimedAdNetwork::shows() const {
  std::lock_guard lock(mutex_);
  return shows_;
}

void TimedAdNetwork::load(const AdRequest& request, const std::string& unitId) {
  std::lock_guard lock(mutex_);
  loads_.push_back({request.serial(), unitId});
  timers_.push_back({std::chrono::steady_clock::now() + timing_.loadDelay, false, 0});
  wake_.notify_all();
}

void TimedAdNetwork::show() {
  std::lock_guard lock(mutex_);
  ++shows_;
  if (playing_) return;
  playing_ = true;
  playbackEnd_ = std::chrono::steady_clock::now() + timing_.playback;
  // Posted under the lock, so the end of playback cannot be queued before them.
  video_.post(defaultNotice(AdEventKind::Opened));
  video_.post(defaultNotice(AdEventKind::Started));
  // A first show stores 1 here; closing early makes the counter 2 and a second show 3, so the old
  // timer's 1 cannot end the new video.
  timers_.push_back({playbackEnd_, true, ++playbackGeneration_});
  wake_.notify_all();
}

void TimedAdNetwork::run() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (timers_.empty()) {
      wake_.wait(lock, [this] { return stopping_ || !timers_.empty(); });
      continue;
    }
    auto next = std::min_element(timers_.begin(), timers_.end(),
                                 [](const Timer& a, const Timer& b) { return a.due < b.due; });
    if (std::chrono::steady_clock::now() < next->due) {
      // Woken early by a new timer or by stopping; either way look again.
      wake_.wait_until(lock, next->due);
      continue;
    }
    Timer due = *next;
    timers_.erase(next);
    fire(due);
  }
}

void TimedAdNetwork::fire(const Timer& timer) {
  if (timer.playbackEnd) {
    if (!playing_ || timer.playbackGeneration != playbackGeneration_) return;
    playing_ = false;
    video_.post(defaultNotice(AdEventKind::Rewarded));
    video_.post(defaultNotice(AdEventKind::Closed));
    return;
  }
  // Reachability is the engine's state, so it is read on the main thread.
  video_.queue().post([this, alive = std::weak_ptr<char>(alive_)] {
    // The queued call may run after this network is destroyed; the expired weak reference then
    // skips finishLoad.
    if (alive.lock()) finishLoad();
  });
}

void TimedAdNetwork::finishLoad() {
  // An empty function counts as reachable.
  bool up = !reachable_ || reachable_();
  if (up)
    video_.raise(defaultNotice(AdEventKind::Loaded));
  else
    video_.raise({AdEventKind::FailedToLoad, "simulated network: not reachable", {}});
}

}  // namespace eng
