// A door that opens and closes by turns on every entry into its trigger volume.
#pragma once

#include "platform/scene/component.h"
#include "platform/scene/ref.h"

namespace eng {
class Animator;
class Collider;
template <class T>
class TypeBuilder;
}  // namespace eng

namespace game {

class Door : public eng::Component {
 public:
  static void describe(eng::TypeBuilder<Door>& t);

  eng::Ref<eng::Animator> anim;  // with the flags "open" and "close"

 private:
  bool open = false;

 public:
  void onTriggerEnter(eng::Collider& other) override;
  // Leaving changes nothing: the door alternates with every entry.
  void onTriggerExit(eng::Collider& other) override;
};

}  // namespace game
