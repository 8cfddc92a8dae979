/*
 * Teaches the registry to read and write animation data. The FieldTraits specialisation turns a
 * flag list to and from JSON, and registerAnimTypes binds field names to the members of Rig and
 * Animator.
 */
#include "platform/anim/anim.h"
#include "platform/scene/engine_types.h"
#include "platform/scene/registry.h"

namespace eng {

// Read as a whole: a bad entry leaves the previous flags in place.
template <>
struct FieldTraits<AnimatorFlags> {
  static constexpr FieldKind kind = FieldKind::String;
  // Writes the object form whichever form was read, so flags given as ["open"] come back as
  // {"open": false}.
  static Json get(const AnimatorFlags& f) {
    Json out = Json::object();
    for (const AnimFlag& a : f.list) out[a.name] = a.value;
    return out;
  }
  static void set(AnimatorFlags& f, const Json& j, const Resolver&) {
    std::vector<AnimFlag> list;
    // Both input forms go through here, so the same name rules hold for each. The duplicate test
    // matters for the list form, as the keys of a parsed object are already unique.
    auto add = [&](const std::string& name, bool value) {
      if (name.empty()) throw FieldError("a flag needs a name");
      for (const AnimFlag& a : list)
        if (a.name == name) throw FieldError("flag \"" + name + "\" is declared twice");
      list.push_back({name, value});
    };
    if (j.is_array()) {
      for (const Json& e : j) {
        if (!e.is_string()) throw FieldError("expected flag names, got " + e.dump());
        // A bare name carries no value, so the flag starts false.
        add(e.get<std::string>(), false);
      }
    } else if (j.is_object()) {
      for (auto it = j.begin(); it != j.end(); ++it) {
        if (!it->is_boolean()) throw FieldError("flag \"" + it.key() + "\" needs true or false, got " + it->dump());
        add(it.key(), it->get<bool>());
      }
    } else {
      throw FieldError("expected {\"flag\": false, ...} or a list of flag names, got " + j.dump());
    }
    // Reached only when each entry has passed; a throw above leaves f untouched.
    f.list = std::move(list);
  }
};

void registerAnimTypes(Registry& reg) {
  reg.define<Rig>("Rig")
      .field("pelvis", &Rig::pelvis)
      .field("torso", &Rig::torso)
      .field("neck", &Rig::neck)
      .field("head", &Rig::head)
      .field("upperArmL", &Rig::upperArmL)
      .field("lowerArmL", &Rig::lowerArmL)
      .field("upperArmR", &Rig::upperArmR)
      .field("lowerArmR", &Rig::lowerArmR)
      .field("upperLegL", &Rig::upperLegL)
      .field("lowerLegL", &Rig::lowerLegL)
      .field("upperLegR", &Rig::upperLegR)
      .field("lowerLegR", &Rig::lowerLegR)
      .field("hinge", &Rig::hinge)
      .field("speed", &Rig::speed)
      .field("blendTime", &Rig::blendTime);
  reg.define<Animator>("Animator")
      .field("controller", &Animator::controller)
      .field("parameters", &Animator::parameters)
      .field("rig", &Animator::rig);
}

}  // namespace eng
