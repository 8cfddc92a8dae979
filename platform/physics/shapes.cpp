// A collider's shape in world units, and the Bullet shape, volume and smallest extent of it.
#include <algorithm>

#include "platform/physics/components.h"
#include "platform/physics/physics_impl.h"

namespace eng {

namespace {

// Least half extent or radius: a flat or zero-scaled collider still gets a shape 0.01 thick.
constexpr float kMinExtent = 0.005f;

}  // namespace

// None, for any other collider type, makes makeShape return null.
ShapeKind kindOf(const Collider& c) {
  if (dynamic_cast<const BoxCollider*>(&c)) return ShapeKind::Box;
  if (dynamic_cast<const SphereCollider*>(&c)) return ShapeKind::Sphere;
  if (dynamic_cast<const CapsuleCollider*>(&c)) return ShapeKind::Capsule;
  return ShapeKind::None;
}

// Sizes use the scale without its sign, while the offset keeps it, so mirroring moves the centre
// across. A box of size (2, 1, 0) at scale (1, -2, 1) gets half extents 1, 1 and 0.005.
ShapeKey keyOf(ShapeKind kind, const Collider& c, Vector3 lossy) {
  ShapeKey s;
  s.kind = kind;
  s.offset = scale(lossy, c.center);
  const Vector3 k = absV(lossy);
  switch (kind) {
    case ShapeKind::Box: {
      const Vector3 size = absV(static_cast<const BoxCollider&>(c).size);
      s.a = std::max(size.x * k.x * 0.5f, kMinExtent);
      s.b = std::max(size.y * k.y * 0.5f, kMinExtent);
      s.c = std::max(size.z * k.z * 0.5f, kMinExtent);
      break;
    }
    case ShapeKind::Sphere:
      // A sphere cannot be stretched, so the largest axis decides: radius 0.5 at scale (1, 3, 2)
      // becomes 1.5.
      s.a = std::max(std::fabs(static_cast<const SphereCollider&>(c).radius) * std::max({k.x, k.y, k.z}), kMinExtent);
      break;
    case ShapeKind::Capsule: {
      const auto& cap = static_cast<const CapsuleCollider&>(c);
      s.dir = std::clamp(cap.direction, 0, 2);
      const float along = s.dir == 0 ? k.x : (s.dir == 1 ? k.y : k.z);
      const float across = s.dir == 0 ? std::max(k.y, k.z) : (s.dir == 1 ? std::max(k.x, k.z) : std::max(k.x, k.y));
      s.a = std::max(std::fabs(cap.radius) * across, kMinExtent);
      // The component's height includes both round caps, Bullet's does not: height 2 with radius
      // 0.5 leaves a straight part of 1. Height 0.8 would leave -0.2, so it is held at 0 and the
      // capsule is a ball of its radius.
      s.b = std::max(std::fabs(cap.height) * along - 2 * s.a, 0.0f);
      break;
    }
    case ShapeKind::None:
      break;
  }
  return s;
}

std::unique_ptr<btCollisionShape> makeShape(const ShapeKey& s) {
  switch (s.kind) {
    case ShapeKind::Box: {
      // Half the smallest half extent, up to 0.04: a half extent of 0.005 gives a margin of
      // 0.0025, and from 0.08 upwards it stays 0.04.
      auto box = std::make_unique<btBoxShape>(btVector3(s.a, s.b, s.c));
      // The margin lies inside the box; small boxes need a smaller one.
      box->setMargin(std::min(0.04f, 0.5f * std::min({s.a, s.b, s.c})));
      return box;
    }
    case ShapeKind::Sphere:
      return std::make_unique<btSphereShape>(s.a);
    case ShapeKind::Capsule:
      if (s.dir == 0) return std::make_unique<btCapsuleShapeX>(s.a, s.b);
      if (s.dir == 2) return std::make_unique<btCapsuleShapeZ>(s.a, s.b);
      return std::make_unique<btCapsuleShape>(s.a, s.b);
    case ShapeKind::None:
      break;
  }
  return nullptr;
}

float volumeOf(const ShapeKey& s) {
  switch (s.kind) {
    case ShapeKind::Box:
      // a, b and c are half extents, hence 2 * 2 * 2.
      return 8 * s.a * s.b * s.c;
    case ShapeKind::Sphere:
      return 4.0f / 3.0f * kPi * s.a * s.a * s.a;
    case ShapeKind::Capsule:
      // A cylinder of the straight length, plus two half balls that make one sphere.
      return kPi * s.a * s.a * s.b + 4.0f / 3.0f * kPi * s.a * s.a * s.a;
    case ShapeKind::None:
      break;
  }
  return 0;
}

// Measured from the centre, so half of a box's thinnest side. A capsule's radius is never more
// than its half length, a + b / 2.
float smallestExtent(const ShapeKey& s) {
  switch (s.kind) {
    case ShapeKind::Box:
      return std::min({s.a, s.b, s.c});
    case ShapeKind::Sphere:
    case ShapeKind::Capsule:
      return s.a;
    case ShapeKind::None:
      break;
  }
  return 0;
}

}  // namespace eng
