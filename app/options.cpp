/*
 * Turns the command line into an Options value, or throws an OptionError whose message names the
 * option at fault. parseOptions walks the arguments once from left to right, hands the compound
 * values to parseScreen and parseInsets, and range-checks the plain ones on the spot. Rules that
 * involve two options wait until the walk is over, so the order of arguments does not matter to
 * them. The caller reads help and version only from a returned result, so a bad argument beside
 * --help still ends in the error.
 */
#include "app/options.h"

#include <cmath>
#include <cstdint>

#include "driver/parse_number.h"

namespace app {

namespace {

using driver::parseWhole;

// Splits at the first x: "1280x720" has it at index 4, giving "1280" and "720". Both sides are
// parsed and checked in locals before either is stored, so a refused value leaves o as it was.
void parseScreen(std::string_view v, Options& o) {
  auto bad = [&] {
    return OptionError("--screen: expected WIDTHxHEIGHT with sides from 1 to " + std::to_string(driver::kMaxScreenSide) +
                       ", got \"" + std::string(v) + "\"");
  };
  std::size_t x = v.find('x');
  if (x == std::string_view::npos) throw bad();
  int w = 0, h = 0;
  if (!parseWhole(v.substr(0, x), w) || !parseWhole(v.substr(x + 1), h)) throw bad();
  if (w < 1 || h < 1 || w > driver::kMaxScreenSide || h > driver::kMaxScreenSide) throw bad();
  o.session.screenWidth = w;
  o.session.screenHeight = h;
}

// Cuts one number off the front of rest per pass. For "0,44,0,34" the first three passes end at a
// comma and the fourth takes all that remains, so a surplus ",5" stays in the last piece and
// reaches parseWhole with it.
eng::Insets parseInsets(std::string_view v) {
  int side[4] = {};
  std::string_view rest = v;
  for (int i = 0; i < 4; ++i) {
    const std::size_t comma = i < 3 ? rest.find(',') : rest.size();
    // The missing comma has to be caught first: npos + 1 wraps to 0, and the cut below would then
    // leave rest unchanged.
    if (comma == std::string_view::npos || !parseWhole(rest.substr(0, comma), side[i]) || side[i] < 0 ||
        side[i] > driver::kMaxScreenSide)
      throw OptionError("--safe-area: expected LEFT,TOP,RIGHT,BOTTOM in pixels, each from 0 to " +
                        std::to_string(driver::kMaxScreenSide) + ", got \"" + std::string(v) + "\"");
    // On the last pass comma equals rest.size(), and substr from one past the end would throw
    // std::out_of_range, hence the empty view.
    rest = i < 3 ? rest.substr(comma + 1) : std::string_view{};
  }
  return {side[0], side[1], side[2], side[3]};
}

}  // namespace

Options parseOptions(std::span<const std::string_view> args, const std::filesystem::path& defaultScene) {
  Options o;
  o.session.scene = defaultScene;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view a = args[i];
    // Moves i onto the value, and the loop's own ++i then steps past it. The next argument is
    // taken whatever it looks like: "--script --headless" names a file called "--headless". The
    // copy in a still holds the option's name for messages.
    auto value = [&]() -> std::string_view {
      if (i + 1 >= args.size()) throw OptionError(std::string(a) + ": missing value");
      return args[++i];
    };
    auto pathValue = [&](std::string_view what) {
      std::string_view v = value();
      if (v.empty()) throw OptionError(std::string(a) + ": empty " + std::string(what));
      return std::filesystem::path(v);
    };
    if (a == "--headless") {
      o.headless = true;
    } else if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--version") {
      o.version = true;
    } else if (a == "--script") {
      o.script = pathValue("file name");
    } else if (a == "--data-dir") {
      o.session.dataDir = pathValue("directory name");
    } else if (a == "--scene") {
      o.session.scene = pathValue("file name");
      // Kept apart from the path because main demands the assets directory only when the scene was
      // not given.
      o.sceneGiven = true;
    } else if (a == "--screen") {
      parseScreen(value(), o);
    } else if (a == "--seed") {
      std::string_view v = value();
      std::uint32_t seed = 0;
      if (!parseWhole(v, seed))
        throw OptionError("--seed: expected a whole number from 0 to 4294967295, got \"" + std::string(v) + "\"");
      // Without --seed this stays empty, and main then draws a random one for a window.
      o.session.seed = seed;
    } else if (a == "--record") {
      o.record = pathValue("file name");
    } else if (a == "--lang") {
      std::string_view v = value();
      o.session.language = game::languageFromCode(v);
      if (!o.session.language) throw OptionError("--lang: expected ja or en, got \"" + std::string(v) + "\"");
    } else if (a == "--audio-out") {
      o.audioOut = pathValue("file name");
    } else if (a == "--ui-scale") {
      std::string_view v = value();
      int percent = 0;
      if (!parseWhole(v, percent) || percent < 75 || percent > 250)
        throw OptionError("--ui-scale: expected a whole percentage from 75 to 250, got \"" + std::string(v) + "\"");
      o.session.uiScale = percent;
    } else if (a == "--safe-area") {
      std::string_view v = value();
      o.session.insets = parseInsets(v);
    } else if (a == "--pause-on-blur") {
      o.pauseOnBlur = true;
    } else if (a == "--guide") {
      o.session.guide = true;
    } else if (a == "--frame-time") {
      std::string_view v = value();
      float s = 0;
      // NaN passes both comparisons, since each is false for it, so isfinite is what refuses it.
      if (!parseWhole(v, s) || !std::isfinite(s) || s <= 0 || s > 1)
        throw OptionError("--frame-time: expected seconds above 0 and at most 1, got \"" + std::string(v) + "\"");
      o.session.frameTime = s;
    } else if (a.starts_with("-")) {
      throw OptionError("unknown option " + std::string(a));
    } else {
      throw OptionError("unexpected argument \"" + std::string(a) + "\"");
    }
  }
  // The recording is written only when a window is played by hand; the headless and the scripted
  // paths return without one.
  if (o.record && o.headless) throw OptionError("--record: records a window session, not with --headless");
  if (o.record && o.script) throw OptionError("--record: records what a player does, not with --script");
  // main attaches the WAV capture only after the window path has returned.
  if (o.audioOut && !o.headless) throw OptionError("--audio-out: writes a headless run's sound, only with --headless");
  // The window shows the language the player chose, else the system's; a headless run
  // Japanese unless told, so that scripts keep their transcripts.
  o.session.languageFromSettings = !o.headless;
  // The first day's guide only for a window played by hand: a replay must see what the recording saw.
  o.session.guide = o.session.guide || (!o.headless && !o.script && !o.record);
  return o;
}

// The defaults and ranges here are plain text, so a changed limit in parseOptions, such as 75 to
// 250 for --ui-scale, has to be changed here too.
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
         "  --lang ja|en      the language shown (default ja headless; in the window the one chosen, else the system's)\n"
         "  --guide           the first day's guide even in a headless or scripted run\n"
         "  --audio-out FILE  with --headless, write the sound the run played to FILE (WAV) at its end\n"
         "  --ui-scale P      size of the controls in percent, 75 to 250 (default: the stored setting, else 100)\n"
         "  --safe-area L,T,R,B  pixels at each edge that a phone's cut-outs cover (default 0,0,0,0)\n"
         "  --version         print the game's name and version\n"
         "  --help            show this text\n";
}

}  // namespace app
