// The watch-video button and the bonus a watched video grants: totals raised,
// the bonus message shown for a few seconds.
#pragma once

namespace game {

class camera;

class VideoBonus {
 public:
  explicit VideoBonus(camera& manager) : m_(manager) {}

  // The watch-video button: asks the ad service for a video.
  void watch();
  // A video was watched to its end.
  void grant();
  // Hides the bonus message again.
  void hideMessage();

 private:
  camera& m_;
};

}  // namespace game
