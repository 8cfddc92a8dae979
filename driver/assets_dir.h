// Where the game's data (the office scene) is found at run time. An installed game
// keeps it in <prefix>/share/office-boss beside <prefix>/bin/office-boss, and the build
// tree mirrors that layout, so the binary looks relative to its own location and works
// wherever the tree or the prefix is moved. An environment variable overrides.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace driver {

inline constexpr const char* kAssetsVariable = "OFFICE_BOSS_ASSETS";

struct AssetsSearch {
  std::optional<std::filesystem::path> dir;  // the first place that holds the office scene
  std::vector<std::string> searched;         // every place looked at, with how it was chosen

  // The office scene in `dir`; empty when none was found.
  std::filesystem::path officeScene() const;
  // Why the data was not found, naming every place searched.
  std::string missing() const;
};

// The running binary: its path from /proc/self/exe, else `argv0` made absolute.
std::filesystem::path runningBinary(const char* argv0);

// Where this process finds its data: the variable's value, else beside the running binary
// (its path from /proc/self/exe, else `argv0` made absolute).
AssetsSearch findAssets(const char* argv0);

// `overrideDir` is the variable's value (null or empty: not set); when set it is the only
// place looked at. Otherwise ../share/office-boss from the directory of `executable`.
AssetsSearch findAssets(const char* overrideDir, const std::filesystem::path& executable);

}  // namespace driver
