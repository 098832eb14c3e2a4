// Rotation helpers: points turned about an axis or by heading, pitch and
// bank, conversions between angle conventions in degrees, and the heading
// and pitch of a direction.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include <kalu7/math/euler.h>
#include <kalu7/math/rotation.h>

#include "bits.h"

namespace {

using namespace kalu7_test;

constexpr double DEG = M_PI / 180;
constexpr float K3 = 0x1.279a74p-1f;  // 1/sqrt(3)

// The rotation matrix of three angles in degrees read in the given order.
mat4f matrix_of_deg(const vec3d &deg, int order) {
  const euler_angles e = euler_angles_make(static_cast<float>(deg.v[0] * DEG),
                                           static_cast<float>(deg.v[1] * DEG),
                                           static_cast<float>(deg.v[2] * DEG), order);
  mat4f m;
  euler_to_mat4f(&e, &m);
  return m;
}

// a equals the transpose of b (the inverse rotation) in rows and columns 0..2.
void expect_transposed(const mat4f &a, const mat4f &b, float tol) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(a.m[4 * r + c], b.m[4 * c + r], tol) << r << c;
}

TEST(RotateAxisAngleDeg, TurnsRightHandedAboutTheAxis) {
  const struct {
    float angle;
    vec3f axis, point, want;
  } cases[] = {
      {90, V(0, 0, 1), V(1, 0, 0), V(0, 1, 0)},
      {90, V(1, 0, 0), V(0, 1, 0), V(0, 0, 1)},
      // A longer axis keeps its direction but turns by 2*atan2(2 sin t, cos t).
      {90, V(0, 0, 2), V(1, 0, 0), V(-0.6f, 0.8f, 0)},
      {-120, V(K3, K3, K3), V(1, 0, 0), V(0, 0, 1)},  // undoes the cycle x, y, z
  };
  for (const auto &c : cases) {
    vec3f p = c.point;
    vec3f_rotate_axis_angle_deg(c.angle, &c.axis, &p);
    EXPECT_RECORD_NEAR(c.want, p, 2e-6f);
  }
  // The zero axis leaves the point as it was, to the bit.
  const vec3f zero = V(0, 0, 0);
  vec3f p = V(1.5f, -2.25f, 3.0f);
  vec3f_rotate_axis_angle_deg(75, &zero, &p);
  EXPECT_RECORD_BITS_EQ(V(1.5f, -2.25f, 3.0f), p);
}

// A half turn takes the cosine of the double nearest pi/2 for its
// quaternion's w, where C libraries round differently: glibc gives
// 0x1.1a62633145c07p-54, the Windows build's cos 0x1.1a6p-54. The float
// results still agree to the bit on both, because that w lies far below the
// rounding of the Euler angles the rotation goes through. Pinned here so
// that a platform where they do not agree shows up.
TEST(RotateAxisAngleDeg, HalfTurnIsTheSameBitsWhereverCosRoundsDifferently) {
  const vec3f z = V(0, 0, 1);
  vec3f p = V(1, 0, 0);
  vec3f_rotate_axis_angle_deg(180, &z, &p);
  EXPECT_RECORD_BITS_EQ(V(-1, -0x1.777a5cp-24f, 0), p);
  vec3f q = V(0, 1, 0);
  vec3f_rotate_axis_angle_deg(180, &z, &q);
  EXPECT_RECORD_BITS_EQ(V(0x1.777a5cp-24f, -1, 0), q);
  vec3d out;
  axis_angle_deg_to_xyz_deg(180, &z, &out);
  EXPECT_RECORD_BITS_EQ(VD(-0.0, 0.0, -0x1.680000a8129b7p+7), out);
}

TEST(RotateHpb, BothNamesTurnByHeadingPitchBank) {
  const struct {
    vec3d hpb;
    vec3f point, want;
  } cases[] = {
      {VD(M_PI / 2, 0, 0), V(0, 0, 1), V(1, 0, 0)},
      {VD(0, M_PI / 2, 0), V(0, 0, 1), V(0, -1, 0)},
      {VD(0, 0, M_PI / 2), V(1, 0, 0), V(0, 1, 0)},
  };
  for (const auto &c : cases) {
    vec3f a = c.point, b = c.point;
    vec3f_rotate_hpb(&c.hpb, &a);
    vec3f_rotate_by_hpb(&c.hpb, &b);
    EXPECT_RECORD_NEAR(c.want, a, 1e-7f);
    EXPECT_RECORD_BITS_EQ(a, b);
  }
  // Forward goes to (cos p sin h, -sin p, cos p cos h).
  const vec3d hpb = VD(0.7, -0.4, 1.9);
  vec3f p = V(0, 0, 1);
  vec3f_rotate_hpb(&hpb, &p);
  EXPECT_RECORD_NEAR(V(static_cast<float>(std::cos(-0.4) * std::sin(0.7)),
                 static_cast<float>(-std::sin(-0.4)),
                 static_cast<float>(std::cos(-0.4) * std::cos(0.7))),
               p, 1e-6f);
}

TEST(UnrotateHpb, UndoesTheRotation) {
  const vec3d quarter = VD(M_PI / 2, 0, 0);
  vec3f p = V(1, 0, 0);
  vec3f_unrotate_hpb(&quarter, &p);
  EXPECT_RECORD_NEAR(V(0, 0, 1), p, 1e-6f);

  std::mt19937 rng(1234u);
  std::uniform_real_distribution<double> angle(-3.0, 3.0);
  std::uniform_real_distribution<float> coord(-5.0f, 5.0f);
  for (int n = 0; n < 200; ++n) {
    const vec3d hpb = VD(angle(rng), angle(rng) / 2, angle(rng));
    const vec3f start = V(coord(rng), coord(rng), coord(rng));
    vec3f p = start;
    vec3f_rotate_hpb(&hpb, &p);
    vec3f_unrotate_hpb(&hpb, &p);
    EXPECT_RECORD_NEAR(start, p, 2e-5f);
  }
}

TEST(HpbToQuatf, OrderSeventeenQuaternion) {
  const vec3d hpb = VD(M_PI / 2, 0, 0);
  quatf q;
  hpb_to_quatf(&hpb, &q);
  EXPECT_RECORD_BITS_EQ((quatf{{0, ROOT_HALF, 0, ROOT_HALF}}), q);
}

TEST(HpbToAxisAngle, RadiansAndAZeroAxisForNoRotation) {
  const vec3d quarter = VD(M_PI / 2, 0, 0);
  float angle = NaNf;
  vec3f axis;
  hpb_to_axis_angle(&quarter, &angle, &axis);
  EXPECT_RECORD_NEAR(V(0, 1, 0), axis, 1e-6f);
  EXPECT_NEAR(angle, M_PI / 2, 1e-6);  // radians, not degrees

  const vec3d none = VD(0, 0, 0);
  axis = V(SENTINEL, SENTINEL, SENTINEL);
  hpb_to_axis_angle(&none, &angle, &axis);
  EXPECT_BITS_EQ(0.0f, angle);
  EXPECT_RECORD_BITS_EQ(V(0, 0, 0), axis);

  // A turn about a slanted axis comes back as that axis and angle.
  const vec3d bank = VD(0, 0, -2.5);
  hpb_to_axis_angle(&bank, &angle, &axis);
  EXPECT_NEAR(angle, 2.5, 1e-6);
  EXPECT_RECORD_NEAR(V(0, 0, -1), axis, 1e-6f);
}

TEST(HpbDegToXyzDeg, NegatedOrderZeroAnglesWithSignedZeros) {
  vec3d out;
  const vec3d h30 = VD(30, 0, 0);
  hpb_deg_to_xyz_deg(&h30, &out);
  EXPECT_RECORD_BITS_EQ(VD(-0.0, -0x1.e00000e018cf5p+4, -0.0), out);  // -30.0000008

  // Read as order 21 the result is the inverse rotation; the output may be
  // the input record.
  std::mt19937 rng(21u);
  std::uniform_real_distribution<double> deg(-170, 170);
  for (int n = 0; n < 100; ++n) {
    const vec3d hpb = VD(deg(rng), deg(rng) / 2, deg(rng));
    hpb_deg_to_xyz_deg(&hpb, &out);
    expect_transposed(matrix_of_deg(out, 21), matrix_of_deg(hpb, 17), 2e-6f);
    vec3d same = hpb;
    hpb_deg_to_xyz_deg(&same, &same);
    EXPECT_RECORD_BITS_EQ(out, same);
  }
}

TEST(HpbDegToZxyDeg, ReversesAndNegatesInsideTheRanges) {
  vec3d out;
  const vec3d hpb = VD(30, 20, 10);
  hpb_deg_to_zxy_deg(&hpb, &out);
  EXPECT_RECORD_NEAR(VD(-10, -20, -30), out, 1e-4);

  std::mt19937 rng(16u);
  std::uniform_real_distribution<double> outer(-179, 179), middle(-89, 89);
  for (int n = 0; n < 100; ++n) {
    const vec3d in = VD(outer(rng), middle(rng), outer(rng));
    hpb_deg_to_zxy_deg(&in, &out);
    EXPECT_RECORD_NEAR(VD(-in.v[2], -in.v[1], -in.v[0]), out, 2e-3);
    expect_transposed(matrix_of_deg(out, 13), matrix_of_deg(in, 17), 2e-6f);
  }
}

TEST(ZxyDegToHpbDeg, ReadAsOrderTwelveGivesTheInverse) {
  std::mt19937 rng(13u);
  std::uniform_real_distribution<double> outer(-179, 179), middle(-89, 89);
  for (int n = 0; n < 100; ++n) {
    const vec3d in = VD(outer(rng), middle(rng), outer(rng));
    vec3d out;
    zxy_deg_to_hpb_deg(&in, &out);
    expect_transposed(matrix_of_deg(out, 12), matrix_of_deg(in, 13), 2e-6f);
  }
}

TEST(AxisAngleDegToXyzDeg, NegatedOrderZeroAngles) {
  const struct {
    float angle;
    vec3f axis;
    vec3d want;
  } cases[] = {
      {90, V(0, 1, 0), VD(0, -90, 0)},
      {30, V(1, 0, 0), VD(-30, 0, 0)},
      {45, V(0, 0, 1), VD(0, 0, -45)},
      {60, V(0, 0, 0), VD(0, 0, 0)},  // the zero axis is no rotation
  };
  for (const auto &c : cases) {
    vec3d out;
    axis_angle_deg_to_xyz_deg(c.angle, &c.axis, &out);
    EXPECT_RECORD_NEAR(c.want, out, 1e-4);
  }
  // Read as order 21 the result turns by -angle about the axis.
  const float k = static_cast<float>(1 / std::sqrt(3.0));
  const vec3f axis = V(k, -k, k);
  vec3d out;
  axis_angle_deg_to_xyz_deg(50, &axis, &out);
  const mat4f m = matrix_of_deg(out, 21);
  vec3f p = V(0.3f, 0.9f, -0.2f);
  vec3f_rotate_axis_angle_deg(-50, &axis, &p);
  for (int r = 0; r < 3; ++r) {
    const float x = (m.m[4 * r] * 0.3f + m.m[4 * r + 1] * 0.9f) + m.m[4 * r + 2] * -0.2f;
    EXPECT_NEAR(x, p.v[r], 2e-6f);
  }
}

TEST(HeadingPitch, AxisDirectionsAndSignedZeros) {
  const struct {
    vec3f v;
    double heading, pitch;
  } cases[] = {
      {V(1, 0, 0), M_PI / 2, -0.0},
      {V(-1, 0, 0), -M_PI / 2, -0.0},
      {V(0, 0, 1), 0.0, -0.0},
      {V(0, 0, -1), -M_PI, -0.0},
      {V(-0.0f, 0, -1), -M_PI, -0.0},
      {V(1, 0, -1), -0x1.f6a7a2955385ep+1, -0.0},  // atan(-1) - pi = -5pi/4
      {V(0, 1, 0), 0.0, -M_PI / 2},
      {V(0, -1, 0), 0.0, M_PI / 2},
      {V(0, 1, 1), 0.0, -0x1.921fb54442d18p-1},    // -pi/4
      {V(0, 0, 0), 0.0, 0.0},
      {V(-0.0f, -0.0f, -0.0f), 0.0, 0.0},          // -0 counts as 0
      {V(-2, 0, -0.0f), -M_PI / 2, -0.0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.v.v[0] << " " << c.v.v[1] << " " << c.v.v[2]);
    double out[2] = {NaNf, NaNf};
    vec3f_to_heading_pitch(&c.v, out);
    EXPECT_BITS_EQ(c.heading, out[0]);
    EXPECT_BITS_EQ(c.pitch, out[1]);
  }
}

TEST(HeadingPitch, NaNComponentsGiveNaNAngles) {
  const struct {
    vec3f v;
    bool heading_nan, pitch_nan;
  } cases[] = {
      {V(1, 0, NaNf), true, true},   // NaN vz matches no heading rule
      {V(0, NaNf, 0), false, true},  // r = 0 with NaN vy matches no pitch rule
      {V(1, NaNf, 0), false, true},
      {V(NaNf, 0, 1), true, true},
      {V(NaNf, 0, 0), false, true},  // vz = 0 and vx not below 0: +pi/2
  };
  for (const auto &c : cases) {
    double out[2] = {1.0, 1.0};
    vec3f_to_heading_pitch(&c.v, out);
    EXPECT_EQ(c.heading_nan, std::isnan(out[0]));
    EXPECT_EQ(c.pitch_nan, std::isnan(out[1]));
  }
}

TEST(HeadingPitch, TurnsForwardOntoTheDirection) {
  std::mt19937 rng(99u);
  std::uniform_real_distribution<float> coord(-4.0f, 4.0f);
  for (int n = 0; n < 200; ++n) {
    const vec3f v = V(coord(rng), coord(rng), coord(rng));
    double hp[2];
    vec3f_to_heading_pitch(&v, hp);
    EXPECT_GT(hp[0], -1.5 * M_PI);
    EXPECT_LE(hp[0], M_PI / 2);
    EXPECT_LE(std::fabs(hp[1]), M_PI / 2);
    const vec3d hpb = VD(hp[0], hp[1], 0.8);
    vec3f p = V(0, 0, 1);
    vec3f_rotate_hpb(&hpb, &p);
    const float len = std::sqrt(v.v[0] * v.v[0] + v.v[1] * v.v[1] + v.v[2] * v.v[2]);
    EXPECT_RECORD_NEAR(V(v.v[0] / len, v.v[1] / len, v.v[2] / len), p, 2e-6f);
  }
}

}  // namespace
