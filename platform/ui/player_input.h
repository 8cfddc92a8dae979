// What a player does to the world, in one place for the window and the
// driver's commands: a recorded window session replays through the driver
// exactly as the window fed it.
#pragma once

#include <vector>

namespace eng {
class Scene;
class GameObject;
class Joystick;
struct Touch;
}  // namespace eng

namespace eng {

// A finger or the mouse, one touch per frame. The UI routes it at once by its
// phase: began is a pointer down (a joystick drag starts, a slider moves to it,
// a button is armed), moved drags, ended lets go (the armed button is pressed
// when the pointer is still over it), canceled lets go without pressing,
// stationary changes nothing. The game reads the touch in the next frame.
void feedTouch(eng::Scene& scene, const eng::Touch& touch);

// The joystick that keys, the gamepad and the driver's `stick` hold: the first
// shown one in draw order, else the first in the scene; null when there is none.
// `scratch` keeps the draw order's storage between calls.
eng::Joystick* playerJoystick(eng::Scene& scene, std::vector<eng::GameObject*>& scratch);

}  // namespace eng
