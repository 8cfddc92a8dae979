/*
 * Records the game's sound by rendering the synthesiser in stretches. Each change to a voice or a
 * gain first calls catchUp(), which renders the time up to now with the old state, and then alters
 * the synthesiser. finish() renders the rest and writes the file.
 */
#include "desktop/wav_capture.h"

#include <sndfile.h>

#include <cmath>
#include <stdexcept>

#include "platform/scene/world.h"

namespace desktop {

WavCapture::WavCapture(eng::World& world, std::filesystem::path file) : world_(world), file_(std::move(file)) {
  if (world.audio().score()) synth_.setScore(*world.audio().score());
  // The gains already set; groups created later start from their own.
  for (const eng::MixerParameter& p : world.audio().parameters()) synth_.setGroupGain(p.name, world.audio().groupGain(p.name));
}

void WavCapture::catchUp() {
  // Counted from absolute time, so rounding does not add up: at 0.5 s 24000 frames are due, and if
  // 23200 exist, 800 are rendered.
  const auto due = static_cast<std::size_t>(std::llround(world_.time().time * kRate));
  const std::size_t have = frames_.size() / 2;
  // Several changes at the same game time render nothing between them.
  if (due <= have) return;
  frames_.resize(2 * due, 0.0f);
  synth_.render(frames_.data() + 2 * have, static_cast<int>(due - have));
}

void WavCapture::start(std::uint64_t voice, const eng::SoundSpec& sound, std::string_view group, bool loop) {
  catchUp();
  synth_.start(voice, sound, group, loop, world_.audio().groupGain(group));
}

void WavCapture::stop(std::uint64_t voice) {
  catchUp();
  synth_.stop(voice);
}

void WavCapture::groupGainChanged(std::string_view group, float gain) {
  catchUp();
  synth_.setGroupGain(group, gain);
}

void WavCapture::finish() {
  catchUp();
  std::vector<float> out(frames_.size());
  // Converted into a copy, leaving frames_ as the synthesiser rendered it.
  for (std::size_t i = 0; i < frames_.size(); ++i) out[i] = outputSample(frames_[i]);
  SF_INFO info{};
  info.samplerate = static_cast<int>(kRate);
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(file_.c_str(), SFM_WRITE, &info);
  if (!f) throw std::runtime_error(file_.string() + ": " + sf_strerror(nullptr));
  const sf_count_t frames = static_cast<sf_count_t>(out.size() / 2);
  const sf_count_t written = sf_writef_float(f, out.data(), frames);
  // Fetched before sf_close(), after which the handle is no longer valid.
  const std::string error = sf_strerror(f);
  sf_close(f);
  if (written != frames) throw std::runtime_error(file_.string() + ": " + error);
}

}  // namespace desktop
