#include "game/manager/buuton_transform.h"

#include "game/manager/grid_layout.h"
#include "platform/input/input.h"
#include "platform/scene/world.h"
#include "platform/ui/ui.h"

namespace game {

void BuutonTransform::place() {
  // The grid covers the safe area: the whole screen unless a cut-out takes an edge.
  const eng::SafeArea area = world().input().safeArea();
  const GridStep step = gridStep(area.width, area.height);
  sx = step.sx;
  sy = step.sy;
  eng::Transform& rect = transform();
  if (auto position = gridPosition(step, gameObject().name))
    rect.setPosition(*position + eng::Vector3{static_cast<float>(area.x), static_cast<float>(area.y), 0});
  const auto [scaleX, scaleY] = controlScale(step, world().ui().scale());
  rect.setLocalScale({scaleX, scaleY, 1.0f});
}

}  // namespace game
