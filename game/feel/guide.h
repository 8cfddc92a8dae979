// The first day's guide: on the first working day ever played, short hints in turn (walk,
// turn the camera, sit at a question seat, answer, call staff, berserk mode, pick up and
// throw, leave the office), each naming the controls of the input in use as they are
// bound. A hint goes when the player has done it or dismisses it. The store's flag `guide` says the first day was
// played with it; the settings panel's button clears it, and the next day shows it again.
// Only a run that wants it shows it (WorldOptions::guide: the player's own window session,
// or `--guide`), so scripted runs see the game as it always was.
#pragma once

#include <string>
#include <string_view>

#include "platform/input/input.h"
#include "platform/math/math.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"
#include "platform/scene/ref.h"

namespace eng {
template <class T>
class TypeBuilder;
}

namespace game {

class camera;

class Guide : public eng::Component {
 public:
  static void describe(eng::TypeBuilder<Guide>& t);

  static constexpr int kHints = 8;
  static constexpr std::string_view kStoreKey = "guide";

  // The hint for step 0..kHints-1 as the given input works it.
  static std::string hintText(int step, eng::Device device);

  // --- scene references ---
  eng::Ref<camera> manager;
  eng::Ref<eng::GameObject> plate;    // the hint's plate with its label and dismiss button
  eng::Ref<eng::GameObject> resetBt;  // in the settings panel; shown once the guide was played

  // --- state, under the names the driver reads ---
  int step = -1;          // the hint shown, -1: none
  bool decided = false;   // this scene's day was looked at
  bool held = false;      // step 6: the hand held something since the hint came

  void start() override;
  void update() override;
  // The dismiss button: the next hint.
  void Skip();
  // The settings panel's button: the next day shows the guide again.
  void Reset();

 private:
  void begin(int next);
  bool done();

  eng::Vector3 from_;    // where the boss stood, or the camera looked, as the hint came
  eng::Device shownFor_ = eng::Device::KeyboardMouse;
  unsigned shownBindings_ = 0;  // game::bindingsChanges() as the hint was written
  bool played_ = false;  // the store's flag, as read at the start and written since
};

}  // namespace game
