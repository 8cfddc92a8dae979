// The desktop front end: an SDL2 window with an OpenGL 3.3 core renderer, the
// UI painter, input mapping, sound and the ad "video" screen, running the
// world in real time, or running the driver's commands when a script is given.
#pragma once

namespace driver {
class Session;
struct Options;
}  // namespace driver

namespace desktop {

// Runs until the window closes, Escape, or (with a script) `quit` or the end
// of the script. Returns the exit status: 0, or with a script the driver's
// (1 when any command failed); 2 when the window cannot be opened.
int runWindow(driver::Session& session, const driver::Options& options);

}  // namespace desktop
