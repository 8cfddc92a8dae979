// The window as the program runs it: in real time (writing the session as a
// script when recording), or driven by a script's commands.
#pragma once

#include <istream>

namespace driver {
class Session;
}

namespace app {

struct Options;

// Runs until the window closes, Escape, or (with a script) `quit` or the end of
// the script. Returns the exit status: 0, or with a script the driver's (1 when
// any command failed); 2 when the window cannot be opened or the recording
// cannot be written.
int runWindow(driver::Session& session, const Options& options, std::istream* script);

}  // namespace app
