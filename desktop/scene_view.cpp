/*
 * Flattens the world into lists of instances that can be drawn in order. gatherScene() settles the
 * camera first, because depths are measured from it, then walks the objects once and files each
 * visible shape as blended, opaque without a shadow, or opaque and casting one. Only the casters
 * grow the bounds. The lists are sorted after the walk, when they are complete.
 */
#include "desktop/scene_view.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/visuals.h"
#include "platform/scene/world.h"

namespace desktop {

void SceneView::clear() {
  for (auto& v : opaque) v.clear();
  for (auto& v : shadowless) v.clear();
  blended.clear();
  // These zeros are placeholders: while `empty` is true the first caster replaces them. Growing
  // from zero instead would turn a caster spanning 5 to 7 into bounds of 0 to 7.
  boundsMin = boundsMax = eng::Vector3{};
  empty = true;
}

eng::Vector3 defaultLightDirection() {
  return (eng::Quaternion::euler(50, 30, 0) * eng::Vector3::forward()).normalized();
}

namespace {

ShapeInstance instanceOf(const eng::Shape& shape, eng::Shape::Kind kind) {
  const eng::Transform& t = shape.transform();
  ShapeInstance in{};
  // The whole chain's scale, so that offsets and sizes under scaled parents agree.
  const eng::Vector3 worldScale = t.lossyScale();
  eng::Quaternion q = t.rotation();
  eng::Vector3 p = t.transformPoint(shape.center);
  eng::Vector3 s = eng::scale(shape.size, worldScale);
  s = {std::abs(s.x), std::abs(s.y), std::abs(s.z)};
  float stretch = 0;
  // A capsule becomes a ball plus the distance its caps move. Size (1, 2, 1) gives radius 0.5,
  // stretch 0.5 and ball height 1, so 1 + 2 × 0.5 restores the height of 2. Having s.y in the
  // minimum keeps the stretch from going negative when the capsule is shorter than it is wide.
  if (kind == eng::Shape::Kind::Capsule) {
    float radius = std::min({s.x, s.z, s.y}) * 0.5f;
    stretch = s.y * 0.5f - radius;
    s.y = radius * 2;
  }
  in.position[0] = p.x, in.position[1] = p.y, in.position[2] = p.z;
  in.rotation[0] = q.x, in.rotation[1] = q.y, in.rotation[2] = q.z, in.rotation[3] = q.w;
  in.size[0] = s.x, in.size[1] = s.y, in.size[2] = s.z;
  in.stretch = stretch;
  in.color[0] = shape.color.x, in.color[1] = shape.color.y, in.color[2] = shape.color.z;
  in.color[3] = std::clamp(shape.alpha, 0.0f, 1.0f);
  return in;
}

}  // namespace

void gatherScene(const eng::World& world, SceneView& out) {
  out.clear();
  if (const eng::Camera* cam = eng::mainCamera(world)) {
    const eng::Transform& t = cam->transform();
    out.camera.position = t.position();
    out.camera.rotation = t.rotation();
    out.camera.fieldOfView = cam->fieldOfView;
    out.camera.nearClip = cam->nearClip;
    out.camera.farClip = cam->farClip;
    out.camera.background = cam->background;
  } else {
    // Resets every camera field, so a reused `out` does not keep the view of a camera that is
    // gone.
    out.camera = CameraView{};
  }
  out.light = LightView{defaultLightDirection(), {1, 1, 1}, 1};

  const eng::Vector3 eye = out.camera.position;
  const eng::Vector3 forward = out.camera.rotation * eng::Vector3::forward();
  bool haveLight = false;
  for (const auto& obj : world.objects()) {
    if (obj->destroying() || !obj->shown()) continue;
    for (const auto& c : obj->components()) {
      if (!c->enabled()) continue;
      if (auto* shape = dynamic_cast<const eng::Shape*>(c.get())) {
        eng::Shape::Kind kind = shape->kind();
        ShapeInstance in = instanceOf(*shape, kind);
        if (in.color[3] <= 0) continue;
        // Blended shapes stop here whatever castShadows says, so they reach neither the caster
        // lists nor the bounds.
        if (in.color[3] < 1) {
          eng::Vector3 p{in.position[0], in.position[1], in.position[2]};
          out.blended.push_back({static_cast<int>(kind), eng::dot(p - eye, forward), in});
          continue;
        }
        if (!shape->castShadows) {
          out.shadowless[static_cast<int>(kind)].push_back(in);
          continue;
        }
        out.opaque[static_cast<int>(kind)].push_back(in);
        // A capsule's size[1] leaves out its stretch, so it is added back: height 1 with stretch
        // 0.5 counts as 2 and gives a reach of 1.
        float reach = 0.5f * std::max({in.size[0], in.size[1] + 2 * in.stretch, in.size[2]});
        eng::Vector3 lo{in.position[0] - reach, in.position[1] - reach, in.position[2] - reach};
        eng::Vector3 hi{in.position[0] + reach, in.position[1] + reach, in.position[2] + reach};
        if (out.empty) {
          out.boundsMin = lo, out.boundsMax = hi, out.empty = false;
        } else {
          out.boundsMin = {std::min(out.boundsMin.x, lo.x), std::min(out.boundsMin.y, lo.y), std::min(out.boundsMin.z, lo.z)};
          out.boundsMax = {std::max(out.boundsMax.x, hi.x), std::max(out.boundsMax.y, hi.y), std::max(out.boundsMax.z, hi.z)};
        }
      } else if (auto* light = dynamic_cast<const eng::Light*>(c.get()); light && !haveLight) {
        eng::Vector3 d = light->transform().forward().normalized();
        if (d.sqrLength() > 0) {
          out.light = LightView{d, light->color, light->intensity};
          haveLight = true;
        }
      }
    }
  }
  // Near to far, so that hidden surfaces fail the depth test before they are shaded.
  auto depth = [&](const ShapeInstance& in) {
    return eng::dot(eng::Vector3{in.position[0], in.position[1], in.position[2]} - eye, forward);
  };
  auto nearFirst = [&](const ShapeInstance& a, const ShapeInstance& b) { return depth(a) < depth(b); };
  for (auto& v : out.opaque) std::sort(v.begin(), v.end(), nearFirst);
  for (auto& v : out.shadowless) std::sort(v.begin(), v.end(), nearFirst);
  std::sort(out.blended.begin(), out.blended.end(),
            [](const SceneView::Blended& a, const SceneView::Blended& b) { return a.depth > b.depth; });
}

}  // namespace desktop
