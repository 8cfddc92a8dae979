// The rewarded-video SDK as the game sees it: one rewarded-video object owned
// by the engine, ad requests, and seven multicast events. Every handler runs on
// the main thread; a network reporting from elsewhere is handed over through
// the MainThreadQueue first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace eng {

class MainThreadQueue;
class RewardedVideo;

enum class AdEventKind { Loaded, FailedToLoad, Opened, Started, Rewarded, Closed, LeftApplication };
inline constexpr std::size_t kAdEventKindCount = 7;

// Short names as the driver spells them: loaded, failed, opened, started,
// rewarded, closed, left.
std::string_view adEventName(AdEventKind kind);
std::optional<AdEventKind> parseAdEvent(std::string_view name);
// "loaded, failed, opened, started, rewarded, closed, left", for error messages.
std::string_view adEventNames();

// General event arguments; the failed load adds its description.
struct AdEventArgs {};
struct AdFailedToLoadEventArgs : AdEventArgs {
  std::string message;
};
// What a watched video earns, as the network reports it.
struct Reward {
  std::string type;
  double amount = 0;
};

// One event as a network reports it; `message` is read for a failed load,
// `reward` for a reward.
struct AdNotice {
  AdEventKind kind = AdEventKind::Loaded;
  std::string message;
  Reward reward;
};

class AdRequest {
 public:
  class Builder {
   public:
    AdRequest build() const;
  };

  // An empty request: loading with it fails. Requests come from Builder.
  AdRequest() = default;
  bool built() const { return serial_ != 0; }
  // Distinct for every request built in this process, so that a reload with a
  // stored request can be told apart from a reload with a fresh one.
  std::uint64_t serial() const { return serial_; }

 private:
  explicit AdRequest(std::uint64_t serial) : serial_(serial) {}
  std::uint64_t serial_ = 0;
};

// Token of one subscription; 0 is never issued.
using AdSubscription = std::uint64_t;

template <class Args>
class AdEvent {
 public:
  using Handler = std::function<void(RewardedVideo& sender, const Args& args)>;

  AdSubscription subscribe(Handler handler) {
    if (!handler) throw std::invalid_argument("AdEvent::subscribe: empty handler");
    AdSubscription id = ++lastId_;
    handlers_.emplace_back(id, std::make_shared<Handler>(std::move(handler)));
    return id;
  }
  // False when the token is not (or no longer) subscribed here.
  bool unsubscribe(AdSubscription id) {
    for (auto it = handlers_.begin(); it != handlers_.end(); ++it) {
      if (it->first == id) {
        handlers_.erase(it);
        return true;
      }
    }
    return false;
  }
  std::size_t handlerCount() const { return handlers_.size(); }

 private:
  friend class RewardedVideo;

  // Handlers subscribed during the call wait for the next event; handlers
  // unsubscribed during it are skipped.
  void fire(RewardedVideo& sender, const Args& args) {
    auto snapshot = handlers_;
    for (auto& [id, handler] : snapshot) {
      if (subscribed(id)) (*handler)(sender, args);
    }
  }
  bool subscribed(AdSubscription id) const {
    for (auto& entry : handlers_)
      if (entry.first == id) return true;
    return false;
  }

  std::vector<std::pair<AdSubscription, std::shared_ptr<Handler>>> handlers_;
  AdSubscription lastId_ = 0;
};

// What actually fetches and plays videos: the ad network (ad_network.h).
class AdBackend {
 public:
  virtual ~AdBackend() = default;
  virtual void load(const AdRequest& request, const std::string& unitId) = 0;
  virtual void show() = 0;
};

// The process's one rewarded-video object. Use it from the main thread only;
// raise() and post() are the exceptions and may be called from anywhere.
class RewardedVideo {
 public:
  explicit RewardedVideo(MainThreadQueue& queue);
  ~RewardedVideo();
  RewardedVideo(const RewardedVideo&) = delete;
  RewardedVideo& operator=(const RewardedVideo&) = delete;

  // Starts the SDK; `onComplete` runs on the main thread at a later drain.
  void initialize(std::function<void()> onComplete);
  bool initialized() const { return initialized_; }

  // Asks for a video. The outcome arrives later as `loaded` or `failedToLoad`;
  // a request that was never built, an empty unit or no network fail that way too.
  void loadAd(const AdRequest& request, std::string_view unitId);
  // True from `loaded` until the video is shown, closed, or a later load fails.
  bool isLoaded() const { return loaded_; }
  // Plays the loaded video; without one, nothing happens.
  void show();
  // True from `opened` until `closed`: the video is on screen.
  bool playing() const { return playing_; }

  AdEvent<AdEventArgs> loaded;
  AdEvent<AdFailedToLoadEventArgs> failedToLoad;
  AdEvent<AdEventArgs> opened;
  AdEvent<AdEventArgs> started;
  AdEvent<Reward> rewarded;
  AdEvent<AdEventArgs> closed;
  AdEvent<AdEventArgs> leftApplication;

  std::size_t handlerCount(AdEventKind kind) const;

  // Network side. The backend must outlive its attachment; nullptr detaches.
  void attach(AdBackend* backend) { backend_ = backend; }
  AdBackend* backend() const { return backend_; }
  // On the main thread the handlers run at once; from any other thread the
  // event is handed over and runs at the next drain.
  void raise(AdNotice notice);
  // The handlers run at the next drain, whichever thread posts.
  void post(AdNotice notice);
  MainThreadQueue& queue() const { return queue_; }

 private:
  void dispatch(const AdNotice& notice);

  MainThreadQueue& queue_;
  AdBackend* backend_ = nullptr;
  bool initialized_ = false;
  bool loaded_ = false;
  bool playing_ = false;
  // Calls posted to the queue hold a weak reference, so that a drain after
  // this object is gone does nothing.
  std::shared_ptr<char> alive_ = std::make_shared<char>();
};

}  // namespace eng
