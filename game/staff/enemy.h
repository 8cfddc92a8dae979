// A desk employee: sits at its desk with its head turned toward the boss, nods
// while the boss asks a question, walks over when called, waits in front of the
// boss, walks back to its seat when called again and falls as a ragdoll when struck.
#pragma once

#include "platform/scene/component.h"
#include "platform/scene/game_object.h"
#include "platform/scene/prefab.h"
#include "platform/scene/ref.h"

namespace eng {
class Animator;
class Collider;
class NavAgent;
template <class T>
class TypeBuilder;
}  // namespace eng

namespace game {

class camera;
class player;

class enemy : public eng::Component {
 public:
  static void describe(eng::TypeBuilder<enemy>& t);

  // --- fields, in the order the registry lists them ---
  eng::Ref<eng::GameObject> neck;        // own head; turned toward the boss
  eng::Prefab ragdoll;                   // what is left when struck
  eng::Ref<eng::GameObject> target;      // the boss; where a call sends the employee
  eng::Ref<eng::GameObject> mychar;      // seat marker: walked back to, sat down at
  eng::Ref<eng::GameObject> roomchar;    // unused
  eng::Ref<eng::GameObject> TargetNeck;  // the boss's neck
  float deltime = 0;                     // the frame time read at start-up; unused after
  float time = 0;                        // unused
  int Sitting = 0;                       // 0 seated, 1 walking, 2 waiting in front of the boss
  int stance = 0;                        // 1 while nodding with the boss's nod switch
  int atumaru = 0;                       // unused
  bool Oide = false;                     // called over; each call toggles it

 private:
  eng::Ref<eng::NavAgent> agent;
  eng::Ref<eng::Animator> anim;
  eng::Ref<camera> ca;  // the game manager; set by the scene

 public:
  eng::Ref<player> Pl;  // the boss whose nod switch is followed

  // --- engine steps ---
  void start() override;
  void lateUpdate() override;  // the behaviour step
  void onTriggerEnter(eng::Collider& other) override;

  // Points the employee at the boss of the day.
  void Restart();
  // Clears the four flags; raises "walk" again while walking.
  void refre();

 private:
  void setFlag(const char* name, bool value);
  void struck();
  void sitDown(eng::Collider& chair);
};

}  // namespace game
