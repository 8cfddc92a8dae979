/*
 * Holds the table of component types and turns JSON values into checked C++ values for their
 * fields. Types enter through add and are looked up by name or by C++ type; scene loading then
 * runs each field's setter, which converts the JSON and asks a Resolver for named objects and
 * prefabs. Binding lists are resolved to component and method pointers once, by parseBindings, and
 * callBinding later uses those without any lookup. Registration must therefore be complete before
 * bindings are parsed.
 */
#include "platform/scene/registry.h"

#include <cstdint>
#include <limits>
#include <mutex>

namespace eng {

const std::string& Prefab::name() const {
  static const std::string empty;
  // The result is a reference, so a prefab without a definition needs a string that outlives the
  // call.
  return def_ ? def_->name : empty;
}

const FieldInfo* TypeInfo::field(std::string_view n) const {
  for (const FieldInfo& f : fields)
    if (f.name == n) return &f;
  return nullptr;
}

// Scans in registration order, so the first of two equal names wins. Bindings keep the returned
// pointer, which points into the vector: adding another method to the type afterwards may move the
// entries and leave it dangling.
const MethodInfo* TypeInfo::method(std::string_view n) const {
  for (const MethodInfo& m : methods)
    if (m.name == n) return &m;
  return nullptr;
}

Registry& Registry::instance() {
  static Registry reg;
  static std::once_flag once;
  // Registration gets the table as an argument and must use that: calling instance() from inside
  // would wait on the same once_flag.
  std::call_once(once, [] { registerEngineTypes(reg); });
  return reg;
}

void Registry::add(std::unique_ptr<TypeInfo> info) {
  if (byName_.count(info->name)) throw std::logic_error("component type registered twice: " + info->name);
  // Both maps borrow the raw pointer, so they are filled before the move below empties info. The
  // TypeInfo itself stays put when types_ grows, which also keeps the reference held by define
  // valid.
  byName_[info->name] = info.get();
  byType_[info->type] = info.get();
  types_.push_back(std::move(info));
}

void Registry::readout(std::string name, std::function<Json()> read) {
  // The name is copied into the map, not moved, because the error message still needs it. On a
  // duplicate the first read-out stays.
  if (!readouts_.emplace(name, std::move(read)).second) throw std::logic_error("read-out registered twice: " + name);
}

const std::function<Json()>* Registry::readout(std::string_view name) const {
  auto it = readouts_.find(name);
  return it == readouts_.end() ? nullptr : &it->second;
}

const TypeInfo* Registry::find(std::string_view name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second;
}

const TypeInfo* Registry::of(const Component& c) const {
  if (c.typeInfo()) return c.typeInfo();
  // typeid sees the object's dynamic type, so this lookup gives null for an unregistered subclass
  // even when its base is registered.
  auto it = byType_.find(typeid(c));
  return it == byType_.end() ? nullptr : it->second;
}

float floatOf(const Json& j) {
  if (!j.is_number()) throw FieldError("expected a number, got " + j.dump());
  const double d = j.get<double>();
  // Written as a negated comparison so that NaN, for which every comparison is false, is rejected
  // too. 1e39 fits a double but not a float, and throws here.
  if (!(std::abs(d) <= std::numeric_limits<float>::max())) throw FieldError(j.dump() + " is beyond a float's range");
  return static_cast<float>(d);
}

int intOf(const Json& j) {
  // Goes by how the number is stored, so 3.0 is refused although it is whole.
  if (!j.is_number_integer()) throw FieldError("expected an integer, got " + j.dump());
  // Compared as the JSON number itself: a cast first would wrap.
  constexpr std::int64_t lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
  // Unsigned values are compared as unsigned: 18446744073709551615 read as int64 would become -1
  // and pass.
  const bool fits = j.is_number_unsigned() ? j.get<std::uint64_t>() <= static_cast<std::uint64_t>(hi)
                                           : j.get<std::int64_t>() >= lo && j.get<std::int64_t>() <= hi;
  if (!fits) throw FieldError(j.dump() + " is beyond an integer's range (" + std::to_string(lo) + " to " + std::to_string(hi) + ")");
  return static_cast<int>(j.get<std::int64_t>());
}

Vector3 vector3Of(const Json& j) {
  if (!j.is_array() || j.size() != 3) throw FieldError("expected [x, y, z], got " + j.dump());
  return {floatOf(j[0]), floatOf(j[1]), floatOf(j[2])};
}

namespace {
// Null is a valid value that clears a reference; a name that finds nothing is an error.
GameObject* objectOrNull(const Json& j, const Resolver& res) {
  if (j.is_null()) return nullptr;
  if (!j.is_string()) throw FieldError("expected an object name or null, got " + j.dump());
  GameObject* o = res.object(j.get<std::string>());
  if (!o) throw FieldError("no object named \"" + j.get<std::string>() + "\"");
  return o;
}
}  // namespace

void FieldTraits<int>::set(int& v, const Json& j, const Resolver&) { v = intOf(j); }
void FieldTraits<float>::set(float& v, const Json& j, const Resolver&) { v = floatOf(j); }
void FieldTraits<bool>::set(bool& v, const Json& j, const Resolver&) {
  if (!j.is_boolean()) throw FieldError("expected true or false, got " + j.dump());
  v = j.get<bool>();
}
void FieldTraits<std::string>::set(std::string& v, const Json& j, const Resolver&) {
  if (!j.is_string()) throw FieldError("expected a text, got " + j.dump());
  v = j.get<std::string>();
}
void FieldTraits<Vector3>::set(Vector3& v, const Json& j, const Resolver&) { v = vector3Of(j); }
Json FieldTraits<Quaternion>::get(const Quaternion& q) {
  // The quaternion keeps no angles, so these are computed from the rotation and need not be the
  // triple that was set.
  Vector3 e = q.eulerAngles();
  return Json::array({e.x, e.y, e.z});
}
void FieldTraits<Quaternion>::set(Quaternion& q, const Json& j, const Resolver&) { q = Quaternion::euler(vector3Of(j)); }
void FieldTraits<Ref<GameObject>>::set(Ref<GameObject>& r, const Json& j, const Resolver& res) {
  r = Ref<GameObject>(objectOrNull(j, res));
}
Json FieldTraits<Ref<Transform>>::get(const Ref<Transform>& r) {
  return r ? Json(r->gameObject().name) : Json(nullptr);
}
void FieldTraits<Ref<Transform>>::set(Ref<Transform>& r, const Json& j, const Resolver& res) {
  GameObject* o = objectOrNull(j, res);
  r = o ? Ref<Transform>(&o->transform()) : Ref<Transform>();
}
void FieldTraits<Prefab>::set(Prefab& p, const Json& j, const Resolver& res) {
  if (j.is_null()) {
    p = Prefab();
    return;
  }
  if (!j.is_string()) throw FieldError("expected a prefab name or null, got " + j.dump());
  p = res.prefab(j.get<std::string>());
  // An unknown name comes back from the resolver as an empty Prefab.
  if (!p) throw FieldError("no prefab named \"" + j.get<std::string>() + "\"");
}
Json FieldTraits<std::vector<Ref<GameObject>>>::get(const std::vector<Ref<GameObject>>& v) {
  Json out = Json::array();
  for (const auto& r : v) out.push_back(FieldTraits<Ref<GameObject>>::get(r));
  return out;
}
void FieldTraits<std::vector<Ref<GameObject>>>::set(std::vector<Ref<GameObject>>& v, const Json& j,
                                                    const Resolver& res) {
  if (!j.is_array()) throw FieldError("expected a list of object names, got " + j.dump());
  // All or nothing: a bad entry leaves the list as it was.
  std::vector<Ref<GameObject>> out;
  // Null entries are kept as empty references, so positions match the JSON: ["A", null, "B"] gives
  // three entries.
  for (const Json& e : j) out.emplace_back(objectOrNull(e, res));
  v = std::move(out);
}

std::vector<Binding> parseBindings(const Json& j, const Resolver& res) {
  if (!j.is_array()) throw FieldError("expected a list of bindings, got " + j.dump());
  std::vector<Binding> out;
  for (const Json& b : j) {
    // contains must come first, because indexing a const JSON object with a missing key is
    // undefined.
    auto text = [&](const char* key) { return b.contains(key) && b[key].is_string(); };
    if (!b.is_object() || !text("target") || !text("component") || !text("method"))
      throw FieldError("a binding needs \"target\", \"component\" and \"method\" texts: " + b.dump());
    std::string target = b["target"].get<std::string>();
    std::string comp = b["component"].get<std::string>();
    std::string method = b["method"].get<std::string>();
    GameObject* o = res.object(target);
    if (!o) throw FieldError("binding target \"" + target + "\" does not exist");
    const TypeInfo* type = Registry::instance().find(comp);
    if (!type) throw FieldError("binding names unknown component type \"" + comp + "\"");
    const MethodInfo* m = type->method(method);
    if (!m) throw FieldError("component \"" + comp + "\" has no callable method \"" + method + "\"");
    Component* c = nullptr;
    // Takes the first component that is of the named type or derived from it. This match is also
    // what makes the static_cast inside the method's call valid.
    for (const auto& cc : o->components())
      if (type->isInstance(*cc)) {
        c = cc.get();
        break;
      }
    if (!c) throw FieldError("binding target \"" + target + "\" has no component \"" + comp + "\"");
    Binding bind{Ref<Component>(c), m, {}, target + "/" + comp + "." + method};
    if (b.contains("args")) {
      if (!b["args"].is_array()) throw FieldError(bind.describe + ": \"args\" is a list of numbers");
      // Arguments pass through float before being stored as double, so 0.1 is kept as about
      // 0.100000001.
      for (const Json& a : b["args"]) bind.args.push_back(floatOf(a));
      // A given list must match exactly, so an empty one fails for a method taking one argument.
      // Leaving "args" out is accepted, and the caller's values are used at call time.
      if (static_cast<int>(bind.args.size()) != m->arity)
        throw FieldError(bind.describe + " takes " + std::to_string(m->arity) + " argument(s)");
    }
    out.push_back(std::move(bind));
  }
  return out;
}

void callBinding(const Binding& b, std::span<const double> args) {
  Component* c = b.target.get();
  if (!c || c->gameObject().destroying()) return;  // destroyed targets are skipped
  std::span<const double> use = b.args.empty() ? args : std::span<const double>(b.args);
  // Too few values means no call and no error; it also guards first() below, which is undefined
  // past the end. Extra values are dropped: a slider's single value bound to a method of arity 0
  // calls it with none.
  if (static_cast<int>(use.size()) < b.method->arity) return;
  b.method->call(*c, use.first(b.method->arity));
}

}  // namespace eng
