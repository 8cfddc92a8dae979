// The game manager's option controls: the settings panel and the two volumes.
#pragma once

#include "platform/scene/game_object.h"
#include "platform/scene/ref.h"

namespace eng {
class AudioMixer;
class Slider;
class World;
}  // namespace eng

namespace game {

class Settings {
 public:
  // The settings button: the panel comes up, or goes.
  void toggle(const eng::Ref<eng::GameObject>& panel);
  // A volume slider's value: the mixer follows every step of a drag; the store, a
  // commit to disk, takes the value once the drag ends.
  static void setVolume(eng::World& world, eng::AudioMixer* mixer, const char* parameter, const eng::Slider* slider,
                        const char* key, float volume);

  bool settingswithch = false;  // the settings panel is shown
};

}  // namespace game
