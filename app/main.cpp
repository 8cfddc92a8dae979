// office-boss: the one place that builds the program out of its parts. It reads
// the options, picks the front end (the window, or the headless driver reading
// commands) and the backends that go with it, and hands them down.
#include <dlfcn.h>

#include <exception>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iostream>
#include <memory>
#include <random>
#include <string_view>
#include <vector>

#include "app/options.h"
#include "app/window_module.h"
#include "build_settings.h"
#include "desktop/wav_capture.h"
#include "driver/assets_dir.h"
#include "driver/driver.h"
#include "driver/front_end.h"
#include "driver/reply_output.h"
#include "driver/session.h"
#include "platform/ads/timed_ad_network.h"
#include "platform/audio/audio.h"
#include "platform/audio/score.h"
#include "platform/scene/scene_file.h"
#include "platform/scene/world.h"
#include "platform/store/store.h"
#include "platform/system/system.h"

namespace {

// The window's backends are the machine's own: addresses go to the desktop's
// opener, reachability is read from the network interfaces and videos play on a
// timer.
eng::Backends windowBackends() {
  eng::Backends b;
  b.system = std::make_shared<eng::HostSystem>();
  b.adNetwork = [](eng::RewardedVideo& video, std::function<bool()> reachable) {
    return std::make_unique<eng::TimedAdNetwork>(video, std::move(reachable));
  };
  return b;
}

// Headless, nothing leaves the process: addresses are only recorded, the network
// counts as reachable until a script says otherwise, and the ad network does
// nothing until the script reports its events (no factory: the scripted one).
eng::Backends headlessBackends() {
  eng::Backends b;
  b.system = std::make_shared<eng::RecordingSystem>();
  return b;
}

// The window's libraries (SDL, OpenGL, FreeType, fontconfig) come with the window module,
// loaded here only, so that headless runs start without them.
int runWindow(driver::Session& session, const app::Options& options, std::istream* script, const char* argv0) {
  const std::filesystem::path module = (driver::runningBinary(argv0).parent_path() / OB_WINDOW_MODULE).lexically_normal();
  void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  auto* entry = handle ? reinterpret_cast<WindowEntry*>(dlsym(handle, kWindowEntry)) : nullptr;
  if (!entry) {
    std::cerr << "office-boss: cannot open the window: " << dlerror() << "\n";
    return 2;
  }
  return entry(session, options, script);
}

int runHeadless(driver::Session& session, std::istream& in) {
  driver::ReplyOutput replies;
  driver::HeadlessFrontEnd frontEnd;
  driver::Driver d(session, frontEnd);
  return driver::runScript(d, in, replies.stream());
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  const driver::AssetsSearch assets = driver::findAssets(argv[0]);
  app::Options options;
  try {
    options = app::parseOptions(args, assets.officeScene());
  } catch (const app::OptionError& e) {
    std::cerr << "office-boss: " << e.what() << " (see --help)\n";
    return 2;
  }
  if (options.help) {
    std::cout << app::usage();
    return 0;
  }
  if (options.version) {
    std::cout << settings::kGameName << " " << settings::kVersion << "\n";
    return 0;
  }
  if (!options.sceneGiven && !assets.dir) {
    std::cerr << "office-boss: " << assets.missing() << "\n";
    return 2;
  }
  // The window plays a fresh game each time; a recording names its seed so that it replays.
  driver::Options& sessionOptions = options.session;
  if (!options.headless && !sessionOptions.seed) sessionOptions.seed = std::random_device{}();
  if (!sessionOptions.dataDir) sessionOptions.dataDir = eng::Store::defaultDir();
  if (assets.dir) {
    sessionOptions.score = *assets.dir / "music" / "score.json";
    sessionOptions.navMesh = *assets.dir / "navmesh.cache";
  }

  std::ifstream scriptFile;
  if (options.script) {
    scriptFile.open(*options.script);
    if (!scriptFile) {
      std::cerr << "office-boss: --script: cannot open " << options.script->string() << "\n";
      return 2;
    }
  }

  std::unique_ptr<driver::Session> session;
  try {
    session = std::make_unique<driver::Session>(sessionOptions, options.headless ? headlessBackends() : windowBackends());
  } catch (const eng::SceneLoadError& e) {
    std::cerr << "office-boss: " << e.what() << "\n";
    return 2;
  } catch (const eng::ScoreError& e) {
    std::cerr << "office-boss: music: " << e.what() << "\n";
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "office-boss: cannot load scene " << sessionOptions.scene.string() << ": " << e.what() << "\n";
    return 2;
  }

  if (!options.headless) return runWindow(*session, options, options.script ? &scriptFile : nullptr, argv[0]);
  std::shared_ptr<desktop::WavCapture> capture;
  if (options.audioOut) {
    capture = std::make_shared<desktop::WavCapture>(session->world(), *options.audioOut);
    session->world().audio().setOutput(capture);
  }
  const int status = runHeadless(*session, options.script ? static_cast<std::istream&>(scriptFile) : std::cin);
  if (capture) {
    try {
      capture->finish();
    } catch (const std::exception& e) {
      std::cerr << "office-boss: --audio-out: " << e.what() << "\n";
      return status ? status : 1;
    }
  }
  return status;
}
