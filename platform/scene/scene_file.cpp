#include "platform/scene/scene_file.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string_view>

#include "platform/scene/registry.h"
#include "platform/scene/world.h"

namespace eng {

using Json = nlohmann::json;

namespace {

const char* const kObjectKeys[] = {"name", "tag", "layer", "active", "position", "rotation", "scale", "components",
                                   "children", "keep"};

// The layer a scene file names by number or by name; -1 when it names none. Compared as
// the JSON number itself, so that 4294967297 is no layer rather than layer 1.
int layerNumber(const Json& j, const Layers& layers) {
  if (j.is_string()) return layers.nameToLayer(j.get<std::string>());
  if (j.is_number_unsigned()) return j.get<std::uint64_t>() <= 31 ? static_cast<int>(j.get<std::uint64_t>()) : -1;
  if (j.is_number_integer()) return j.get<std::int64_t>() >= 0 && j.get<std::int64_t>() <= 31 ? static_cast<int>(j.get<std::int64_t>()) : -1;
  return -1;
}

// An object's own fields, read and checked alike for the scene's objects and for prefabs
// (which are checked at load, long before a copy is built).
struct ObjectFields {
  std::optional<std::string> tag;
  std::optional<int> layer;
  std::optional<bool> active;
  bool keep = false;
  std::optional<Vector3> position, rotation, scale;
  const Json* components = nullptr;
  const Json* children = nullptr;
};

// `fail(what)` throws, naming the object.
template <class Fail>
ObjectFields readObjectFields(const Json& spec, const Layers& layers, const Fail& fail) {
  for (auto it = spec.begin(); it != spec.end(); ++it)
    if (std::find(std::begin(kObjectKeys), std::end(kObjectKeys), it.key()) == std::end(kObjectKeys))
      fail("unknown field \"" + it.key() + "\"");
  ObjectFields o;
  auto field = [&](const char* key) {
    auto it = spec.find(key);
    return it == spec.end() ? nullptr : &*it;
  };
  if (const Json* tag = field("tag")) {
    if (!tag->is_string()) fail("field \"tag\": expected a text");
    o.tag = tag->get<std::string>();
  }
  if (const Json* layer = field("layer")) {
    o.layer = layerNumber(*layer, layers);
    if (*o.layer < 0) {
      if (layer->is_string()) fail("field \"layer\": no layer named \"" + layer->get<std::string>() + "\"");
      if (layer->is_number_integer()) fail("field \"layer\": " + layer->dump() + " is not a layer (0 to 31)");
      fail("field \"layer\": expected a layer number or name");
    }
  }
  auto flag = [&](const char* key) -> std::optional<bool> {
    const Json* j = field(key);
    if (!j) return std::nullopt;
    if (!j->is_boolean()) fail(std::string("field \"") + key + "\": expected true or false, got " + j->dump());
    return j->get<bool>();
  };
  o.active = flag("active");
  o.keep = flag("keep").value_or(false);
  auto vec = [&](const char* key, std::optional<Vector3>& out) {
    const Json* j = field(key);
    if (!j) return;
    try {
      out = vector3Of(*j);
    } catch (const FieldError& e) {
      fail(std::string("field \"") + key + "\": " + e.what());
    }
  };
  vec("position", o.position);
  vec("rotation", o.rotation);
  vec("scale", o.scale);
  o.components = field("components");
  if (o.components && !o.components->is_array()) fail("field \"components\": expected a list");
  o.children = field("children");
  if (o.children && !o.children->is_array()) fail("field \"children\": expected a list");
  return o;
}

// The registered type a component entry names; `fail(what)` throws, naming the object.
template <class Fail>
const TypeInfo& componentType(const Json& c, const Registry& registry, const Fail& fail) {
  if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) fail("each component needs a \"type\" text");
  const std::string& type = c["type"].get_ref<const std::string&>();
  const TypeInfo* info = registry.find(type);
  if (!info) fail("unknown component type \"" + type + "\"");
  if (!info->create) fail("component type \"" + type + "\" cannot be created from a scene file");
  return *info;
}

struct Pending {
  Component* component;
  const Json* spec;
};

class Builder : public Resolver {
 public:
  Builder(World& world, const std::string& file, const std::map<std::string, Prefab, std::less<>>& prefabs)
      : world_(world), file_(file), prefabs_(prefabs) {}

  [[noreturn]] void fail(const std::string& where, const std::string& what) const {
    throw SceneLoadError(file_ + ": " + where + ": " + what);
  }

  // Paths are put together only for a message: built for every object, they would grow
  // with the square of the depth.
  GameObject& createTree(const Json& spec, Transform* parent) {
    if (!spec.is_object()) fail(parent ? parent->gameObject().path() : "objects", "an object must be a JSON object");
    if (!spec.contains("name") || !spec["name"].is_string())
      fail(parent ? parent->gameObject().path() + "/?" : "objects", "an object needs a \"name\" text");
    const std::string& name = spec["name"].get_ref<const std::string&>();
    auto failHere = [&](const std::string& what) {
      fail("object \"" + (parent ? parent->gameObject().path() + "/" : std::string()) + name + "\"", what);
    };
    const ObjectFields fields = readObjectFields(spec, world_.layers(), failHere);

    GameObject& obj = world_.createObject(name, parent);
    created_.push_back(&obj);
    if (fields.tag) obj.tag = *fields.tag;
    if (fields.layer) obj.layer = *fields.layer;
    if (fields.active) obj.setActive(*fields.active);
    Transform& t = obj.transform();
    if (fields.position) t.setLocalPosition(*fields.position);
    if (fields.rotation) t.setLocalEulerAngles(*fields.rotation);
    if (fields.scale) t.setLocalScale(*fields.scale);
    if (fields.keep) world_.keepAcrossLoads(obj);

    if (fields.components)
      for (const Json& c : *fields.components) {
        const TypeInfo& info = componentType(c, world_.registry(), failHere);
        pending_.push_back({&obj.addComponent(info.create()), &c});
      }
    if (fields.children)
      for (const Json& child : *fields.children) createTree(child, &t);
    return obj;
  }

  void setFields() {
    for (const Pending& p : pending_) {
      const TypeInfo* info = world_.registry().of(*p.component);
      auto failHere = [&](const std::string& what) {
        fail("object \"" + p.component->gameObject().path() + "\", component \"" + info->name + "\"", what);
      };
      for (auto it = p.spec->begin(); it != p.spec->end(); ++it) {
        if (it.key() == "type") continue;
        if (it.key() == "enabled") {
          if (!it->is_boolean()) failHere("field \"enabled\": expected true or false");
          p.component->setEnabled(it->get<bool>());
          continue;
        }
        const FieldInfo* f = info->field(it.key());
        if (!f) failHere("unknown field \"" + it.key() + "\"");
        if (!f->fromScene) failHere("field \"" + it.key() + "\" is run-time state, not set by the scene");
        try {
          f->set(*p.component, *it, *this);
        } catch (const FieldError& e) {
          failHere("field \"" + it.key() + "\": " + e.what());
        }
      }
    }
  }

  // Resolver: inside a copy, paths are tried within the copy first.
  GameObject* object(std::string_view path) const override {
    if (!created_.empty() && localFirst_) {
      // Relative to the copy's parent: "root/child" or "child" below the root.
      const std::size_t cut = created_.front()->path().size() - created_.front()->name.size();
      for (GameObject* o : created_) {
        if (o->destroying()) continue;
        std::string full = o->path();
        std::string_view rel = std::string_view(full);
        rel.remove_prefix(cut);
        if (rel == path) return o;
        std::size_t slash = rel.find('/');
        if (slash != std::string_view::npos && rel.substr(slash + 1) == path) return o;
      }
    }
    return world_.findPath(path);
  }
  Prefab prefab(std::string_view name) const override {
    auto it = prefabs_.find(name);
    return it == prefabs_.end() ? Prefab() : it->second;
  }

  bool localFirst_ = false;

 private:
  World& world_;
  const std::string& file_;
  const std::map<std::string, Prefab, std::less<>>& prefabs_;
  std::vector<GameObject*> created_;
  std::vector<Pending> pending_;
};

void readLayers(World& world, const Json& doc, const std::string& file) {
  auto fail = [&](const std::string& what) { throw SceneLoadError(file + ": layers: " + what); };
  if (doc.contains("layers")) {
    const Json& l = doc["layers"];
    if (!l.is_object()) fail("expected an object of layer number to name");
    for (auto it = l.begin(); it != l.end(); ++it) {
      int n = -1;
      try {
        n = std::stoi(it.key());
      } catch (...) {
      }
      if (n < 0 || n > 31) fail("\"" + it.key() + "\" is not a layer number (0 to 31)");
      if (!it->is_string()) fail("layer " + it.key() + ": expected a name");
      world.layers().setName(n, it->get<std::string>());
    }
  }
  if (doc.contains("ignore")) {
    const Json& ig = doc["ignore"];
    if (!ig.is_array()) fail("\"ignore\": expected a list of layer pairs");
    for (const Json& pair : ig) {
      if (!pair.is_array() || pair.size() != 2) fail("\"ignore\": each entry is a pair [a, b]");
      int ab[2];
      for (int i = 0; i < 2; ++i) {
        const Json& x = pair[i];
        ab[i] = layerNumber(x, world.layers());
        if (ab[i] < 0) fail("\"ignore\": " + x.dump() + " is not a layer");
      }
      world.layers().setMeet(ab[0], ab[1], false);
    }
  }
}

// Follows the parser as it makes the document and stops it at the first level past the
// limits: the JSON library's own copies, comparisons and printing recurse, and so do the
// builder and the prefab check, so no deeper document is ever made. Each open list and
// object is a level; a scene object is an entry of "objects", "prefabs" or an object's
// "children".
class NestingCheck {
 public:
  explicit NestingCheck(const std::string& file) : file_(file) {}

  // The parser's events as the document is made: a list or object opens or closes, a
  // key or a string is read.
  void open(bool object) {
    const Level* parent = depth_ ? &levels_[depth_ - 1] : nullptr;
    const bool sceneObject = object && parent && parent->objectList;
    const bool objectList = !object && parent && parent->object &&
                            ((depth_ == 1 && (parent->key == "objects" || parent->key == "prefabs")) ||
                             (parent->sceneObject && parent->key == "children"));
    if (sceneObject && objects_.size() == kMaxObjectDepth)
      fail(" children nest deeper than " + std::to_string(kMaxObjectDepth) + " levels");
    // Levels below the innermost scene object, or below the top of the file.
    const std::size_t below = objects_.empty() ? depth_ + 1 : depth_ - objects_.back();
    if (!sceneObject && below > kMaxValueDepth) {
      const Level& base = levels_[objects_.empty() ? 0 : objects_.back()];
      fail((base.object ? " field \"" + base.key + "\":" : std::string()) + " values nest deeper than " +
           std::to_string(kMaxValueDepth) + " levels");
    }
    if (depth_ == levels_.size()) levels_.emplace_back();
    Level& l = levels_[depth_];
    l.object = object;
    l.sceneObject = sceneObject;
    l.objectList = objectList;
    l.key.clear();
    l.name.clear();
    if (sceneObject) objects_.push_back(depth_);
    ++depth_;
  }

  void close() {
    --depth_;
    if (!objects_.empty() && objects_.back() == depth_) objects_.pop_back();
  }

  void key(const std::string& k) { levels_[depth_ - 1].key = k; }

  void string(const std::string& value) {
    if (depth_ == 0) return;
    Level& top = levels_[depth_ - 1];
    if (top.sceneObject && top.key == "name") top.name = value;
  }

 private:
  struct Level {
    bool object = false;       // else a list
    bool sceneObject = false;  // an entry of a list of objects
    bool objectList = false;   // "objects", "prefabs" or an object's "children"
    std::string key;           // in an object, the last key read
    std::string name;          // of a scene object, once read
  };

  [[noreturn]] void fail(const std::string& what) const {
    std::string where;
    if (!objects_.empty()) {
      std::string path;
      for (std::size_t i : objects_) {
        if (!path.empty()) path += '/';
        path += levels_[i].name.empty() ? "?" : levels_[i].name;
      }
      where = (levels_[0].key == "prefabs" ? " prefab object \"" : " object \"") + path + "\":";
    }
    throw SceneLoadError(file_ + ":" + where + what);
  }

  const std::string& file_;
  std::vector<Level> levels_;  // levels_[0, depth_) are open; the rest keep their storage
  std::size_t depth_ = 0;
  std::vector<std::size_t> objects_;  // the levels of the open scene objects
};

// The library's own document builder, with the check told of each event first: no
// callback per event, and nothing kept or thrown away along the way.
class CheckedBuilder : public nlohmann::detail::json_sax_dom_parser<Json> {
  using Builder = nlohmann::detail::json_sax_dom_parser<Json>;

 public:
  CheckedBuilder(Json& doc, NestingCheck& check) : Builder(doc, true), check_(check) {}

  bool start_object(std::size_t n) {
    check_.open(true);
    return Builder::start_object(n);
  }
  bool end_object() {
    check_.close();
    return Builder::end_object();
  }
  bool start_array(std::size_t n) {
    check_.open(false);
    return Builder::start_array(n);
  }
  bool end_array() {
    check_.close();
    return Builder::end_array();
  }
  bool key(Json::string_t& k) {
    check_.key(k);
    return Builder::key(k);
  }
  bool string(Json::string_t& value) {
    check_.string(value);
    return Builder::string(value);
  }

 private:
  NestingCheck& check_;
};

}  // namespace

std::shared_ptr<const SceneFile> SceneFile::read(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw SceneLoadError(file.string() + ": cannot be opened");
  std::stringstream ss;
  ss << in.rdbuf();
  return parse(ss.str(), file.string());
}

std::shared_ptr<const SceneFile> SceneFile::parse(const std::string& text, std::string name) {
  NestingCheck nesting(name);
  Json doc;
  try {
    CheckedBuilder builder(doc, nesting);
    Json::sax_parse(text, &builder);
  } catch (const Json::exception& e) {
    // Syntax errors, and numbers too large for a double.
    throw SceneLoadError(name + ": not valid JSON: " + e.what());
  }
  if (!doc.is_object()) throw SceneLoadError(name + ": the top level must be an object");
  for (auto it = doc.begin(); it != doc.end(); ++it)
    if (it.key() != "layers" && it.key() != "ignore" && it.key() != "objects" && it.key() != "prefabs")
      throw SceneLoadError(name + ": unknown top-level field \"" + it.key() + "\"");
  if (!doc.contains("objects") || !doc["objects"].is_array())
    throw SceneLoadError(name + ": \"objects\" must be a list");
  if (doc.contains("prefabs") && !doc["prefabs"].is_array())
    throw SceneLoadError(name + ": \"prefabs\" must be a list");
  auto file = std::make_shared<SceneFile>(Private{}, std::move(doc), std::move(name));
  file->makePrefabs();
  return file;
}

void SceneFile::makePrefabs() {
  if (!doc_.contains("prefabs")) return;
  for (const Json& p : doc_["prefabs"]) {
    if (!p.is_object() || !p.contains("name") || !p["name"].is_string())
      throw SceneLoadError(name_ + ": prefabs: each prefab needs a \"name\" text");
    std::string pname = p["name"].get<std::string>();
    if (prefabs_.count(pname)) throw SceneLoadError(name_ + ": prefabs: two prefabs named \"" + pname + "\"");
    auto def = std::make_shared<PrefabDef>();
    def->name = pname;
    // The spec lives in this file's document; the file outlives every world built from it.
    def->build = [this, spec = &p](World& w, Vector3 pos, Quaternion rot) -> GameObject& {
      Builder b(w, name_, prefabs_);
      b.localFirst_ = true;
      w.deferAwake(true);
      try {
        GameObject& root = b.createTree(*spec, nullptr);
        root.transform().setPosition(pos);
        root.transform().setRotation(rot);
        b.setFields();
        w.deferAwake(false);
        return root;
      } catch (...) {
        w.deferAwake(false);
        throw;
      }
    };
    prefabs_[pname] = Prefab(def);
  }
}

namespace {

// Copies are built in the middle of a game; what can be known wrong about a prefab
// is reported at load instead: its shape, its own fields, its component types, its
// field names, and the kinds and ranges of its plain and referencing values.
class PrefabCheck {
 public:
  PrefabCheck(const World& world, const std::string& file, const std::map<std::string, Prefab, std::less<>>& prefabs)
      : world_(world), file_(file), prefabs_(prefabs) {}

  void check(const Json& spec) {
    if (!spec.is_object() || !spec.contains("name") || !spec["name"].is_string()) {
      names_.push_back("?");
      fail("an object needs a \"name\" text");
    }
    names_.push_back(spec["name"].get_ref<const std::string&>());
    auto failHere = [&](const std::string& what) { fail(what); };
    const ObjectFields fields = readObjectFields(spec, world_.layers(), failHere);
    if (fields.components)
      for (const Json& c : *fields.components) checkComponent(c, componentType(c, world_.registry(), failHere));
    if (fields.children)
      for (const Json& child : *fields.children) check(child);
    names_.pop_back();
  }

 private:
  void checkComponent(const Json& c, const TypeInfo& type) {
    auto failHere = [&](const std::string& what) { fail(what, &type); };
    for (auto it = c.begin(); it != c.end(); ++it) {
      const Json& v = *it;
      if (it.key() == "type") continue;
      if (it.key() == "enabled") {
        if (!v.is_boolean()) failHere("field \"enabled\": expected true or false");
        continue;
      }
      const FieldInfo* f = type.field(it.key());
      if (!f) failHere("unknown field \"" + it.key() + "\"");
      if (!f->fromScene) failHere("field \"" + it.key() + "\" is run-time state, not set by the scene");
      bool ok = true;
      try {
        switch (f->kind) {
          case FieldKind::Int: intOf(v); break;
          case FieldKind::Float: floatOf(v); break;
          case FieldKind::Bool: ok = v.is_boolean(); break;
          // Colours and sizes take their own counts of numbers; each must fit a float.
          case FieldKind::Vector3:
          case FieldKind::Rotation:
            if (v.is_array())
              for (const Json& x : v)
                if (x.is_number()) floatOf(x);
            break;
          case FieldKind::Object:
          case FieldKind::Component:
          case FieldKind::Transform: ok = v.is_null() || v.is_string(); break;
          case FieldKind::Prefab: ok = v.is_null() || (v.is_string() && prefabs_.count(v.get<std::string>())); break;
          default: break;  // checked when a copy is built
        }
      } catch (const FieldError& e) {
        failHere("field \"" + it.key() + "\": " + e.what());
      }
      if (!ok) failHere("field \"" + it.key() + "\": " + v.dump() + " does not fit the field");
    }
  }

  [[noreturn]] void fail(const std::string& what, const TypeInfo* component = nullptr) const {
    std::string path;
    for (std::string_view n : names_) {
      if (!path.empty()) path += '/';
      path += n;
    }
    throw SceneLoadError(file_ + ": prefab object \"" + path + "\"" +
                         (component ? ", component \"" + component->name + "\"" : std::string()) + ": " + what);
  }

  const World& world_;
  const std::string& file_;
  const std::map<std::string, Prefab, std::less<>>& prefabs_;
  std::vector<std::string_view> names_;  // the path down to the object being checked
};

}  // namespace

void SceneFile::build(World& world) const {
  readLayers(world, doc_, name_);
  if (doc_.contains("prefabs"))
    for (const Json& p : doc_["prefabs"]) PrefabCheck(world, name_, prefabs_).check(p);
  Builder b(world, name_, prefabs_);
  world.deferAwake(true);
  try {
    for (const Json& o : doc_["objects"]) b.createTree(o, nullptr);
    b.setFields();
  } catch (...) {
    world.deferAwake(false);
    throw;
  }
  world.deferAwake(false);
}

void openScene(World& world, std::shared_ptr<const SceneFile> file) {
  world.setSceneBuilder([f = std::move(file)](World& w) { f->build(w); });
  world.buildScene();
  world.runStarts();
}

}  // namespace eng
