#include "game/manager/panels.h"

#include <string_view>

#include "platform/scene/world.h"
#include "platform/ui/controls.h"
#include "platform/ui/ui.h"

namespace game {

namespace {

struct PanelEntry {
  std::string_view panel, close;
};

// The pause closes by resuming; the settings panel closes with the button that opened it; the board closes
// (back to the title) when it is pressed itself.
constexpr PanelEntry kPanels[] = {
    {"Canvas/senden", "Canvas/senden/sendenexit"},
    {"Canvas/Pause", "Canvas/Pause/resume"},
    {"Canvas/Setting", "Canvas/SettingBt"},
    {"Canvas/QuitAsk", "Canvas/QuitAsk/quitno"},
    {"Canvas/Keys", "Canvas/Keys/keysclose"},
    {"Canvas/Kekka", "Canvas/Kekka"},
    {"Canvas/Turn/prompt", "Canvas/Turn/prompt/dismiss"},
};

}  // namespace

void registerPanels(eng::World& world) {
  for (const PanelEntry& e : kPanels) {
    eng::GameObject* panel = world.findPath(e.panel);
    if (!panel) continue;
    eng::GameObject* close = world.findPath(e.close);
    world.ui().addPanel(panel, close ? close->getComponent<eng::Button>() : nullptr);
  }
}

}  // namespace game
