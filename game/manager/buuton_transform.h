// Places a user-interface control on the 20 x 20 screen grid and scales it from
// the cell size, once, at the control's start.
#pragma once

#include "platform/scene/component.h"

namespace eng {
template <class T>
class TypeBuilder;
}  // namespace eng

namespace game {

class BuutonTransform : public eng::Component {
 public:
  static void describe(eng::TypeBuilder<BuutonTransform>& t);

  void start() override;

 private:
  float sx = 0;  // one grid column, pixels
  float sy = 0;  // one grid row, pixels
};

}  // namespace game
