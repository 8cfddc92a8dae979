// A walking staff member: wanders between the office's places, stops in front of
// the boss offering the talk button, follows the boss when called, nods during a
// question and falls as a ragdoll that vanishes after the boss's ragdoll lifetime.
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

class HumanSc : public eng::Component {
 public:
  static void describe(eng::TypeBuilder<HumanSc>& t);

  // Places a walker picks from; "uujin" is the fallback for the draws outside the list.
  static constexpr const char* kPlaces[12] = {"Trashcan2", "jihan", "q1", "q2", "q3", "q4",
                                              "q5",        "q6",    "q7", "q8", "q9", "q10"};
  static constexpr const char* kFallbackPlace = "uujin";

  // --- fields, in the order the registry lists them ---
 private:
  eng::Ref<eng::NavAgent> agent;
  eng::Ref<eng::Animator> anim;

 public:
  eng::Prefab ragdoll;  // what is left when struck

 private:
  eng::Ref<eng::GameObject> target;  // the boss
  eng::Ref<eng::GameObject> g1;      // the place walked to
  bool Oide = false;                 // called over
  bool stance = false;               // skips the movement rules for a step
  bool walking = false;              // held in front of the boss
  eng::Ref<camera> ca;
  eng::Ref<player> Pl;

 public:
  // --- engine steps ---
  void start() override;
  void update() override;  // the movement step
  void onTriggerEnter(eng::Collider& other) override;
  void onTriggerExit(eng::Collider& other) override;

  void refre();

 private:
  void setFlag(const char* name, bool value);
  // Picks the next place into g1.
  void placeChoice();
  void struck();
};

}  // namespace game
