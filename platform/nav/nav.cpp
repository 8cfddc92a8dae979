#include "platform/nav/nav.h"

namespace eng {

Navigation::Navigation(World& world) : world_(world) {}
Navigation::~Navigation() = default;
void Navigation::sceneLoaded() {}
void Navigation::step(float) {}

}  // namespace eng
