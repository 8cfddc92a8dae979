/*
 * Finds the directory of the game's data by testing candidates for the office scene file. A
 * candidate that passes becomes `dir`; one that fails goes into `searched` with its reason, from
 * which missing() builds its message.
 */
#include "driver/assets_dir.h"

#include <cstdlib>
#include <system_error>

namespace driver {

namespace {

const std::filesystem::path kOfficeScene = std::filesystem::path("scenes") / "office.json";

}  // namespace

std::filesystem::path AssetsSearch::officeScene() const { return dir ? *dir / kOfficeScene : std::filesystem::path(); }

std::string AssetsSearch::missing() const {
  std::string s = "the game's data is missing: no " + kOfficeScene.string() + " in ";
  for (std::size_t i = 0; i < searched.size(); ++i) s += (i ? ", nor in " : "") + searched[i];
  return s + "; set " + kAssetsVariable + " to the directory that holds it";
}

AssetsSearch findAssets(const char* overrideDir, const std::filesystem::path& executable) {
  AssetsSearch out;
  auto tryDir = [&](const std::filesystem::path& dir, const std::string& why) {
    std::error_code ec;
    // The error_code form turns an unreadable path into a plain miss instead of an exception.
    if (std::filesystem::is_regular_file(dir / kOfficeScene, ec)) {
      out.dir = dir;
      return;
    }
    out.searched.push_back(dir.string() + " (" + why + ")");
  };
  if (overrideDir && *overrideDir) {
    tryDir(overrideDir, std::string("from ") + kAssetsVariable);
  } else {
    // For /opt/g/bin/office-boss this gives /opt/g/share/office-boss; normalizing is textual and
    // follows no symlinks.
    tryDir((executable.parent_path() / ".." / "share" / "office-boss").lexically_normal(),
           "beside the binary " + executable.string());
  }
  return out;
}

std::filesystem::path runningBinary(const char* argv0) {
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  // Reached when the /proc link cannot be read; a null argv0 counts as empty.
  if (ec) self = std::filesystem::absolute(argv0 ? argv0 : "", ec);
  return self;
}

AssetsSearch findAssets(const char* argv0) { return findAssets(std::getenv(kAssetsVariable), runningBinary(argv0)); }

}  // namespace driver
