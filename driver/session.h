// The set-up of one run: over the backends the program's composer picked, the
// world with the scene file loaded as scene 0 and started.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "game/scenario.h"
#include "game/text/texts.h"
#include "platform/input/input.h"

namespace eng {
class World;
class Store;
class System;
class SceneFile;
}  // namespace eng

namespace driver {

// The largest screen side we accept; beyond this a value is surely a typo.
inline constexpr int kMaxScreenSide = 16384;

// What a session is made of.
struct Options {
  std::filesystem::path scene;                   // scene 0
  std::optional<std::filesystem::path> dataDir;  // the settings store's directory; in memory when absent
  int screenWidth = 1280;
  int screenHeight = 720;
  // Absent: 1, so that scripts replay (the window's composer draws a fresh one).
  std::optional<std::uint32_t> seed;
  float frameTime = 1.0f / 60.0f;
  // The screen's safe-area insets in pixels (a phone's cut-outs); the window's own are zero.
  eng::Insets insets;
  // The UI size in percent (75 to 250) for this run; absent: the stored setting, else 100.
  std::optional<int> uiScale;
  // The music's score; none: no music.
  std::optional<std::filesystem::path> score;
  // The office's navigation mesh made at build time, loaded in place of a build when it
  // was made from the same scene and settings (eng::Navigation::setShippedFile).
  std::optional<std::filesystem::path> navMesh;
  // The language shown. Absent: the stored choice, else the system's, when
  // `languageFromSettings` (the window); else Japanese.
  std::optional<game::Language> language;
  bool languageFromSettings = false;
  // The first day's guide; app/ sets it for a window played by hand (a replay must see
  // what the recording saw) or for --guide.
  bool guide = false;
};

class Session {
 public:
  // Reads the scene file, opens the store in the data directory (unless the
  // backends bring one) and builds the scene over the backends (game::Scenario
  // fills those left empty), then runs the start steps: the scene is loaded and
  // started and no frame has run. Throws eng::SceneLoadError when the scene
  // cannot be loaded.
  explicit Session(const Options& options, eng::Backends backends = {});
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  const Options& options() const { return options_; }
  eng::World& world() { return scenario_->world(); }
  eng::Store& store() { return world().store(); }
  eng::System& system() { return world().system(); }
  // The UI size in force at the start, 1 for 100 %.
  float uiScale() const;
  const eng::SceneFile& scene() const { return scenario_->scene(); }

 private:
  Options options_;
  std::unique_ptr<game::Scenario> scenario_;
};

}  // namespace driver
