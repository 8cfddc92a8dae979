// Showing objects and writing labels, as every part of the game does it.
#pragma once

#include <string>
#include <string_view>

#include "platform/scene/game_object.h"
#include "platform/scene/ref.h"

namespace game {

// Shows or hides a scene object; an empty handle is left alone.
void show(const eng::Ref<eng::GameObject>& obj, bool shown);

// Writes the label of a control (its own text, else the first among its children,
// hidden ones included); a control without one is left alone.
void setLabel(const eng::Ref<eng::GameObject>& obj, std::string_view text);

// A score or figure text: the prefix and the value in plain decimal, e.g. "信頼度 " + 68.
inline std::string figureText(std::string_view prefix, int value) {
  return std::string(prefix) + std::to_string(value);
}

}  // namespace game
