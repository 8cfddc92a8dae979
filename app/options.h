// The command line: the options of the session and the choices only the
// composer makes (the front end, the script, the recording).
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "driver/session.h"

namespace app {

struct Options {
  driver::Options session;
  bool headless = false;
  std::optional<std::filesystem::path> script;  // commands; standard input when absent
  bool sceneGiven = false;                      // by --scene, rather than the default
  // The window writes the live session as a driver script that replays it headless.
  std::optional<std::filesystem::path> record;
  // The window runs no frames and stays silent while it does not have the focus.
  bool pauseOnBlur = false;
  // Headless: what the run would have played is written to this WAV file at its end.
  std::optional<std::filesystem::path> audioOut;
  bool help = false;
  bool version = false;
};

// A bad option or value; the message names the option.
struct OptionError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Parses the arguments after the program name; throws OptionError.
Options parseOptions(std::span<const std::string_view> args, const std::filesystem::path& defaultScene);
// The --help text.
std::string usage();

}  // namespace app
