#include "driver/driver.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <limits>
#include <ostream>

#include "driver/commands/command.h"
#include "driver/front_end.h"
#include "driver/session.h"
#include "platform/scene/registry.h"
#include "platform/scene/world.h"

namespace driver {

namespace {

constexpr std::string_view kBlanks = " \t\r";

Json failure(const std::string& message) { return {{"ok", false}, {"error", message}}; }

// Engine values are floats: replies print numbers to 7 significant digits, a
// float's worth, so that 0.1 reads 0.1 and a turn of 45 degrees reads 45 rather
// than 45.000004 after its round trip through a quaternion.
void tidyNumbers(Json& j) {
  if (j.is_number_float()) {
    double d = j.get<double>();
    if (!std::isfinite(d)) return;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.7g", d);
    d = std::strtod(buf, nullptr);
    j = d == 0 ? 0.0 : d;  // no "-0.0"
  } else if (j.is_structured()) {
    for (Json& e : j) tidyNumbers(e);
  }
}

// The protocol's commands, each subsystem's from its own file.
const std::vector<Command>& commands() {
  static const std::vector<Command> table = [] {
    std::vector<Command> t;
    addFrameCommands(t);
    addInputCommands(t);
    addObjectCommands(t);
    addServiceCommands(t);
    addAudioCommands(t);
    addScreenCommands(t);
    return t;
  }();
  return table;
}

}  // namespace

std::string_view trim(std::string_view s) {
  std::size_t b = s.find_first_not_of(kBlanks);
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(kBlanks) - b + 1);
}

std::vector<std::string> tokenize(std::string_view line) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false, quoting = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    char ch = line[i];
    if (quoting) {
      if (ch == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\'))
        word += line[++i];
      else if (ch == '"')
        quoting = false;
      else
        word += ch;
    } else if (ch == '"') {
      quoting = inWord = true;
    } else if (kBlanks.find(ch) != std::string_view::npos) {
      if (inWord) words.push_back(std::move(word));
      word.clear();
      inWord = false;
    } else {
      word += ch;
      inWord = true;
    }
  }
  if (quoting) throw TokenizeError("unterminated quote");
  if (inWord) words.push_back(std::move(word));
  return words;
}

bool isCommandLine(std::string_view line) {
  std::string_view t = trim(line);
  return !t.empty() && t.front() != '#';
}

double Args::number(std::size_t i, std::string_view what) const {
  double d = 0;
  if (!parseWhole(words[i], d) || !std::isfinite(d)) fail(std::string(what) + ": expected a number, got " + inQuotes(words[i]));
  return d;
}

float Args::number32(std::size_t i, std::string_view what) const {
  double d = number(i, what);
  if (std::abs(d) > std::numeric_limits<float>::max()) fail(std::string(what) + ": " + words[i] + " is out of range");
  return static_cast<float>(d);
}

int Args::integer(std::size_t i, std::string_view what) const {
  int v = 0;
  if (!parseWhole(words[i], v)) fail(std::string(what) + ": expected a whole number, got " + inQuotes(words[i]));
  return v;
}

eng::Vector3 Args::vector(std::size_t i, std::string_view what) const {
  return {number32(i, what), number32(i + 1, what), number32(i + 2, what)};
}

eng::GameObject& Args::object(std::size_t i) const {
  eng::GameObject* o = session.world().findPath(words[i]);
  if (!o) fail("unknown object " + inQuotes(words[i]));
  return *o;
}

const eng::TypeInfo& Args::type(std::size_t i) const {
  const eng::TypeInfo* t = session.world().registry().find(words[i]);
  if (!t) fail("unknown component type " + inQuotes(words[i]));
  return *t;
}

eng::Component& Args::component(eng::GameObject& obj, const eng::TypeInfo& type) const {
  for (const auto& c : obj.components())
    if (type.isInstance(*c)) return *c;
  fail("object " + inQuotes(obj.name) + " has no " + type.name);
}

const eng::FieldInfo& Args::field(const eng::TypeInfo& type, std::size_t i) const {
  const eng::FieldInfo* f = type.field(words[i]);
  if (!f) fail("unknown field " + inQuotes(words[i]) + " of " + type.name);
  return *f;
}

Driver::Driver(Session& session, FrontEnd& frontEnd) : session_(session), frontEnd_(frontEnd) {}

Json Driver::execute(std::string_view line) {
  if (line.size() > kMaxLineBytes) {
    failed_ = true;
    return failure("line longer than " + std::to_string(kMaxLineBytes) + " bytes");
  }
  if (!isCommandLine(line)) return nullptr;
  Json reply;
  try {
    reply = run(tokenize(line));
  } catch (const CommandError& e) {
    reply = failure(e.message);
  } catch (const TokenizeError& e) {
    reply = failure(e.what());
  } catch (const std::exception& e) {
    // The game or the engine refused; say which command it was.
    reply = failure(tokenize(line).front() + ": " + e.what());
  }
  if (!reply.value("ok", false)) failed_ = true;
  tidyNumbers(reply);
  return reply;
}

Json Driver::run(const std::vector<std::string>& words) {
  if (words.empty()) throw CommandError("empty command");
  const std::string& name = words.front();
  const std::size_t n = words.size() - 1;
  auto wrongCount = [&](std::string_view usage) {
    return CommandError(name + ": wrong argument count " + std::to_string(n) + " (usage: " + std::string(usage) + ")");
  };
  for (const Command& c : commands()) {
    if (c.name != name) continue;
    if (n < c.minArgs || n > c.maxArgs) throw wrongCount(c.usage);
    Args args{c.name, std::span<const std::string>(words).subspan(1), *this, session_};
    return c.run(args);
  }
  // The read-outs the game registered: NAME alone, replied with its value under NAME.
  if (const std::function<Json()>* read = session_.world().registry().readout(name)) {
    if (n != 0) throw wrongCount(name);
    Json reply = success();
    reply[name] = (*read)();
    return reply;
  }
  throw CommandError("unknown command: " + name);
}

Json Driver::frameReply() {
  const eng::Time& t = session_.world().time();
  return {{"ok", true}, {"frame", t.frameCount}, {"time", t.time}};
}

std::string formatReply(const Json& reply) { return reply.dump(-1, ' ', false, Json::error_handler_t::replace); }

namespace {

// The next line without its newline; false at the end of input. A line that runs past
// kMaxLineBytes stops one byte beyond it, so that memory stays bounded however long it runs.
bool readLine(std::istream& in, std::string& line) {
  line.clear();
  std::streambuf* buf = in.rdbuf();
  if (!in || !buf) return false;
  for (;;) {
    const int c = buf->sbumpc();
    if (c == std::char_traits<char>::eof()) {
      in.setstate(std::ios::eofbit);
      return !line.empty();
    }
    if (c == '\n') return true;
    line.push_back(static_cast<char>(c));
    if (line.size() > kMaxLineBytes) return true;
  }
}

}  // namespace

int runScript(Driver& driver, std::istream& in, std::ostream& out, const std::function<bool()>& afterReply) {
  std::string line;
  while (!driver.quitRequested() && readLine(in, line)) {
    Json reply = driver.execute(line);
    if (!reply.is_null()) {
      errno = 0;
      out << formatReply(reply) << std::endl;
      if (!out) {
        std::cerr << "office-boss: cannot write the replies" << (errno ? std::string(": ") + std::strerror(errno) : "")
                  << "\n";
        return kRepliesLostStatus;
      }
    }
    // The rest of a line refused for its length, after its reply, so that a reader sees the refusal at once.
    if (line.size() > kMaxLineBytes) in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    if (!reply.is_null() && afterReply && !afterReply()) break;
  }
  return driver.exitStatus();
}

}  // namespace driver
