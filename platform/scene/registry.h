// The table of component classes: how to create each by name, its fields (read
// and written by the scene file and the driver) and its methods callable by
// name (button bindings, delayed calls, the driver). Names are resolved once,
// when binding; hot paths hold the resolved entries.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "platform/math/math.h"
#include "platform/scene/game_object.h"
#include "platform/scene/prefab.h"

namespace eng {

using Json = nlohmann::json;

// A field value that does not fit its field; the message says why.
struct FieldError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A JSON number as a float field holds it; FieldError when it is no number or beyond a
// float's range (1e308 would become infinity).
float floatOf(const Json& j);
// A JSON whole number as an int field holds it; FieldError when it is none or beyond an
// int's range (4294967297 would wrap to 1).
int intOf(const Json& j);
// [x, y, z] of numbers that fit a float; FieldError otherwise.
Vector3 vector3Of(const Json& j);

// Turns names in field values into the objects and prefabs they stand for.
class Resolver {
 public:
  virtual ~Resolver() = default;
  virtual GameObject* object(std::string_view path) const = 0;
  virtual Prefab prefab(std::string_view name) const = 0;
};

enum class FieldKind { Int, Float, Bool, String, Vector3, Rotation, Object, Component, Transform, Prefab, ObjectList, Bindings };

struct FieldInfo {
  std::string name;
  FieldKind kind;
  bool fromScene;  // the scene file may set it; state fields are for inspection
  std::function<Json(const Component&)> get;
  std::function<void(Component&, const Json&, const Resolver&)> set;  // throws FieldError
};

struct MethodInfo {
  std::string name;
  int arity;
  std::function<void(Component&, std::span<const double>)> call;
};

struct TypeInfo {
  std::string name;
  std::type_index type{typeid(void)};
  std::function<std::unique_ptr<Component>()> create;
  std::function<bool(const Component&)> isInstance;
  std::vector<FieldInfo> fields;
  std::vector<MethodInfo> methods;
  // Whether the class (or a base below Component) overrides the step: the world visits
  // only those in each phase.
  bool updates = true;
  bool lateUpdates = true;
  // Whether it has a trigger handler: trigger overlaps that no component on either side
  // hears need no contact points.
  bool hearsTriggers = true;

  const FieldInfo* field(std::string_view n) const;
  const MethodInfo* method(std::string_view n) const;
};

// One bound call of a button or slider: resolved to its target and method at load.
struct Binding {
  Ref<Component> target;
  const MethodInfo* method = nullptr;
  std::vector<double> args;  // fixed arguments; a slider passes its value when none are given
  std::string describe;      // "object/component.method" for messages
};

// How each field type moves between C++ and the scene file's JSON.
template <class M, class = void>
struct FieldTraits;

template <>
struct FieldTraits<int> {
  static constexpr FieldKind kind = FieldKind::Int;
  static Json get(const int& v) { return v; }
  static void set(int& v, const Json& j, const Resolver&);
};
template <>
struct FieldTraits<float> {
  static constexpr FieldKind kind = FieldKind::Float;
  static Json get(const float& v) { return v; }
  static void set(float& v, const Json& j, const Resolver&);
};
template <>
struct FieldTraits<bool> {
  static constexpr FieldKind kind = FieldKind::Bool;
  static Json get(const bool& v) { return v; }
  static void set(bool& v, const Json& j, const Resolver&);
};
template <>
struct FieldTraits<std::string> {
  static constexpr FieldKind kind = FieldKind::String;
  static Json get(const std::string& v) { return v; }
  static void set(std::string& v, const Json& j, const Resolver&);
};
template <>
struct FieldTraits<Vector3> {
  static constexpr FieldKind kind = FieldKind::Vector3;
  static Json get(const Vector3& v) { return Json::array({v.x, v.y, v.z}); }
  static void set(Vector3& v, const Json& j, const Resolver&);
};
// Rotations are written as Euler angles in degrees.
template <>
struct FieldTraits<Quaternion> {
  static constexpr FieldKind kind = FieldKind::Rotation;
  static Json get(const Quaternion& q);
  static void set(Quaternion& q, const Json& j, const Resolver&);
};
template <>
struct FieldTraits<Ref<GameObject>> {
  static constexpr FieldKind kind = FieldKind::Object;
  static Json get(const Ref<GameObject>& r) { return r ? Json(r->name) : Json(nullptr); }
  static void set(Ref<GameObject>& r, const Json& j, const Resolver& res);
};
template <>
struct FieldTraits<Ref<Transform>> {
  static constexpr FieldKind kind = FieldKind::Transform;
  static Json get(const Ref<Transform>& r);
  static void set(Ref<Transform>& r, const Json& j, const Resolver& res);
};
template <>
struct FieldTraits<Prefab> {
  static constexpr FieldKind kind = FieldKind::Prefab;
  static Json get(const Prefab& p) { return p ? Json(p.name()) : Json(nullptr); }
  static void set(Prefab& p, const Json& j, const Resolver& res);
};
template <>
struct FieldTraits<std::vector<Ref<GameObject>>> {
  static constexpr FieldKind kind = FieldKind::ObjectList;
  static Json get(const std::vector<Ref<GameObject>>& v);
  static void set(std::vector<Ref<GameObject>>& v, const Json& j, const Resolver& res);
};
// A reference to a component: named by its object; the object must carry one.
template <class T>
struct FieldTraits<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
  static constexpr FieldKind kind = FieldKind::Component;
  static Json get(const Ref<T>& r) { return r ? Json(r->gameObject().name) : Json(nullptr); }
  static void set(Ref<T>& r, const Json& j, const Resolver& res) {
    if (j.is_null()) {
      r.reset();
      return;
    }
    if (!j.is_string()) throw FieldError("expected an object name or null");
    GameObject* o = res.object(j.get<std::string>());
    if (!o) throw FieldError("no object named \"" + j.get<std::string>() + "\"");
    T* c = o->getComponent<T>();
    if (!c) throw FieldError("object \"" + j.get<std::string>() + "\" has no component of the referenced type");
    r = Ref<T>(c);
  }
};

namespace detail {
template <class T, class... A, std::size_t... I>
void callWith(T& obj, void (T::*fn)(A...), [[maybe_unused]] std::span<const double> args, std::index_sequence<I...>) {
  (obj.*fn)(static_cast<std::remove_cvref_t<A>>(args[I])...);
}
}  // namespace detail

class Registry;

template <class T>
class TypeBuilder {
 public:
  TypeBuilder(Registry& reg, TypeInfo& info) : reg_(&reg), info_(&info) {}

  // A field the scene file sets (references, tuning values).
  template <class M>
  TypeBuilder& field(const char* name, M T::*member) {
    return add(name, member, true);
  }
  // Working state: readable and writable by the driver, not by the scene file.
  template <class M>
  TypeBuilder& state(const char* name, M T::*member) {
    return add(name, member, false);
  }
  // The same for a field kept in a part the class holds (`part`): listed under the class's
  // own name for it.
  template <class P, class M>
  TypeBuilder& field(const char* name, P T::*part, M P::*member) {
    return add(name, part, member, true);
  }
  template <class P, class M>
  TypeBuilder& state(const char* name, P T::*part, M P::*member) {
    return add(name, part, member, false);
  }
  // Button and slider bindings.
  TypeBuilder& bindings(const char* name, std::vector<Binding> T::*member);

  template <class... A>
  TypeBuilder& method(const char* name, void (T::*fn)(A...)) {
    info_->methods.push_back({name, static_cast<int>(sizeof...(A)),
                              [fn](Component& c, std::span<const double> args) {
                                detail::callWith(static_cast<T&>(c), fn, args, std::index_sequence_for<A...>{});
                              }});
    return *this;
  }

 private:
  template <class M>
  TypeBuilder& add(const char* name, M T::*member, bool fromScene) {
    using Tr = FieldTraits<M>;
    info_->fields.push_back({name, Tr::kind, fromScene,
                             [member](const Component& c) { return Tr::get(static_cast<const T&>(c).*member); },
                             [member](Component& c, const Json& j, const Resolver& r) {
                               Tr::set(static_cast<T&>(c).*member, j, r);
                             }});
    return *this;
  }
  template <class P, class M>
  TypeBuilder& add(const char* name, P T::*part, M P::*member, bool fromScene) {
    using Tr = FieldTraits<M>;
    info_->fields.push_back({name, Tr::kind, fromScene,
                             [part, member](const Component& c) {
                               return Tr::get(static_cast<const T&>(c).*part.*member);
                             },
                             [part, member](Component& c, const Json& j, const Resolver& r) {
                               Tr::set(static_cast<T&>(c).*part.*member, j, r);
                             }});
    return *this;
  }
  Registry* reg_;
  TypeInfo* info_;
};

class Registry {
 public:
  // The process-wide table; engine types are in it from the first call.
  static Registry& instance();

  template <class T>
  TypeBuilder<T> define(std::string name) {
    static_assert(std::is_base_of_v<Component, T>);
    auto info = std::make_unique<TypeInfo>();
    info->name = std::move(name);
    info->type = typeid(T);
    if constexpr (std::is_default_constructible_v<T>) info->create = [] { return std::make_unique<T>(); };
    info->isInstance = [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; };
    info->updates = !std::is_same_v<decltype(&T::update), void (Component::*)()>;
    info->lateUpdates = !std::is_same_v<decltype(&T::lateUpdate), void (Component::*)()>;
    info->hearsTriggers = !std::is_same_v<decltype(&T::onTriggerEnter), void (Component::*)(Collider&)> ||
                          !std::is_same_v<decltype(&T::onTriggerExit), void (Component::*)(Collider&)>;
    TypeInfo& ref = *info;
    add(std::move(info));
    return TypeBuilder<T>(*this, ref);
  }

  const TypeInfo* find(std::string_view name) const;
  // The entry of the component's own class (not a base class's).
  const TypeInfo* of(const Component& c) const;
  const std::vector<std::unique_ptr<TypeInfo>>& types() const { return types_; }

  // A read-out of state that belongs to no component (the game's question bank):
  // the driver answers the command NAME, which takes no arguments, with
  // {"ok": true, NAME: read()}. So the game adds inspector commands without the
  // driver knowing the game.
  void readout(std::string name, std::function<Json()> read);
  // Null when there is none of that name.
  const std::function<Json()>* readout(std::string_view name) const;

 private:
  Registry() = default;
  void add(std::unique_ptr<TypeInfo> info);
  std::vector<std::unique_ptr<TypeInfo>> types_;
  std::map<std::string, std::function<Json()>, std::less<>> readouts_;
  std::map<std::string, TypeInfo*, std::less<>> byName_;
  std::map<std::type_index, TypeInfo*> byType_;
};

// Each platform module registers its components here (called once by Registry::instance()).
void registerEngineTypes(Registry& reg);

// Parses a binding list `[{"target": PATH, "component": TYPE, "method": NAME, "args": [..]}]`.
std::vector<Binding> parseBindings(const Json& j, const Resolver& res);
void callBinding(const Binding& b, std::span<const double> args);

template <class T>
TypeBuilder<T>& TypeBuilder<T>::bindings(const char* name, std::vector<Binding> T::*member) {
  info_->fields.push_back({name, FieldKind::Bindings, true,
                           [member](const Component& c) {
                             Json out = Json::array();
                             for (const Binding& b : static_cast<const T&>(c).*member) out.push_back(b.describe);
                             return out;
                           },
                           [member](Component& c, const Json& j, const Resolver& r) {
                             static_cast<T&>(c).*member = parseBindings(j, r);
                           }});
  return *this;
}

}  // namespace eng
