// Venting on the day figures: what a strike costs in trust and relieves of
// stress, with the axe in use changing both.
#pragma once

namespace eng {
class GameObject;
}

namespace game {

class Scoring {
 public:
  struct Vent {
    int trustLost, stressRelieved;
  };
  // The amounts of a strike, given its own and the item the hand names (null for
  // none). Whatever the hand names counts, carried or not: a put-down axe still
  // helps, a thrown object has lost its name.
  static Vent vent(const eng::GameObject* item, int trustLost, int stressRelieved);
};

}  // namespace game
