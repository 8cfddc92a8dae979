#include "driver/driver.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <limits>
#include <ostream>
#include <span>
#include <variant>

#include "driver/front_end.h"
#include "driver/player_input.h"
#include "driver/session.h"
#include "game/boss/bank.h"
#include "platform/ads/ads.h"
#include "platform/anim/anim.h"
#include "platform/audio/audio.h"
#include "platform/input/input.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_file.h"
#include "platform/scene/world.h"
#include "platform/state/state_hash.h"
#include "platform/store/store.h"
#include "platform/system/system.h"
#include "platform/ui/controls.h"
#include "platform/ui/ui.h"

namespace driver {

using Json = nlohmann::json;

namespace {

constexpr std::string_view kBlanks = " \t\r";

// A command that cannot run as given; the message says what is wrong.
struct CommandError : std::runtime_error {
  explicit CommandError(const std::string& m) : std::runtime_error(m), message(m) {}
  std::string message;  // whole: what() ends at a NUL byte the command line carried
};

Json failure(const std::string& message) { return {{"ok", false}, {"error", message}}; }
Json success() { return {{"ok", true}}; }

std::string inQuotes(std::string_view s) { return "\"" + std::string(s) + "\""; }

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

Json vec(eng::Vector3 v) { return Json::array({v.x, v.y, v.z}); }

template <class T>
bool parseExact(std::string_view s, T& out) {
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return !s.empty() && ec == std::errc() && end == s.data() + s.size();
}

std::string_view trim(std::string_view s) {
  std::size_t b = s.find_first_not_of(kBlanks);
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(kBlanks) - b + 1);
}

std::vector<std::string_view> splitCommas(std::string_view s) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    std::size_t comma = s.find(',', start);
    parts.push_back(trim(s.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start)));
    if (comma == std::string_view::npos) return parts;
    start = comma + 1;
  }
}

// Field references name objects by path; prefabs come from the session's scene file.
class WorldResolver final : public eng::Resolver {
 public:
  WorldResolver(const eng::World& world, const eng::SceneFile& scene) : world_(world), scene_(scene) {}
  eng::GameObject* object(std::string_view path) const override { return world_.findPath(path); }
  eng::Prefab prefab(std::string_view name) const override { return scene_.prefab(name); }

 private:
  const eng::World& world_;
  const eng::SceneFile& scene_;
};

}  // namespace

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

// The arguments of one command, with the conversions every command shares.
struct Driver::Args {
  std::string_view command;
  std::span<const std::string> words;
  Session& session;

  std::size_t size() const { return words.size(); }
  const std::string& operator[](std::size_t i) const { return words[i]; }

  [[noreturn]] void fail(const std::string& what) const { throw CommandError(std::string(command) + ": " + what); }

  double number(std::size_t i, std::string_view what) const {
    double d = 0;
    if (!parseExact(words[i], d) || !std::isfinite(d)) fail(std::string(what) + ": expected a number, got " + inQuotes(words[i]));
    return d;
  }
  float number32(std::size_t i, std::string_view what) const {
    double d = number(i, what);
    if (std::abs(d) > std::numeric_limits<float>::max()) fail(std::string(what) + ": " + words[i] + " is out of range");
    return static_cast<float>(d);
  }
  int integer(std::size_t i, std::string_view what) const {
    int v = 0;
    if (!parseExact(words[i], v)) fail(std::string(what) + ": expected a whole number, got " + inQuotes(words[i]));
    return v;
  }
  eng::Vector3 vector(std::size_t i, std::string_view what) const {
    return {number32(i, what), number32(i + 1, what), number32(i + 2, what)};
  }
  eng::GameObject& object(std::size_t i) const {
    eng::GameObject* o = session.world().findPath(words[i]);
    if (!o) fail("unknown object " + inQuotes(words[i]));
    return *o;
  }
  const eng::TypeInfo& type(std::size_t i) const {
    const eng::TypeInfo* t = session.world().registry().find(words[i]);
    if (!t) fail("unknown component type " + inQuotes(words[i]));
    return *t;
  }
  // The first component of that registered type (or a class derived from it) on the object.
  eng::Component& component(eng::GameObject& obj, const eng::TypeInfo& type) const {
    for (const auto& c : obj.components())
      if (type.isInstance(*c)) return *c;
    fail("object " + inQuotes(obj.name) + " has no " + type.name);
  }
  const eng::FieldInfo& field(const eng::TypeInfo& type, std::size_t i) const {
    const eng::FieldInfo* f = type.field(words[i]);
    if (!f) fail("unknown field " + inQuotes(words[i]) + " of " + type.name);
    return *f;
  }
};

struct Driver::Command {
  std::string_view name;
  std::string_view usage;
  std::size_t minArgs, maxArgs;
  Json (Driver::*run)(const Args&);
};

const std::vector<Driver::Command>& Driver::commands() {
  constexpr std::size_t many = std::numeric_limits<std::size_t>::max();
  static const std::vector<Command> table = {
      {"step", "step [N [DT]]", 0, 2, &Driver::step},
      {"wait", "wait S", 1, 1, &Driver::wait},
      {"press", "press NAME", 1, 1, &Driver::press},
      {"slide", "slide NAME V", 2, 2, &Driver::slide},
      {"stick", "stick H V", 2, 2, &Driver::stick},
      {"touch", "touch ID PHASE X Y", 4, 4, &Driver::touch},
      {"release", "release", 0, 0, &Driver::release},
      {"screen", "screen W H", 2, 2, &Driver::screen},
      {"call", "call NAME COMP METHOD [ARG...]", 3, many, &Driver::call},
      {"get", "get NAME", 1, 1, &Driver::get},
      {"field", "field NAME COMP FIELD", 3, 3, &Driver::field},
      {"set", "set NAME COMP FIELD VALUE", 4, 4, &Driver::set},
      {"label", "label NAME", 1, 1, &Driver::label},
      {"flags", "flags NAME", 1, 1, &Driver::flags},
      {"place", "place NAME X Y Z [RX RY RZ]", 4, 7, &Driver::place},
      {"objects", "objects [PREFIX]", 0, 1, &Driver::objects},
      {"prefs", "prefs", 0, 0, &Driver::prefs},
      {"rand", "rand V...", 1, many, &Driver::rand},
      {"hash", "hash", 0, 0, &Driver::hash},
      {"net", "net none|carrier|local", 1, 1, &Driver::net},
      {"ad", "ad EVENT", 1, 1, &Driver::ad},
      {"adnet", "adnet", 0, 0, &Driver::adnet},
      {"urls", "urls", 0, 0, &Driver::urls},
      {"sounds", "sounds", 0, 0, &Driver::sounds},
      {"mixer", "mixer NAME", 1, 1, &Driver::mixer},
      {"music", "music", 0, 0, &Driver::music},
      {"cues", "cues", 0, 0, &Driver::cues},
      {"bank", "bank", 0, 0, &Driver::bank},
      {"screenshot", "screenshot FILE", 1, 1, &Driver::screenshot},
      {"quit", "quit", 0, 0, &Driver::quit},
      {"controls", "controls", 0, 0, &Driver::controls},
      {"key", "key NAME [down|up]", 1, 2, &Driver::key},
      {"pad", "pad BUTTON [down|up]", 1, 2, &Driver::pad},
      {"pause", "pause on|off", 1, 1, &Driver::pause},
  };
  return table;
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
  for (const Command& c : commands()) {
    if (c.name != name) continue;
    std::size_t n = words.size() - 1;
    if (n < c.minArgs || n > c.maxArgs)
      throw CommandError(name + ": wrong argument count " + std::to_string(n) + " (usage: " + std::string(c.usage) +
                         ")");
    Args args{c.name, std::span<const std::string>(words).subspan(1), session_};
    return (this->*c.run)(args);
  }
  throw CommandError("unknown command: " + name);
}

Json Driver::frameReply() {
  const eng::Time& t = session_.world().time();
  return {{"ok", true}, {"frame", t.frameCount}, {"time", t.time}};
}

Json Driver::step(const Args& a) {
  int n = a.size() ? a.integer(0, "N") : 1;
  if (n < 0) a.fail("N must not be negative, got " + a[0]);
  if (n > kMaxFramesPerCommand) a.fail("N: at most " + std::to_string(kMaxFramesPerCommand) + " frames, got " + a[0]);
  // A frame time of their own: a recorded window session's frames, as long as the live ones were.
  float dt = session_.options().frameTime;
  if (a.size() > 1) {
    dt = a.number32(1, "DT");
    if (!(dt > 0) || dt > 1) a.fail("DT: expected seconds above 0 and at most 1, got " + a[1]);
  }
  eng::World& world = session_.world();
  for (int i = 0; i < n; ++i) frontEnd_.runFrame(world, dt);
  return frameReply();
}

Json Driver::wait(const Args& a) {
  double s = a.number(0, "S");
  if (s < 0) a.fail("S must not be negative, got " + a[0]);
  eng::World& world = session_.world();
  const float dt = session_.options().frameTime;
  // Frame times are floats; a millionth of a second of slack keeps "wait 1" at 60 frames.
  if (std::ceil((s - 1e-6) / dt) > kMaxFramesPerCommand)
    a.fail("S: " + a[0] + " seconds take more than " + std::to_string(kMaxFramesPerCommand) + " frames");
  const double until = world.time().time + s - 1e-6;
  while (world.time().time < until) {
    if (world.paused()) a.fail("the day is paused: no game time passes (pause off first)");
    frontEnd_.runFrame(world, dt);
  }
  return frameReply();
}

namespace {

// What a player could work: the control is shown, enabled and interactable.
void requireUsable(const Driver::Args& a, const eng::Selectable& control, const char* what) {
  const eng::GameObject& obj = control.gameObject();
  if (!obj.shown()) a.fail(std::string(what) + " " + inQuotes(obj.name) + " is hidden");
  if (!control.enabled() || !control.interactable)
    a.fail(std::string(what) + " " + inQuotes(obj.name) + " is not interactable");
}

}  // namespace

Json Driver::press(const Args& a) {
  eng::GameObject& obj = a.object(0);
  auto* button = obj.getComponent<eng::Button>();
  if (!button) a.fail("object " + inQuotes(obj.name) + " has no Button");
  requireUsable(a, *button, "button");
  button->press();
  return success();
}

Json Driver::slide(const Args& a) {
  eng::GameObject& obj = a.object(0);
  auto* slider = obj.getComponent<eng::Slider>();
  if (!slider) a.fail("object " + inQuotes(obj.name) + " has no Slider");
  float v = a.number32(1, "V");
  requireUsable(a, *slider, "slider");
  slider->drag(v);
  Json reply = success();
  reply["value"] = slider->value;
  return reply;
}

Json Driver::stick(const Args& a) {
  float h = a.number32(0, "H"), v = a.number32(1, "V");
  std::vector<eng::GameObject*> order;
  eng::Joystick* stick = playerJoystick(session_.world(), order);
  if (!stick) a.fail("the scene has no Joystick");
  stick->setHeld(h, v);
  return success();
}

Json Driver::touch(const Args& a) {
  eng::Touch t;
  t.fingerId = a.integer(0, "ID");
  std::optional<eng::TouchPhase> phase = eng::touchPhaseFromName(a[1]);
  if (!phase) a.fail("PHASE: expected began, moved, stationary, ended or canceled, got " + inQuotes(a[1]));
  t.phase = *phase;
  t.x = a.number32(2, "X");
  t.y = a.number32(3, "Y");
  feedTouch(session_.world(), t);
  return success();
}

Json Driver::release(const Args&) {
  session_.world().input().queueRelease();
  return success();
}

Json Driver::screen(const Args& a) {
  const int w = a.integer(0, "W"), h = a.integer(1, "H");
  if (w < 1 || h < 1 || w > kMaxScreenSide || h > kMaxScreenSide)
    a.fail("expected sides from 1 to " + std::to_string(kMaxScreenSide) + ", got " + a[0] + " " + a[1]);
  session_.world().ui().setScreenSize(w, h);
  return success();
}

// The screen's commands live in screen_commands.cpp; their errors name the command here.
Json Driver::controls(const Args&) { return listControls(session_.world()); }

Json Driver::key(const Args& a) {
  try {
    return feedKey(session_.world(), heldKeys_, a[0], a.size() > 1 ? std::optional<std::string_view>(a[1]) : std::nullopt);
  } catch (const std::invalid_argument& e) {
    a.fail(e.what());
  }
}

Json Driver::pad(const Args& a) {
  try {
    return feedPad(session_.world(), a[0], a.size() > 1 ? std::optional<std::string_view>(a[1]) : std::nullopt);
  } catch (const std::invalid_argument& e) {
    a.fail(e.what());
  }
}

Json Driver::pause(const Args& a) {
  try {
    setPause(session_.world(), a[0]);
  } catch (const std::invalid_argument& e) {
    a.fail(e.what());
  }
  return success();
}

Json Driver::call(const Args& a) {
  eng::GameObject& obj = a.object(0);
  const eng::TypeInfo& type = a.type(1);
  eng::Component& comp = a.component(obj, type);
  const eng::MethodInfo* m = type.method(a[2]);
  if (!m) a.fail("unknown method " + inQuotes(a[2]) + " of " + type.name);
  std::vector<double> args;
  for (std::size_t i = 3; i < a.size(); ++i) args.push_back(a.number(i, "argument " + std::to_string(i - 2)));
  if (static_cast<int>(args.size()) != m->arity)
    a.fail(type.name + "." + m->name + " takes " + std::to_string(m->arity) + " argument(s), got " +
           std::to_string(args.size()));
  m->call(comp, args);
  return success();
}

Json Driver::get(const Args& a) {
  eng::GameObject& obj = a.object(0);
  const eng::Transform& t = obj.transform();
  Json comps = Json::array();
  for (const auto& c : obj.components()) {
    const eng::TypeInfo* info = session_.world().registry().of(*c);
    comps.push_back(info ? info->name : "(unregistered)");
  }
  Json reply = success();
  reply["name"] = obj.name;
  reply["active"] = obj.activeSelf();
  reply["shown"] = obj.shown();
  reply["layer"] = obj.layer;
  reply["tag"] = obj.tag;
  reply["position"] = vec(t.position());
  reply["rotation"] = vec(t.eulerAngles());
  reply["scale"] = vec(t.localScale());
  reply["parent"] = t.parent() ? Json(t.parent()->gameObject().name) : Json(nullptr);
  reply["components"] = std::move(comps);
  return reply;
}

Json Driver::field(const Args& a) {
  eng::GameObject& obj = a.object(0);
  const eng::TypeInfo& type = a.type(1);
  eng::Component& comp = a.component(obj, type);
  const eng::FieldInfo& f = a.field(type, 2);
  Json reply = success();
  reply["value"] = f.get(comp);
  return reply;
}

namespace {

// A driver VALUE read as the field's kind expects it; nullopt, with the reason
// in `error`, when the text does not fit.
std::optional<Json> readByKind(eng::FieldKind kind, const std::string& text, std::string& error) {
  switch (kind) {
    case eng::FieldKind::Int: {
      int v = 0;
      if (parseExact(text, v)) return Json(v);
      error = "expected a whole number, got " + inQuotes(text);
      return std::nullopt;
    }
    case eng::FieldKind::Float: {
      float v = 0;
      if (parseExact(text, v) && std::isfinite(v)) return Json(v);
      error = "expected a number, got " + inQuotes(text);
      return std::nullopt;
    }
    case eng::FieldKind::Bool:
      if (text == "true" || text == "false") return Json(text == "true");
      error = "expected true or false, got " + inQuotes(text);
      return std::nullopt;
    case eng::FieldKind::String:
      return Json(text);
    case eng::FieldKind::Vector3:
    case eng::FieldKind::Rotation: {
      // x,y,z; the field itself says how many numbers it takes (colours 3 or 4, sizes 2).
      Json list = Json::array();
      for (std::string_view p : splitCommas(text)) {
        float d = 0;
        if (!parseExact(p, d) || !std::isfinite(d)) {
          error = "expected x,y,z, got " + inQuotes(text);
          return std::nullopt;
        }
        list.push_back(d);
      }
      return list;
    }
    case eng::FieldKind::Object:
    case eng::FieldKind::Component:
    case eng::FieldKind::Transform:
    case eng::FieldKind::Prefab:
      return text == "null" ? Json(nullptr) : Json(text);
    case eng::FieldKind::ObjectList: {
      Json list = Json::array();
      if (!trim(text).empty())
        for (std::string_view p : splitCommas(text)) list.push_back(p == "null" ? Json(nullptr) : Json(p));
      return list;
    }
    case eng::FieldKind::Bindings:
      break;
  }
  error = "expected a JSON list of bindings, got " + inQuotes(text);
  return std::nullopt;
}

}  // namespace

Json Driver::set(const Args& a) {
  eng::GameObject& obj = a.object(0);
  const eng::TypeInfo& type = a.type(1);
  eng::Component& comp = a.component(obj, type);
  const eng::FieldInfo& f = a.field(type, 2);
  const std::string& text = a[3];
  WorldResolver resolver(session_.world(), session_.scene());
  auto write = [&](const Json& v, std::string& error) {
    try {
      f.set(comp, v, resolver);
      return true;
    } catch (const eng::FieldError& e) {
      error = e.what();
      return false;
    }
  };
  std::string error, unused;
  std::optional<Json> value = readByKind(f.kind, text, error);
  if (value && write(*value, error)) return success();
  // Fields that take a list or an object (bindings, a mixer's parameters, a
  // controller's flags) also accept the scene file's JSON notation.
  // As deep as a scene file's values may nest, no deeper: the JSON library's printing and copies recurse.
  const Json::parser_callback_t shallow = [&](int depth, Json::parse_event_t, Json&) {
    if (static_cast<std::size_t>(depth) > eng::kMaxValueDepth)
      a.fail("field " + inQuotes(f.name) + " of " + type.name + ": values nest deeper than " +
             std::to_string(eng::kMaxValueDepth) + " levels");
    return true;
  };
  Json structured = Json::parse(text, shallow, false);
  if (!structured.is_discarded() && structured.is_structured() && write(structured, unused)) return success();
  a.fail("field " + inQuotes(f.name) + " of " + type.name + ": " + error);
}

Json Driver::label(const Args& a) {
  eng::GameObject& obj = a.object(0);
  const eng::Text* text = eng::labelOf(obj);
  if (!text) a.fail("object " + inQuotes(obj.name) + " has no Text label, nor do its children");
  Json reply = success();
  reply["text"] = text->text;
  reply["color"] = Json::array({text->color.r, text->color.g, text->color.b, text->color.a});
  return reply;
}

Json Driver::flags(const Args& a) {
  eng::GameObject& obj = a.object(0);
  std::vector<eng::Animator*> current = eng::currentAnimators(obj);
  if (current.empty()) a.fail("object " + inQuotes(obj.name) + " has no current animation controller");
  // Every current controller adds its raised flags to the pose, so a flag is up when any raises it.
  Json flags = Json::object();
  for (const eng::Animator* anim : current)
    for (const eng::AnimFlag& f : anim->flags()) flags[f.name] = flags.value(f.name, false) || f.value;
  Json reply = success();
  reply["flags"] = std::move(flags);
  return reply;
}

Json Driver::place(const Args& a) {
  if (a.size() != 4 && a.size() != 7) a.fail("expected X Y Z or X Y Z RX RY RZ (usage: place NAME X Y Z [RX RY RZ])");
  eng::GameObject& obj = a.object(0);
  eng::Vector3 pos = a.vector(1, "position");
  std::optional<eng::Vector3> euler;
  if (a.size() == 7) euler = a.vector(4, "rotation");
  // Bodies notice the moved transform at the next physics step and teleport with it.
  obj.transform().setPosition(pos);
  if (euler) obj.transform().setEulerAngles(*euler);
  return success();
}

Json Driver::objects(const Args& a) {
  std::string_view prefix = a.size() ? std::string_view(a[0]) : std::string_view();
  Json counts = Json::object();
  for (const auto& o : session_.world().objects()) {
    if (o->destroying() || !o->name.starts_with(prefix)) continue;
    Json& n = counts[o->name];
    n = n.is_null() ? 1 : n.get<int>() + 1;
  }
  Json reply = success();
  reply["objects"] = std::move(counts);
  return reply;
}

Json Driver::prefs(const Args&) {
  Json all = Json::object();
  for (const eng::Store::Entry& e : session_.store().all())
    std::visit([&](auto v) { all[e.key] = v; }, e.value);
  Json reply = success();
  reply["prefs"] = std::move(all);
  return reply;
}

Json Driver::rand(const Args& a) {
  std::vector<int> values;
  for (std::size_t i = 0; i < a.size(); ++i) values.push_back(a.integer(i, "V"));
  session_.world().random().force(values);
  return success();
}

Json Driver::hash(const Args&) {
  Json reply = frameReply();
  reply["hash"] = eng::stateHashText(session_.world());
  return reply;
}

Json Driver::net(const Args& a) {
  std::optional<eng::Reachability> r = eng::System::parseReachability(a[0]);
  if (!r) a.fail("expected none, carrier or local, got " + inQuotes(a[0]));
  session_.system().setReachability(*r);
  return success();
}

Json Driver::ad(const Args& a) {
  std::optional<eng::AdEventKind> kind = eng::parseAdEvent(a[0]);
  if (!kind) a.fail("expected one of " + std::string(eng::adEventNames()) + ", got " + inQuotes(a[0]));
  session_.world().ads().network.report(*kind);
  return success();
}

// What the simulated network has been asked so far, and who listens to the video.
Json Driver::adnet(const Args&) {
  eng::Ads& ads = session_.world().ads();
  Json handlers = Json::object();
  for (std::size_t k = 0; k < eng::kAdEventKindCount; ++k) {
    const auto kind = static_cast<eng::AdEventKind>(k);
    handlers[std::string(eng::adEventName(kind))] = ads.video.handlerCount(kind);
  }
  Json reply = success();
  reply["loads"] = ads.network.loads().size();
  reply["shows"] = ads.network.shows();
  reply["loaded"] = ads.video.isLoaded();
  reply["handlers"] = std::move(handlers);
  return reply;
}

Json Driver::urls(const Args&) {
  Json reply = success();
  reply["urls"] = session_.system().openedUrls();
  return reply;
}

Json Driver::sounds(const Args&) {
  Json counts = Json::object();
  for (const auto& o : session_.world().objects()) {
    if (o->destroying()) continue;
    for (const auto& c : o->components())
      if (const auto* source = dynamic_cast<const eng::AudioSource*>(c.get()))
        counts[o->name] = counts.value(o->name, 0) + source->playCount();
  }
  Json reply = success();
  reply["sounds"] = std::move(counts);
  return reply;
}

Json Driver::cues(const Args&) {
  Json counts = Json::object();
  for (const auto& [name, plays] : session_.world().audio().cuePlays()) counts[name] = plays;
  Json reply = success();
  reply["cues"] = std::move(counts);
  return reply;
}

Json Driver::music(const Args&) {
  const eng::Audio& audio = session_.world().audio();
  Json reply = success();
  reply["music"] = audio.music().empty() ? Json(nullptr) : Json(audio.music());
  reply["muted"] = audio.groupMuted("BGM");
  return reply;
}

Json Driver::mixer(const Args& a) {
  std::optional<float> v = session_.world().audio().getFloat(a[0]);
  if (!v) a.fail("the mixer has no parameter " + inQuotes(a[0]));
  Json reply = success();
  reply["value"] = *v;
  return reply;
}

Json Driver::bank(const Args&) {
  Json reply = success();
  reply["bank"] = game::bankToJson();
  return reply;
}

Json Driver::screenshot(const Args& a) {
  // The front end's message stands alone: it already says what is missing.
  if (std::optional<std::string> error = frontEnd_.screenshot(a[0])) throw CommandError(*error);
  return success();
}

Json Driver::quit(const Args&) {
  quit_ = true;
  return success();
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
