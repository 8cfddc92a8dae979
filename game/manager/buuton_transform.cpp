#include "game/manager/buuton_transform.h"

#include <algorithm>

#include "game/manager/grid_layout.h"
#include "platform/input/input.h"
#include "platform/scene/world.h"
#include "platform/ui/ui.h"

namespace game {

namespace {

// The rectangle that the object's control and every control under it cover, hidden ones
// included: they are shown later without being placed again.
void grow(const eng::GameObject& o, eng::Rect& box) {
  if (const auto* r = o.getComponent<eng::RectTransform>()) {
    const eng::Rect s = r->screenRect();
    box = {std::min(box.xMin, s.xMin), std::min(box.yMin, s.yMin), std::max(box.xMax, s.xMax),
           std::max(box.yMax, s.yMax)};
  }
  for (const eng::Transform* c : o.transform().children()) grow(c->gameObject(), box);
}

}  // namespace

void BuutonTransform::place() {
  // The grid covers the safe area: the whole screen unless a cut-out takes an edge.
  const eng::SafeArea area = world().input().safeArea();
  const GridStep step = gridStep(area.width, area.height);
  sx = step.sx;
  sy = step.sy;
  eng::Transform& rect = transform();
  const eng::Vector3 origin{static_cast<float>(area.x), static_cast<float>(area.y), 0};
  if (auto position = gridPosition(step, gameObject().name)) rect.setPosition(*position + origin);
  const float uiSize = world().ui().scale();
  const auto [scaleX, scaleY] = controlScale(step, uiSize);
  rect.setLocalScale({scaleX, scaleY, 1.0f});
  // At 100 % and below the grid keeps every control inside; a larger UI size may not
  // carry one off it.
  if (uiSize <= 1) return;
  const eng::Vector3 p = rect.position();
  eng::Rect box{p.x, p.y, p.x, p.y};
  grow(gameObject(), box);
  const eng::Rect safe{origin.x, origin.y, origin.x + static_cast<float>(area.width),
                       origin.y + static_cast<float>(area.height)};
  const AreaFit fit = fitInside(box, p.x, p.y, safe, uiSize);
  rect.setLocalScale({scaleX * fit.factor, scaleY * fit.factor, 1.0f});
  rect.setPosition(p + eng::Vector3{fit.dx, fit.dy, 0});
}

}  // namespace game
