#include "desktop/synth.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace desktop {

namespace {

constexpr double kTau = 6.283185307179586;
constexpr float kStopFadeSeconds = 0.012f;

// The tune: one bar per chord, eighth-note arpeggios over a soft bass.
constexpr double kBeatSeconds = 60.0 / 96.0;
constexpr int kBars = 4;
constexpr double kMusicSeconds = kBeatSeconds * 4 * kBars;
constexpr int kChords[kBars][4] = {{0, 4, 7, 12}, {-3, 0, 4, 9}, {-7, -3, 0, 5}, {-5, -1, 2, 7}};
constexpr int kArp[8] = {0, 1, 2, 3, 2, 1, 2, 1};
constexpr double kChimeSeconds = 1.4;

double noteHz(double semitonesFromC4) { return 261.6256 * std::pow(2.0, semitonesFromC4 / 12.0); }

double frac(double x) { return x - std::floor(x); }

}  // namespace

Synth::Synth(float sampleRate) : rate_(sampleRate) {}

int Synth::groupIndex(std::string_view name, bool create) {
  for (int i = 0; i < kMaxGroups; ++i)
    if (groups_[i].used && std::string_view(groups_[i].name.data()) == name) return i;
  if (!create) return -1;
  for (int i = 0; i < kMaxGroups; ++i)
    if (!groups_[i].used) {
      Group& g = groups_[i];
      g.used = true;
      g.gain = 1;
      const std::size_t n = std::min(name.size(), g.name.size() - 1);
      std::memcpy(g.name.data(), name.data(), n);
      g.name[n] = '\0';
      return i;
    }
  return -1;  // too many groups: play unattenuated
}

void Synth::setGroupGain(std::string_view group, float gain) {
  int i = groupIndex(group, true);
  if (i >= 0) groups_[i].gain = gain;
}

void Synth::start(std::uint64_t voice, const eng::SoundSpec& sound, std::string_view group, bool loop, float groupGain) {
  Voice* slot = nullptr;
  for (Voice& v : voices_)
    if (!v.active) {
      slot = &v;
      break;
    }
  if (!slot)
    slot = &*std::min_element(voices_.begin(), voices_.end(), [](const Voice& a, const Voice& b) { return a.age < b.age; });
  Voice v;
  v.id = voice;
  v.age = ++started_;
  v.kind = sound.clip == kMusicClip ? Kind::Music : sound.clip == kChimeClip ? Kind::Chime : Kind::Tone;
  v.waveform = sound.waveform;
  v.f0 = std::max(sound.frequency, 1.0f);
  v.f1 = sound.endFrequency > 0 ? sound.endFrequency : v.f0;
  v.duration = std::max(sound.duration, 0.01f);
  v.volume = std::clamp(sound.volume, 0.0f, 1.0f);
  v.loop = loop;
  v.active = true;
  v.noise ^= static_cast<std::uint32_t>(voice * 2654435761u);
  if (v.noise == 0) v.noise = 1;
  v.group = groupIndex(group, true);
  if (v.group >= 0) groups_[v.group].gain = groupGain;
  *slot = v;
}

void Synth::stop(std::uint64_t voice) {
  for (Voice& v : voices_)
    if (v.active && v.id == voice) v.stopping = true;
}

void Synth::stopAll() {
  for (Voice& v : voices_) v.stopping = true;
}

int Synth::activeVoices() const {
  return static_cast<int>(std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.active; }));
}

float Synth::toneSample(Voice& v) {
  const float u = static_cast<float>(std::min(v.time / v.duration, 1.0));
  const float hz = v.f1 == v.f0 ? v.f0 : v.f0 * std::pow(v.f1 / v.f0, u);
  v.phase += hz / rate_;
  const double p = frac(v.phase);
  float s;
  switch (v.waveform) {
    case eng::Waveform::Square: s = (p < 0.5 ? 1.0f : -1.0f) * 0.45f; break;
    case eng::Waveform::Triangle: s = static_cast<float>(4 * std::abs(p - 0.5) - 1) * 0.9f; break;
    case eng::Waveform::Saw: s = static_cast<float>(2 * p - 1) * 0.5f; break;
    case eng::Waveform::Noise:
      v.noise ^= v.noise << 13, v.noise ^= v.noise >> 17, v.noise ^= v.noise << 5;
      s = (static_cast<float>(v.noise) / 4294967295.0f * 2 - 1) * 0.5f;
      break;
    default: s = static_cast<float>(std::sin(kTau * p)); break;
  }
  // Short attack, a gentle sag, and a release into the end of each period: no clicks.
  const double t = v.time, d = v.duration;
  const double attack = std::min(0.005, d * 0.1), release = std::min(0.06, d * 0.3);
  double env = 1 - 0.35 * u;
  if (t < attack) env *= t / attack;
  if (t > d - release) env *= std::max(0.0, (d - t) / release);
  v.time += 1.0 / rate_;
  if (v.time >= d) {
    if (v.loop) v.time -= d;
    else v.active = false;
  }
  return s * static_cast<float>(env);
}

float Synth::musicSample(Voice& v) {
  const double t = v.time;
  const int bar = static_cast<int>(t / (kBeatSeconds * 4)) % kBars;
  const double eighth = kBeatSeconds / 2;
  const int step = static_cast<int>(std::fmod(t, kBeatSeconds * 4) / eighth);
  const double tn = std::fmod(t, eighth);
  const double hz = noteHz(kChords[bar][kArp[step % 8]] + 12);
  const double arpEnv = std::min(1.0, tn / 0.006) * std::exp(-7.0 * tn);
  const double arp = (std::sin(kTau * hz * tn) + 0.25 * std::sin(2 * kTau * hz * tn)) * arpEnv;
  const double half = kBeatSeconds * 2;
  const double tb = std::fmod(t, half);
  const double bassHz = noteHz(kChords[bar][0] - 24);
  const double bassEnv = std::min(1.0, tb / 0.01) * std::exp(-2.2 * tb) * std::min(1.0, (half - tb) / 0.02);
  const double bass = std::sin(kTau * bassHz * tb) * bassEnv;
  v.time += 1.0 / rate_;
  if (v.time >= kMusicSeconds) {
    if (v.loop) v.time -= kMusicSeconds;
    else v.active = false;
  }
  return static_cast<float>(0.16 * arp + 0.28 * bass);
}

float Synth::chimeSample(Voice& v) {
  double s = 0;
  const double notes[2][2] = {{0.0, noteHz(28)}, {0.28, noteHz(24)}};  // E6 then C6
  for (const auto& n : notes) {
    const double tn = v.time - n[0];
    if (tn < 0) continue;
    const double env = std::min(1.0, tn / 0.003) * std::exp(-4.5 * tn);
    s += (std::sin(kTau * n[1] * tn) + 0.35 * std::sin(kTau * n[1] * 2.76 * tn)) * env;
  }
  v.time += 1.0 / rate_;
  if (v.time >= kChimeSeconds) {
    if (v.loop) v.time -= kChimeSeconds;
    else v.active = false;
  }
  return static_cast<float>(s * 0.35);
}

void Synth::render(float* out, int frames) {
  const float fadeStep = 1.0f / (kStopFadeSeconds * rate_);
  for (Voice& v : voices_) {
    if (!v.active) continue;
    for (int i = 0; i < frames && v.active; ++i) {
      const float gain = v.volume * (v.group >= 0 ? groups_[v.group].gain : 1.0f);
      float s;
      switch (v.kind) {
        case Kind::Music: s = musicSample(v); break;
        case Kind::Chime: s = chimeSample(v); break;
        default: s = toneSample(v); break;
      }
      if (v.stopping) {
        v.fade -= fadeStep;
        if (v.fade <= 0) v.active = false;
      }
      out[i] += s * gain * std::max(v.fade, 0.0f);
    }
  }
}

}  // namespace desktop
