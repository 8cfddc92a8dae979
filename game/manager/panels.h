// The panels that own the input while they are shown: the promotion panel, the
// pause, the settings panel and the board (the title's information and the day's result).
#pragma once

namespace eng {
class World;
}

namespace game {

// Hands the scene's panels and their close buttons to the UI; a panel missing
// from the scene is left out.
void registerPanels(eng::World& world);

}  // namespace game
