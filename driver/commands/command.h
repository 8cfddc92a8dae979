// What the driver's commands share: the command table's entry, the arguments
// with their conversions, and the reply helpers. Each file of this folder adds
// the commands of one subsystem.
#pragma once

#include <cstddef>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "driver/parse_number.h"
#include "platform/math/math.h"

namespace eng {
class Component;
class GameObject;
struct FieldInfo;
struct TypeInfo;
}  // namespace eng

namespace driver {

class Driver;
class Session;

using Json = nlohmann::json;

// A command that cannot run as given; the message says what is wrong.
struct CommandError : std::runtime_error {
  explicit CommandError(const std::string& m) : std::runtime_error(m), message(m) {}
  std::string message;  // whole: what() ends at a NUL byte the command line carried
};

inline Json success() { return {{"ok", true}}; }
inline std::string inQuotes(std::string_view s) { return "\"" + std::string(s) + "\""; }
inline Json vec(eng::Vector3 v) { return Json::array({v.x, v.y, v.z}); }

// Without the blanks the tokenizer splits on, at either end.
std::string_view trim(std::string_view s);

// The arguments of one command, with the conversions every command shares; each
// conversion fails with a message naming the command and the argument.
struct Args {
  std::string_view command;
  std::span<const std::string> words;
  Driver& driver;
  Session& session;

  std::size_t size() const { return words.size(); }
  const std::string& operator[](std::size_t i) const { return words[i]; }

  [[noreturn]] void fail(const std::string& what) const { throw CommandError(std::string(command) + ": " + what); }

  double number(std::size_t i, std::string_view what) const;
  float number32(std::size_t i, std::string_view what) const;
  int integer(std::size_t i, std::string_view what) const;
  eng::Vector3 vector(std::size_t i, std::string_view what) const;
  eng::GameObject& object(std::size_t i) const;
  const eng::TypeInfo& type(std::size_t i) const;
  // The first component of that registered type (or a class derived from it) on the object.
  eng::Component& component(eng::GameObject& obj, const eng::TypeInfo& type) const;
  const eng::FieldInfo& field(const eng::TypeInfo& type, std::size_t i) const;
};

struct Command {
  std::string_view name;
  std::string_view usage;
  std::size_t minArgs, maxArgs;
  Json (*run)(const Args&);
};

inline constexpr std::size_t kManyArgs = static_cast<std::size_t>(-1);

// The commands by subsystem.
void addFrameCommands(std::vector<Command>& table);    // step, wait, screenshot, quit
void addInputCommands(std::vector<Command>& table);    // press, slide, stick, touch, release, screen
void addObjectCommands(std::vector<Command>& table);   // call, get, field, set, label, flags, place, objects
void addServiceCommands(std::vector<Command>& table);  // prefs, rand, hash, net, ad, adnet, urls
void addAudioCommands(std::vector<Command>& table);    // sounds, mixer, music, cues
void addScreenCommands(std::vector<Command>& table);   // controls, key, pad, pause

}  // namespace driver
