// Calls handed from any thread to the engine's main thread. The frame loop
// drains the queue at the start of each frame, so whatever a worker posts runs
// on the main thread, between frames, in the order it was posted.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace eng {

class MainThreadQueue {
 public:
  // The thread that constructs the queue is the main thread.
  MainThreadQueue();
  MainThreadQueue(const MainThreadQueue&) = delete;
  MainThreadQueue& operator=(const MainThreadQueue&) = delete;

  // Safe from any thread.
  void post(std::function<void()> call);

  // Runs the calls queued so far, oldest first, on the calling thread, which
  // must be the main thread. Calls posted while draining wait for the next
  // drain, so a call that posts again cannot keep a frame from ending. If a
  // call throws, the calls after it stay queued and the exception propagates.
  // Returns how many calls ran.
  std::size_t drain();

  std::size_t pending() const;

  // Blocks until at least one call is queued or the timeout passes; true when
  // something is queued. For front ends that idle between events, and tests.
  bool waitForPending(std::chrono::steady_clock::duration timeout) const;

  bool onMainThread() const { return std::this_thread::get_id() == mainThread_; }
  std::thread::id mainThread() const { return mainThread_; }

 private:
  const std::thread::id mainThread_;
  mutable std::mutex mutex_;
  mutable std::condition_variable posted_;
  std::deque<std::function<void()>> calls_;
};

}  // namespace eng
