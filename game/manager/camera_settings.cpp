// The option controls of the title screen: the settings panel, the two volumes,
// the promotion panel and the outside pages. The addresses are build settings.
#include "build_settings.h"
#include "game/manager/camera.h"
#include "game/manager/camera_settings.h"
#include "game/manager/manager_detail.h"
#include "platform/audio/audio.h"
#include "platform/scene/world.h"
#include "platform/store/store.h"
#include "platform/system/system.h"
#include "platform/ui/controls.h"

namespace game {

using manager_detail::show;

void Settings::toggle(const eng::Ref<eng::GameObject>& panel) {
  settingswithch = !settingswithch;
  show(panel, settingswithch);
}

void Settings::setVolume(eng::World& world, eng::AudioMixer* mixer, const char* parameter, const eng::Slider* slider,
                         const char* key, float volume) {
  if (mixer) mixer->setFloat(parameter, volume);
  if (!slider || !slider->dragging()) world.store().setFloat(key, volume);
}

void camera::Set() { settings_.toggle(SettingBar); }

// The volume sliders' handlers.
void camera::SetBGM(float volume) { Settings::setVolume(world(), AudioMixer.get(), "BGM", bgms.get(), "bgm", volume); }

void camera::SetSE(float volume) { Settings::setVolume(world(), AudioMixer.get(), "SE", ses.get(), "se", volume); }

void camera::SendenGo() { world().system().openUrl(settings::kPromotedUrl); }

void camera::SendenExit() { show(senden, false); }

void camera::PrivacyPolisy() { world().system().openUrl(settings::kPrivacyUrl); }

void camera::OtherGame() { world().system().openUrl(settings::kOtherGamesUrl); }

void camera::ReviewGames() { world().system().openUrl(settings::kReviewUrl); }

}  // namespace game
