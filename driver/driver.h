// The script protocol: one command per line, one JSON reply per command.
#pragma once

#include <iosfwd>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace driver {

class Session;
class FrontEnd;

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
  // a line that is not a command gives null and counts for nothing.
  nlohmann::json execute(std::string_view line);

  Session& session() { return session_; }
  FrontEnd& frontEnd() { return frontEnd_; }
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
  bool failed_ = false;
  bool quit_ = false;
};

// One reply as the protocol writes it: a single line of JSON (invalid UTF-8 replaced).
std::string formatReply(const nlohmann::json& reply);

// Reads commands until the end of input, `quit` or the front end closing,
// writing each reply as one line (flushed, so that a reader on a pipe sees it at
// once). Returns the exit status: 0 when every command succeeded, 1 when any failed.
int runScript(Driver& driver, std::istream& in, std::ostream& out);

}  // namespace driver
