// Declares the ad service to the registry. The SDK's request, video and callback
// have no scene form; the driver sees them as read-only summaries.
#include "game/ads/ads.h"
#include "platform/scene/registry.h"

namespace eng {

// A request reads as its serial (0: none built yet).
template <>
struct FieldTraits<AdRequest> {
  static constexpr FieldKind kind = FieldKind::Int;
  static Json get(const AdRequest& r) { return r.serial(); }
  static void set(AdRequest&, const Json&, const Resolver&) {
    throw FieldError("adRequest is built by RequestRewardBasedVideo and cannot be written");
  }
};
// The video reads as whether it has been taken from the SDK.
template <>
struct FieldTraits<RewardedVideo*> {
  static constexpr FieldKind kind = FieldKind::Bool;
  static Json get(RewardedVideo* const& v) { return v != nullptr; }
  static void set(RewardedVideo*&, const Json&, const Resolver&) {
    throw FieldError("rewardBasedVideo is taken from the SDK at start and cannot be written");
  }
};
// A callback reads as whether one is stored.
template <>
struct FieldTraits<std::function<void()>> {
  static constexpr FieldKind kind = FieldKind::Bool;
  static Json get(const std::function<void()>& f) { return static_cast<bool>(f); }
  static void set(std::function<void()>&, const Json&, const Resolver&) {
    throw FieldError("rewardedHandler is stored by Show and cannot be written");
  }
};

}  // namespace eng

namespace game {

void ads::describe(eng::TypeBuilder<ads>& t) {
  t.state("adid", &ads::adid)
      .field("situgi", &ads::situgi)
      .state("adRequest", &ads::adRequest)
      .state("rewardBasedVideo", &ads::rewardBasedVideo)
      .state("rewardedHandler", &ads::rewardedHandler)
      .method("RequestRewardBasedVideo", &ads::RequestRewardBasedVideo)
      .method("we", &ads::we);
}

void registerAdsTypes(eng::Registry& reg) {
  auto t = reg.define<ads>("ads");
  ads::describe(t);
}

}  // namespace game
