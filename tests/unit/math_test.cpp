/*
 * Pins down the rotation conventions: angles in degrees, X right, Y up, Z forward, and Euler turns
 * applied Z, then X, then Y. Expected vectors and angles are compared within tolerances, since the
 * results are rounded floats.
 */
#include <gtest/gtest.h>

#include "platform/math/math.h"

using eng::Quaternion;
using eng::Vector3;

namespace {
void expectNear(Vector3 a, Vector3 b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps) << a << " vs " << b;
  EXPECT_NEAR(a.y, b.y, eps) << a << " vs " << b;
  EXPECT_NEAR(a.z, b.z, eps) << a << " vs " << b;
}
}  // namespace

TEST(Math, EulerTurnsAxesInZxyOrder) {
  struct Case {
    Vector3 euler, in, out;
  } cases[] = {
      {{90, 0, 0}, {0, 0, 1}, {0, -1, 0}},
      {{0, 90, 0}, {0, 0, 1}, {1, 0, 0}},
      {{0, 0, 90}, {1, 0, 0}, {0, 1, 0}},
      // Z first, then X: roll turns right into up, then pitch turns up into forward.
      {{90, 0, 90}, {1, 0, 0}, {0, 0, 1}},
      // X before Y: pitch down, then yaw to +X.
      {{30, 90, 0}, {0, 0, 1}, {0.8660254f, -0.5f, 0}},
  };
  // For {30, 90, 0}, pitch takes forward to (0, -0.5, 0.866) and yaw swings its Z part onto X. Yaw
  // first would give (1, 0, 0), which pitch leaves alone.
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "euler " << c.euler);
    expectNear(Quaternion::euler(c.euler) * c.in, c.out);
  }
}

TEST(Math, EulerReadBackLiesInRangeAndRoundTrips) {
  const Vector3 cases[] = {{0, 0, 0}, {30, 90, 0}, {-10, -20, -30}, {350, 720, 5}, {10, 200, 300}};
  for (Vector3 e : cases) {
    Vector3 back = Quaternion::euler(e).eulerAngles();
    for (float v : {back.x, back.y, back.z}) {
      EXPECT_GE(v, 0.0f);
      EXPECT_LT(v, 360.0f);
    }
    // Same rotation, whatever the representation.
    EXPECT_LT(eng::angle(Quaternion::euler(back), Quaternion::euler(e)), 0.05f) << e << " -> " << back;
  }
  expectNear(Quaternion::euler(-10, -20, -30).eulerAngles(), {350, 340, 330}, 1e-2f);
}

TEST(Math, LookRotationPointsForwardAndKeepsUp) {
  // No direction is vertical: looking straight up or down would leave the up vector horizontal and
  // fail the last check.
  const Vector3 dirs[] = {{1, 0, 0}, {0, 0, -1}, {1, -1, 2}, {-3, 0.5f, -1}};
  for (Vector3 d : dirs) {
    Quaternion q = Quaternion::lookRotation(d);
    expectNear(q * Vector3::forward(), d.normalized());
    EXPECT_NEAR((q * Vector3::right()).y, 0.0f, 1e-5f) << "right stays level for " << d;
    // Level right alone would also accept an upside-down result.
    EXPECT_GT((q * Vector3::up()).y, 0.0f);
  }
}
