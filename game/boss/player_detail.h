// Small helpers shared by the boss's split source files; not part of its interface.
#pragma once

#include <string>
#include <string_view>

#include "platform/scene/game_object.h"
#include "platform/scene/ref.h"
#include "platform/scene/visuals.h"

namespace eng {
class Slider;
}

namespace game::boss_detail {

inline constexpr eng::Color kWhite{1, 1, 1, 1};
inline constexpr eng::Color kRed{1, 0, 0, 1};
inline constexpr eng::Color kGreen{0, 1, 0, 1};

// Shows or hides a scene object; an empty handle is left alone.
void show(const eng::Ref<eng::GameObject>& obj, bool shown);

// Writes the label of a control (its own text, else the first among its children,
// hidden ones included); a control without one is left alone.
void setLabel(const eng::Ref<eng::GameObject>& obj, std::string_view text);

// The label under a day-figure slider.
void setFigureLabel(const eng::Ref<eng::Slider>& slider, std::string_view text, eng::Color color);
void setFigureColor(const eng::Ref<eng::Slider>& slider, eng::Color color);
void setFigureText(const eng::Ref<eng::Slider>& slider, std::string_view text);

// A figure label's text: the prefix and the value, e.g. "信頼度 " + 68.
inline std::string figureText(std::string_view prefix, int value) {
  return std::string(prefix) + std::to_string(value);
}

}  // namespace game::boss_detail
