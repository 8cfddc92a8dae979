// The audio mixer with named float parameters and the sources that play sounds.
// Sounds are described, not recorded: a source names a clip or gives a few
// synthesis parameters, and the output the front end attaches (the window's SDL
// device) renders them. Without one, plays are still counted.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math/math.h"
#include "platform/scene/component.h"

namespace eng {

struct Score;

enum class Waveform { Sine, Square, Triangle, Saw, Noise };

// "sine", "square", "triangle", "saw", "noise".
std::string_view waveformName(Waveform w);
std::optional<Waveform> waveformFromName(std::string_view name);

// What the output renders for one play.
struct SoundSpec {
  std::string clip;                // a named clip; empty for a synthesised sound
  Waveform waveform = Waveform::Sine;
  float frequency = 440;           // Hz at the start
  float endFrequency = 0;          // Hz at the end (a sweep); 0 keeps `frequency`
  float duration = 0.15f;          // seconds of one play (one period of a loop)
  float volume = 1;                // linear, 0..1, before the mixer's attenuation
  float pan = 0;                   // -1 left .. 1 right
};

// Attenuation in dB to a linear gain: 0 dB is 1, -80 dB and below are silent.
float decibelsToGain(float db);

// Where sounds go. Calls come from the main thread; an implementation that
// renders on another thread copies what it needs.
class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  // A source starts a sound; `voice` names this play for stop(). `group` is the
  // mixer parameter that attenuates it (its current gain is in Audio::groupGain).
  virtual void start(std::uint64_t voice, const SoundSpec& sound, std::string_view group, bool loop) = 0;
  virtual void stop(std::uint64_t voice) = 0;
  // A mixer parameter changed; `gain` is its new linear gain.
  virtual void groupGainChanged(std::string_view group, float gain) = 0;
};

struct MixerParameter {
  std::string name;
  float value;  // dB
};

class AudioSource;

class Audio {
 public:
  Audio();
  ~Audio();

  // --- the mixer ---
  // Adds a parameter; one already declared keeps its value (the mixer outlives scene loads).
  void declareParameter(std::string name, float db);
  // False, changing nothing, when the mixer has no such parameter.
  bool setFloat(std::string_view name, float value);
  std::optional<float> getFloat(std::string_view name) const;
  const std::vector<MixerParameter>& parameters() const { return params_; }
  // Linear gain of the group's mixer parameter; a group without one plays at full volume.
  // A muted group is silent whatever its parameter says.
  float groupGain(std::string_view group) const;
  // Silences a group for a while (the video) without touching its parameter, the slider's value.
  void setGroupMuted(std::string_view group, bool muted);
  bool groupMuted(std::string_view group) const;

  // --- music: one theme of the score at a time, looping on the "BGM" group ---
  void setScore(std::shared_ptr<const Score> score) { score_ = std::move(score); }
  const Score* score() const { return score_.get(); }
  // Starts the theme looping from its beginning, stopping the one playing; the theme
  // already playing goes on. An empty name stops the music. False, changing
  // nothing, for a theme the score lacks.
  bool playMusic(std::string_view theme);
  // The theme playing; empty when none.
  const std::string& music() const { return music_; }

  // --- cues: named one-shot sounds the game plays for what happens ---
  // The ears: sounds placed in the office are attenuated by their distance from
  // `position` and panned along `right` (a unit vector).
  void setListener(Vector3 position, Vector3 right) { listener_ = position, listenerRight_ = right; }
  // Plays `sound` on `group` under the name `cue`, counted by name. Placed `at` a
  // point, it is quieter beyond kNearDistance and panned left or right of the
  // listener. A cue that played less than `minInterval` seconds before `now`
  // (game time) does not play again and is not counted: false.
  bool playCue(std::string_view cue, SoundSpec sound, std::string_view group, std::optional<Vector3> at, double now,
               float minInterval = 0);
  // Plays of each cue since the world began.
  const std::map<std::string, int, std::less<>>& cuePlays() const { return cues_; }
  // What placement does to a sound at `at`: its volume and pan.
  static constexpr float kNearDistance = 4;  // metres at full volume
  static constexpr float kMaxPan = 0.8f;     // never wholly in one ear
  SoundSpec placed(SoundSpec sound, Vector3 at) const;

  // --- output ---
  // Null (the default, as headless) drops sounds; plays are counted all the same.
  // A new output takes up the music where the world is.
  void setOutput(std::shared_ptr<AudioOutput> output);
  AudioOutput* output() const { return output_.get(); }

  // Plays of every source since the world began.
  std::int64_t totalPlays() const { return totalPlays_; }

 private:
  friend class AudioSource;
  std::uint64_t startVoice(const AudioSource& source);
  void stopVoice(std::uint64_t voice);

  std::vector<MixerParameter> params_;
  std::shared_ptr<AudioOutput> output_;
  std::vector<std::string> muted_;
  Vector3 listener_;
  Vector3 listenerRight_{1, 0, 0};
  std::map<std::string, int, std::less<>> cues_;
  std::map<std::string, double, std::less<>> cueTimes_;
  std::shared_ptr<const Score> score_;
  std::string music_;
  std::uint64_t musicVoice_ = 0;
  std::uint64_t nextVoice_ = 1;
  std::int64_t totalPlays_ = 0;
};

// The parameters a mixer declares, with their starting attenuations in dB.
// In the scene: {"BGM": 0, "SE": 0}, or a list of names ["BGM", "SE"] starting at 0.
struct MixerParameters {
  std::vector<MixerParameter> list;
};

// The scene's mixer: declares its parameters to the audio subsystem at awake.
class AudioMixer : public Component {
 public:
  MixerParameters parameters;

  void awake() override;
  bool setFloat(std::string_view name, float value);
  std::optional<float> getFloat(std::string_view name) const;
};

class AudioSource : public Component {
 public:
  // The sound.
  std::string clip;
  Waveform waveform = Waveform::Sine;
  float frequency = 440;
  float endFrequency = 0;
  float duration = 0.15f;
  float volume = 1;
  // The mixer parameter that attenuates it: "BGM" or "SE".
  std::string group = "SE";
  bool loop = false;
  // Plays when the object is first shown (its start).
  bool playOnAwake = false;

  // Counts and starts a play, stopping a loop this source already plays. A source
  // that is hidden or disabled does not play, as a silent speaker would not.
  void play();
  void stop();
  // A loop plays until stopped; a one-shot for `duration` seconds of game time.
  bool isPlaying() const;
  int playCount() const { return playCount_; }
  SoundSpec spec() const;

  void start() override;
  void onDestroy() override;

 private:
  int playCount_ = 0;
  std::uint64_t voice_ = 0;
  double playedAt_ = 0;
};

}  // namespace eng
