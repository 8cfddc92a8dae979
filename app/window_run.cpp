#include "app/window_run.h"

#include "app/options.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "desktop/font.h"
#include "desktop/recorder.h"
#include "desktop/window.h"
#include "driver/driver.h"
#include "driver/front_end.h"
#include "driver/reply_output.h"
#include "driver/session.h"
#include "platform/scene/world.h"
#include "platform/system/system.h"

namespace app {

namespace {

// The window as the driver sees it. Under a script, each command line gets one
// picture: `step N` draws its frames, any other command the world as it stands
// (see runWindow).
class WindowFrontEnd final : public driver::FrontEnd {
 public:
  explicit WindowFrontEnd(desktop::Window& window) : window_(window) {}

  void runFrame(eng::World&, float dt) override { window_.runFrame(dt); }
  std::optional<std::string> screenshot(const std::string& file) override { return window_.screenshot(file); }

 private:
  desktop::Window& window_;
};

// The script's first lines: how to replay it, and the state the live run
// started from that a headless run would not have by itself.
void writeHeader(desktop::ScriptRecorder& rec, driver::Session& session, const Options& options) {
  const driver::Options& s = options.session;
  std::string args = "--seed " + std::to_string(*s.seed) + " --screen " + std::to_string(s.screenWidth) + "x" +
                     std::to_string(s.screenHeight);
  if (options.sceneGiven) args += " --scene " + desktop::scriptWord(s.scene.string());
  // The controls' size decides where a touch lands: a replay must place them alike.
  if (const float ui = session.uiScale(); ui != 1) args += " --ui-scale " + std::to_string(static_cast<int>(std::lround(ui * 100)));
  if (const eng::Insets& i = s.insets; !(i == eng::Insets{}))
    args += " --safe-area " + std::to_string(i.left) + "," + std::to_string(i.top) + "," + std::to_string(i.right) + "," +
            std::to_string(i.bottom);
  rec.comment("A window session recorded by office-boss --record. Replay it headless on the store the");
  rec.comment("live run started from (a fresh data directory for a fresh one):");
  rec.comment("  office-boss --headless " + args + " --data-dir DIR --script THIS_FILE");
  rec.comment("The header below gives the same options to tests/e2e/run.sh.");
  rec.raw("#args: " + args);
  // The live run keeps the reachability it started with, so that the replay can say it.
  eng::System& system = session.system();
  system.setReachability(system.reachability());
  rec.net(eng::System::reachabilityName(system.reachability()));
}

// After the last frame of a window that closed: what the live run left behind,
// as driver commands with the replies they gave, which a replay must match
// (tests/e2e/run.sh checks the "#>" lines): the player's and the camera's
// objects where they stand, the whole store, the frame count.
void writeOutcome(desktop::ScriptRecorder& rec, driver::FrontEnd& frontEnd, driver::Session& session) {
  driver::Driver d(session, frontEnd);
  auto ask = [&](const std::string& command, const char* key) {
    nlohmann::json reply = d.execute(command);
    if (!reply.value("ok", false) || !reply.contains(key)) return;
    rec.raw(command);
    // A number is followed by the next key, so that 31 does not pass for 310.
    rec.raw(std::string("#> \"") + key + "\":" + driver::formatReply(reply[key]) + (reply[key].is_number() ? "," : ""));
  };
  rec.comment("The live run ended here; a replay must leave the same behind.");
  std::vector<std::string> names;
  for (const auto& obj : session.world().objects()) {
    if (obj->destroying() || !obj->shown() || (obj->tag != "Player" && obj->tag != "MainCamera")) continue;
    if (std::find(names.begin(), names.end(), obj->name) != names.end()) continue;
    names.push_back(obj->name);
    ask("get " + desktop::scriptWord(obj->name), "position");
  }
  ask("prefs", "prefs");
  ask("step 0", "frame");
}

}  // namespace

int runWindow(driver::Session& session, const Options& options, std::istream* script) {
  std::ofstream recordFile;
  std::unique_ptr<desktop::ScriptRecorder> recorder;
  std::unique_ptr<desktop::AdEventTap> adTap;
  if (options.record) {
    recordFile.open(*options.record, std::ios::out | std::ios::trunc);
    if (!recordFile) {
      std::cerr << "office-boss: --record: cannot write " << options.record->string() << ": " << std::strerror(errno)
                << "\n";
      return 2;
    }
    recorder = std::make_unique<desktop::ScriptRecorder>(recordFile);
    writeHeader(*recorder, session, options);
    recordFile.flush();
    adTap = std::make_unique<desktop::AdEventTap>(session.world(), *recorder);
  }
  desktop::WindowSettings settings;
  settings.width = options.session.screenWidth;
  settings.height = options.session.screenHeight;
  settings.scripted = script != nullptr;
  settings.pauseOnBlur = options.pauseOnBlur;
  std::unique_ptr<desktop::Window> window;
  try {
    window = std::make_unique<desktop::Window>(session.world(), desktop::FontconfigSource(":lang=ja"), settings,
                                               recorder.get());
  } catch (const std::exception& e) {
    std::cerr << "office-boss: cannot open the window: " << e.what() << "\n";
    return 2;
  }
  WindowFrontEnd frontEnd(*window);
  if (script) {
    window->setUserInput(false);
    window->idle();  // the scene as loaded, before the first command
    driver::Driver d(session, frontEnd);
    driver::ReplyOutput out;
    long before = window->frames();
    return driver::runScript(d, *script, out.stream(), [&] {
      if (window->frames() == before) window->idle();  // a command that ran no frame is drawn too
      before = window->frames();
      return !window->closeRequested();
    });
  }
  const int status = desktop::runRealTime(*window, recorder.get());
  if (recorder) {
    writeOutcome(*recorder, frontEnd, session);
    recordFile.flush();
    if (!recordFile) {
      std::cerr << "office-boss: --record: writing " << options.record->string() << " failed\n";
      return 2;
    }
  }
  return status;
}

}  // namespace app
