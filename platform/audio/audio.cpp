/*
 * Keeps the mixer's levels, the music and the play counts, and passes sounds to an output if one
 * is attached. Sources, cues and music draw their voice numbers from one counter that starts at 1,
 * so a number names a single play and 0 can mean no voice. The bookkeeping goes on without an
 * output. AudioMixer and AudioSource are the scene's side: they reach the shared Audio through
 * their scene.
 */
#include "platform/audio/audio.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/score.h"
#include "platform/scene/scene.h"

namespace eng {

namespace {
// Indexed by Waveform, so the order must match the enum; both lookups below rely on it.
constexpr std::string_view kWaveNames[] = {"sine", "square", "triangle", "saw", "noise"};
constexpr float kSilentDb = -80;
constexpr std::string_view kMusicGroup = "BGM";
}  // namespace

std::string_view waveformName(Waveform w) { return kWaveNames[static_cast<int>(w)]; }

std::optional<Waveform> waveformFromName(std::string_view name) {
  for (int i = 0; i < static_cast<int>(std::size(kWaveNames)); ++i)
    if (kWaveNames[i] == name) return static_cast<Waveform>(i);
  return std::nullopt;
}

float decibelsToGain(float db) {
  if (!(db > kSilentDb)) return 0;  // NaN is silent too
  // Amplitude decibels: -20 dB gives 0.1 and +20 dB gives 10, as there is no upper limit here.
  return std::pow(10.0f, db / 20.0f);
}

// --- Audio ---

Audio::Audio() = default;
Audio::~Audio() = default;

void Audio::declareParameter(std::string name, float db) {
  if (getFloat(name)) return;
  params_.push_back({std::move(name), db});
}

bool Audio::setFloat(std::string_view name, float value) {
  for (MixerParameter& p : params_)
    if (p.name == name) {
      p.value = value;
      // Sends groupGain rather than the converted value, so moving the slider of a muted group
      // keeps it at 0.
      if (output_) output_->groupGainChanged(p.name, groupGain(p.name));
      return true;
    }
  return false;
}

std::optional<float> Audio::getFloat(std::string_view name) const {
  for (const MixerParameter& p : params_)
    if (p.name == name) return p.value;
  return std::nullopt;
}

float Audio::groupGain(std::string_view group) const {
  if (groupMuted(group)) return 0;
  std::optional<float> db = getFloat(group);
  return db ? decibelsToGain(*db) : 1.0f;
}

bool Audio::groupMuted(std::string_view group) const {
  return std::find(muted_.begin(), muted_.end(), group) != muted_.end();
}

void Audio::setGroupMuted(std::string_view group, bool muted) {
  // Besides sparing the output a call, this keeps a group from being listed twice.
  if (groupMuted(group) == muted) return;
  if (muted) muted_.emplace_back(group);
  else std::erase(muted_, group);
  // The gain is worked out after the list has changed: 0 on muting, the parameter's current level
  // on unmuting.
  if (output_) output_->groupGainChanged(group, groupGain(group));
}

void Audio::setOutput(std::shared_ptr<AudioOutput> output) {
  output_ = std::move(output);
  if (output_ && musicVoice_) {
    SoundSpec theme;
    theme.clip = music_;
    // The music keeps its voice number, so a later stop in playMusic reaches the new output too.
    output_->start(musicVoice_, theme, kMusicGroup, true);
  }
}

SoundSpec Audio::placed(SoundSpec sound, Vector3 at) const {
  const Vector3 d = at - listener_;
  const float distance = d.length();
  // Falls off with the inverse of distance: at 8 metres the volume is multiplied by 4 / 8, a half.
  if (distance > kNearDistance) sound.volume *= kNearDistance / distance;
  // Pan is the sideways share of the direction: 0 straight ahead, 0.8 fully to the right. Within a
  // millimetre there is no usable direction, so the caller's pan stays and the division by zero is
  // avoided.
  if (distance > 1e-3f) sound.pan = std::clamp(dot(d * (1 / distance), listenerRight_), -1.0f, 1.0f) * kMaxPan;
  return sound;
}

bool Audio::playCue(std::string_view cue, SoundSpec sound, std::string_view group, std::optional<Vector3> at, double now,
                    float minInterval) {
  auto last = cueTimes_.find(cue);
  // A refused cue leaves its stored time alone, so the interval runs from the last real play. With
  // 0.1 s, a play at 1.0 blocks one at 1.05 but not one at 1.2.
  if (last != cueTimes_.end() && now - last->second < minInterval) return false;
  if (last == cueTimes_.end()) last = cueTimes_.emplace(std::string(cue), now).first;
  last->second = now;
  auto count = cues_.find(cue);
  if (count == cues_.end()) count = cues_.emplace(std::string(cue), 0).first;
  ++count->second;
  if (at) sound = placed(sound, *at);
  const std::uint64_t voice = nextVoice_++;
  if (output_) output_->start(voice, sound, group, false);
  return true;
}

bool Audio::playMusic(std::string_view theme) {
  if (theme == music_) return true;
  // Checked before anything is stopped, so an unknown name leaves the current theme running.
  if (!theme.empty() && !(score_ && score_->find(theme))) return false;
  stopVoice(musicVoice_);
  musicVoice_ = 0;
  music_ = theme;
  if (theme.empty()) return true;
  musicVoice_ = nextVoice_++;
  SoundSpec spec;
  spec.clip = music_;
  spec.duration = static_cast<float>(score_->find(theme)->seconds);
  if (output_) output_->start(musicVoice_, spec, kMusicGroup, true);
  return true;
}

std::uint64_t Audio::startVoice(const AudioSource& source) {
  ++totalPlays_;
  std::uint64_t voice = nextVoice_++;
  if (output_) output_->start(voice, source.spec(), source.group, source.loop);
  return voice;
}

void Audio::stopVoice(std::uint64_t voice) {
  if (output_ && voice) output_->stop(voice);
}

// --- AudioMixer ---

void AudioMixer::awake() {
  for (const MixerParameter& p : parameters.list) scene().audio().declareParameter(p.name, p.value);
}

bool AudioMixer::setFloat(std::string_view name, float value) { return scene().audio().setFloat(name, value); }

std::optional<float> AudioMixer::getFloat(std::string_view name) const { return scene().audio().getFloat(name); }

// --- AudioSource ---

SoundSpec AudioSource::spec() const { return {clip, waveform, frequency, endFrequency, duration, volume}; }

void AudioSource::play() {
  if (!isActiveAndEnabled()) return;
  Audio& audio = scene().audio();
  // Only a loop is cut off. One-shots may overlap, and voice_ then names just the latest, the one
  // stop() can reach.
  if (voice_ && loop) audio.stopVoice(voice_);
  ++playCount_;
  voice_ = audio.startVoice(*this);
  playedAt_ = scene().time().time;
}

void AudioSource::stop() {
  if (!voice_) return;
  scene().audio().stopVoice(voice_);
  voice_ = 0;
}

bool AudioSource::isPlaying() const {
  if (!voice_) return false;
  // voice_ stays set after a one-shot has run out, so game time decides: a 0.15 s sound played at
  // 2.0 counts as playing until 2.15.
  return loop || scene().time().time < playedAt_ + duration;
}

void AudioSource::start() {
  if (playOnAwake) play();
}

void AudioSource::onDestroy() {
  // A one-shot may ring out after its object is gone; a loop would have nobody left to stop it.
  if (loop) stop();
}

}  // namespace eng
