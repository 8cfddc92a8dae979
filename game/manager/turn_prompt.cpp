#include "game/manager/turn_prompt.h"

#include "game/controls.h"
#include "platform/input/input.h"
#include "platform/scene/world.h"
#include "platform/ui/controls.h"

namespace game {

namespace {

bool& dismissedFlag() {
  static bool d = false;
  return d;
}

}  // namespace

bool turnprompt::dismissed() { return dismissedFlag(); }

void turnprompt::update() {
  if (!prompt) return;
  const eng::Input& in = world().input();
  const bool want = !dismissedFlag() && in.screenHeight() > in.screenWidth() && in.device() == eng::Device::Touch;
  if (want == prompt->activeSelf()) return;
  show(prompt, want);
  // Shown during the frame, it starts only in the next: placed now, it is drawn where it belongs.
  if (want)
    for (const auto& c : prompt->components())
      if (auto* p = dynamic_cast<eng::ScreenPlacement*>(c.get())) p->place();
}

void turnprompt::Dismiss() {
  dismissedFlag() = true;
  show(prompt, false);
}

}  // namespace game
