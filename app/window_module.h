// The one entry point of the window module (app/window_module.cpp), looked up by name.
#pragma once

#include <istream>

namespace driver {
class Session;
}

namespace app {
struct Options;
}

inline constexpr const char* kWindowEntry = "officeBossRunWindow";
using WindowEntry = int(driver::Session&, const app::Options&, std::istream*);
extern "C" WindowEntry officeBossRunWindow;
