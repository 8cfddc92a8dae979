// Moments of feedback on the title: a purchase names what was bought in a banner over
// the stage and lights the stage up for a moment; every change of a stored total (the
// video bonus, a purchase's price) pops beside that total and rises away. It only adds
// to the screen: the sounds are the cues', the labels the manager's.
#pragma once

#include <string>

#include "game/progress/progress.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"
#include "platform/scene/ref.h"

namespace eng {
template <class T>
class TypeBuilder;
}

namespace game {

class Cheer : public eng::Component {
 public:
  static void describe(eng::TypeBuilder<Cheer>& t);

  static constexpr float kBannerSeconds = 2.5f;
  static constexpr float kGlowSeconds = 1.6f;
  static constexpr float kPopSeconds = 2.0f;

  // --- scene references ---
  eng::Ref<eng::GameObject> banner;             // the purchase's line over the stage
  eng::Ref<eng::GameObject> glow;               // the stage's light-up, a translucent column
  eng::Ref<eng::GameObject> popGold, popSinrai, popNinki;  // beside the three totals

  // --- state, under the names the driver reads ---
  float bannerLeft = 0, glowLeft = 0, popLeft = 0;  // seconds each still shows

  // A purchase: the banner says `what`, the stage lights up.
  void bought(const std::string& what);
  // The totals went from `before` to `after`: each one that changed pops its change.
  void changed(const Totals& before, const Totals& after);

  void update() override;

 private:
  void pop(const eng::Ref<eng::GameObject>& at, long long change);
};

// The banner's line for carousel entry `entry` once bought.
std::string purchaseLine(int entry);

}  // namespace game
