// The window's sound: an SDL audio device fed by the synthesiser. When no
// device can be opened the game plays on in silence (plays are still counted).
#pragma once

#include <SDL.h>

#include <memory>
#include <vector>

#include "desktop/synth.h"
#include "platform/audio/audio.h"

namespace desktop {

class AudioDevice final : public eng::AudioOutput {
 public:
  // `audio` gives each new sound its group's current gain; it must outlive this.
  explicit AudioDevice(const eng::Audio& audio);
  ~AudioDevice() override;
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  bool open() const { return device_ != 0; }
  // Silence that loses nothing: the device stops asking for samples, and what
  // was playing goes on from where it was when unmuted.
  void setMuted(bool muted);

  void start(std::uint64_t voice, const eng::SoundSpec& sound, std::string_view group, bool loop) override;
  void stop(std::uint64_t voice) override;
  void groupGainChanged(std::string_view group, float gain) override;

 private:
  static void callback(void* self, Uint8* stream, int bytes);
  void fill(float* stereo, int frames);

  const eng::Audio& audio_;
  SDL_AudioDeviceID device_ = 0;
  std::unique_ptr<Synth> synth_;
  std::vector<float> mix_;  // stereo frames
};

}  // namespace desktop
