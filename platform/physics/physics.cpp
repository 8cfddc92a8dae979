#include "platform/physics/physics.h"

namespace eng {

Physics::Physics(World& world) : world_(world) {}
Physics::~Physics() = default;
void Physics::fixedStep(float) {}
void Physics::sceneLoaded() {}

}  // namespace eng
