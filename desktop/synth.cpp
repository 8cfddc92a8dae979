/*
 * Mixes a fixed pool of voices into an interleaved stereo buffer. start() fills a slot and decides
 * whether it plays a theme, the chime or a plain tone; render() then calls the matching sample
 * function, which also advances the voice's clock and frees the slot when the sound ends. stop()
 * only raises a flag that render() turns into a fade. Voices refer to themes and groups by index,
 * and nothing here locks, so calls that touch this shared state must not overlap.
 */
#include "desktop/synth.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace desktop {

namespace {

constexpr double kTau = 6.283185307179586;
constexpr float kStopFadeSeconds = 0.012f;

constexpr double kChimeSeconds = 1.4;

// Equal temperament: 12 semitones double the frequency, so 24 gives about 1046.5 Hz, two octaves
// above C4.
double noteHz(double semitonesFromC4) { return 261.6256 * std::pow(2.0, semitonesFromC4 / 12.0); }

double frac(double x) { return x - std::floor(x); }

}  // namespace

// Linear up to 0.6, then bent towards 1 with no jump in level or slope at the knee. A sum of 1
// gives 0.5 unchanged; a sum of 2 scales to 1.0 and comes out near 0.905.
float outputSample(float sum) {
  const float x = sum * kMasterGain, m = std::abs(x);
  return m < 0.6f ? x : std::copysign(0.6f + 0.4f * std::tanh((m - 0.6f) / 0.4f), x);
}

Synth::Synth(float sampleRate) : rate_(sampleRate) {}

void Synth::setScore(const eng::Score& score) {
  // Music voices hold an index and a frame position into the loops about to be replaced, so they
  // must end first. Tones and chimes play on.
  for (Voice& v : voices_)
    if (v.kind == Kind::Music) v.active = false;
  themes_.clear();
  for (const eng::Theme& t : score.themes) themes_.push_back({t.name, eng::renderTheme(t, rate_)});
}

// Slots are never released, so an index stored in a voice keeps meaning the same group.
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
  // `age` is the running count of starts, so the smallest is the oldest voice. It is overwritten
  // at once, without a fade.
  if (!slot)
    slot = &*std::min_element(voices_.begin(), voices_.end(), [](const Voice& a, const Voice& b) { return a.age < b.age; });
  Voice v;
  v.id = voice;
  v.age = ++started_;
  // Themes without samples are passed over, because musicSample() reads a frame before it checks
  // the length. If names repeat, the last match is used.
  for (std::size_t i = 0; i < themes_.size(); ++i)
    if (!sound.clip.empty() && themes_[i].name == sound.clip && !themes_[i].samples.empty()) v.theme = static_cast<int>(i);
  v.kind = v.theme >= 0 ? Kind::Music : sound.clip == kChimeClip ? Kind::Chime : Kind::Tone;
  // Equal power, each side at full gain in the middle.
  const double angle = (std::clamp(sound.pan, -1.0f, 1.0f) + 1) * kTau / 8;
  v.left = static_cast<float>(std::cos(angle) * std::sqrt(2.0));
  v.right = static_cast<float>(std::sin(angle) * std::sqrt(2.0));
  v.waveform = sound.waveform;
  // toneSample() divides by both f0 and the duration, so each gets a floor above zero. An end
  // frequency of zero or less means no sweep.
  v.f0 = std::max(sound.frequency, 1.0f);
  v.f1 = sound.endFrequency > 0 ? sound.endFrequency : v.f0;
  v.duration = std::max(sound.duration, 0.01f);
  v.volume = std::clamp(sound.volume, 0.0f, 1.0f);
  v.loop = loop;
  v.active = true;
  // The id varies the seed so that noise voices do not run in step. Zero must be avoided, since
  // the xorshift generator would stay at zero for good.
  v.noise ^= static_cast<std::uint32_t>(voice * 2654435761u);
  if (v.noise == 0) v.noise = 1;
  v.group = groupIndex(group, true);
  // The gain belongs to the group, so this also changes voices of that group already sounding.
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
  // The sweep is even in pitch, not in hertz: from 400 to 100 Hz it passes 200 halfway. Adding up
  // the phase step by step keeps the wave continuous while the pitch moves.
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
  // The ramps shrink with short sounds and cover at most 40% of the duration, so they cannot
  // overlap. At 0.15 s the attack is 0.005 s and the release 0.045 s.
  const double attack = std::min(0.005, d * 0.1), release = std::min(0.06, d * 0.3);
  double env = 1 - 0.35 * u;
  if (t < attack) env *= t / attack;
  if (t > d - release) env *= std::max(0.0, (d - t) / release);
  v.time += 1.0 / rate_;
  if (v.time >= d) {
    // Subtracting the period keeps the fraction of a sample left over, so loops do not drift.
    if (v.loop) v.time -= d;
    else v.active = false;
  }
  return s * static_cast<float>(env);
}

float Synth::musicSample(Voice& v) {
  const std::vector<float>& loop = themes_[v.theme].samples;
  const float s = loop[v.frame];
  if (++v.frame == loop.size()) {
    v.frame = 0;
    if (!v.loop) v.active = false;
  }
  return s;
}

float Synth::chimeSample(Voice& v) {
  double s = 0;
  // Each row is a start time in seconds and a frequency. The second note enters while the first is
  // still decaying.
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
  // At 48000 Hz the fade takes about 576 frames, and it carries on across render() calls.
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
      const float x = s * gain * std::max(v.fade, 0.0f);
      out[2 * i] += x * v.left;
      out[2 * i + 1] += x * v.right;
    }
  }
}

}  // namespace desktop
