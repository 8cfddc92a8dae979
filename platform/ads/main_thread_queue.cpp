/*
 * Worker threads append calls under the mutex, and the main thread takes the whole batch and runs
 * it with the mutex released. A call may therefore post again without deadlock, and what it posts
 * waits for the next drain.
 */
#include "platform/ads/main_thread_queue.h"

#include <cassert>
#include <utility>

namespace eng {

MainThreadQueue::MainThreadQueue() : mainThread_(std::this_thread::get_id()) {}

void MainThreadQueue::post(std::function<void()> call) {
  if (!call) return;
  {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
  }
  posted_.notify_all();
}

std::size_t MainThreadQueue::drain() {
  assert(onMainThread() && "MainThreadQueue::drain called off the main thread");
  std::unique_lock lock(mutex_);
  // Most frames have nothing to run, and even an empty deque allocates.
  if (calls_.empty()) return 0;
  std::deque<std::function<void()>> batch;
  batch.swap(calls_);
  lock.unlock();
  std::size_t ran = 0;
  try {
    for (; ran < batch.size(); ++ran) batch[ran]();
  } catch (...) {
    // Put back what did not run, ahead of anything posted meanwhile.
    std::lock_guard lock(mutex_);
    // If the third of five calls throws, ran is 2 and the last two go back; the one that threw is
    // dropped.
    calls_.insert(calls_.begin(), std::make_move_iterator(batch.begin() + static_cast<std::ptrdiff_t>(ran) + 1),
                  std::make_move_iterator(batch.end()));
    throw;
  }
  return ran;
}

std::size_t MainThreadQueue::pending() const {
  std::lock_guard lock(mutex_);
  return calls_.size();
}

bool MainThreadQueue::waitForPending(std::chrono::steady_clock::duration timeout) const {
  std::unique_lock lock(mutex_);
  // The predicate guards against spurious wake-ups and returns at once when calls are already
  // queued.
  return posted_.wait_for(lock, timeout, [this] { return !calls_.empty(); });
}

}  // namespace eng
