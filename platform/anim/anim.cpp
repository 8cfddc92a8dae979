#include "platform/anim/anim.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"

namespace eng {

namespace {

constexpr int kPoses = static_cast<int>(Pose::Count);
constexpr int kBones = static_cast<int>(Bone::Count);

constexpr std::string_view kPoseNames[kPoses] = {"wait", "walk", "run", "sit", "nod",
                                                 "attack", "swing", "wave", "typing", "open"};

struct FlagPose {
  std::string_view flag;
  Pose pose;
};
constexpr FlagPose kFlagPoses[] = {
    {"wait", Pose::Wait},   {"walk", Pose::Walk},  {"run", Pose::Run},   {"sit", Pose::Sit},
    {"unazu", Pose::Nod},   {"at", Pose::Attack},  {"wepon", Pose::Swing}, {"oi", Pose::Wave},
    {"job", Pose::Typing},  {"open", Pose::Open},
};

constexpr std::string_view kBoneNames[kBones] = {
    "pelvis",    "torso",     "neck",      "head",      "upperArmL", "lowerArmL", "upperArmR",
    "lowerArmR", "upperLegL", "lowerLegL", "upperLegR", "lowerLegR", "hinge"};

// One bone's part in a pose: an Euler offset (degrees) of base + amplitude × sin(2π(f·t + phase)).
// Signs follow the engine's axes: a negative X turn swings a hanging limb forward,
// a positive X turn tips the head down, a positive Z turn lifts the right arm outward.
struct BoneWave {
  Bone bone;
  Vector3 base;
  Vector3 amplitude;
  float phase;  // in cycles
};

struct PoseDef {
  float frequency;  // cycles per second at rig speed 1
  std::vector<BoneWave> waves;
};

// The base poses (wait, walk, run, sit) share the body and are normalised
// together; the others add on top (a nod while sitting, a wave while walking).
const PoseDef& poseDef(Pose p) {
  using B = Bone;
  static const PoseDef defs[kPoses] = {
      // wait: breathing and a slow look around
      {0.25f,
       {{B::Torso, {0, 0, 0}, {1.5f, 0, 0}, 0},
        {B::Head, {0, 0, 0}, {0, 8, 0}, 0.3f},
        {B::UpperArmL, {0, 0, -4}, {0, 0, -1}, 0},
        {B::UpperArmR, {0, 0, 4}, {0, 0, 1}, 0}}},
      // walk: legs and arms swing in opposition, knees bend on the forward swing
      {1.0f,
       {{B::UpperLegL, {0, 0, 0}, {25, 0, 0}, 0},
        {B::UpperLegR, {0, 0, 0}, {25, 0, 0}, 0.5f},
        {B::LowerLegL, {15, 0, 0}, {15, 0, 0}, 0.25f},
        {B::LowerLegR, {15, 0, 0}, {15, 0, 0}, 0.75f},
        {B::UpperArmL, {0, 0, 0}, {-20, 0, 0}, 0},
        {B::UpperArmR, {0, 0, 0}, {-20, 0, 0}, 0.5f},
        {B::LowerArmL, {-10, 0, 0}, {0, 0, 0}, 0},
        {B::LowerArmR, {-10, 0, 0}, {0, 0, 0}, 0},
        {B::Torso, {0, 0, 0}, {0, 4, 0}, 0},
        {B::Pelvis, {0, 0, 0}, {0, -4, 0}, 0}}},
      // run: wider and faster, leaning forward, elbows bent
      {1.6f,
       {{B::UpperLegL, {-10, 0, 0}, {45, 0, 0}, 0},
        {B::UpperLegR, {-10, 0, 0}, {45, 0, 0}, 0.5f},
        {B::LowerLegL, {35, 0, 0}, {30, 0, 0}, 0.25f},
        {B::LowerLegR, {35, 0, 0}, {30, 0, 0}, 0.75f},
        {B::UpperArmL, {0, 0, 0}, {-40, 0, 0}, 0},
        {B::UpperArmR, {0, 0, 0}, {-40, 0, 0}, 0.5f},
        {B::LowerArmL, {-70, 0, 0}, {0, 0, 0}, 0},
        {B::LowerArmR, {-70, 0, 0}, {0, 0, 0}, 0},
        {B::Torso, {10, 0, 0}, {0, 8, 0}, 0},
        {B::Pelvis, {0, 0, 0}, {0, -8, 0}, 0}}},
      // sit: thighs forward, shins down
      {0,
       {{B::UpperLegL, {-90, 0, 0}, {}, 0},
        {B::UpperLegR, {-90, 0, 0}, {}, 0},
        {B::LowerLegL, {90, 0, 0}, {}, 0},
        {B::LowerLegR, {90, 0, 0}, {}, 0}}},
      // nod
      {1.2f, {{B::Head, {10, 0, 0}, {12, 0, 0}, 0}}},
      // attack: a kick with the right leg, arms up in guard
      {2.0f,
       {{B::UpperLegR, {-40, 0, 0}, {40, 0, 0}, 0.25f},
        {B::LowerLegR, {20, 0, 0}, {20, 0, 0}, 0.25f},
        {B::UpperArmL, {-30, 0, -10}, {}, 0},
        {B::UpperArmR, {-30, 0, 10}, {}, 0},
        {B::LowerArmL, {-90, 0, 0}, {}, 0},
        {B::LowerArmR, {-90, 0, 0}, {}, 0}}},
      // swing: both arms bring the axe down from overhead
      {1.2f,
       {{B::UpperArmL, {-100, 0, 0}, {70, 0, 0}, 0.25f},
        {B::UpperArmR, {-100, 0, 0}, {70, 0, 0}, 0.25f},
        {B::Torso, {10, 0, 0}, {10, 0, 0}, 0.75f}}},
      // wave: the right arm up, the forearm waving
      {2.0f,
       {{B::UpperArmR, {0, 0, 150}, {}, 0},
        {B::LowerArmR, {0, 0, 0}, {0, 0, 25}, 0}}},
      // typing: forearms forward, hands tapping by turns, eyes on the desk
      {5.0f,
       {{B::UpperArmL, {-35, 0, 0}, {}, 0},
        {B::UpperArmR, {-35, 0, 0}, {}, 0},
        {B::LowerArmL, {-55, 0, 0}, {6, 0, 0}, 0},
        {B::LowerArmR, {-55, 0, 0}, {6, 0, 0}, 0.5f},
        {B::Head, {12, 0, 0}, {}, 0}}},
      // open: a door's panel turned on its hinge
      {0, {{B::Hinge, {0, 90, 0}, {}, 0}}},
  };
  return defs[static_cast<int>(p)];
}

constexpr std::uint32_t bit(Pose p) { return 1u << static_cast<int>(p); }
constexpr std::uint32_t kBasePoses = bit(Pose::Wait) | bit(Pose::Walk) | bit(Pose::Run) | bit(Pose::Sit);

// Bones each pose moves.
std::uint32_t boneMask(Pose p) {
  static const auto masks = [] {
    std::array<std::uint32_t, kPoses> m{};
    for (int i = 0; i < kPoses; ++i)
      for (const BoneWave& w : poseDef(static_cast<Pose>(i)).waves) m[i] |= 1u << static_cast<int>(w.bone);
    return m;
  }();
  return masks[static_cast<int>(p)];
}

// The distinct phases of a pose's moving waves, and for each wave the one it uses (-1: it
// has no amplitude, so its sine would be multiplied away). Waves of one phase share the sine.
constexpr int kMaxPhases = 16;
struct PosePhases {
  std::array<float, kMaxPhases> phases{};
  int count = 0;
  std::vector<int> ofWave;
};

const PosePhases& posePhases(Pose p) {
  static const auto table = [] {
    std::array<PosePhases, kPoses> t{};
    for (int i = 0; i < kPoses; ++i) {
      PosePhases& pp = t[i];
      for (const BoneWave& w : poseDef(static_cast<Pose>(i)).waves) {
        if (w.amplitude == Vector3{}) {
          pp.ofWave.push_back(-1);
          continue;
        }
        int k = 0;
        while (k < pp.count && pp.phases[k] != w.phase) ++k;
        if (k == pp.count) pp.phases[pp.count++] = w.phase;
        pp.ofWave.push_back(k);
      }
    }
    return t;
  }();
  return table[static_cast<int>(p)];
}

// Flag names are a few letters, compared often (the game sets its flags every frame):
// in line rather than through a call to memcmp.
bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}

bool sameBits(const Vector3& a, const Vector3& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool sameBits(const Quaternion& a, const Quaternion& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

Transform* findBelow(Transform& t, std::string_view name) {
  for (Transform* c : t.children()) {
    if (c->gameObject().name == name) return c;
    if (Transform* f = findBelow(*c, name)) return f;
  }
  return nullptr;
}

Rig* shownRigBelow(const GameObject& o) {
  for (const Transform* c : o.transform().children()) {
    const GameObject& g = c->gameObject();
    if (!g.activeSelf()) continue;
    if (Rig* r = g.getComponent<Rig>(); r && r->enabled()) return r;
    if (Rig* r = shownRigBelow(g)) return r;
  }
  return nullptr;
}

void collectCurrent(GameObject& o, std::vector<Animator*>& out) {
  for (const auto& c : o.components())
    if (auto* a = dynamic_cast<Animator*>(c.get()); a && a->isCurrent()) out.push_back(a);
  for (Transform* child : o.transform().children()) collectCurrent(child->gameObject(), out);
}

}  // namespace

std::string_view poseName(Pose p) { return kPoseNames[static_cast<int>(p)]; }

std::optional<Pose> poseOfFlag(std::string_view flag) {
  for (const FlagPose& fp : kFlagPoses)
    if (sameName(fp.flag, flag)) return fp.pose;
  return std::nullopt;
}

std::string_view boneName(Bone b) { return kBoneNames[static_cast<int>(b)]; }

// --- Rig ---

Ref<Transform> Rig::*const Rig::kBoneFields[kBones] = {
    &Rig::pelvis,    &Rig::torso,     &Rig::neck,      &Rig::head,      &Rig::upperArmL,
    &Rig::lowerArmL, &Rig::upperArmR, &Rig::lowerArmR, &Rig::upperLegL, &Rig::lowerLegL,
    &Rig::upperLegR, &Rig::lowerLegR, &Rig::hinge};

Transform* Rig::bone(Bone b) const { return (this->*kBoneFields[static_cast<int>(b)]).get(); }

void Rig::awake() { scene().anim().add(*this); }
void Rig::onDestroy() { scene().anim().remove(*this); }

void Rig::resolveBones() {
  for (int i = 0; i < kBones; ++i) {
    Ref<Transform>& f = this->*kBoneFields[i];
    if (!f) f = Ref<Transform>(findBelow(transform(), kBoneNames[i]));
    if (Transform* t = f.get()) rest_[i] = t->localRotation();
  }
  resolved_ = true;
}

void Rig::advance(float dt) {
  if (!resolved_) resolveBones();
  float rate = blendTime > 0 ? dt / blendTime : 1.0f;
  bool any = false;
  for (int p = 0; p < kPoses; ++p) {
    float target = (wanted_ >> p) & 1u ? 1.0f : 0.0f;
    float& w = weights_[p];
    w = w < target ? std::min(target, w + rate) : std::max(target, w - rate);
    any = any || w > 0;
  }
  if (!any && !posing_) return;
  clock_ += static_cast<double>(dt) * speed;

  float baseSum = 0;
  for (int p = 0; p < kPoses; ++p)
    if (kBasePoses & (1u << p)) baseSum += weights_[p];
  float baseScale = baseSum > 1 ? 1 / baseSum : 1;

  std::array<Vector3, kBones> offset{};
  std::uint32_t touched = 0;
  for (int p = 0; p < kPoses; ++p) {
    float w = weights_[p];
    if (w <= 0) continue;
    if (kBasePoses & (1u << p)) w *= baseScale;
    const PoseDef& def = poseDef(static_cast<Pose>(p));
    const PosePhases& pp = posePhases(static_cast<Pose>(p));
    touched |= boneMask(static_cast<Pose>(p));
    std::array<float, kMaxPhases> sines;
    for (int k = 0; k < pp.count; ++k) {
      // The fraction of the cycle: above 0, t - floor(t) is exactly what fmod gives (the
      // subtraction is exact there), for a fraction of its cost.
      const double t = def.frequency * clock_ + pp.phases[k];
      const double cycle = t > 0 ? t - std::floor(t) : std::fmod(t, 1.0);
      sines[k] = std::sin(2 * kPi * static_cast<float>(cycle));
    }
    for (std::size_t i = 0; i < def.waves.size(); ++i) {
      const BoneWave& wave = def.waves[i];
      const int k = pp.ofWave[i];
      // Without amplitude the wave is its base: base + 0 · sine is base exactly.
      offset[static_cast<int>(wave.bone)] += (k < 0 ? wave.base : wave.base + wave.amplitude * sines[k]) * w;
    }
  }
  // Bones a fading pose let go of get their rest rotation once; others are left to game code.
  std::uint32_t write = touched | lastTouched_;
  for (int b = 0; b < kBones; ++b) {
    if (!((write >> b) & 1u)) continue;
    Transform* t = bone(static_cast<Bone>(b));
    if (!t) continue;
    const std::uint32_t mask = 1u << b;
    if ((posted_ & mask) && sameBits(offset[b], postedOffset_[b]) && sameBits(t->localRotation(), postedRotation_[b]))
      continue;
    t->setLocalRotation(rest_[b] * Quaternion::euler(offset[b]));
    postedOffset_[b] = offset[b];
    postedRotation_[b] = t->localRotation();
    posted_ |= mask;
  }
  lastTouched_ = touched;
  posing_ = any;
}

// --- Animator ---

void Animator::awake() { scene().anim().add(*this); }
void Animator::onDestroy() { scene().anim().remove(*this); }

void Animator::setBool(std::string_view name, bool value) {
  for (AnimFlag& f : parameters.list)
    if (sameName(f.name, name)) {
      f.value = value;
      return;
    }
}

bool Animator::getBool(std::string_view name) const {
  for (const AnimFlag& f : parameters.list)
    if (sameName(f.name, name)) return f.value;
  return false;
}

bool Animator::hasFlag(std::string_view name) const {
  for (const AnimFlag& f : parameters.list)
    if (sameName(f.name, name)) return true;
  return false;
}

// Outfits are shown and hidden, and copies are re-parented: the rig found is kept only
// until the hierarchy next changes.
Rig* Animator::posedRig() {
  if (Rig* r = rig.get()) return r;
  const std::uint64_t epoch = scene().hierarchyEpoch();
  if (foundEpoch_ != epoch) {
    found_ = gameObject().getComponentInParent<Rig>();
    if (!found_) found_ = shownRigBelow(gameObject());
    foundEpoch_ = epoch;
  }
  return found_;
}

std::uint32_t Animator::raisedPoses() const {
  std::uint32_t bits = 0;
  for (const AnimFlag& f : parameters.list)
    if (f.value)
      if (std::optional<Pose> p = poseOfFlag(f.name)) bits |= bit(*p);
  return bits;
}

std::vector<Animator*> currentAnimators(GameObject& obj) {
  std::vector<Animator*> out;
  collectCurrent(obj, out);
  return out;
}

// --- Animation ---

Animation::Animation() {
  rigs_.reserve(64);
  animators_.reserve(128);
}
Animation::~Animation() = default;

void Animation::add(Rig& r) {
  if (std::find(rigs_.begin(), rigs_.end(), &r) == rigs_.end()) rigs_.push_back(&r);
}
void Animation::remove(Rig& r) { std::erase(rigs_, &r); }
void Animation::add(Animator& a) {
  if (std::find(animators_.begin(), animators_.end(), &a) == animators_.end()) animators_.push_back(&a);
}
void Animation::remove(Animator& a) { std::erase(animators_, &a); }

void Animation::step(float dt) {
  for (Rig* r : rigs_) r->wanted_ = 0;
  for (Animator* a : animators_) {
    if (!a->isCurrent()) continue;
    if (Rig* r = a->posedRig()) r->wanted_ |= a->raisedPoses();
  }
  for (Rig* r : rigs_)
    if (r->isActiveAndEnabled()) r->advance(dt);
}

}  // namespace eng
