// The on-screen sign of berserk mode: a red border and tint with a badge, shown for as
// long as the day's boss is in berserk mode, however it got there (its button, the scene,
// the driver).
#pragma once

#include "platform/scene/component.h"
#include "platform/scene/game_object.h"
#include "platform/scene/ref.h"

namespace eng {
template <class T>
class TypeBuilder;
}

namespace game {

class camera;

class BerserkSign : public eng::Component {
 public:
  static void describe(eng::TypeBuilder<BerserkSign>& t);

  eng::Ref<camera> manager;          // whose day boss is watched
  eng::Ref<eng::GameObject> sign;    // the border, tint and badge; hidden outside berserk mode

  void update() override;
};

}  // namespace game
