#include "platform/audio/audio.h"

#include <cmath>

#include "platform/scene/world.h"

namespace eng {

namespace {
constexpr std::string_view kWaveNames[] = {"sine", "square", "triangle", "saw", "noise"};
constexpr float kSilentDb = -80;
}  // namespace

std::string_view waveformName(Waveform w) { return kWaveNames[static_cast<int>(w)]; }

std::optional<Waveform> waveformFromName(std::string_view name) {
  for (int i = 0; i < static_cast<int>(std::size(kWaveNames)); ++i)
    if (kWaveNames[i] == name) return static_cast<Waveform>(i);
  return std::nullopt;
}

float decibelsToGain(float db) {
  if (!(db > kSilentDb)) return 0;  // NaN is silent too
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
      if (output_) output_->groupGainChanged(p.name, decibelsToGain(value));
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
  std::optional<float> db = getFloat(group);
  return db ? decibelsToGain(*db) : 1.0f;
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
  for (const MixerParameter& p : parameters.list) world().audio().declareParameter(p.name, p.value);
}

bool AudioMixer::setFloat(std::string_view name, float value) { return world().audio().setFloat(name, value); }

std::optional<float> AudioMixer::getFloat(std::string_view name) const { return world().audio().getFloat(name); }

// --- AudioSource ---

SoundSpec AudioSource::spec() const { return {clip, waveform, frequency, endFrequency, duration, volume}; }

void AudioSource::play() {
  if (!isActiveAndEnabled()) return;
  Audio& audio = world().audio();
  if (voice_ && loop) audio.stopVoice(voice_);
  ++playCount_;
  voice_ = audio.startVoice(*this);
  playedAt_ = world().time().time;
}

void AudioSource::stop() {
  if (!voice_) return;
  world().audio().stopVoice(voice_);
  voice_ = 0;
}

bool AudioSource::isPlaying() const {
  if (!voice_) return false;
  return loop || world().time().time < playedAt_ + duration;
}

void AudioSource::start() {
  if (playOnAwake) play();
}

void AudioSource::onDestroy() {
  if (loop) stop();
}

}  // namespace eng
