// Shared helpers of the geometry tests: bit-exact comparison, records built
// in one expression, and the constants several tests use.
//
// The library defines most single-precision results to the last bit, so the
// tests compare bit patterns, not values: +0.0 and -0.0 differ, and a NaN
// equals a NaN with the same payload. Failure messages print every value as
// a hex float next to its raw bits, which is what one needs to see whether a
// result is one ulp off, has the wrong sign of zero or is a different NaN.
//
//   EXPECT_BITS_EQ(expected, actual)     float or double (same type on both sides)
//   ASSERT_BITS_EQ(expected, actual)
//   EXPECT_RECORD_BITS_EQ(expected, actual)
//       any record of types.h (vec3f, quatd, mat4f, ...) or a C array of
//       float / double; reports each differing component by index.
//   bits_of(x)                           the raw pattern as uint32_t / uint64_t
//   float_from_bits(u), double_from_bits(u)
//   hex_of(x)                            "0x1.8p+0 [3fc00000]" style text
//   EXPECT_RECORD_NEAR(expected, actual, tol)
//       the same records, each component within tol (|a - e| <= tol, in
//       double; a NaN is never near), for results the library defines only
//       within rounding.
//
//   V, VD, Q, QD(x, y, z[, w])           vec3f, vec3d, quatf, quatd records
//   fill(record.m, values)               copies a record's worth of values in
//   make<mat4f>(array)                   a matrix record from a C array
//   NaNf, INFf, FLOAT_PI, FLOAT_HALF_PI, FLOAT_TWO_PI, ROOT_HALF, SENTINEL
//   Twins<T>, Precisions                 the float and double twins of the
//                                        matrix operations, for typed tests
//
// Usage: #include "bits.h" (tests/math is on the include path of the
// geometry test programs), then `using namespace kalu7_test;`.
#ifndef KALU7_TESTS_MATH_BITS_H
#define KALU7_TESTS_MATH_BITS_H

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>

#include <kalu7/math/inverse.h>
#include <kalu7/math/matrix.h>
#include <kalu7/math/types.h>

namespace kalu7_test {

constexpr float NaNf = std::numeric_limits<float>::quiet_NaN();
constexpr float INFf = std::numeric_limits<float>::infinity();
constexpr float FLOAT_PI = 0x1.921fb6p+1f;       // float(pi) = 3.14159274, just above pi
constexpr float FLOAT_HALF_PI = 0x1.921fb6p+0f;  // float(pi/2)
constexpr float FLOAT_TWO_PI = 0x1.921fb6p+2f;   // float(2*pi)
constexpr float ROOT_HALF = 0x1.6a09e6p-1f;      // float(sqrt(1/2)) = float(cos(float(pi/4)))
constexpr float SENTINEL = 123.25f;              // a value no result can hold

inline vec3f V(float x, float y, float z) { return vec3f{{x, y, z}}; }
inline vec3d VD(double x, double y, double z) { return vec3d{{x, y, z}}; }
inline quatf Q(float x, float y, float z, float w) { return quatf{{x, y, z, w}}; }
inline quatd QD(double x, double y, double z, double w) { return quatd{{x, y, z, w}}; }

// Copies N values into a record's array member: fill(m.m, values).
template <typename A, typename T, std::size_t N>
void fill(A (&dst)[N], const T *src) {
  for (std::size_t i = 0; i < N; ++i) dst[i] = src[i];
}

// A matrix record holding the elements of e in storage order.
template <typename M, typename T, std::size_t N>
M make(const T (&e)[N]) {
  M m;
  static_assert(sizeof m.m == sizeof e, "element count");
  fill(m.m, e);
  return m;
}

// The float and double twins of the matrix operations behave alike wherever
// small integers keep the arithmetic exact; one typed test body serves both
// through these traits. `threshold` is the precision's tolerance of the
// comparisons and the inverses (1e-6 in float, 1e-15 in double).
template <typename T>
struct Twins;

template <>
struct Twins<float> {
  using M3 = mat3f;
  using M4 = mat4f;
  using V3 = vec3f;
  static constexpr auto set3 = mat3f_set;
  static constexpr auto set4 = mat4f_set;
  static constexpr auto identity3 = mat3f_identity;
  static constexpr auto identity4 = mat4f_identity;
  static constexpr auto approx3 = mat3f_approx_equal;
  static constexpr auto approx4 = mat4f_approx_equal;
  static constexpr auto copy3 = mat3f_copy;
  static constexpr auto copy4 = mat4f_copy;
  static constexpr auto mul3 = mat3f_mul;
  static constexpr auto mul4 = mat4f_mul;
  static constexpr auto scale3 = mat3f_scale;
  static constexpr auto scale4 = mat4f_scale;
  static constexpr auto vec_mul3 = vec3f_mul_mat3f;
  static constexpr auto transform = mat4f_transform_point;
  static constexpr auto det2 = mat2f_determinant;
  static constexpr auto det3 = mat3f_determinant;
  static constexpr auto det4 = mat4f_determinant;
  static constexpr auto adj3 = mat3f_adjugate;
  static constexpr auto adj4 = mat4f_adjugate;
  static constexpr auto inv3 = mat3f_invert;
  static constexpr auto inv4 = mat4f_invert;
  static constexpr double threshold = 1e-6;
};

template <>
struct Twins<double> {
  using M3 = mat3d;
  using M4 = mat4d;
  using V3 = vec3d;
  static constexpr auto set3 = mat3d_set;
  static constexpr auto set4 = mat4d_set;
  static constexpr auto identity3 = mat3d_identity;
  static constexpr auto identity4 = mat4d_identity;
  static constexpr auto approx3 = mat3d_approx_equal;
  static constexpr auto approx4 = mat4d_approx_equal;
  static constexpr auto copy3 = mat3d_copy;
  static constexpr auto copy4 = mat4d_copy;
  static constexpr auto mul3 = mat3d_mul;
  static constexpr auto mul4 = mat4d_mul;
  static constexpr auto scale3 = mat3d_scale;
  static constexpr auto scale4 = mat4d_scale;
  static constexpr auto vec_mul3 = vec3d_mul_mat3d;
  static constexpr auto transform = mat4d_transform_point;
  static constexpr auto det2 = mat2d_determinant;
  static constexpr auto det3 = mat3d_determinant;
  static constexpr auto det4 = mat4d_determinant;
  static constexpr auto adj3 = mat3d_adjugate;
  static constexpr auto adj4 = mat4d_adjugate;
  static constexpr auto inv3 = mat3d_invert;
  static constexpr auto inv4 = mat4d_invert;
  static constexpr double threshold = 1e-15;
};

using Precisions = ::testing::Types<float, double>;
// Names the typed tests' instances by their precision. Passed explicitly:
// leaving the generator argument out makes clang's -Wpedantic object to the
// empty variadic macro argument.
struct PrecisionNames {
  template <typename T>
  static std::string GetName(int) {
    return std::is_same<T, float>::value ? "float" : "double";
  }
};

inline std::uint32_t bits_of(float x) {
  std::uint32_t u;
  std::memcpy(&u, &x, sizeof u);
  return u;
}

inline std::uint64_t bits_of(double x) {
  std::uint64_t u;
  std::memcpy(&u, &x, sizeof u);
  return u;
}

inline float float_from_bits(std::uint32_t u) {
  float x;
  std::memcpy(&x, &u, sizeof x);
  return x;
}

inline double double_from_bits(std::uint64_t u) {
  double x;
  std::memcpy(&x, &u, sizeof x);
  return x;
}

// "0x1.8p+0 [3fc00000]"; NaNs print as "nan [7fc00000]".
inline std::string hex_of(float x) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%a [%08" PRIx32 "]", static_cast<double>(x), bits_of(x));
  return buf;
}

inline std::string hex_of(double x) {
  char buf[80];
  std::snprintf(buf, sizeof buf, "%a [%016" PRIx64 "]", x, bits_of(x));
  return buf;
}

template <typename T>
::testing::AssertionResult bits_eq_format(const char* expected_expr, const char* actual_expr,
                                          T expected, T actual) {
  static_assert(std::is_same<T, float>::value || std::is_same<T, double>::value,
                "EXPECT_BITS_EQ compares float with float or double with double");
  if (bits_of(expected) == bits_of(actual)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "bits differ\n  " << actual_expr << " = " << hex_of(actual) << "\n  expected "
         << expected_expr << " = " << hex_of(expected);
}

// Component arrays of the records: one overload per record type, so the
// record macro works on every type of types.h and on plain arrays.
template <typename T, std::size_t N>
struct components {
  const T* p;
  static constexpr std::size_t size = N;
};

template <typename T, std::size_t N>
components<T, N> comps(const T (&a)[N]) { return {a}; }
inline components<float, 3> comps(const vec3f& r) { return {r.v}; }
inline components<double, 3> comps(const vec3d& r) { return {r.v}; }
inline components<float, 4> comps(const vec4f& r) { return {r.v}; }
inline components<float, 4> comps(const quatf& r) { return {r.v}; }
inline components<double, 4> comps(const quatd& r) { return {r.v}; }
inline components<float, 9> comps(const mat3f& r) { return {r.m}; }
inline components<float, 16> comps(const mat4f& r) { return {r.m}; }
inline components<double, 9> comps(const mat3d& r) { return {r.m}; }
inline components<double, 16> comps(const mat4d& r) { return {r.m}; }
inline components<float, 4> comps(const euler_angles& r) { return {r.v}; }

template <typename A, typename B>
::testing::AssertionResult record_bits_eq_format(const char* expected_expr,
                                                 const char* actual_expr, const A& expected,
                                                 const B& actual) {
  auto e = comps(expected);
  auto a = comps(actual);
  static_assert(std::is_same<decltype(e), decltype(a)>::value,
                "EXPECT_RECORD_BITS_EQ needs records of the same element type and size");
  bool same = true;
  ::testing::AssertionResult failure = ::testing::AssertionFailure();
  failure << actual_expr << " differs from " << expected_expr << " in its bits:";
  for (std::size_t i = 0; i < decltype(e)::size; ++i) {
    if (bits_of(e.p[i]) != bits_of(a.p[i])) {
      same = false;
      failure << "\n  [" << i << "] " << hex_of(a.p[i]) << ", expected " << hex_of(e.p[i]);
    }
  }
  if (same) return ::testing::AssertionSuccess();
  return failure;
}

template <typename A, typename B>
::testing::AssertionResult record_near_format(const char* expected_expr, const char* actual_expr,
                                              const char* tol_expr, const A& expected,
                                              const B& actual, double tol) {
  auto e = comps(expected);
  auto a = comps(actual);
  static_assert(std::is_same<decltype(e), decltype(a)>::value,
                "EXPECT_RECORD_NEAR needs records of the same element type and size");
  bool near = true;
  ::testing::AssertionResult failure = ::testing::AssertionFailure();
  failure << actual_expr << " is not within " << tol_expr << " of " << expected_expr << ":";
  for (std::size_t i = 0; i < decltype(e)::size; ++i) {
    const double d = static_cast<double>(a.p[i]) - static_cast<double>(e.p[i]);
    if (!(d <= tol && -d <= tol)) {
      near = false;
      failure << "\n  [" << i << "] " << hex_of(a.p[i]) << ", expected " << hex_of(e.p[i]);
    }
  }
  if (near) return ::testing::AssertionSuccess();
  return failure;
}

}  // namespace kalu7_test

#define EXPECT_BITS_EQ(expected, actual) \
  EXPECT_PRED_FORMAT2(::kalu7_test::bits_eq_format, expected, actual)
#define ASSERT_BITS_EQ(expected, actual) \
  ASSERT_PRED_FORMAT2(::kalu7_test::bits_eq_format, expected, actual)
#define EXPECT_RECORD_BITS_EQ(expected, actual) \
  EXPECT_PRED_FORMAT2(::kalu7_test::record_bits_eq_format, expected, actual)
#define ASSERT_RECORD_BITS_EQ(expected, actual) \
  ASSERT_PRED_FORMAT2(::kalu7_test::record_bits_eq_format, expected, actual)
#define EXPECT_RECORD_NEAR(expected, actual, tol) \
  EXPECT_PRED_FORMAT3(::kalu7_test::record_near_format, expected, actual, tol)

#endif
