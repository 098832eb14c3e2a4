#include "fp_check.h"  // first: contraction off for everything below

#include <kalu7/math/quaternion.h>

#include "fp_env.h"
#include "quat_product.h"
#include "trig.h"
#include "unguarded.h"

#include <cmath>
#include <cstdint>

#if KALU7_QUAT_EVEX
KALU7_EVEX_WARNINGS_OFF
// quatf_mul_sse2's products and sums, all sixteen products in one 512-bit
// register (embedded rounding has no narrower packed form, so four products
// of four lanes each would take four full-width multiplies): quarter k holds
// product p(k+1) of the SSE2 lanes, its lanes already in the result's order
// (x, y, z, w). Where the SSE2 lanes subtract (w's second and third terms,
// every lane's fourth) the operand from b comes negated, so that every sum
// is an addition: x - y is x + (-y) and (-a) b is -(a b), both exactly, so
// the bits are the SSE2 lanes' (but for the sign of a NaN, which the
// geometry's arithmetic does not define). The lanes beyond the first
// quarter of the sums are never stored.
[[gnu::target("avx512f"), gnu::noinline]] void kalu7_math::quatf_mul_evex(const quatf *a, const quatf *b, quatf *out) {
  if (!fp_env::subnormals_kept()) return in_default_env<&quatf_mul_body>(a, b, out);
  const __m512i pick_a = _mm512_setr_epi32(3, 3, 3, 3, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2);
  const __m512i pick_b = _mm512_setr_epi32(0, 1, 2, 3, 3, 3, 3, 0, 2, 0, 1, 1, 1, 2, 0, 2);
  constexpr int N = INT32_MIN;  // the sign bit: the term is subtracted
  const __m512i negate_b = _mm512_setr_epi32(0, 0, 0, 0, 0, 0, 0, N, 0, 0, 0, N, N, N, N, N);
  const __m512 va = _mm512_castps128_ps512(_mm_loadu_ps(a->v));
  const __m512 vb = _mm512_castps128_ps512(_mm_loadu_ps(b->v));
  const __m512 bs = _mm512_castsi512_ps(_mm512_xor_si512(_mm512_castps_si512(_mm512_permutexvar_ps(pick_b, vb)), negate_b));
  const __m512 p = _mm512_mul_round_ps(_mm512_permutexvar_ps(pick_a, va), bs, KALU7_EVEX_RN);
  // Products 2, 3 and 4 moved down to the first quarter, added in order.
  __m512 s = _mm512_add_round_ps(p, _mm512_shuffle_f32x4(p, p, 1), KALU7_EVEX_RN);
  s = _mm512_add_round_ps(s, _mm512_shuffle_f32x4(p, p, 2), KALU7_EVEX_RN);
  s = _mm512_add_round_ps(s, _mm512_shuffle_f32x4(p, p, 3), KALU7_EVEX_RN);
  _mm_storeu_ps(out->v, _mm512_castps512_ps128(s));
}
KALU7_EVEX_WARNINGS_ON
#endif

// The product's body, by name for the benchmarks (unguarded.h).
void kalu7_math::quatf_mul_body(const quatf *a, const quatf *b, quatf *out) {
#if KALU7_QUAT_EVEX
  if (fp_env::evex_available()) return quatf_mul_evex(a, b, out);
#endif
#if KALU7_QUAT_SSE2
  kalu7_math::quatf_mul_sse2(a, b, out);
#else
  kalu7_math::quatf_mul_scalar(a, b, out);
#endif
}

namespace {

using kalu7_math::acos_clamped;
using kalu7_math::acos_clamped_f;
using kalu7_math::sin_d;
using kalu7_math::sin_f;
using kalu7_math::sincos_f;
using kalu7_math::sqrt_f;

constexpr int QX = 0;
constexpr int QY = 1;
constexpr int QZ = 2;
constexpr int QW = 3;

// For each axis x, y, z the next one in cyclic order; used to pick the two
// other axes once the matrix conversion has chosen its largest diagonal.
const int QUAT_NEXT_AXIS[3] = {1, 2, 0};

// Matrix element (row r, column c) of a 3x3 matrix stored row by row.
inline float m3(const mat3f *m, int r, int c) { return m->m[3 * r + c]; }

// The bodies of the public functions, unguarded; the public entry points at
// the end run them in the default floating-point environment.
void quatf_normalize_body(const quatf *q, quatf *out) {
  const float x = q->v[QX], y = q->v[QY], z = q->v[QZ], w = q->v[QW];
  const float n = ((x * x + y * y) + z * z) + w * w;
  const float len = sqrt_f(n);
  if (len == 0.0f) {
    out->v[QX] = 0.0f;
    out->v[QY] = 0.0f;
    out->v[QZ] = 0.0f;
    out->v[QW] = 1.0f;
    return;
  }
  const float k = 1.0f / len;
  out->v[QX] = x * k;
  out->v[QY] = y * k;
  out->v[QZ] = z * k;
  out->v[QW] = w * k;
}

void quatd_normalize_body(const quatd *q, quatd *out) {
  const double x = q->v[QX], y = q->v[QY], z = q->v[QZ], w = q->v[QW];
  const double n = ((x * x + y * y) + z * z) + w * w;
  const double len = std::sqrt(n);
  if (len == 0.0) {
    out->v[QX] = 0.0;
    out->v[QY] = 0.0;
    out->v[QZ] = 0.0;
    out->v[QW] = 1.0;
    return;
  }
  const double k = 1.0 / len;
  out->v[QX] = x * k;
  out->v[QY] = y * k;
  out->v[QZ] = z * k;
  out->v[QW] = w * k;
}

using kalu7_math::quatf_mul_body;

void quatf_inverse_body(const quatf *q, quatf *out) {
  const float x = q->v[QX], y = q->v[QY], z = q->v[QZ], w = q->v[QW];
  float n = ((x * x + y * y) + z * z) + w * w;
  if (n == 0.0f) n = 1.0f;
  const float k = 1.0f / n;
  out->v[QX] = -x * k;
  out->v[QY] = -y * k;
  out->v[QZ] = -z * k;
  out->v[QW] = w * k;
}

void quatf_to_mat3f_body(const quatf *q, mat3f *m) {
  const float x = q->v[QX], y = q->v[QY], z = q->v[QZ], w = q->v[QW];
  const float n = ((x * x + y * y) + z * z) + w * w;
  // Dividing by the squared norm makes every non-zero multiple of q give
  // the same matrix; the zero quaternion gets s = 1 and so the identity.
  const float s = (n == 0.0f) ? 1.0f : 2.0f / n;
  const float xs = x * s, ys = y * s, zs = z * s;
  const float wx = w * xs, wy = w * ys, wz = w * zs;
  const float xx = x * xs, xy = x * ys, xz = x * zs;
  const float yy = y * ys, yz = y * zs, zz = z * zs;
  m->m[0] = 1.0f - (yy + zz);
  m->m[1] = xy - wz;
  m->m[2] = xz + wy;
  m->m[3] = xy + wz;
  m->m[4] = 1.0f - (xx + zz);
  m->m[5] = yz - wx;
  m->m[6] = xz - wy;
  m->m[7] = yz + wx;
  m->m[8] = 1.0f - (xx + yy);
}

void mat3f_to_quatf_body(const mat3f *m, quatf *q) {
  float r[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  const float t = (m3(m, 0, 0) + m3(m, 1, 1)) + m3(m, 2, 2);
  if (t > 0.0f) {
    float s = static_cast<float>(std::sqrt(static_cast<double>(t) + 1.0));
    r[QW] = s * 0.5f;
    s = 0.5f / s;
    r[QX] = (m3(m, 2, 1) - m3(m, 1, 2)) * s;
    r[QY] = (m3(m, 0, 2) - m3(m, 2, 0)) * s;
    r[QZ] = (m3(m, 1, 0) - m3(m, 0, 1)) * s;
  } else {
    // Non-positive (or NaN) trace: take the root from the largest diagonal
    // element, which keeps it well away from zero for a rotation matrix.
    int i = 0;
    if (m3(m, 1, 1) > m3(m, 0, 0)) i = 1;
    if (m3(m, 2, 2) > m3(m, i, i)) i = 2;
    const int j = QUAT_NEXT_AXIS[i];
    const int k = QUAT_NEXT_AXIS[j];
    const float d = m3(m, i, i) - (m3(m, j, j) + m3(m, k, k));
    float s = static_cast<float>(std::sqrt(static_cast<double>(d) + 1.0));
    r[i] = s * 0.5f;
    // Should the root be 0, the remaining components are multiplied by 0
    // rather than divided by it.
    if (s != 0.0f) s = 0.5f / s;
    r[QW] = (m3(m, k, j) - m3(m, j, k)) * s;
    r[j] = (m3(m, j, i) + m3(m, i, j)) * s;
    r[k] = (m3(m, k, i) + m3(m, i, k)) * s;
  }
  q->v[QX] = r[QX];
  q->v[QY] = r[QY];
  q->v[QZ] = r[QZ];
  q->v[QW] = r[QW];
}

void quatf_from_angle_axis_body(float angle, const vec3f *axis, quatf *q) {
  const float h = angle * 0.5f;
  float sh, ch;
  sincos_f(h, &sh, &ch);
  q->v[QX] = sh * axis->v[0];
  q->v[QY] = sh * axis->v[1];
  q->v[QZ] = sh * axis->v[2];
  q->v[QW] = ch;
}

void quatf_to_angle_axis_body(const quatf *q, float *angle, vec3f *axis) {
  quatf n;
  quatf_normalize_body(q, &n);
  const float h = acos_clamped_f(n.v[QW]);
  *angle = 2.0f * h;
  const float sh = sin_f(h);
  // Near angle 0 (and 2*pi) the axis is undefined: leave the caller's.
  if (static_cast<double>(std::fabs(sh)) > 1e-6) {
    axis->v[0] = n.v[QX] / sh;
    axis->v[1] = n.v[QY] / sh;
    axis->v[2] = n.v[QZ] / sh;
  }
}

void quatd_to_angle_axis_body(const quatd *q, double *angle, vec3d *axis) {
  quatd n;
  quatd_normalize_body(q, &n);
  const double h = acos_clamped(n.v[QW]);
  *angle = 2.0 * h;
  const double sh = sin_d(h);
  if (std::fabs(sh) > 1e-6) {
    axis->v[0] = n.v[QX] / sh;
    axis->v[1] = n.v[QY] / sh;
    axis->v[2] = n.v[QZ] / sh;
  }
}

float quatf_angle_between_body(const quatf *a, const quatf *b, vec3f *axis) {
  quatf r, d;
  quatf_inverse_body(a, &r);
  quatf_mul_body(&r, b, &d);
  float angle;
  quatf_to_angle_axis_body(&d, &angle, axis);
  return angle;
}

}  // namespace

using kalu7_math::in_default_env;

extern "C" {

void quatf_normalize(const quatf *q, quatf *out) { in_default_env<&quatf_normalize_body>(q, out); }
void quatd_normalize(const quatd *q, quatd *out) { in_default_env<&quatd_normalize_body>(q, out); }
void quatf_mul(const quatf *a, const quatf *b, quatf *out) {
#if KALU7_QUAT_EVEX
  if (kalu7_math::fp_env::evex_available()) return kalu7_math::quatf_mul_evex(a, b, out);
#endif
  in_default_env<&quatf_mul_body>(a, b, out);
}
void quatf_inverse(const quatf *q, quatf *out) { in_default_env<&quatf_inverse_body>(q, out); }
void quatf_to_mat3f(const quatf *q, mat3f *m) { in_default_env<&quatf_to_mat3f_body>(q, m); }
void mat3f_to_quatf(const mat3f *m, quatf *q) { in_default_env<&mat3f_to_quatf_body>(m, q); }
void quatf_from_angle_axis(float angle, const vec3f *axis, quatf *q) {
  in_default_env<&quatf_from_angle_axis_body>(angle, axis, q);
}
void quatf_to_angle_axis(const quatf *q, float *angle, vec3f *axis) {
  in_default_env<&quatf_to_angle_axis_body>(q, angle, axis);
}
void quatd_to_angle_axis(const quatd *q, double *angle, vec3d *axis) {
  in_default_env<&quatd_to_angle_axis_body>(q, angle, axis);
}
float quatf_angle_between(const quatf *a, const quatf *b, vec3f *axis) {
  return in_default_env<&quatf_angle_between_body>(a, b, axis);
}

}  // extern "C"
