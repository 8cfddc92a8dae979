// The sound synthesiser behind the window's audio device: voices rendered from
// their descriptions (waveform, pitch sweep, length, volume, pan) with a short
// envelope, attenuated by their mixer group, summed into one stereo stream.
// Music plays the score's themes, rendered once when the score is set. Pure and
// allocation-free while rendering; the device wraps it with its lock.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/audio/score.h"

namespace desktop {

// Clip names the synthesiser knows, besides the score's themes; any other clip
// plays its source's waveform description.
inline constexpr std::string_view kChimeClip = "chime";  // two soft bell notes

// What is heard of the synthesiser's sum: scaled by the master gain and held
// under full scale by a soft knee rather than clipped when many sounds coincide.
inline constexpr float kMasterGain = 0.5f;
float outputSample(float sum);

class Synth {
 public:
  static constexpr int kMaxVoices = 48;
  static constexpr int kMaxGroups = 8;

  explicit Synth(float sampleRate = 48000);

  // Renders every theme of the score into a loop; a clip of a theme's name plays it.
  void setScore(const eng::Score& score);

  // Starts a voice; when every slot is busy the oldest voice gives way.
  void start(std::uint64_t voice, const eng::SoundSpec& sound, std::string_view group, bool loop, float groupGain);
  // Fades the voice out over a few milliseconds (no click).
  void stop(std::uint64_t voice);
  void setGroupGain(std::string_view group, float gain);
  void stopAll();

  // Adds `frames` stereo frames (left, right) to `out` (which the caller has cleared).
  void render(float* out, int frames);
  int activeVoices() const;
  float sampleRate() const { return rate_; }

 private:
  enum class Kind : std::uint8_t { Tone, Music, Chime };
  struct Voice {
    std::uint64_t id = 0;
    std::uint64_t age = 0;
    Kind kind = Kind::Tone;
    eng::Waveform waveform = eng::Waveform::Sine;
    float f0 = 440, f1 = 440, duration = 0.15f, volume = 1;
    float left = 1, right = 1;  // the pan's gains
    int theme = -1;
    std::size_t frame = 0;  // into the theme's loop
    int group = -1;
    bool loop = false;
    bool active = false;
    float fade = 1;  // 1 while playing; falls to 0 after stop()
    bool stopping = false;
    double time = 0;   // seconds into the current period
    double phase = 0;  // cycles
    double phase2 = 0;
    std::uint32_t noise = 0x12345678u;
  };
  struct Group {
    std::array<char, 24> name{};
    float gain = 1;
    bool used = false;
  };

  int groupIndex(std::string_view name, bool create);
  float toneSample(Voice& v);
  float musicSample(Voice& v);
  struct Loop {
    std::string name;
    std::vector<float> samples;
  };
  float chimeSample(Voice& v);

  float rate_;
  std::uint64_t started_ = 0;
  std::array<Voice, kMaxVoices> voices_{};
  std::array<Group, kMaxGroups> groups_{};
  std::vector<Loop> themes_;
};

}  // namespace desktop
