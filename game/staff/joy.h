// A seat or chair: stands still until the berserk boss runs into it, then the hit
// is scored and the seat is left to physics. Its `chair` number says how a sitter
// is turned on it.
#pragma once

#include "platform/math/math.h"
#include "platform/scene/component.h"
#include "platform/scene/ref.h"

namespace eng {
class Rigidbody;
class Transform;
template <class T>
class TypeBuilder;
}  // namespace eng

namespace game {

class camera;

class joy : public eng::Component {
 public:
  static void describe(eng::TypeBuilder<joy>& t);

  // How a sitter is turned on `seat`: with `chair` 0 the seat's heading (0..360) less
  // 90 degrees, a heading of exactly 0 staying 0; otherwise the heading itself. The
  // tilt arguments are the x and z parts of the seat's quaternion, near 0 upright.
  static eng::Quaternion seatRotation(const eng::Transform& seat, int chair);

  // --- fields, in the order the registry lists them ---
 private:
  eng::Ref<eng::Rigidbody> rb;

 public:
  int chair = 0;

 private:
  eng::Ref<camera> ca;

 public:
  void start() override;
  void onCollisionEnter(const eng::Collision& c) override;
};

}  // namespace game
