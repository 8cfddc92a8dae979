/*
 * Applies and stores the player's UI size and pause-on-blur choice, and puts a question before
 * quitting. The store holds the choices; start brings the controls in line with them and hides the
 * question.
 */
#include "game/manager/options.h"

#include <cmath>

#include "game/controls.h"
#include "game/text/texts.h"
#include "platform/scene/world.h"
#include "platform/store/store.h"
#include "platform/system/system.h"
#include "platform/ui/controls.h"
#include "platform/ui/ui.h"

namespace game {

void options::start() {
  // The slider counts in percent and the UI in fractions, so 1.25 shows as 125.
  if (uisize) uisize->setValue(std::round(world().ui().scale() * 100));
  showBlurSetting();
  show(quitAsk, false);
}

void options::SetUiSize(float percent) {
  // Rounding comes first so that the store and the live UI get the same value: 112.6 becomes 1.13
  // in both.
  const float whole = std::round(percent);
  world().store().setFloat(kUiScaleKey, whole / 100);
  world().ui().setScale(whole / 100);
}

void options::TogglePauseOnBlur() {
  eng::Store& store = world().store();
  // A missing key counts as on, so the first toggle stores 0.
  store.setInt(kPauseOnBlurKey, store.getInt(kPauseOnBlurKey, 1) != 0 ? 0 : 1);
  showBlurSetting();
}

void options::showBlurSetting() {
  setLabel(blurBt, text(world().store().getInt(kPauseOnBlurKey, 1) != 0 ? "settings.blurOn" : "settings.blurOff"));
}

void options::AskQuit() { show(quitAsk, true); }

void options::CancelQuit() { show(quitAsk, false); }

void options::Quit() { world().system().requestQuit(); }

}  // namespace game
