// Marks the parts of a ragdoll; it has no behaviour.
#pragma once

#include "platform/scene/component.h"

namespace eng {
template <class T>
class TypeBuilder;
}

namespace game {

class rig : public eng::Component {
 public:
  static void describe(eng::TypeBuilder<rig>& t);

  void start() override;
  void update() override;
};

}  // namespace game
