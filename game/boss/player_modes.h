// What the boss's hand holds: the item in reach or carried, the item thrown last.
#pragma once

#include "platform/math/math.h"
#include "platform/scene/game_object.h"
#include "platform/scene/ref.h"

namespace eng {
class Transform;
}

namespace game {

class Carry {
 public:
  // A touched object: an item (or a chair) in reach of a boss with free hands. True
  // when it became the candidate.
  bool reach(eng::GameObject& other, int bossLayer);
  // The candidate left reach.
  void leave(const eng::GameObject& other, int bossLayer);
  // Hangs the candidate in the hand; which axe it is (0..3), or -1 for another item.
  int pickUp(eng::Transform* hand);
  // Lets the carried item go where it is.
  void putDown();
  // Throws the carried item along the facing; null when the item has gone.
  eng::GameObject* throwAlong(eng::Quaternion facing);
  // The thrown item lands among the items again.
  void landed();

  // --- state, under the names the driver reads ---
  eng::Ref<eng::GameObject> GetItem;          // the item candidate, or the carried item
  eng::Ref<eng::GameObject> GetItemThrowObj;  // the item thrown last
  int wepo = 0;                               // hand: 0 nothing, 1 a carried item, 2 an axe
  bool ItemGet = false;                       // an item is carried
};

}  // namespace game
