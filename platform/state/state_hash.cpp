/*
 * Folds the running state into one 64-bit number by feeding a single hasher value after value in a
 * fixed order. A first pass over the objects numbers them and their components; a second hashes
 * their contents, writing links between them as those numbers instead of pointers. The world's
 * schedule, the input, the store and the system follow. Since each value is mixed into the result
 * of those before it, adding, dropping or reordering a step changes the hashes, and earlier
 * recorded ones no longer compare.
 */
#include "platform/state/state_hash.h"

#include <bit>
#include <cstdio>
#include <sstream>
#include <string_view>
#include <unordered_map>
#include <variant>

#include "platform/anim/anim.h"
#include "platform/audio/audio.h"
#include "platform/input/input.h"
#include "platform/ui/ui.h"
#include "platform/nav/nav.h"
#include "platform/physics/components.h"
#include "platform/physics/physics.h"
#include "platform/scene/registry.h"
#include "platform/scene/world.h"
#include "platform/store/store.h"
#include "platform/system/system.h"
#include "platform/ui/controls.h"

namespace eng {

namespace {

// 64-bit FNV-1a over the bytes of each value.
class Hasher {
 public:
  void bytes(const void* data, std::size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < n; ++i) h_ = (h_ ^ p[i]) * 0x100000001b3ull;
  }
  // Numbers go in as eight bytes in the machine's own byte order, so hashes compare only between
  // machines of the same endianness.
  void u64(std::uint64_t v) { bytes(&v, sizeof v); }
  void i64(std::int64_t v) { u64(static_cast<std::uint64_t>(v)); }
  void flag(bool b) { u64(b ? 1 : 0); }
  // Hashes the bit pattern, so even the smallest drift shows; 0.0 and -0.0 compare equal but hash
  // differently.
  void real(double v) { u64(std::bit_cast<std::uint64_t>(v)); }
  // The length goes first to keep neighbours apart: "ab" then "c" would otherwise feed the same
  // bytes as "a" then "bc".
  void text(std::string_view s) {
    u64(s.size());
    bytes(s.data(), s.size());
  }
  void vec(Vector3 v) {
    real(v.x);
    real(v.y);
    real(v.z);
  }
  void quat(Quaternion q) {
    real(q.x);
    real(q.y);
    real(q.z);
    real(q.w);
  }
  // The type goes first, so an integer 1 and a float 1.0 differ, and a null, which has no content
  // to add, still counts.
  void json(const Json& j) {
    u64(static_cast<std::uint64_t>(j.type()));
    switch (j.type()) {
      case Json::value_t::boolean: flag(j.get<bool>()); break;
      case Json::value_t::number_integer: i64(j.get<std::int64_t>()); break;
      case Json::value_t::number_unsigned: u64(j.get<std::uint64_t>()); break;
      case Json::value_t::number_float: real(j.get<double>()); break;
      case Json::value_t::string: text(j.get_ref<const std::string&>()); break;
      case Json::value_t::array:
        u64(j.size());
        for (const Json& e : j) json(e);
        break;
      case Json::value_t::object:  // keys come sorted
        u64(j.size());
        for (const auto& [k, v] : j.items()) {
          text(k);
          json(v);
        }
        break;
      default: break;
    }
  }
  std::uint64_t value() const { return h_; }

 private:
  std::uint64_t h_ = 0xcbf29ce484222325ull;
};

}  // namespace

std::uint64_t stateHash(World& world) {
  Hasher h;
  const Time& t = world.time();
  h.i64(t.frameCount);
  h.real(t.time);
  h.real(t.deltaTime);
  h.flag(world.paused());

  std::ostringstream rng;
  world.random().writeState(rng);
  h.text(rng.str());

  for (std::uint32_t m : world.layers().matrix()) h.u64(m);
  h.vec(world.physics().gravity());

  // Objects and components are named by their place in scene order.
  std::unordered_map<const Object*, std::uint64_t> place;
  // Numbers start at 1, leaving 0 for "none". Objects and components share the count: a first
  // object with two components takes 1, 2 and 3, the next object 4.
  std::uint64_t n = 0;
  h.u64(world.objects().size());
  // Numbering must finish before anything is hashed, since an object may come before its parent in
  // the list.
  for (const auto& o : world.objects()) {
    place[o.get()] = ++n;
    for (const auto& c : o->components()) place[c.get()] = ++n;
  }
  // Gives 0 for null and for anything not among the world's objects and components.
  const auto at = [&](const Object* o) {
    auto it = place.find(o);
    return it == place.end() ? 0 : it->second;
  };

  for (const auto& o : world.objects()) {
    h.text(o->name);
    h.text(o->tag);
    h.i64(o->layer);
    h.flag(o->activeSelf());
    h.flag(o->destroying());
    const Transform& tr = o->transform();
    h.u64(tr.parent() ? at(&tr.parent()->gameObject()) : 0);
    h.vec(tr.localPosition());
    h.quat(tr.localRotation());
    h.vec(tr.localScale());
    h.u64(o->components().size());
    for (const auto& c : o->components()) {
      const TypeInfo* type = c->typeInfo();
      // A component of an unregistered class goes in as "?" with its two flags; it has no field
      // list to walk.
      h.text(type ? std::string_view(type->name) : std::string_view("?"));
      h.flag(c->enabled());
      h.flag(c->started());
      if (type)
        for (const FieldInfo& f : type->fields) {
          h.text(f.name);
          h.json(f.get(*c));
        }
      // What the registry does not list: the bodies' motion, the agents' walks, the poses.
      if (const auto* b = dynamic_cast<const Rigidbody*>(c.get()); b && b->backend) {
        h.vec(b->velocity());
        h.vec(b->angularVelocity());
      } else if (const auto* a = dynamic_cast<const NavAgent*>(c.get())) {
        h.vec(a->destination());
        h.vec(a->velocity());
        h.real(a->remainingDistance());
        h.flag(a->stopped());
        h.flag(a->pathPending());
        h.flag(a->hasPath());
      } else if (const auto* r = dynamic_cast<const Rig*>(c.get())) {
        for (int p = 0; p < static_cast<int>(Pose::Count); ++p) h.real(r->weight(static_cast<Pose>(p)));
      } else if (const auto* j = dynamic_cast<const Joystick*>(c.get())) {
        h.real(j->Horizontal());
        h.real(j->Vertical());
        h.flag(j->dragging());
      } else if (const auto* sl = dynamic_cast<const Slider*>(c.get())) {
        h.flag(sl->dragging());
      } else if (const auto* src = dynamic_cast<const AudioSource*>(c.get())) {
        h.i64(src->playCount());
        h.flag(src->isPlaying());
      }
    }
  }

  const World::Schedule s = world.schedule();
  h.u64(s.calls.size());
  for (const auto& c : s.calls) {
    h.u64(at(c.target));
    h.text(c.method);
    h.real(c.due);
  }
  h.u64(s.routines.size());
  for (const auto& r : s.routines) {
    h.u64(at(r.owner));
    h.real(r.at);
  }
  h.u64(s.destroys.size());
  for (const auto& d : s.destroys) {
    h.u64(at(d.object));
    h.real(d.due);
  }
  // Frame time left over decides when the next fixed step falls, so worlds that look the same but
  // differ here would soon part.
  h.real(s.fixedTimeCarried);
  h.flag(s.loadPending);

  // This frame's input, and outside the scene: what is stored, what the system saw.
  const Input& in = world.input();
  h.i64(in.screenWidth());
  h.i64(in.screenHeight());
  h.real(world.ui().scale());
  h.flag(in.pointerReleased());
  h.i64(in.touchCount());
  for (int k = 0; k < in.touchCount(); ++k) {
    const Touch& touch = in.touch(k);
    h.i64(touch.fingerId);
    h.real(touch.x);
    h.real(touch.y);
    h.u64(static_cast<std::uint64_t>(touch.phase));
  }
  if (world.hasStore())
    for (const Store::Entry& e : world.store().all()) {
      h.text(e.key);
      // The index tells an int (0) from a float (1); the value alone could not, as both are hashed
      // as doubles and 1 and 1.0f become the same.
      h.u64(e.value.index());
      std::visit([&](auto v) { h.real(v); }, e.value);
    }
  if (world.hasSystem()) {
    const System& sys = world.system();
    h.u64(static_cast<std::uint64_t>(sys.reachability()));
    h.u64(sys.openedUrls().size());
    for (const std::string& url : sys.openedUrls()) h.text(url);
  }
  return h.value();
}

std::string stateHashText(World& world) {
  // Sixteen digits and the terminating null.
  char buf[17];
  // Padded with zeros to a fixed width: 0x1f gives 000000000000001f.
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(stateHash(world)));
  return buf;
}

}  // namespace eng
