/*
 * Finds the label under a day-figure slider and sets its colour, its text or both. A missing
 * slider or label is skipped, so callers need no checks of their own.
 */
#include "game/boss/player_detail.h"

#include "platform/ui/controls.h"

namespace game::boss_detail {

void setFigureLabel(const eng::Ref<eng::Slider>& slider, std::string_view text, eng::Color color) {
  setFigureColor(slider, color);
  setFigureText(slider, text);
}

void setFigureColor(const eng::Ref<eng::Slider>& slider, eng::Color color) {
  if (!slider) return;
  if (eng::Text* label = eng::labelOf(slider->gameObject())) label->color = color;
}

void setFigureText(const eng::Ref<eng::Slider>& slider, std::string_view text) {
  if (!slider) return;
  if (eng::Text* label = eng::labelOf(slider->gameObject())) label->text = text;
}

}  // namespace game::boss_detail
