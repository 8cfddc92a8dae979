// The one entry point of the window module (app/window_module.cpp), looked up by name.
#pragma once

namespace driver {
class Session;
struct Options;
}  // namespace driver

inline constexpr const char* kWindowEntry = "officeBossRunWindow";
using WindowEntry = int(driver::Session&, const driver::Options&);
extern "C" WindowEntry officeBossRunWindow;
