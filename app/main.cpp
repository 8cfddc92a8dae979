// office-boss: the window, or the headless driver reading commands.
#include <unistd.h>

#include <ext/stdio_filebuf.h>

#include <exception>
#include <fstream>
#include <iostream>
#include <memory>
#include <string_view>
#include <vector>

#include "driver/driver.h"
#include "driver/front_end.h"
#include "desktop/window.h"
#include "driver/session.h"
#include "platform/scene/scene_file.h"

namespace {

// Replies go to the real standard output; anything else that writes there
// (a library's chatter, a stray print) lands on standard error instead, so a
// reader of the replies sees nothing but replies.
int runHeadless(driver::Session& session, std::istream& in) {
  int replyFd = ::dup(STDOUT_FILENO);
  if (replyFd < 0 || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
    std::cerr << "office-boss: cannot set up standard output\n";
    return 2;
  }
  __gnu_cxx::stdio_filebuf<char> replyBuf(replyFd, std::ios::out);
  std::ostream replies(&replyBuf);
  driver::HeadlessFrontEnd frontEnd;
  driver::Driver d(session, frontEnd);
  return driver::runScript(d, in, replies);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  driver::Options options;
  try {
    options = driver::parseOptions(args, OB_ASSETS_DIR "/scenes/office.json");
  } catch (const driver::OptionError& e) {
    std::cerr << "office-boss: " << e.what() << " (see --help)\n";
    return 2;
  }
  if (options.help) {
    std::cout << driver::usage();
    return 0;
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
    session = std::make_unique<driver::Session>(options);
  } catch (const eng::SceneLoadError& e) {
    std::cerr << "office-boss: " << e.what() << "\n";
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "office-boss: cannot load scene " << options.scene.string() << ": " << e.what() << "\n";
    return 2;
  }

  if (!options.headless) return desktop::runWindow(*session, options);
  return runHeadless(*session, options.script ? static_cast<std::istream&>(scriptFile) : std::cin);
}
