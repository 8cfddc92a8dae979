// The prompt to turn the phone: on a screen taller than wide, while the input in use
// is touch, the prompt asks to hold the phone sideways. Dismissing it puts it away for
// the rest of the run; turning the screen wide puts it away until it is upright again.
#pragma once

#include "platform/scene/component.h"
#include "platform/scene/ref.h"

namespace eng {
class GameObject;
template <class T>
class TypeBuilder;
}  // namespace eng

namespace game {

class turnprompt : public eng::Component {
 public:
  static void describe(eng::TypeBuilder<turnprompt>& t);

  eng::Ref<eng::GameObject> prompt;

  void update() override;
  void Dismiss();

  // Once dismissed, no scene of this run shows it again.
  static bool dismissed();
};

}  // namespace game
