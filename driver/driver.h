// The script protocol: one command per line, one JSON reply per command.
#pragma once

#include <functional>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "driver/screen_commands.h"

namespace driver {

class Session;
class FrontEnd;

// The longest command line, in bytes without its newline: a longer one is refused whole.
inline constexpr std::size_t kMaxLineBytes = std::size_t{1} << 20;
// The most frames one command runs (`step N`, `wait S`): about 4.6 hours of game time
// at 60 frames a second.
inline constexpr int kMaxFramesPerCommand = 1'000'000;
// The exit status when replies cannot be written (standard output full or closed).
inline constexpr int kRepliesLostStatus = 3;

// A line that cannot be split into arguments.
struct TokenizeError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Splits on spaces and tabs; double quotes group, and "" is an empty argument.
// Inside quotes, \" is a quote and \\ a backslash (for JSON values).
// Throws TokenizeError for an unterminated quote.
std::vector<std::string> tokenize(std::string_view line);

// Blank lines and lines starting with '#' (after leading blanks) get no answer.
bool isCommandLine(std::string_view line);

class Driver {
 public:
  Driver(Session& session, FrontEnd& frontEnd);

  // Runs one line. The reply is {"ok":true,...} or {"ok":false,"error":"..."};
  // a line that is not a command gives null and counts for nothing. A line longer
  // than kMaxLineBytes is refused without being read as a command.
  nlohmann::json execute(std::string_view line);

  bool anyFailed() const { return failed_; }
  bool quitRequested() const { return quit_; }
  // 0 when every command succeeded, 1 when any failed.
  int exitStatus() const { return failed_ ? 1 : 0; }

  struct Args;

 private:
  nlohmann::json run(const std::vector<std::string>& words);

  nlohmann::json step(const Args& a);
  nlohmann::json wait(const Args& a);
  nlohmann::json press(const Args& a);
  nlohmann::json slide(const Args& a);
  nlohmann::json stick(const Args& a);
  nlohmann::json touch(const Args& a);
  nlohmann::json release(const Args& a);
  nlohmann::json screen(const Args& a);
  nlohmann::json call(const Args& a);
  nlohmann::json get(const Args& a);
  nlohmann::json field(const Args& a);
  nlohmann::json set(const Args& a);
  nlohmann::json label(const Args& a);
  nlohmann::json flags(const Args& a);
  nlohmann::json place(const Args& a);
  nlohmann::json objects(const Args& a);
  nlohmann::json prefs(const Args& a);
  nlohmann::json rand(const Args& a);
  nlohmann::json hash(const Args& a);
  nlohmann::json net(const Args& a);
  nlohmann::json ad(const Args& a);
  nlohmann::json adnet(const Args& a);
  nlohmann::json urls(const Args& a);
  nlohmann::json sounds(const Args& a);
  nlohmann::json mixer(const Args& a);
  nlohmann::json music(const Args& a);
  nlohmann::json cues(const Args& a);
  nlohmann::json bank(const Args& a);
  nlohmann::json screenshot(const Args& a);
  nlohmann::json quit(const Args& a);
  nlohmann::json controls(const Args& a);
  nlohmann::json key(const Args& a);
  nlohmann::json pad(const Args& a);
  nlohmann::json pause(const Args& a);

  nlohmann::json frameReply();

  struct Command;
  static const std::vector<Command>& commands();

  Session& session_;
  FrontEnd& frontEnd_;
  HeldKeys heldKeys_;
  bool failed_ = false;
  bool quit_ = false;
};

// One reply as the protocol writes it: a single line of JSON (invalid UTF-8 replaced).
std::string formatReply(const nlohmann::json& reply);

// Reads commands until the end of input or `quit`, writing each reply as one
// line (flushed, so that a reader on a pipe sees it at once). Of a line longer than
// kMaxLineBytes no more than that is kept: it is refused, and the rest of it skipped.
// `afterReply`, when given, runs after each reply and stops the run by returning false.
// Returns the exit status: 0 when every command succeeded, 1 when any failed, and
// kRepliesLostStatus, said on standard error, as soon as a reply cannot be written.
int runScript(Driver& driver, std::istream& in, std::ostream& out, const std::function<bool()>& afterReply = {});

}  // namespace driver
