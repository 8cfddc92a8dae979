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

  Session& session() { return session_; }
  FrontEnd& frontEnd() { return frontEnd_; }
  // The direction keys the script holds down (`key NAME down`).
  HeldKeys& heldKeys() { return heldKeys_; }
  bool anyFailed() const { return failed_; }
  bool quitRequested() const { return quit_; }
  void requestQuit() { quit_ = true; }
  // 0 when every command succeeded, 1 when any failed.
  int exitStatus() const { return failed_ ? 1 : 0; }
  // The reply of a command that ran frames: the frame count and the game time.
  nlohmann::json frameReply();

 private:
  nlohmann::json run(const std::vector<std::string>& words);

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
