// Marks the parts of a ragdoll; a part that lands on something thuds, as loud as
// the speed it came in at.
#pragma once

#include "platform/scene/component.h"

namespace eng {
class Rigidbody;
template <class T>
class TypeBuilder;
}  // namespace eng

namespace game {

class rig : public eng::Component {
 public:
  static void describe(eng::TypeBuilder<rig>& t);

  void start() override;
  void update() override;
  void onCollisionEnter(const eng::Collision& c) override;

 private:
  eng::Rigidbody* body_ = nullptr;
  float speed_ = 0;  // at the last frame: the speed before a contact this frame
};

}  // namespace game
