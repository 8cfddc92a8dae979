#include "platform/anim/anim.h"

namespace eng {

Animation::Animation(World& world) : world_(world) {}
Animation::~Animation() = default;
void Animation::step(float) {}

}  // namespace eng
