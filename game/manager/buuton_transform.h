// Places a user-interface control on the 20 x 20 screen grid and scales it from
// the cell size: at the control's start and again whenever the screen size changes.
#pragma once

#include "platform/ui/controls.h"

namespace eng {
template <class T>
class TypeBuilder;
}  // namespace eng

namespace game {

class BuutonTransform : public eng::ScreenPlacement {
 public:
  static void describe(eng::TypeBuilder<BuutonTransform>& t);

  void place() override;

 private:
  float sx = 0;  // one grid column, pixels
  float sy = 0;  // one grid row, pixels
};

}  // namespace game
