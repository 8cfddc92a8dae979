#include "platform/scene/scene_file.h"

#include <fstream>
#include <map>
#include <sstream>

#include "platform/scene/registry.h"
#include "platform/scene/world.h"

namespace eng {

using Json = nlohmann::json;

namespace {

const char* const kObjectKeys[] = {"name", "tag", "layer", "active", "position", "rotation", "scale", "components",
                                   "children", "keep"};

struct Pending {
  Component* component;
  const Json* spec;
  std::string where;  // object path and component type, for messages
};

class Builder : public Resolver {
 public:
  Builder(World& world, const std::string& file, const std::map<std::string, Prefab, std::less<>>& prefabs)
      : world_(world), file_(file), prefabs_(prefabs) {}

  [[noreturn]] void fail(const std::string& where, const std::string& what) const {
    throw SceneLoadError(file_ + ": " + where + ": " + what);
  }

  int layerOf(const Json& j, const std::string& where) const {
    if (j.is_number_integer()) {
      int l = j.get<int>();
      if (l < 0 || l > 31) fail(where, "field \"layer\": " + std::to_string(l) + " is not a layer (0 to 31)");
      return l;
    }
    if (j.is_string()) {
      int l = world_.layers().nameToLayer(j.get<std::string>());
      if (l < 0) fail(where, "field \"layer\": no layer named \"" + j.get<std::string>() + "\"");
      return l;
    }
    fail(where, "field \"layer\": expected a layer number or name");
  }

  Vector3 vec(const Json& j, const std::string& where, const char* field) const {
    try {
      Vector3 v;
      FieldTraits<Vector3>::set(v, j, *this);
      return v;
    } catch (const FieldError& e) {
      fail(where, std::string("field \"") + field + "\": " + e.what());
    }
  }

  GameObject& createTree(const Json& spec, Transform* parent, const std::string& parentPath) {
    if (!spec.is_object()) fail(parentPath.empty() ? "objects" : parentPath, "an object must be a JSON object");
    if (!spec.contains("name") || !spec["name"].is_string())
      fail(parentPath.empty() ? "objects" : parentPath + "/?", "an object needs a \"name\" text");
    std::string name = spec["name"].get<std::string>();
    std::string path = parentPath.empty() ? name : parentPath + "/" + name;
    for (auto it = spec.begin(); it != spec.end(); ++it)
      if (std::find(std::begin(kObjectKeys), std::end(kObjectKeys), it.key()) == std::end(kObjectKeys))
        fail("object \"" + path + "\"", "unknown field \"" + it.key() + "\"");

    GameObject& obj = world_.createObject(name, parent);
    created_.push_back(&obj);
    std::string where = "object \"" + path + "\"";
    if (spec.contains("tag")) {
      if (!spec["tag"].is_string()) fail(where, "field \"tag\": expected a text");
      obj.tag = spec["tag"].get<std::string>();
    }
    if (spec.contains("layer")) obj.layer = layerOf(spec["layer"], where);
    if (spec.contains("active")) {
      if (!spec["active"].is_boolean()) fail(where, "field \"active\": expected true or false");
      obj.setActive(spec["active"].get<bool>());
    }
    Transform& t = obj.transform();
    if (spec.contains("position")) t.setLocalPosition(vec(spec["position"], where, "position"));
    if (spec.contains("rotation")) t.setLocalEulerAngles(vec(spec["rotation"], where, "rotation"));
    if (spec.contains("scale")) t.setLocalScale(vec(spec["scale"], where, "scale"));
    if (spec.value("keep", false)) world_.keepAcrossLoads(obj);

    if (spec.contains("components")) {
      const Json& comps = spec["components"];
      if (!comps.is_array()) fail(where, "field \"components\": expected a list");
      for (const Json& c : comps) {
        if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
          fail(where, "each component needs a \"type\" text");
        std::string type = c["type"].get<std::string>();
        const TypeInfo* info = world_.registry().find(type);
        if (!info) fail(where, "unknown component type \"" + type + "\"");
        if (!info->create) fail(where, "component type \"" + type + "\" cannot be created from a scene file");
        Component& comp = obj.addComponent(info->create());
        pending_.push_back({&comp, &c, where + ", component \"" + type + "\""});
      }
    }
    if (spec.contains("children")) {
      if (!spec["children"].is_array()) fail(where, "field \"children\": expected a list");
      for (const Json& child : spec["children"]) createTree(child, &t, path);
    }
    return obj;
  }

  void setFields() {
    for (const Pending& p : pending_) {
      const TypeInfo* info = world_.registry().of(*p.component);
      for (auto it = p.spec->begin(); it != p.spec->end(); ++it) {
        if (it.key() == "type") continue;
        if (it.key() == "enabled") {
          if (!it->is_boolean()) fail(p.where, "field \"enabled\": expected true or false");
          p.component->setEnabled(it->get<bool>());
          continue;
        }
        const FieldInfo* f = info->field(it.key());
        if (!f) fail(p.where, "unknown field \"" + it.key() + "\"");
        if (!f->fromScene) fail(p.where, "field \"" + it.key() + "\" is run-time state, not set by the scene");
        try {
          f->set(*p.component, *it, *this);
        } catch (const FieldError& e) {
          fail(p.where, "field \"" + it.key() + "\": " + e.what());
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
        ab[i] = x.is_number_integer() ? x.get<int>() : (x.is_string() ? world.layers().nameToLayer(x.get<std::string>()) : -1);
        if (ab[i] < 0 || ab[i] > 31) fail("\"ignore\": " + x.dump() + " is not a layer");
      }
      world.layers().setMeet(ab[0], ab[1], false);
    }
  }
}

}  // namespace

std::shared_ptr<const SceneFile> SceneFile::read(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw SceneLoadError(file.string() + ": cannot be opened");
  std::stringstream ss;
  ss << in.rdbuf();
  return parse(ss.str(), file.string());
}

std::shared_ptr<const SceneFile> SceneFile::parse(const std::string& text, std::string name) {
  Json doc;
  try {
    doc = Json::parse(text);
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
        GameObject& root = b.createTree(*spec, nullptr, "");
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
// is reported at load instead: its shape, its component types, its field names, and
// the kinds of its plain and referencing values.
void checkPrefab(const World& world, const Json& spec, const std::string& path, const std::string& file,
                 const std::map<std::string, Prefab, std::less<>>& prefabs) {
  auto fail = [&](const std::string& where, const std::string& what) {
    throw SceneLoadError(file + ": prefab object \"" + where + "\": " + what);
  };
  if (!spec.is_object() || !spec.contains("name") || !spec["name"].is_string())
    fail(path.empty() ? "?" : path + "/?", "an object needs a \"name\" text");
  std::string here = path.empty() ? spec["name"].get<std::string>() : path + "/" + spec["name"].get<std::string>();
  for (auto it = spec.begin(); it != spec.end(); ++it)
    if (std::find(std::begin(kObjectKeys), std::end(kObjectKeys), it.key()) == std::end(kObjectKeys))
      fail(here, "unknown field \"" + it.key() + "\"");
  if (spec.contains("layer")) {
    const Json& l = spec["layer"];
    bool ok = (l.is_number_integer() && l.get<int>() >= 0 && l.get<int>() <= 31) ||
              (l.is_string() && world.layers().nameToLayer(l.get<std::string>()) >= 0);
    if (!ok) fail(here, "field \"layer\": " + l.dump() + " is not a layer");
  }
  for (const Json& c : spec.value("components", Json::array())) {
    if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) fail(here, "each component needs a \"type\" text");
    std::string type = c["type"].get<std::string>();
    const TypeInfo* info = world.registry().find(type);
    if (!info || !info->create) fail(here, "unknown component type \"" + type + "\"");
    for (auto it = c.begin(); it != c.end(); ++it) {
      if (it.key() == "type" || it.key() == "enabled") continue;
      const FieldInfo* f = info->field(it.key());
      std::string where = here + "\", component \"" + type;
      if (!f) fail(where, "unknown field \"" + it.key() + "\"");
      if (!f->fromScene) fail(where, "field \"" + it.key() + "\" is run-time state, not set by the scene");
      const Json& v = *it;
      bool ok = true;
      switch (f->kind) {
        case FieldKind::Int: ok = v.is_number_integer(); break;
        case FieldKind::Float: ok = v.is_number(); break;
        case FieldKind::Bool: ok = v.is_boolean(); break;
        case FieldKind::Object:
        case FieldKind::Component:
        case FieldKind::Transform: ok = v.is_null() || v.is_string(); break;
        case FieldKind::Prefab: ok = v.is_null() || (v.is_string() && prefabs.count(v.get<std::string>())); break;
        default: break;  // checked when a copy is built
      }
      if (!ok) fail(where, "field \"" + it.key() + "\": " + v.dump() + " does not fit the field");
    }
  }
  for (const Json& child : spec.value("children", Json::array())) checkPrefab(world, child, here, file, prefabs);
}

}  // namespace

void SceneFile::build(World& world) const {
  readLayers(world, doc_, name_);
  if (doc_.contains("prefabs"))
    for (const Json& p : doc_["prefabs"]) checkPrefab(world, p, "", name_, prefabs_);
  Builder b(world, name_, prefabs_);
  world.deferAwake(true);
  try {
    for (const Json& o : doc_["objects"]) b.createTree(o, nullptr, "");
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
