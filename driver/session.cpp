#include "driver/session.h"

#include <charconv>
#include <cmath>
#include <mutex>
#include <random>

#include "game/manager/options.h"
#include "game/registry.h"
#include "platform/audio/audio.h"
#include "platform/audio/score.h"
#include "platform/nav/nav.h"
#include "platform/scene/scene_file.h"
#include "platform/scene/world.h"
#include "platform/store/store.h"
#include "platform/system/system.h"
#include "platform/ui/ui.h"

namespace driver {

namespace {

template <class T>
bool parseWhole(std::string_view s, T& out) {
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size() && !s.empty();
}

void parseScreen(std::string_view v, Options& o) {
  auto bad = [&] {
    return OptionError("--screen: expected WIDTHxHEIGHT with sides from 1 to " + std::to_string(kMaxScreenSide) +
                       ", got \"" + std::string(v) + "\"");
  };
  std::size_t x = v.find('x');
  if (x == std::string_view::npos) throw bad();
  int w = 0, h = 0;
  if (!parseWhole(v.substr(0, x), w) || !parseWhole(v.substr(x + 1), h)) throw bad();
  if (w < 1 || h < 1 || w > kMaxScreenSide || h > kMaxScreenSide) throw bad();
  o.screenWidth = w;
  o.screenHeight = h;
}

}  // namespace

Options parseOptions(std::span<const std::string_view> args, const std::filesystem::path& defaultScene) {
  Options o;
  o.scene = defaultScene;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view a = args[i];
    auto value = [&]() -> std::string_view {
      if (i + 1 >= args.size()) throw OptionError(std::string(a) + ": missing value");
      return args[++i];
    };
    if (a == "--headless") {
      o.headless = true;
    } else if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--version") {
      o.version = true;
    } else if (a == "--script") {
      std::string_view v = value();
      if (v.empty()) throw OptionError("--script: empty file name");
      o.script = std::filesystem::path(v);
    } else if (a == "--data-dir") {
      std::string_view v = value();
      if (v.empty()) throw OptionError("--data-dir: empty directory name");
      o.dataDir = std::filesystem::path(v);
    } else if (a == "--scene") {
      std::string_view v = value();
      if (v.empty()) throw OptionError("--scene: empty file name");
      o.scene = std::filesystem::path(v);
      o.sceneGiven = true;
    } else if (a == "--screen") {
      parseScreen(value(), o);
    } else if (a == "--seed") {
      std::string_view v = value();
      std::uint32_t seed = 0;
      if (!parseWhole(v, seed))
        throw OptionError("--seed: expected a whole number from 0 to 4294967295, got \"" + std::string(v) + "\"");
      o.seed = seed;
    } else if (a == "--record") {
      std::string_view v = value();
      if (v.empty()) throw OptionError("--record: empty file name");
      o.record = std::filesystem::path(v);
    } else if (a == "--audio-out") {
      std::string_view v = value();
      if (v.empty()) throw OptionError("--audio-out: empty file name");
      o.audioOut = std::filesystem::path(v);
    } else if (a == "--ui-scale") {
      std::string_view v = value();
      int percent = 0;
      if (!parseWhole(v, percent) || percent < 75 || percent > 250)
        throw OptionError("--ui-scale: expected a whole percentage from 75 to 250, got \"" + std::string(v) + "\"");
      o.uiScale = percent;
    } else if (a == "--pause-on-blur") {
      o.pauseOnBlur = true;
    } else if (a == "--guide") {
      o.guide = true;
    } else if (a == "--frame-time") {
      std::string_view v = value();
      float s = 0;
      if (!parseWhole(v, s) || !std::isfinite(s) || s <= 0 || s > 1)
        throw OptionError("--frame-time: expected seconds above 0 and at most 1, got \"" + std::string(v) + "\"");
      o.frameTime = s;
    } else if (a.starts_with("-")) {
      throw OptionError("unknown option " + std::string(a));
    } else {
      throw OptionError("unexpected argument \"" + std::string(a) + "\"");
    }
  }
  if (o.record && o.headless) throw OptionError("--record: records a window session, not with --headless");
  if (o.record && o.script) throw OptionError("--record: records what a player does, not with --script");
  if (o.audioOut && !o.headless) throw OptionError("--audio-out: writes a headless run's sound, only with --headless");
  return o;
}

std::string usage() {
  return "usage: office-boss [options]\n"
         "  --headless        run without a window or audio device; commands from --script or standard input\n"
         "  --script FILE     read driver commands from FILE (standard input when absent)\n"
         "  --data-dir DIR    keep the settings store in DIR\n"
         "  --screen WxH      screen size in pixels (default 1280x720)\n"
         "  --seed N          seed of the random generator (default 1 headless, fresh in the window)\n"
         "  --frame-time S    seconds per frame (default 1/60)\n"
         "  --scene FILE      use FILE as scene 0 instead of the office\n"
         "  --record FILE     write the window session to FILE as a script that replays it headless\n"
         "  --pause-on-blur   in the window, no frames and no sound while it does not have the focus\n"
         "  --guide           the first day's guide even in a headless or scripted run\n"
         "  --audio-out FILE  with --headless, write the sound the run played to FILE (WAV) at its end\n"
         "  --ui-scale P      size of the controls in percent, 75 to 250 (default: the stored setting, else 100)\n"
         "  --version         print the game's name and version\n"
         "  --help            show this text\n";
}

Session::Session(const Options& options) : options_(options) {
  // Game classes join the process-wide registry once, however many sessions a process makes.
  static std::once_flag registered;
  std::call_once(registered, [] { game::registerGameTypes(); });

  scene_ = eng::SceneFile::read(options_.scene);

  eng::WorldOptions wo;
  wo.headless = options_.headless;
  wo.screenWidth = options_.screenWidth;
  wo.screenHeight = options_.screenHeight;
  wo.nominalFrameTime = options_.frameTime;
  wo.guide = options_.guide || (!options_.headless && !options_.script && !options_.record);
  wo.seed = options_.seed ? *options_.seed : options_.headless ? 1u : std::random_device{}();

  store_ = std::make_shared<eng::Store>(options_.dataDir ? *options_.dataDir : eng::Store::defaultDir());
  system_ = std::make_shared<eng::System>(options_.headless);

  world_ = std::make_unique<eng::World>(wo);
  if (options_.score) world_->audio().setScore(std::make_shared<eng::Score>(eng::loadScore(*options_.score)));
  world_->setStore(store_);
  world_->setSystem(system_);
  // Beside the settings: the office's mesh is built on the first launch only.
  world_->nav().setCacheFile(store_->file().parent_path() / "navmesh.cache");
  // Before the scene starts: the controls are placed at their start.
  world_->ui().setScale(options_.uiScale ? static_cast<float>(*options_.uiScale) / 100 : store_->getFloat(game::kUiScaleKey, 1));
  eng::openScene(*world_, scene_);
}

float Session::uiScale() const { return world_->ui().scale(); }

Session::~Session() = default;

}  // namespace driver
