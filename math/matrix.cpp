#include "fp_check.h"  // first: contraction off for everything below

#include <kalu7/math/matrix.h>

#include <cstring>
#include <utility>

#include "fp_env.h"
#include "mat4_simd.h"
#include "unguarded.h"
#if KALU7_MAT4_SSE2
#include "mat4_lanes.h"
#endif

namespace {

// Absolute tolerances of the comparisons, both tested in double.
constexpr double MATF_TOLERANCE = 1e-6;
constexpr double MATD_TOLERANCE = 1e-15;

// One body for the float and double twins. T is the element type, N the
// order, and every operation below is written in T, one step at a time.

template <typename T, int N, typename M>
int approx_equal(const M *a, const M *b, double tolerance) {
  for (int k = 0; k < N * N; ++k) {
    T d = a->m[k] - b->m[k];
    T mag = d < 0 ? -d : d;
    // For float the magnitude is widened here; the test itself is in double.
    // A NaN magnitude is not less than anything, so it fails.
    if (!(static_cast<double>(mag) < tolerance)) return 0;
  }
  return 1;
}

// Products. Element (i, j) is ((0 + a[i][0]*b[0][j]) + a[i][1]*b[1][j]) +
// ..., summed from +0 in increasing k. The sums of a row are carried side by
// side (k outside, j inside) and every index is a constant, so the compiler
// can interleave rows and use vector instructions without changing a single
// operation.
template <typename T, int N, int I, int K, int... J>
void mul_step(const T *a, const T *b, T *row, std::integer_sequence<int, J...>) {
  const T aik = a[N * I + K];
  ((row[J] = row[J] + aik * b[N * K + J]), ...);
}

template <typename T, int N, int I, int... K>
void mul_row(const T *a, const T *b, T *t, std::integer_sequence<int, K...>) {
  T row[N];
  for (int j = 0; j < N; ++j) row[j] = T(0);
  (mul_step<T, N, I, K>(a, b, row, std::make_integer_sequence<int, N>{}), ...);  // K in increasing order
  for (int j = 0; j < N; ++j) t[N * I + j] = row[j];
}

template <typename T, int N, int... I>
void mul_rows(const T *a, const T *b, T *t, std::integer_sequence<int, I...>) {
  (mul_row<T, N, I>(a, b, t, std::make_integer_sequence<int, N>{}), ...);
}

template <typename T, int N, typename M>
void mul(const M *a, const M *b, M *out) {
  // The product goes into a temporary first, so out may be a or b.
  M t;
  mul_rows<T, N>(a->m, b->m, t.m, std::make_integer_sequence<int, N>{});
  *out = t;
}

template <int N, typename T, typename M>
void scale(M *m, T s) {
  for (int k = 0; k < N * N; ++k) m->m[k] = m->m[k] * s;
}

template <typename T, typename V, typename M>
void vec3_mul_mat3(const V *v, const M *m, V *out) {
  for (int j = 0; j < 3; ++j) {
    T s = v->v[0] * m->m[j];
    s = s + v->v[1] * m->m[3 + j];
    s = s + v->v[2] * m->m[6 + j];
    out->v[j] = s;
  }
}

template <typename T, typename V, typename M>
void transform_point(const V *p, const M *m, V *out) {
  T r[4];
  for (int j = 0; j < 4; ++j) {
    T s = p->v[0] * m->m[j];
    s = s + p->v[1] * m->m[4 + j];
    s = s + p->v[2] * m->m[8 + j];
    r[j] = s + m->m[12 + j];
  }
  const T w = r[3];
  // A zero w (either sign) leaves the undivided values; a NaN w divides.
  if (w != T(0)) {
    r[0] = r[0] / w;
    r[1] = r[1] / w;
    r[2] = r[2] / w;
  }
  out->v[0] = r[0];
  out->v[1] = r[1];
  out->v[2] = r[2];
}

// The bodies of the public functions that compute. The public entry points
// run them in the default floating-point environment; the library's other
// sources, already inside that environment, call them directly.
int mat3f_approx_equal_body(const mat3f *a, const mat3f *b) {
  return approx_equal<float, 3>(a, b, MATF_TOLERANCE);
}
int mat4f_approx_equal_body(const mat4f *a, const mat4f *b) {
  return approx_equal<float, 4>(a, b, MATF_TOLERANCE);
}
int mat3d_approx_equal_body(const mat3d *a, const mat3d *b) {
  return approx_equal<double, 3>(a, b, MATD_TOLERANCE);
}
int mat4d_approx_equal_body(const mat4d *a, const mat4d *b) {
  return approx_equal<double, 4>(a, b, MATD_TOLERANCE);
}

}  // namespace

namespace kalu7_math {

void mat4f_mul_vec4f_body(const mat4f *m, const vec4f *v, vec4f *out) {
  for (int i = 0; i < 4; ++i) {
    float s = m->m[4 * i] * v->v[0];
    s = s + m->m[4 * i + 1] * v->v[1];
    s = s + m->m[4 * i + 2] * v->v[2];
    s = s + m->m[4 * i + 3] * v->v[3];
    out->v[i] = s;
  }
}

}  // namespace kalu7_math

// The 4x4 products: the portable body, the x86-64 paths that give its bits
// (mat4_simd.h), and the choice between them that the public functions run.
// The benchmarks call the bodies too, to set the cost of the environment
// test against the body alone.
namespace kalu7_math {

void mat4f_mul_scalar(const mat4f *a, const mat4f *b, mat4f *out) { mul<float, 4, mat4f>(a, b, out); }
void mat4d_mul_scalar(const mat4d *a, const mat4d *b, mat4d *out) { mul<double, 4, mat4d>(a, b, out); }

#if KALU7_MAT4_SSE2
void mat4f_mul_sse2(const mat4f *a, const mat4f *b, mat4f *out) {
  lanes_sse2::product<LanesF>(a->m, b->m, out->m);
}
void mat4d_mul_sse2(const mat4d *a, const mat4d *b, mat4d *out) {
  lanes_sse2::product<LanesD2>(a->m, b->m, out->m);
}
#endif
#if KALU7_MAT4_AVX
// Floats with AVX: rows i and i+1 of the product in the two halves of one
// register, each half the SSE2 lanes: element (i, j) is the same sum from
// +0 over increasing k.
[[gnu::always_inline, gnu::target("avx")]] inline __m256 in_both_halves(const float *p) {
  const __m128 x = _mm_loadu_ps(p);
  return _mm256_insertf128_ps(_mm256_castps128_ps256(x), x, 1);
}

[[gnu::always_inline, gnu::target("avx")]] inline __m256 two_product_rows(__m256 ai, __m256 b0, __m256 b1,
                                                                          __m256 b2, __m256 b3) {
  __m256 r = _mm256_add_ps(_mm256_setzero_ps(), _mm256_mul_ps(_mm256_permute_ps(ai, 0x00), b0));
  r = _mm256_add_ps(r, _mm256_mul_ps(_mm256_permute_ps(ai, 0x55), b1));
  r = _mm256_add_ps(r, _mm256_mul_ps(_mm256_permute_ps(ai, 0xaa), b2));
  r = _mm256_add_ps(r, _mm256_mul_ps(_mm256_permute_ps(ai, 0xff), b3));
  return r;
}

[[gnu::target("avx")]] void mat4f_mul_avx(const mat4f *a, const mat4f *b, mat4f *out) {
  const __m256 b0 = in_both_halves(b->m), b1 = in_both_halves(b->m + 4), b2 = in_both_halves(b->m + 8),
               b3 = in_both_halves(b->m + 12);
  const __m256 r01 = two_product_rows(_mm256_loadu_ps(a->m), b0, b1, b2, b3);
  const __m256 r23 = two_product_rows(_mm256_loadu_ps(a->m + 8), b0, b1, b2, b3);
  _mm256_storeu_ps(out->m, r01);
  _mm256_storeu_ps(out->m + 8, r23);
}
[[gnu::target("avx")]] void mat4d_mul_avx(const mat4d *a, const mat4d *b, mat4d *out) {
  lanes_avx::product<LanesD4>(a->m, b->m, out->m);
}
#endif

#if KALU7_MAT4_EVEX
KALU7_EVEX_WARNINGS_OFF
// Floats with AVX-512: the whole product in one register, lane 4i + j
// element (i, j), the same sum from +0 over increasing k as every other
// path: a[i][k] spread over row i's four lanes by an in-lane shuffle, row k
// of b repeated in each quarter. Everything is read before the store, so
// out may be a or b.
[[gnu::target("avx512f"), gnu::noinline]] void mat4f_mul_evex(const mat4f *a, const mat4f *b, mat4f *out) {
  if (!fp_env::subnormals_kept()) return in_default_env<&mat4f_mul_body>(a, b, out);
  const __m512 am = _mm512_loadu_ps(a->m);
  const __m512 b0 = _mm512_broadcast_f32x4(_mm_loadu_ps(b->m)), b1 = _mm512_broadcast_f32x4(_mm_loadu_ps(b->m + 4)),
               b2 = _mm512_broadcast_f32x4(_mm_loadu_ps(b->m + 8)), b3 = _mm512_broadcast_f32x4(_mm_loadu_ps(b->m + 12));
  __m512 r = _mm512_add_round_ps(_mm512_setzero_ps(), _mm512_mul_round_ps(_mm512_permute_ps(am, 0x00), b0, KALU7_EVEX_RN),
                                 KALU7_EVEX_RN);
  r = _mm512_add_round_ps(r, _mm512_mul_round_ps(_mm512_permute_ps(am, 0x55), b1, KALU7_EVEX_RN), KALU7_EVEX_RN);
  r = _mm512_add_round_ps(r, _mm512_mul_round_ps(_mm512_permute_ps(am, 0xaa), b2, KALU7_EVEX_RN), KALU7_EVEX_RN);
  r = _mm512_add_round_ps(r, _mm512_mul_round_ps(_mm512_permute_ps(am, 0xff), b3, KALU7_EVEX_RN), KALU7_EVEX_RN);
  _mm512_storeu_ps(out->m, r);
}

// Doubles: rows 0-1 and 2-3 of the product in two registers, a[i][k]
// spread over its row's half by a shuffle within each 256-bit half.
[[gnu::always_inline, gnu::target("avx512f")]] inline __m512d two_product_rows_evex(__m512d ai, __m512d b0, __m512d b1,
                                                                                   __m512d b2, __m512d b3) {
  __m512d r = _mm512_add_round_pd(_mm512_setzero_pd(),
                                  _mm512_mul_round_pd(_mm512_permutex_pd(ai, 0x00), b0, KALU7_EVEX_RN), KALU7_EVEX_RN);
  r = _mm512_add_round_pd(r, _mm512_mul_round_pd(_mm512_permutex_pd(ai, 0x55), b1, KALU7_EVEX_RN), KALU7_EVEX_RN);
  r = _mm512_add_round_pd(r, _mm512_mul_round_pd(_mm512_permutex_pd(ai, 0xaa), b2, KALU7_EVEX_RN), KALU7_EVEX_RN);
  r = _mm512_add_round_pd(r, _mm512_mul_round_pd(_mm512_permutex_pd(ai, 0xff), b3, KALU7_EVEX_RN), KALU7_EVEX_RN);
  return r;
}

[[gnu::target("avx512f"), gnu::noinline]] void mat4d_mul_evex(const mat4d *a, const mat4d *b, mat4d *out) {
  if (!fp_env::subnormals_kept()) return in_default_env<&mat4d_mul_body>(a, b, out);
  const __m512d b0 = _mm512_broadcast_f64x4(_mm256_loadu_pd(b->m)), b1 = _mm512_broadcast_f64x4(_mm256_loadu_pd(b->m + 4)),
                b2 = _mm512_broadcast_f64x4(_mm256_loadu_pd(b->m + 8)),
                b3 = _mm512_broadcast_f64x4(_mm256_loadu_pd(b->m + 12));
  const __m512d r01 = two_product_rows_evex(_mm512_loadu_pd(a->m), b0, b1, b2, b3);
  const __m512d r23 = two_product_rows_evex(_mm512_loadu_pd(a->m + 8), b0, b1, b2, b3);
  _mm512_storeu_pd(out->m, r01);
  _mm512_storeu_pd(out->m + 8, r23);
}
KALU7_EVEX_WARNINGS_ON
#endif

void mat4f_mul_body(const mat4f *a, const mat4f *b, mat4f *out) {
#if KALU7_MAT4_EVEX
  if (fp_env::evex_available()) return mat4f_mul_evex(a, b, out);
#endif
#if KALU7_MAT4_AVX
  if (mat4_avx_available()) return mat4f_mul_avx(a, b, out);
#endif
#if KALU7_MAT4_SSE2
  lanes_sse2::product<LanesF>(a->m, b->m, out->m);
#else
  mul<float, 4, mat4f>(a, b, out);
#endif
}

void mat4d_mul_body(const mat4d *a, const mat4d *b, mat4d *out) {
#if KALU7_MAT4_EVEX
  if (fp_env::evex_available()) return mat4d_mul_evex(a, b, out);
#endif
#if KALU7_MAT4_AVX
  if (mat4_avx_available()) return mat4d_mul_avx(a, b, out);
#endif
#if KALU7_MAT4_SSE2
  lanes_sse2::product<LanesD2>(a->m, b->m, out->m);
#else
  mul<double, 4, mat4d>(a, b, out);
#endif
}

}  // namespace kalu7_math

using kalu7_math::in_default_env;

extern "C" {

// Filling, the identities and the copies move bits and do no floating-point
// arithmetic, so no environment can change what they write: they are not
// guarded.

void mat3f_set(mat3f *m, float m00, float m01, float m02, float m10, float m11, float m12,
               float m20, float m21, float m22) {
  const float e[9] = {m00, m01, m02, m10, m11, m12, m20, m21, m22};
  std::memcpy(m->m, e, sizeof e);
}

void mat3d_set(mat3d *m, double m00, double m01, double m02, double m10, double m11, double m12,
               double m20, double m21, double m22) {
  const double e[9] = {m00, m01, m02, m10, m11, m12, m20, m21, m22};
  std::memcpy(m->m, e, sizeof e);
}

void mat4f_set(mat4f *m, float m00, float m01, float m02, float m03, float m10, float m11,
               float m12, float m13, float m20, float m21, float m22, float m23, float m30,
               float m31, float m32, float m33) {
  const float e[16] = {m00, m01, m02, m03, m10, m11, m12, m13,
                       m20, m21, m22, m23, m30, m31, m32, m33};
  std::memcpy(m->m, e, sizeof e);
}

void mat4d_set(mat4d *m, double m00, double m01, double m02, double m03, double m10, double m11,
               double m12, double m13, double m20, double m21, double m22, double m23,
               double m30, double m31, double m32, double m33) {
  const double e[16] = {m00, m01, m02, m03, m10, m11, m12, m13,
                        m20, m21, m22, m23, m30, m31, m32, m33};
  std::memcpy(m->m, e, sizeof e);
}

void mat3f_identity(mat3f *m) { mat3f_set(m, 1, 0, 0, 0, 1, 0, 0, 0, 1); }
void mat3d_identity(mat3d *m) { mat3d_set(m, 1, 0, 0, 0, 1, 0, 0, 0, 1); }
void mat4f_identity(mat4f *m) { mat4f_set(m, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1); }
void mat4d_identity(mat4d *m) { mat4d_set(m, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1); }

// memmove rather than memcpy: copying a matrix onto itself is allowed.
void mat3f_copy(mat3f *dst, const mat3f *src) { std::memmove(dst->m, src->m, sizeof dst->m); }
void mat3d_copy(mat3d *dst, const mat3d *src) { std::memmove(dst->m, src->m, sizeof dst->m); }
void mat4f_copy(mat4f *dst, const mat4f *src) { std::memmove(dst->m, src->m, sizeof dst->m); }
void mat4d_copy(mat4d *dst, const mat4d *src) { std::memmove(dst->m, src->m, sizeof dst->m); }

int mat3f_approx_equal(const mat3f *a, const mat3f *b) {
  return in_default_env<&mat3f_approx_equal_body>(a, b);
}
int mat4f_approx_equal(const mat4f *a, const mat4f *b) {
  return in_default_env<&mat4f_approx_equal_body>(a, b);
}
int mat3d_approx_equal(const mat3d *a, const mat3d *b) {
  return in_default_env<&mat3d_approx_equal_body>(a, b);
}
int mat4d_approx_equal(const mat4d *a, const mat4d *b) {
  return in_default_env<&mat4d_approx_equal_body>(a, b);
}

void vec3f_mul_mat3f(const vec3f *v, const mat3f *m, vec3f *out) {
  in_default_env<&vec3_mul_mat3<float, vec3f, mat3f>>(v, m, out);
}
void vec3d_mul_mat3d(const vec3d *v, const mat3d *m, vec3d *out) {
  in_default_env<&vec3_mul_mat3<double, vec3d, mat3d>>(v, m, out);
}

void mat4f_transform_point(const vec3f *p, const mat4f *m, vec3f *out) {
  in_default_env<&transform_point<float, vec3f, mat4f>>(p, m, out);
}
void mat4d_transform_point(const vec3d *p, const mat4d *m, vec3d *out) {
  in_default_env<&transform_point<double, vec3d, mat4d>>(p, m, out);
}

void mat3f_mul(const mat3f *a, const mat3f *b, mat3f *out) { in_default_env<&mul<float, 3, mat3f>>(a, b, out); }
void mat4f_mul(const mat4f *a, const mat4f *b, mat4f *out) {
#if KALU7_MAT4_EVEX
  if (kalu7_math::fp_env::evex_available()) return kalu7_math::mat4f_mul_evex(a, b, out);
#endif
  in_default_env<&kalu7_math::mat4f_mul_body>(a, b, out);
}
void mat3d_mul(const mat3d *a, const mat3d *b, mat3d *out) { in_default_env<&mul<double, 3, mat3d>>(a, b, out); }
void mat4d_mul(const mat4d *a, const mat4d *b, mat4d *out) {
#if KALU7_MAT4_EVEX
  if (kalu7_math::fp_env::evex_available()) return kalu7_math::mat4d_mul_evex(a, b, out);
#endif
  in_default_env<&kalu7_math::mat4d_mul_body>(a, b, out);
}

void mat3f_scale(mat3f *m, float s) { in_default_env<&scale<3, float, mat3f>>(m, s); }
void mat3d_scale(mat3d *m, double s) { in_default_env<&scale<3, double, mat3d>>(m, s); }
void mat4f_scale(mat4f *m, float s) { in_default_env<&scale<4, float, mat4f>>(m, s); }
void mat4d_scale(mat4d *m, double s) { in_default_env<&scale<4, double, mat4d>>(m, s); }

void mat4f_mul_vec4f(const mat4f *m, const vec4f *v, vec4f *out) {
  in_default_env<&kalu7_math::mat4f_mul_vec4f_body>(m, v, out);
}

}  // extern "C"
