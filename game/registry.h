// Declares every game component class to the engine's registry: scene fields and
// name-callable methods. Called once per process, before any scene is built.
#pragma once

namespace game {

void registerGameTypes();

}  // namespace game
