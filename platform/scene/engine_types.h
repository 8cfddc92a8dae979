// Each platform module declares its components in the registry through one of these.
#pragma once

namespace eng {

class Registry;

void registerVisualTypes(Registry& reg);
void registerPhysicsTypes(Registry& reg);
void registerNavTypes(Registry& reg);
void registerAnimTypes(Registry& reg);
void registerAudioTypes(Registry& reg);
void registerUiTypes(Registry& reg);

}  // namespace eng
