// A sound output that writes what a headless run would have played to a WAV
// file: the window's synthesiser, rendered up to the world's game time at each
// change, so that every sound lands where the game started it.
#pragma once

#include <filesystem>
#include <vector>

#include "desktop/synth.h"
#include "platform/audio/audio.h"

namespace eng {
class World;
}

namespace desktop {

class WavCapture final : public eng::AudioOutput {
 public:
  static constexpr float kRate = 48000;

  WavCapture(eng::World& world, std::filesystem::path file);

  void start(std::uint64_t voice, const eng::SoundSpec& sound, std::string_view group, bool loop) override;
  void stop(std::uint64_t voice) override;
  void groupGainChanged(std::string_view group, float gain) override;

  // Renders up to the world's time and writes the file (16-bit stereo); throws
  // std::runtime_error naming the file when it cannot be written.
  void finish();

 private:
  void catchUp();

  eng::World& world_;
  std::filesystem::path file_;
  Synth synth_{kRate};
  std::vector<float> frames_;  // stereo, interleaved
};

}  // namespace desktop
