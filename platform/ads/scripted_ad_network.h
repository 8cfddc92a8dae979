// The headless ad network: it does nothing by itself and the driver's `ad EVENT`
// reports its events. No video ever plays full screen.
#pragma once

#include <vector>

#include "platform/ads/ad_network.h"

namespace eng {

class ScriptedAdNetwork final : public AdNetwork {
 public:
  using AdNetwork::AdNetwork;

  void load(const AdRequest& request, const std::string& unitId) override;
  void show() override { ++shows_; }
  void closeEarly() override {}
  bool playing() const override { return false; }
  float playbackSecondsLeft() const override { return 0; }
  std::vector<LoadRecord> loads() const override { return loads_; }
  int shows() const override { return shows_; }

 private:
  std::vector<LoadRecord> loads_;
  int shows_ = 0;
};

}  // namespace eng
