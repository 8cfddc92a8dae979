// Animation controllers with named bool flags, and the procedural poses they drive.
//
// A character's `Rig` names its bones. Each `Animator` (a controller) holds the
// flags the game sets; every step, the flags of the rig's current controllers
// pick poses, the poses' weights ease toward them, and the bones' local
// rotations become their rest rotations turned by the weighted pose offsets.
// Only bone local rotations move.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math/math.h"
#include "platform/scene/component.h"
#include "platform/scene/transform.h"

namespace eng {

class GameObject;

// The poses, by the names used in docs and messages.
enum class Pose : std::uint8_t { Wait, Walk, Run, Sit, Nod, Attack, Swing, Wave, Typing, Open, Count };
std::string_view poseName(Pose p);
// The fixed table from flag names to poses: "wait", "walk", "run", "sit", "unazu" (nod),
// "at" (attack), "wepon" (swing), "oi" (wave), "job" (typing), "open" (a door's hinge).
// Other flags ("close" of a door) pose nothing.
std::optional<Pose> poseOfFlag(std::string_view flag);

enum class Bone : std::uint8_t {
  Pelvis, Torso, Neck, Head,
  UpperArmL, LowerArmL, UpperArmR, LowerArmR,
  UpperLegL, LowerLegL, UpperLegR, LowerLegR,
  Hinge,
  Count
};
// The bone's field name on Rig, and the child object name it is looked up by when unset.
std::string_view boneName(Bone b);

class Rig : public Component {
 public:
  // The bones; an unset bone is the first object below the rig named like the field
  // (hidden ones included), or absent.
  Ref<Transform> pelvis, torso, neck, head;
  Ref<Transform> upperArmL, lowerArmL, upperArmR, lowerArmR;
  Ref<Transform> upperLegL, lowerLegL, upperLegR, lowerLegR;
  Ref<Transform> hinge;  // a door's panel
  float speed = 1;          // tempo of the cyclic poses
  float blendTime = 0.2f;   // seconds for a pose to come in or go out fully

  Transform* bone(Bone b) const;
  // 0..1: how much of the pose is in the current look.
  float weight(Pose p) const { return weights_[static_cast<int>(p)]; }

  void awake() override;
  void onDestroy() override;

 private:
  friend class Animation;
  static Ref<Transform> Rig::*const kBoneFields[static_cast<int>(Bone::Count)];
  void resolveBones();
  void advance(float dt);

  std::array<float, static_cast<int>(Pose::Count)> weights_{};
  std::array<Quaternion, static_cast<int>(Bone::Count)> rest_{};
  std::uint32_t wanted_ = 0;  // pose bits of the current controllers, this step
  double clock_ = 0;
  bool resolved_ = false;
  std::uint32_t lastTouched_ = 0;  // bones posed last step
  bool posing_ = false;            // some weight was above 0 last step
  // Per bone, the offset last posed and the local rotation it gave: a bone whose offset
  // and rotation are bit for bit those is not posed again (its rotation would not change).
  std::array<Vector3, static_cast<int>(Bone::Count)> postedOffset_{};
  std::array<Quaternion, static_cast<int>(Bone::Count)> postedRotation_{};
  std::uint32_t posted_ = 0;  // bones with a posted offset and rotation
};

struct AnimFlag {
  std::string name;
  bool value = false;
};

// The flags a controller declares; in the scene ["walk", "sit"] (all false) or
// {"walk": false, "sit": true}.
struct AnimatorFlags {
  std::vector<AnimFlag> list;
};

// A controller. It is current while its object is shown and it is enabled: a
// character with one controller per outfit keeps each on its outfit's object, so
// the shown outfit's controller is the current one. Every current controller of a
// rig adds its raised poses.
class Animator : public Component {
 public:
  std::string controller;   // a name, for messages and the inspector
  AnimatorFlags parameters;
  // The rig it poses. Unset: the rig on its own object or the nearest above it;
  // failing those, the first shown rig below it (a body controller above outfits
  // that each carry their own rig poses the outfit being worn).
  Ref<Rig> rig;

  // A flag the controller does not declare is ignored.
  void setBool(std::string_view name, bool value);
  // False for an undeclared flag.
  bool getBool(std::string_view name) const;
  bool hasFlag(std::string_view name) const;
  const std::vector<AnimFlag>& flags() const { return parameters.list; }
  bool isCurrent() const { return isActiveAndEnabled(); }
  // The rig it poses this step (see `rig`); null when there is none.
  Rig* posedRig();

  void awake() override;
  void onDestroy() override;

 private:
  friend class Animation;
  std::uint32_t raisedPoses() const;

  Rig* found_ = nullptr;  // the rig `rig` unset leads to, as of the hierarchy epoch below
  std::uint64_t foundEpoch_ = 0;
};

// The current controllers on the object and below it, in hierarchy order.
std::vector<Animator*> currentAnimators(GameObject& obj);

class Animation {
 public:
  Animation();
  ~Animation();
  // Controllers pose their rigs for this frame.
  void step(float dt);

  void add(Rig& r);
  void remove(Rig& r);
  void add(Animator& a);
  void remove(Animator& a);

 private:
  std::vector<Rig*> rigs_;
  std::vector<Animator*> animators_;
};

}  // namespace eng
