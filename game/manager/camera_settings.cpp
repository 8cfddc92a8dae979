// The option controls of the title screen: the settings panel, the two volumes,
// the promotion panel and the outside pages. The addresses are build settings.
#include "build_settings.h"
#include "game/manager/camera.h"
#include "game/manager/manager_detail.h"
#include "platform/audio/audio.h"
#include "platform/scene/world.h"
#include "platform/store/store.h"
#include "platform/system/system.h"

namespace game {

using manager_detail::show;

void camera::Set() {
  settingswithch = !settingswithch;
  show(SettingBar, settingswithch);
}

// The slider's value goes to the mixer and the store as it is.
void camera::SetBGM(float volume) {
  if (AudioMixer) AudioMixer->setFloat("BGM", volume);
  world().store().setFloat("bgm", volume);
}

void camera::SetSE(float volume) {
  if (AudioMixer) AudioMixer->setFloat("SE", volume);
  world().store().setFloat("se", volume);
}

void camera::SendenGo() { world().system().openUrl(settings::kPromotedUrl); }

void camera::SendenExit() { show(senden, false); }

void camera::PrivacyPolisy() { world().system().openUrl(settings::kPrivacyUrl); }

void camera::OtherGame() { world().system().openUrl(settings::kOtherGamesUrl); }

void camera::ReviewGames() { world().system().openUrl(settings::kReviewUrl); }

}  // namespace game
