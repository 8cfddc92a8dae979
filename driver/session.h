// The set-up of one run: command-line options, the world with its settings
// store and system facility, and the scene file loaded as scene 0 and started.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace eng {
class World;
class Store;
class System;
class SceneFile;
}  // namespace eng

namespace driver {

// The largest screen side we accept; beyond this a value is surely a typo.
inline constexpr int kMaxScreenSide = 16384;

struct Options {
  bool headless = false;
  std::optional<std::filesystem::path> script;   // commands; standard input when absent
  std::optional<std::filesystem::path> dataDir;  // the settings store's directory
  int screenWidth = 1280;
  int screenHeight = 720;
  // Absent: headless runs use 1, so that scripts replay; the window draws a fresh seed.
  std::optional<std::uint32_t> seed;
  float frameTime = 1.0f / 60.0f;
  std::filesystem::path scene;  // scene 0
  bool sceneGiven = false;      // by --scene, rather than the default
  // The window writes the live session as a driver script that replays it headless.
  std::optional<std::filesystem::path> record;
  // The window runs no frames and stays silent while it does not have the focus.
  bool pauseOnBlur = false;
  // The first day's guide, in any run; without it only a window session played by hand
  // (no --script, no --record: a replay must see what the recording saw) shows it.
  bool guide = false;
  // The music's score; none: no music.
  std::optional<std::filesystem::path> score;
  // Headless: what the run would have played is written to this WAV file at its end.
  std::optional<std::filesystem::path> audioOut;
  // The UI size in percent (75 to 250) for this run; absent: the stored setting, else 100.
  std::optional<int> uiScale;
  bool help = false;
  bool version = false;
};

// A bad option or value; the message names the option.
struct OptionError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Parses the arguments after the program name; throws OptionError. The score
// is the caller's to set.
Options parseOptions(std::span<const std::string_view> args, const std::filesystem::path& defaultScene);
// The --help text.
std::string usage();

class Session {
 public:
  // Opens the store, loads the scene file and builds it, then runs the start
  // steps: the scene is loaded and started and no frame has run. Throws
  // eng::SceneLoadError when the scene cannot be loaded.
  explicit Session(const Options& options);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  const Options& options() const { return options_; }
  eng::World& world() { return *world_; }
  eng::Store& store() { return *store_; }
  eng::System& system() { return *system_; }
  // The UI size in force at the start, 1 for 100 %.
  float uiScale() const;
  const eng::SceneFile& scene() const { return *scene_; }

 private:
  Options options_;
  // Declared before the world: prefab copies and the scene builder refer to the file.
  std::shared_ptr<const eng::SceneFile> scene_;
  std::shared_ptr<eng::Store> store_;
  std::shared_ptr<eng::System> system_;
  std::unique_ptr<eng::World> world_;
};

}  // namespace driver
