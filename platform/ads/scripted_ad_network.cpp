/*
 * Records each load's serial and unit, and reports no outcome.
 */
#include "platform/ads/scripted_ad_network.h"

namespace eng {

void ScriptedAdNetwork::load(const AdRequest& request, const std::string& unitId) {
  loads_.push_back({request.serial(), unitId});
}

}  // namespace eng
