// The option controls of the title screen: the settings panel, the two volumes,
// the promotion panel and the outside pages. The addresses are build settings.
#include "build_settings.h"
#include "game/manager/camera.h"
#include "game/manager/manager_detail.h"
#include "platform/audio/audio.h"
#include "platform/scene/world.h"
#include "platform/store/store.h"
#include "platform/system/system.h"
#include "platform/ui/controls.h"

namespace game {

using manager_detail::show;

void camera::Set() {
  settingswithch = !settingswithch;
  show(SettingBar, settingswithch);
}

namespace {

// The mixer follows every step of a drag; the store, a commit to disk, takes the
// value once the drag ends.
void setVolume(eng::World& world, eng::AudioMixer* mixer, const char* parameter, const eng::Slider* slider,
               const char* key, float volume) {
  if (mixer) mixer->setFloat(parameter, volume);
  if (!slider || !slider->dragging()) world.store().setFloat(key, volume);
}

}  // namespace

// The slider's value goes to the mixer and the store as it is.
void camera::SetBGM(float volume) { setVolume(world(), AudioMixer.get(), "BGM", bgms.get(), "bgm", volume); }

void camera::SetSE(float volume) { setVolume(world(), AudioMixer.get(), "SE", ses.get(), "se", volume); }

void camera::SendenGo() { world().system().openUrl(settings::kPromotedUrl); }

void camera::SendenExit() { show(senden, false); }

void camera::PrivacyPolisy() { world().system().openUrl(settings::kPrivacyUrl); }

void camera::OtherGame() { world().system().openUrl(settings::kOtherGamesUrl); }

void camera::ReviewGames() { world().system().openUrl(settings::kReviewUrl); }

}  // namespace game
