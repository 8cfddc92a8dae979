// Small helpers shared by the boss's split source files; not part of its interface.
#pragma once

#include <string>
#include <string_view>

#include "game/controls.h"
#include "platform/scene/game_object.h"
#include "platform/scene/ref.h"
#include "platform/scene/visuals.h"

namespace eng {
class Slider;
}

namespace game::boss_detail {

using game::figureText;
using game::setLabel;
using game::show;

inline constexpr eng::Color kWhite{1, 1, 1, 1};
inline constexpr eng::Color kRed{1, 0, 0, 1};
inline constexpr eng::Color kGreen{0, 1, 0, 1};

// The label under a day-figure slider.
void setFigureLabel(const eng::Ref<eng::Slider>& slider, std::string_view text, eng::Color color);
void setFigureColor(const eng::Ref<eng::Slider>& slider, eng::Color color);
void setFigureText(const eng::Ref<eng::Slider>& slider, std::string_view text);

}  // namespace game::boss_detail
