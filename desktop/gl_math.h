// Matrices for the renderer. Everything up to the view matrix stays in the
// engine's left-handed frame (Y up, Z forward); `viewMatrix` is the one place
// that turns it into OpenGL's right-handed eye space by flipping Z.
#pragma once

#include <array>

#include "platform/math/math.h"

namespace desktop {

// Column-major, as OpenGL reads it: m[column * 4 + row].
struct Mat4 {
  std::array<float, 16> m{};

  static Mat4 identity();
  float& at(int row, int col) { return m[col * 4 + row]; }
  float at(int row, int col) const { return m[col * 4 + row]; }
  const float* data() const { return m.data(); }

  Mat4 operator*(const Mat4& o) const;
  // The point (x, y, z, 1) through this matrix, before the perspective divide.
  std::array<float, 4> apply(eng::Vector3 p, float w = 1) const;
};

// Rigid pose in the engine frame: rotation then translation.
Mat4 poseMatrix(eng::Vector3 position, eng::Quaternion rotation);

// World (engine frame) to OpenGL eye space for a camera at `position` with
// `rotation`: the camera's forward becomes -Z, its up +Y, its right +X.
Mat4 viewMatrix(eng::Vector3 position, eng::Quaternion rotation);

// OpenGL perspective projection; `fovYDegrees` is the vertical field of view.
Mat4 perspective(float fovYDegrees, float aspect, float nearClip, float farClip);
// OpenGL orthographic projection of the box [l, r] × [b, t] × [-n, -f] in eye space.
Mat4 orthographic(float l, float r, float b, float t, float n, float f);

// Faces generated in the engine frame with outward normals are wound counter-
// clockwise around their normal there; the Z flip mirrors them, so OpenGL must
// treat clockwise as front.
inline constexpr bool kFrontFaceClockwise = true;

// Where a world point lands in window pixels (origin lower left) for a view and
// projection over a viewport of `width` × `height`; z is the depth in [0, 1].
// `visible` is false behind the camera.
struct ScreenPoint {
  float x = 0, y = 0, z = 0;
  bool visible = false;
};
ScreenPoint project(const Mat4& viewProjection, eng::Vector3 world, int width, int height);

}  // namespace desktop
