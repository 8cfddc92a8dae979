// The settings panel's screen options: the UI size, the pause when the window
// loses the focus, and quitting (with a confirmation panel).
#pragma once

#include <string_view>

#include "platform/scene/component.h"
#include "platform/scene/ref.h"

namespace eng {
class Slider;
template <class T>
class TypeBuilder;
}  // namespace eng

namespace game {

// Stored settings: the UI size (a float, 1 for 100 %) and whether losing the
// window's focus pauses a day (an int, on unless 0).
inline constexpr std::string_view kUiScaleKey = "uiscale";
inline constexpr std::string_view kPauseOnBlurKey = "pauseonblur";

class options : public eng::Component {
 public:
  static void describe(eng::TypeBuilder<options>& t);

  eng::Ref<eng::Slider> uisize;         // percent, 75 to 250
  eng::Ref<eng::GameObject> blurBt;     // its label tells the setting
  eng::Ref<eng::GameObject> quitAsk;    // the confirmation panel

  void start() override;

  // A whole percentage: stored, and every control placed again at that size.
  void SetUiSize(float percent);
  void TogglePauseOnBlur();
  void AskQuit();
  void CancelQuit();
  void Quit();

 private:
  void showBlurSetting();
};

}  // namespace game
