// office-boss: the window, or the headless driver reading commands.
#include <exception>
#include <fstream>
#include <iostream>
#include <memory>
#include <random>
#include <string_view>
#include <vector>

#include "build_settings.h"
#include "desktop/wav_capture.h"
#include "desktop/window.h"
#include "driver/assets_dir.h"
#include "driver/driver.h"
#include "driver/front_end.h"
#include "driver/reply_output.h"
#include "driver/session.h"
#include "platform/audio/score.h"
#include "platform/scene/scene_file.h"
#include "platform/scene/world.h"

namespace {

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
  driver::Options options;
  try {
    options = driver::parseOptions(args, assets.officeScene());
  } catch (const driver::OptionError& e) {
    std::cerr << "office-boss: " << e.what() << " (see --help)\n";
    return 2;
  }
  if (options.help) {
    std::cout << driver::usage();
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
  if (assets.dir) options.score = *assets.dir / "music" / "score.json";
  // A recording replays only on the seed it was made with: draw it here, where the script can name it.
  if (options.record && !options.seed) options.seed = std::random_device{}();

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
    session = std::make_unique<driver::Session>(options);
  } catch (const eng::SceneLoadError& e) {
    std::cerr << "office-boss: " << e.what() << "\n";
    return 2;
  } catch (const eng::ScoreError& e) {
    std::cerr << "office-boss: music: " << e.what() << "\n";
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "office-boss: cannot load scene " << options.scene.string() << ": " << e.what() << "\n";
    return 2;
  }

  if (!options.headless) return desktop::runWindow(*session, options);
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
