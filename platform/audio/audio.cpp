#include "platform/audio/audio.h"

namespace eng {

Audio::Audio(bool headless) : headless_(headless) {}
Audio::~Audio() = default;

}  // namespace eng
