// Driver commands on objects and their components: call, get, field, set, label, flags, place, objects.
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "driver/commands/command.h"
#include "driver/session.h"
#include "platform/anim/anim.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_file.h"
#include "platform/scene/world.h"
#include "platform/ui/controls.h"

namespace driver {

namespace {

// Splits at every comma and trims the parts. Empty parts are kept: "a,,b" gives "a", "" and "b",
// and an empty text gives one empty part, so the result has at least one entry. The views point
// into `s`, whose characters must outlive them.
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
  // Keeps references, so the world and the scene file must outlive the resolver; set() builds one
  // on its stack for a single command.
  WorldResolver(const eng::World& world, const eng::SceneFile& scene) : world_(world), scene_(scene) {}
  eng::GameObject* object(std::string_view path) const override { return world_.findPath(path); }
  eng::Prefab prefab(std::string_view name) const override { return scene_.prefab(name); }

 private:
  const eng::World& world_;
  const eng::SceneFile& scene_;
};

// A driver VALUE read as the field's kind expects it; nullopt, with the reason
// in `error`, when the text does not fit.
std::optional<Json> readByKind(eng::FieldKind kind, const std::string& text, std::string& error) {
  // Checks the form of the text, not whether the field accepts the value: that is decided when
  // set() writes it. Kinds without a textual form leave the switch and get the error at the end,
  // after which set() still tries the text as JSON.
  switch (kind) {
    case eng::FieldKind::Int: {
      int v = 0;
      if (parseWhole(text, v)) return Json(v);
      error = "expected a whole number, got " + inQuotes(text);
      return std::nullopt;
    }
    case eng::FieldKind::Float: {
      float v = 0;
      // Infinity and NaN are refused, as JSON has no notation for them.
      if (parseWhole(text, v) && std::isfinite(v)) return Json(v);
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
      // "1, 2,3" becomes [1,2,3]; one part that is not a finite number rejects the whole text.
      for (std::string_view p : splitCommas(text)) {
        float d = 0;
        if (!parseWhole(p, d) || !std::isfinite(d)) {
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
      // The word null stands for no reference. Other text passes as a name, unchecked here, and
      // the write gets the resolver to look it up.
      return text == "null" ? Json(nullptr) : Json(text);
    case eng::FieldKind::ObjectList: {
      Json list = Json::array();
      // Blank text must mean an empty list; splitCommas would return one empty name for it. "A,
      // null" becomes ["A", null].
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

Json call(const Args& a) {
  eng::GameObject& obj = a.object(0);
  const eng::TypeInfo& type = a.type(1);
  eng::Component& comp = a.component(obj, type);
  const eng::MethodInfo* m = type.method(a[2]);
  if (!m) a.fail("unknown method " + inQuotes(a[2]) + " of " + type.name);
  std::vector<double> args;
  // Method arguments start at word 3, and the label counts from one: word 3 is "argument 1".
  for (std::size_t i = 3; i < a.size(); ++i) args.push_back(a.number(i, "argument " + std::to_string(i - 2)));
  // Checked before the call, since the method receives a plain vector that carries no arity of its
  // own.
  if (static_cast<int>(args.size()) != m->arity)
    a.fail(type.name + "." + m->name + " takes " + std::to_string(m->arity) + " argument(s), got " +
           std::to_string(args.size()));
  m->call(comp, args);
  return success();
}

Json get(const Args& a) {
  eng::GameObject& obj = a.object(0);
  const eng::Transform& t = obj.transform();
  Json comps = Json::array();
  for (const auto& c : obj.components()) {
    const eng::TypeInfo* info = a.session.world().registry().of(*c);
    // A component whose type the registry does not know still takes its place in the list.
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
  // An object at the root has no parent and reports null.
  reply["parent"] = t.parent() ? Json(t.parent()->gameObject().name) : Json(nullptr);
  reply["components"] = std::move(comps);
  return reply;
}

Json field(const Args& a) {
  eng::GameObject& obj = a.object(0);
  const eng::TypeInfo& type = a.type(1);
  eng::Component& comp = a.component(obj, type);
  const eng::FieldInfo& f = a.field(type, 2);
  Json reply = success();
  reply["value"] = f.get(comp);
  return reply;
}

Json set(const Args& a) {
  eng::GameObject& obj = a.object(0);
  const eng::TypeInfo& type = a.type(1);
  eng::Component& comp = a.component(obj, type);
  const eng::FieldInfo& f = a.field(type, 2);
  const std::string& text = a[3];
  WorldResolver resolver(a.session.world(), a.session.scene());
  // Turns a field's refusal into a message, so that set() can go on to a second reading. Other
  // exceptions pass through.
  auto write = [&](const Json& v, std::string& error) {
    try {
      f.set(comp, v, resolver);
      return true;
    } catch (const eng::FieldError& e) {
      error = e.what();
      return false;
    }
  };
  // Two messages, because the reason from the first reading is the one reported; a refusal of the
  // JSON reading goes to `unused` and is dropped.
  std::string error, unused;
  std::optional<Json> value = readByKind(f.kind, text, error);
  // For a float field, "2.5" is parsed and written here and the command ends. "abc" leaves `value`
  // empty and falls through to the JSON attempt with the reason kept in `error`.
  if (value && write(*value, error)) return success();
  // Fields that take a list or an object (bindings, a mixer's parameters, a
  // controller's flags) also accept the scene file's JSON notation.
  // As deep as a scene file's values may nest, no deeper: the JSON library's printing and copies recurse.
  const Json::parser_callback_t shallow = [&](int depth, Json::parse_event_t, Json&) {
    // fail() throws out of the parser, so text nested too deeply ends the command at once with
    // this message instead of the kept one.
    if (static_cast<std::size_t>(depth) > eng::kMaxValueDepth)
      a.fail("field " + inQuotes(f.name) + " of " + type.name + ": values nest deeper than " +
             std::to_string(eng::kMaxValueDepth) + " levels");
    return true;
  };
  // With exceptions off, malformed text comes back as a discarded value, which the next test
  // filters out.
  Json structured = Json::parse(text, shallow, false);
  // Lists and objects alone get this second chance. Without that condition, an int field refused
  // "2.5" above would be offered the same text again as a JSON number.
  if (!structured.is_discarded() && structured.is_structured() && write(structured, unused)) return success();
  a.fail("field " + inQuotes(f.name) + " of " + type.name + ": " + error);
}

Json label(const Args& a) {
  eng::GameObject& obj = a.object(0);
  // The label may sit on the object or on one of its children.
  const eng::Text* text = eng::labelOf(obj);
  if (!text) a.fail("object " + inQuotes(obj.name) + " has no Text label, nor do its children");
  Json reply = success();
  reply["text"] = text->text;
  reply["color"] = Json::array({text->color.r, text->color.g, text->color.b, text->color.a});
  return reply;
}

Json flags(const Args& a) {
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

Json place(const Args& a) {
  // The table's bounds let 5 and 6 words through, which would be an incomplete rotation.
  if (a.size() != 4 && a.size() != 7) a.fail("expected X Y Z or X Y Z RX RY RZ (usage: place NAME X Y Z [RX RY RZ])");
  eng::GameObject& obj = a.object(0);
  eng::Vector3 pos = a.vector(1, "position");
  std::optional<eng::Vector3> euler;
  // Converted before anything moves, so a bad rotation leaves the position untouched too.
  if (a.size() == 7) euler = a.vector(4, "rotation");
  // Bodies notice the moved transform at the next physics step and teleport with it.
  obj.transform().setPosition(pos);
  // Without the three angles the object keeps its present rotation.
  if (euler) obj.transform().setEulerAngles(*euler);
  return success();
}

Json objects(const Args& a) {
  // Without an argument the prefix is empty, which every name starts with, so all objects not
  // being destroyed are counted.
  std::string_view prefix = a.size() ? std::string_view(a[0]) : std::string_view();
  Json counts = Json::object();
  for (const auto& o : a.session.world().objects()) {
    if (o->destroying() || !o->name.starts_with(prefix)) continue;
    Json& n = counts[o->name];
    // Indexing creates a null entry for a new name, which becomes 1; three objects named "Desk"
    // end at 3.
    n = n.is_null() ? 1 : n.get<int>() + 1;
  }
  Json reply = success();
  reply["objects"] = std::move(counts);
  return reply;
}

}  // namespace

// Handlers read their required words unchecked, so the minimum must cover them: call looks at
// words 0 to 2 before its loop over the rest, and has no upper limit because arity is checked per
// method.
void addObjectCommands(std::vector<Command>& table) {
  table.insert(table.end(), {
      {"call", "call NAME COMP METHOD [ARG...]", 3, kManyArgs, &call},
      {"get", "get NAME", 1, 1, &get},
      {"field", "field NAME COMP FIELD", 3, 3, &field},
      {"set", "set NAME COMP FIELD VALUE", 4, 4, &set},
      {"label", "label NAME", 1, 1, &label},
      {"flags", "flags NAME", 1, 1, &flags},
      {"place", "place NAME X Y Z [RX RY RZ]", 4, 7, &place},
      {"objects", "objects [PREFIX]", 0, 1, &objects},
  });
}

}  // namespace driver
