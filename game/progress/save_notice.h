// The short line on screen that tells the player when saving is not what it
// should be: changes waiting for another program's lock on the settings file, or
// no saving at all this run. Empty while every change is saved. It sits on a
// label and writes the label's text when the state changes.
#pragma once

#include <optional>

#include "platform/scene/component.h"
#include "platform/store/store.h"

namespace eng {
template <class T>
class TypeBuilder;
}  // namespace eng

namespace game {

class SaveNotice : public eng::Component {
 public:
  static void describe(eng::TypeBuilder<SaveNotice>& t);

  void update() override;

  // The label's text for a state of the store.
  static const char* text(eng::Store::Saving saving);

 private:
  std::optional<eng::Store::Saving> shown_;
};

}  // namespace game
