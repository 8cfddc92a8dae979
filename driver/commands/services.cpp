// Driver commands on the store, the random generator, the whole state, the system and the ad
// network: prefs, rand, hash, net, ad, adnet, urls.
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "driver/commands/command.h"
#include "driver/driver.h"
#include "driver/session.h"
#include "platform/ads/ads.h"
#include "platform/scene/world.h"
#include "platform/state/state_hash.h"
#include "platform/store/store.h"
#include "platform/system/system.h"

namespace driver {

namespace {

Json prefs(const Args& a) {
  Json all = Json::object();
  for (const eng::Store::Entry& e : a.session.store().all())
    std::visit([&](auto v) { all[e.key] = v; }, e.value);
  Json reply = success();
  reply["prefs"] = std::move(all);
  return reply;
}

Json rand(const Args& a) {
  std::vector<int> values;
  for (std::size_t i = 0; i < a.size(); ++i) values.push_back(a.integer(i, "V"));
  a.session.world().random().force(values);
  return success();
}

Json hash(const Args& a) {
  Json reply = a.driver.frameReply();
  reply["hash"] = eng::stateHashText(a.session.world());
  return reply;
}

Json net(const Args& a) {
  std::optional<eng::Reachability> r = eng::System::parseReachability(a[0]);
  if (!r) a.fail("expected none, carrier or local, got " + inQuotes(a[0]));
  a.session.system().setReachability(*r);
  return success();
}

Json ad(const Args& a) {
  std::optional<eng::AdEventKind> kind = eng::parseAdEvent(a[0]);
  if (!kind) a.fail("expected one of " + std::string(eng::adEventNames()) + ", got " + inQuotes(a[0]));
  a.session.world().ads().network().report(*kind);
  return success();
}

// What the ad network has been asked so far, and who listens to the video.
Json adnet(const Args& a) {
  eng::Ads& ads = a.session.world().ads();
  Json handlers = Json::object();
  for (std::size_t k = 0; k < eng::kAdEventKindCount; ++k) {
    const auto kind = static_cast<eng::AdEventKind>(k);
    handlers[std::string(eng::adEventName(kind))] = ads.video.handlerCount(kind);
  }
  Json reply = success();
  reply["loads"] = ads.network().loads().size();
  reply["shows"] = ads.network().shows();
  reply["loaded"] = ads.video.isLoaded();
  reply["handlers"] = std::move(handlers);
  return reply;
}

Json urls(const Args& a) {
  Json reply = success();
  reply["urls"] = a.session.system().openedUrls();
  return reply;
}

}  // namespace

void addServiceCommands(std::vector<Command>& table) {
  table.insert(table.end(), {
      {"prefs", "prefs", 0, 0, &prefs},
      {"rand", "rand V...", 1, kManyArgs, &rand},
      {"hash", "hash", 0, 0, &hash},
      {"net", "net none|carrier|local", 1, 1, &net},
      {"ad", "ad EVENT", 1, 1, &ad},
      {"adnet", "adnet", 0, 0, &adnet},
      {"urls", "urls", 0, 0, &urls},
  });
}

}  // namespace driver
