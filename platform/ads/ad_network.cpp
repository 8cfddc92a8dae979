/*
 * Reporting by kind fills in a default notice and passes it to the virtual overload, so an
 * override sees both forms. The destructor detaches only while still attached, which leaves a
 * successor's attachment alone.
 */
#include "platform/ads/ad_network.h"

#include <utility>

namespace eng {

AdNetwork::AdNetwork(RewardedVideo& video) : video_(video) { video_.attach(this); }

AdNetwork::~AdNetwork() {
  if (video_.backend() == this) video_.attach(nullptr);
}

void AdNetwork::report(AdEventKind kind) { report(defaultNotice(kind)); }

void AdNetwork::report(AdNotice notice) { video_.raise(std::move(notice)); }

AdNotice AdNetwork::defaultNotice(AdEventKind kind) {
  AdNotice notice{kind, {}, {}};
  if (kind == AdEventKind::FailedToLoad) notice.message = "simulated network: load failed";
  if (kind == AdEventKind::Rewarded) notice.reward = {"coins", 10};
  return notice;
}

}  // namespace eng
