// Vectors and rotations in the engine's convention: Y up, X right, Z forward
// (left-handed), angles in degrees, Euler order Z then X then Y.
#pragma once

#include <cmath>
#include <ostream>

namespace eng {

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDeg2Rad = kPi / 180.0f;
inline constexpr float kRad2Deg = 180.0f / kPi;

struct Vector3 {
  float x = 0, y = 0, z = 0;

  constexpr Vector3() = default;
  constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

  static constexpr Vector3 zero() { return {0, 0, 0}; }
  static constexpr Vector3 one() { return {1, 1, 1}; }
  static constexpr Vector3 up() { return {0, 1, 0}; }
  static constexpr Vector3 right() { return {1, 0, 0}; }
  static constexpr Vector3 forward() { return {0, 0, 1}; }

  constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vector3 operator-() const { return {-x, -y, -z}; }
  constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
  constexpr Vector3& operator+=(Vector3 o) { x += o.x; y += o.y; z += o.z; return *this; }
  constexpr Vector3& operator-=(Vector3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
  constexpr Vector3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
  constexpr bool operator==(const Vector3&) const = default;

  float length() const { return std::sqrt(x * x + y * y + z * z); }
  constexpr float sqrLength() const { return x * x + y * y + z * z; }
  Vector3 normalized() const {
    float l = length();
    return l > 1e-6f ? *this / l : zero();
  }
};

inline constexpr Vector3 operator*(float s, Vector3 v) { return v * s; }
inline constexpr float dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline constexpr Vector3 cross(Vector3 a, Vector3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline constexpr Vector3 scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
inline float distance(Vector3 a, Vector3 b) { return (a - b).length(); }
inline constexpr Vector3 lerp(Vector3 a, Vector3 b, float t) { return a + (b - a) * t; }
inline constexpr float clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

std::ostream& operator<<(std::ostream& os, Vector3 v);

struct Quaternion {
  float x = 0, y = 0, z = 0, w = 1;

  constexpr Quaternion() = default;
  constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

  static constexpr Quaternion identity() { return {0, 0, 0, 1}; }
  // Rotation of `degrees` about `axis` (need not be unit length).
  static Quaternion angleAxis(float degrees, Vector3 axis);
  // Z first, then X, then Y.
  static inline Quaternion euler(float x, float y, float z);
  static Quaternion euler(Vector3 e) { return euler(e.x, e.y, e.z); }
  // Forward along `forward`, keeping `up` as close to up as possible.
  static Quaternion lookRotation(Vector3 forward, Vector3 up = Vector3::up());

  // Euler angles of this rotation, each in [0, 360).
  Vector3 eulerAngles() const;
  Quaternion inverse() const { return {-x, -y, -z, w}; }
  // Inline: every write of a rotation and every level of a world rotation normalises.
  Quaternion normalized() const {
    float l = std::sqrt(x * x + y * y + z * z + w * w);
    if (l < 1e-9f) return identity();
    return {x / l, y / l, z / l, w / l};
  }

  constexpr Quaternion operator*(Quaternion q) const {
    return {w * q.x + x * q.w + y * q.z - z * q.y, w * q.y + y * q.w + z * q.x - x * q.z,
            w * q.z + z * q.w + x * q.y - y * q.x, w * q.w - x * q.x - y * q.y - z * q.z};
  }
  constexpr Vector3 operator*(Vector3 v) const {
    // v' = v + 2w(q×v) + 2q×(q×v)
    Vector3 q{x, y, z};
    Vector3 t = cross(q, v) * 2.0f;
    return v + t * w + cross(q, t);
  }
  constexpr bool operator==(const Quaternion&) const = default;
};

// Inline: rigs turn every posed bone with it, every frame.
inline Quaternion Quaternion::euler(float ex, float ey, float ez) {
  // angleAxis about a unit axis, less its normalising: dividing by a length of exactly 1
  // changes nothing, so the result is bit for bit the same (rigs pose bones with this).
  // The sine of ±0 is ±0 and its cosine 1, exactly: no call for an axis left alone.
  const auto turn = [](float degrees, Vector3 n) {
    float half = degrees * kDeg2Rad * 0.5f;
    const bool zero = half == 0;
    float s = zero ? half : std::sin(half);
    return Quaternion{n.x * s, n.y * s, n.z * s, zero ? 1.0f : std::cos(half)};
  };
  return turn(ey, Vector3::up()) * turn(ex, Vector3::right()) * turn(ez, Vector3::forward());
}

// Angle in degrees between two rotations.
float angle(Quaternion a, Quaternion b);

std::ostream& operator<<(std::ostream& os, Quaternion q);

}  // namespace eng
