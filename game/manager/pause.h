// The pause of a working day: the world lets no game time pass and the pause
// panel (this component's object) offers to resume or to open the settings.
#pragma once

#include "platform/scene/component.h"
#include "platform/scene/ref.h"

namespace eng {
template <class T>
class TypeBuilder;
}  // namespace eng

namespace game {

class camera;

class pause : public eng::Component {
 public:
  static void describe(eng::TypeBuilder<pause>& t);

  eng::Ref<camera> manager;  // the game manager: pausing is for a working day only

  // In a working day, and not paused yet: the world pauses and the panel shows.
  void Pause();
  // The panel goes and game time runs again.
  void Resume();
  void Toggle();

  void onDestroy() override;
};

}  // namespace game
