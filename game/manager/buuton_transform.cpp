#include "game/manager/buuton_transform.h"

#include "game/manager/grid_layout.h"
#include "platform/input/input.h"
#include "platform/scene/world.h"
#include "platform/ui/ui.h"

namespace game {

void BuutonTransform::place() {
  eng::Input& input = world().input();
  const GridStep step = gridStep(input.screenWidth(), input.screenHeight());
  sx = step.sx;
  sy = step.sy;
  eng::Transform& rect = transform();
  if (auto position = gridPosition(step, gameObject().name)) rect.setPosition(*position);
  const auto [scaleX, scaleY] = controlScale(step, world().ui().scale());
  rect.setLocalScale({scaleX, scaleY, 1.0f});
}

}  // namespace game
