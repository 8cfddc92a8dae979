/*
 * Builds the 4x4 matrices that carry a point from the engine's frame to clip space, and follows
 * such a point on to window pixels. Matrices act on column vectors, so a product applies its right
 * factor first: projection times view times pose starts with the pose, and project() expects the
 * first two already multiplied. The functions share no state.
 */
#include "desktop/gl_math.h"

#include <cmath>

namespace desktop {

Mat4 Mat4::identity() {
  Mat4 r;
  for (int i = 0; i < 4; ++i) r.at(i, i) = 1;
  return r;
}

Mat4 Mat4::operator*(const Mat4& o) const {
  Mat4 r;
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += at(row, k) * o.at(k, col);
      r.at(row, col) = s;
    }
  return r;
}

std::array<float, 4> Mat4::apply(eng::Vector3 p, float w) const {
  std::array<float, 4> r{};
  for (int row = 0; row < 4; ++row) r[row] = at(row, 0) * p.x + at(row, 1) * p.y + at(row, 2) * p.z + at(row, 3) * w;
  return r;
}

Mat4 poseMatrix(eng::Vector3 position, eng::Quaternion rotation) {
  Mat4 r = Mat4::identity();
  const eng::Vector3 axes[3] = {rotation * eng::Vector3::right(), rotation * eng::Vector3::up(),
                                rotation * eng::Vector3::forward()};
  for (int c = 0; c < 3; ++c) {
    r.at(0, c) = axes[c].x;
    r.at(1, c) = axes[c].y;
    r.at(2, c) = axes[c].z;
  }
  r.at(0, 3) = position.x;
  r.at(1, 3) = position.y;
  r.at(2, 3) = position.z;
  return r;
}

Mat4 viewMatrix(eng::Vector3 position, eng::Quaternion rotation) {
  // Inverse of the camera pose (transpose of the rotation, then back by the
  // position) gives the camera's own left-handed frame; negating the Z row
  // turns "forward is +Z" into OpenGL's "forward is -Z".
  const eng::Vector3 axes[3] = {rotation * eng::Vector3::right(), rotation * eng::Vector3::up(),
                                rotation * eng::Vector3::forward()};
  const float flip[3] = {1, 1, -1};
  Mat4 r = Mat4::identity();
  for (int row = 0; row < 3; ++row) {
    eng::Vector3 a = axes[row] * flip[row];
    r.at(row, 0) = a.x;
    r.at(row, 1) = a.y;
    r.at(row, 2) = a.z;
    // Uses the axis after its flip, so the offset changes sign with the row. An unrotated camera
    // at z = 5 gets -1 and +5 in row 2, and a point at z = 7 lands at -2, two units ahead.
    r.at(row, 3) = -eng::dot(a, position);
  }
  return r;
}

Mat4 perspective(float fovYDegrees, float aspect, float nearClip, float farClip) {
  float f = 1.0f / std::tan(fovYDegrees * eng::kDeg2Rad * 0.5f);
  // Starts from zeros, not identity: the bottom row must yield w = -z alone. With near 1 and far 3
  // the depth terms are -2 and -3, so eye z = -1 divides to -1 and z = -3 to 3 / 3 = 1.
  Mat4 r;
  r.at(0, 0) = f / aspect;
  r.at(1, 1) = f;
  r.at(2, 2) = (farClip + nearClip) / (nearClip - farClip);
  r.at(2, 3) = 2 * farClip * nearClip / (nearClip - farClip);
  r.at(3, 2) = -1;
  return r;
}

Mat4 orthographic(float l, float r, float b, float t, float n, float f) {
  Mat4 m = Mat4::identity();
  m.at(0, 0) = 2 / (r - l);
  m.at(1, 1) = 2 / (t - b);
  m.at(2, 2) = -2 / (f - n);
  m.at(0, 3) = -(r + l) / (r - l);
  m.at(1, 3) = -(t + b) / (t - b);
  m.at(2, 3) = -(f + n) / (f - n);
  return m;
}

ScreenPoint project(const Mat4& viewProjection, eng::Vector3 world, int width, int height) {
  auto c = viewProjection.apply(world);
  ScreenPoint p;
  // At or behind the eye w is not positive, and dividing would mirror the point or blow up. Points
  // outside the viewport still count as visible.
  if (c[3] <= 1e-6f) return p;
  p.x = (c[0] / c[3] * 0.5f + 0.5f) * static_cast<float>(width);
  p.y = (c[1] / c[3] * 0.5f + 0.5f) * static_cast<float>(height);
  p.z = c[2] / c[3] * 0.5f + 0.5f;
  p.visible = true;
  return p;
}

}  // namespace desktop
