// The settings panel's language button: turns to the next language, stores the
// choice and builds the title screen again, so that every label takes its text
// in the new language.
#pragma once

#include "platform/scene/component.h"

namespace eng {
template <class T>
class TypeBuilder;
}

namespace game {

class languages : public eng::Component {
 public:
  static void describe(eng::TypeBuilder<languages>& t);

  void Next();
};

}  // namespace game
