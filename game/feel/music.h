// The music: the title theme while no working day runs, the day theme while one
// does, and silence on the BGM group while a video plays (restored when it
// closes). The themes are the score's; the BGM slider attenuates them.
#pragma once

#include "platform/scene/component.h"
#include "platform/scene/ref.h"

namespace eng {
template <class T>
class TypeBuilder;
}

namespace game {

class camera;

class music : public eng::Component {
 public:
  static void describe(eng::TypeBuilder<music>& t);

  static constexpr const char* kTitleTheme = "title";
  static constexpr const char* kDayTheme = "day";

  eng::Ref<camera> manager;  // whose day decides the theme

  void start() override;
  void update() override;

 private:
  void follow();
};

}  // namespace game
