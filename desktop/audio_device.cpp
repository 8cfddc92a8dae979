/*
 * Feeds an SDL audio device from a Synth. SDL calls back on a thread of its own and fill renders
 * there, while start, stop and groupGainChanged alter the same Synth under the device lock. The
 * constructor settles once whether there is a device; without one, device_ stays 0 and those calls
 * return at once.
 */
#include "desktop/audio_device.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace desktop {



AudioDevice::AudioDevice(const eng::Audio& audio) : audio_(audio) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    std::cerr << "office-boss: no sound: " << SDL_GetError() << "\n";
    synth_ = std::make_unique<Synth>();
    return;
  }
  SDL_AudioSpec want{}, have{};
  want.freq = 48000;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = &AudioDevice::callback;
  want.userdata = this;
  // Only the sample rate may differ from the request, so fill can rely on interleaved float
  // stereo. The synthesiser then takes the rate actually obtained.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device_ == 0) {
    std::cerr << "office-boss: no sound: " << SDL_GetError() << "\n";
    synth_ = std::make_unique<Synth>();
    return;
  }
  synth_ = std::make_unique<Synth>(static_cast<float>(have.freq));
  if (audio.score()) synth_->setScore(*audio.score());
  // Room for four device buffers: 1024 samples give 8192 floats, or 4096 stereo frames. The lower
  // bound of 1 keeps the buffer from being empty, which would make fill loop forever.
  mix_.assign(static_cast<std::size_t>(std::max<int>(have.samples, 1)) * 8, 0.0f);
  // SDL opens the device paused. Starting it last means the callback finds synth_ and mix_ ready.
  SDL_PauseAudioDevice(device_, 0);
}

void AudioDevice::setMuted(bool muted) {
  if (device_) SDL_PauseAudioDevice(device_, muted ? 1 : 0);
}

AudioDevice::~AudioDevice() {
  // Closing ends the callbacks before the members they use are destroyed.
  if (device_) SDL_CloseAudioDevice(device_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioDevice::start(std::uint64_t voice, const eng::SoundSpec& sound, std::string_view group, bool loop) {
  if (!device_) return;
  const float gain = audio_.groupGain(group);
  SDL_LockAudioDevice(device_);
  synth_->start(voice, sound, group, loop, gain);
  SDL_UnlockAudioDevice(device_);
}

void AudioDevice::stop(std::uint64_t voice) {
  if (!device_) return;
  SDL_LockAudioDevice(device_);
  synth_->stop(voice);
  SDL_UnlockAudioDevice(device_);
}

void AudioDevice::groupGainChanged(std::string_view group, float gain) {
  if (!device_) return;
  SDL_LockAudioDevice(device_);
  synth_->setGroupGain(group, gain);
  SDL_UnlockAudioDevice(device_);
}

void AudioDevice::callback(void* self, Uint8* stream, int bytes) {
  static_cast<AudioDevice*>(self)->fill(reinterpret_cast<float*>(stream), bytes / static_cast<int>(2 * sizeof(float)));
}

void AudioDevice::fill(float* stereo, int frames) {
  // SDL holds the device lock around the callback, so the synthesiser is ours here.
  while (frames > 0) {
    // A request larger than mix_ is served in pieces: 10000 frames with room for 4096 go out as
    // 4096, 4096 and 1808.
    const int n = std::min(frames, static_cast<int>(mix_.size() / 2));
    std::fill_n(mix_.data(), 2 * n, 0.0f);
    synth_->render(mix_.data(), n);
    for (int i = 0; i < 2 * n; ++i) stereo[i] = outputSample(mix_[i]);
    stereo += 2 * n;
    frames -= n;
  }
}

}  // namespace desktop
