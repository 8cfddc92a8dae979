#include "game/feel/music.h"

#include "game/manager/camera.h"
#include "platform/ads/ads.h"
#include "platform/audio/audio.h"
#include "platform/scene/world.h"

namespace game {

void music::start() { follow(); }

void music::update() { follow(); }

void music::follow() {
  eng::Audio& audio = world().audio();
  // A theme the score lacks (a scene without one) leaves the music as it is.
  audio.playMusic(manager && manager->gamestance == 0 ? kDayTheme : kTitleTheme);
  audio.setGroupMuted("BGM", world().ads().video.playing());
}

}  // namespace game
