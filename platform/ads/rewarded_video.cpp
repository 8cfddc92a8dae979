/*
 * Passes load and show requests to the attached network and turns the notices it raises into
 * events for the game's handlers. A notice raised on the main thread is dispatched at once, and
 * one from another thread goes through the queue, so handlers run on the main thread either way.
 * Queued calls hold a weak reference to alive_ and do nothing once the video is gone.
 */
#include "platform/ads/rewarded_video.h"

#include <array>
#include <atomic>

#include "platform/ads/main_thread_queue.h"

namespace eng {

namespace {

// The names are indexed by the enum's value, so their order must match AdEventKind; adEventNames
// repeats the same list by hand.
constexpr std::array<std::string_view, kAdEventKindCount> kNames = {
    "loaded", "failed", "opened", "started", "rewarded", "closed", "left"};

}  // namespace

std::string_view adEventName(AdEventKind kind) { return kNames[static_cast<std::size_t>(kind)]; }

std::optional<AdEventKind> parseAdEvent(std::string_view name) {
  for (std::size_t i = 0; i < kNames.size(); ++i)
    if (kNames[i] == name) return static_cast<AdEventKind>(i);
  return std::nullopt;
}

std::string_view adEventNames() { return "loaded, failed, opened, started, rewarded, closed, left"; }

AdRequest AdRequest::Builder::build() const {
  // The counter is shared by all builders and atomic, so requests built on different threads get
  // distinct serials, starting at 1.
  static std::atomic<std::uint64_t> lastSerial{0};
  return AdRequest(++lastSerial);
}

RewardedVideo::RewardedVideo(MainThreadQueue& queue) : queue_(queue) {}

RewardedVideo::~RewardedVideo() = default;

void RewardedVideo::initialize(std::function<void()> onComplete) {
  initialized_ = true;
  if (!onComplete) return;
  // Completion is posted even on the main thread, so the callback runs in a later drain and not
  // inside initialize.
  queue_.post([alive = std::weak_ptr<char>(alive_), done = std::move(onComplete)] {
    if (alive.lock()) done();
  });
}

void RewardedVideo::loadAd(const AdRequest& request, std::string_view unitId) {
  // Request errors are queued and not raised directly, so a failure handler does not run while its
  // caller is still inside loadAd.
  auto fail = [this](std::string message) {
    post({AdEventKind::FailedToLoad, "loadAd: " + std::move(message), {}});
  };
  if (!request.built()) return fail("the ad request was not built (use AdRequest::Builder().build())");
  if (unitId.empty()) return fail("empty ad unit identifier");
  if (!backend_) return fail("no ad network attached");
  backend_->load(request, std::string(unitId));
}

void RewardedVideo::show() {
  if (!loaded_ || !backend_) return;
  // Cleared before the network is asked, so one load allows one show; a second call does nothing
  // until another Loaded notice arrives.
  loaded_ = false;
  backend_->show();
}

std::size_t RewardedVideo::handlerCount(AdEventKind kind) const {
  switch (kind) {
    case AdEventKind::Loaded: return loaded.handlerCount();
    case AdEventKind::FailedToLoad: return failedToLoad.handlerCount();
    case AdEventKind::Opened: return opened.handlerCount();
    case AdEventKind::Started: return started.handlerCount();
    case AdEventKind::Rewarded: return rewarded.handlerCount();
    case AdEventKind::Closed: return closed.handlerCount();
    case AdEventKind::LeftApplication: return leftApplication.handlerCount();
  }
  return 0;
}

void RewardedVideo::raise(AdNotice notice) {
  // A notice dispatched directly can overtake notices from other threads that still wait in the
  // queue.
  if (queue_.onMainThread())
    dispatch(notice);
  else
    post(std::move(notice));
}

void RewardedVideo::post(AdNotice notice) {
  queue_.post([this, alive = std::weak_ptr<char>(alive_), notice = std::move(notice)] {
    // The check comes before any use of this, which may dangle by the time the queue is drained.
    if (alive.lock()) dispatch(notice);
  });
}

void RewardedVideo::dispatch(const AdNotice& notice) {
  // State first, so that handlers already see the outcome (a closed handler
  // finds no video loaded).
  switch (notice.kind) {
    case AdEventKind::Loaded: loaded_ = true; break;
    case AdEventKind::FailedToLoad:
    case AdEventKind::Opened: loaded_ = false, playing_ = true; break;
    case AdEventKind::Closed: loaded_ = false, playing_ = false; break;
    // Started, Rewarded and LeftApplication leave both flags as they are.
    default: break;
  }
  switch (notice.kind) {
    case AdEventKind::Loaded: loaded.fire(*this, {}); break;
    case AdEventKind::FailedToLoad: {
      AdFailedToLoadEventArgs args;
      args.message = notice.message;
      failedToLoad.fire(*this, args);
      break;
    }
    case AdEventKind::Opened: opened.fire(*this, {}); break;
    case AdEventKind::Started: started.fire(*this, {}); break;
    // The reward travels in the notice, so handlers get the amount the network reported.
    case AdEventKind::Rewarded: rewarded.fire(*this, notice.reward); break;
    case AdEventKind::Closed: closed.fire(*this, {}); break;
    case AdEventKind::LeftApplication: leftApplication.fire(*this, {}); break;
  }
}

}  // namespace eng
