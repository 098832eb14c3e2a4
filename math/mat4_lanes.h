/* Private to matrix.cpp and inverse.cpp, x86-64 only (KALU7_MAT4_SSE2): the
 * lane types of the 4x4 paths and the algorithms written once on them.
 *
 * A lane type holds one matrix row, four elements, and offers the packed
 * operations the algorithms use:
 *   LanesF   four floats in one SSE register
 *   LanesD2  four doubles in two SSE2 registers (low half, high half)
 *   LanesD4  four doubles in one AVX register; its functions carry the avx
 *            target and may run only where mat4_avx_available()
 *   LanesFE, LanesDE  LanesF and LanesD4 rounding with AVX-512's embedded
 *            rounding, only where fp_env::evex_available()
 * add, sub and mul round each lane as the scalar instruction does and take
 * their operands in the order given; the pick_* shuffles, xor (a sign flip)
 * and transpose only move bits.
 *
 * The algorithms (mat4_lanes_body.h) are included once per instruction set:
 * in namespace lanes_sse2 for the SSE2 types, in lanes_avx with the avx
 * target on every function and in lanes_evex with the avx512f target, since
 * GCC and clang inline such operations only into functions compiled for
 * them. */
#ifndef KALU7_MATH_MAT4_LANES_H
#define KALU7_MATH_MAT4_LANES_H

#include "mat4_simd.h"

#if !KALU7_MAT4_SSE2
#error "mat4_lanes.h is for the x86-64 paths only"
#endif

#include <immintrin.h>

namespace kalu7_math {

#define KALU7_LANE_OP [[gnu::always_inline]] static inline

struct LanesF {
  using T = float;
  using V = __m128;
  KALU7_LANE_OP V load(const float *p) { return _mm_loadu_ps(p); }
  KALU7_LANE_OP void store(float *p, V v) { _mm_storeu_ps(p, v); }
  KALU7_LANE_OP V zero() { return _mm_setzero_ps(); }
  KALU7_LANE_OP V splat(float x) { return _mm_set1_ps(x); }
  // 1/d in every lane.
  KALU7_LANE_OP V splat_reciprocal(float d) { return _mm_set1_ps(1.0f / d); }
  // Element K of a row, in every lane: from the row already in a register
  // (one shuffle; pshufd copies as it shuffles).
  template <int K>
  KALU7_LANE_OP V splat_element(const float *, V row) {
    return _mm_castsi128_ps(_mm_shuffle_epi32(_mm_castps_si128(row), _MM_SHUFFLE(K, K, K, K)));
  }
  KALU7_LANE_OP V add(V a, V b) { return _mm_add_ps(a, b); }
  KALU7_LANE_OP V sub(V a, V b) { return _mm_sub_ps(a, b); }
  KALU7_LANE_OP V mul(V a, V b) { return _mm_mul_ps(a, b); }
  KALU7_LANE_OP V flip(V a, V signs) { return _mm_xor_ps(a, signs); }
  // The sign bits of lanes 1 and 3, and of lanes 0 and 2.
  KALU7_LANE_OP V signs_13() { return _mm_set_ps(-0.0f, 0.0f, -0.0f, 0.0f); }
  KALU7_LANE_OP V signs_02() { return _mm_set_ps(0.0f, -0.0f, 0.0f, -0.0f); }
  // Row r = (r0, r1, r2, r3) rearranged: (r2, r2, r1, r1), (r3, r3, r3, r2),
  // (r1, r0, r0, r0).
  KALU7_LANE_OP V pick_2211(V r) { return _mm_shuffle_ps(r, r, _MM_SHUFFLE(1, 1, 2, 2)); }
  KALU7_LANE_OP V pick_3332(V r) { return _mm_shuffle_ps(r, r, _MM_SHUFFLE(2, 3, 3, 3)); }
  KALU7_LANE_OP V pick_1000(V r) { return _mm_shuffle_ps(r, r, _MM_SHUFFLE(0, 0, 0, 1)); }
  // ((p0 - p1) + p2) - p3, one scalar operation at a time.
  KALU7_LANE_OP float alternating_sum(V p) {
    const V p1 = _mm_shuffle_ps(p, p, _MM_SHUFFLE(1, 1, 1, 1));
    const V p2 = _mm_movehl_ps(p, p);
    const V p3 = _mm_shuffle_ps(p, p, _MM_SHUFFLE(3, 3, 3, 3));
    V s = _mm_sub_ss(p, p1);
    s = _mm_add_ss(s, p2);
    s = _mm_sub_ss(s, p3);
    return _mm_cvtss_f32(s);
  }
  KALU7_LANE_OP void transpose(V &r0, V &r1, V &r2, V &r3) {
    const V t0 = _mm_unpacklo_ps(r0, r1);  // r00 r10 r01 r11
    const V t1 = _mm_unpacklo_ps(r2, r3);  // r20 r30 r21 r31
    const V t2 = _mm_unpackhi_ps(r0, r1);  // r02 r12 r03 r13
    const V t3 = _mm_unpackhi_ps(r2, r3);  // r22 r32 r23 r33
    r0 = _mm_movelh_ps(t0, t1);
    r1 = _mm_movehl_ps(t1, t0);
    r2 = _mm_movelh_ps(t2, t3);
    r3 = _mm_movehl_ps(t3, t2);
  }
};

struct LanesD2 {
  using T = double;
  struct V {
    __m128d lo, hi;
  };
  KALU7_LANE_OP V load(const double *p) { return {_mm_loadu_pd(p), _mm_loadu_pd(p + 2)}; }
  KALU7_LANE_OP void store(double *p, V v) {
    _mm_storeu_pd(p, v.lo);
    _mm_storeu_pd(p + 2, v.hi);
  }
  KALU7_LANE_OP V zero() { return {_mm_setzero_pd(), _mm_setzero_pd()}; }
  KALU7_LANE_OP V splat(double x) { return {_mm_set1_pd(x), _mm_set1_pd(x)}; }
  KALU7_LANE_OP V splat_reciprocal(double d) { return splat(1.0 / d); }
  template <int K>
  KALU7_LANE_OP V splat_element(const double *, V row) {
    const __m128d half = K < 2 ? row.lo : row.hi;
    const __m128d x = K % 2 ? _mm_unpackhi_pd(half, half) : _mm_unpacklo_pd(half, half);
    return {x, x};
  }
  KALU7_LANE_OP V add(V a, V b) { return {_mm_add_pd(a.lo, b.lo), _mm_add_pd(a.hi, b.hi)}; }
  KALU7_LANE_OP V sub(V a, V b) { return {_mm_sub_pd(a.lo, b.lo), _mm_sub_pd(a.hi, b.hi)}; }
  KALU7_LANE_OP V mul(V a, V b) { return {_mm_mul_pd(a.lo, b.lo), _mm_mul_pd(a.hi, b.hi)}; }
  KALU7_LANE_OP V flip(V a, V signs) { return {_mm_xor_pd(a.lo, signs.lo), _mm_xor_pd(a.hi, signs.hi)}; }
  KALU7_LANE_OP V signs_13() { return {_mm_set_pd(-0.0, 0.0), _mm_set_pd(-0.0, 0.0)}; }
  KALU7_LANE_OP V signs_02() { return {_mm_set_pd(0.0, -0.0), _mm_set_pd(0.0, -0.0)}; }
  KALU7_LANE_OP V pick_2211(V r) { return {_mm_unpacklo_pd(r.hi, r.hi), _mm_unpackhi_pd(r.lo, r.lo)}; }
  KALU7_LANE_OP V pick_3332(V r) { return {_mm_unpackhi_pd(r.hi, r.hi), _mm_shuffle_pd(r.hi, r.hi, 1)}; }
  KALU7_LANE_OP V pick_1000(V r) { return {_mm_shuffle_pd(r.lo, r.lo, 1), _mm_unpacklo_pd(r.lo, r.lo)}; }
  KALU7_LANE_OP double alternating_sum(V p) {
    __m128d s = _mm_sub_sd(p.lo, _mm_unpackhi_pd(p.lo, p.lo));
    s = _mm_add_sd(s, p.hi);
    s = _mm_sub_sd(s, _mm_unpackhi_pd(p.hi, p.hi));
    return _mm_cvtsd_f64(s);
  }
  KALU7_LANE_OP void transpose(V &r0, V &r1, V &r2, V &r3) {
    const V t0 = {_mm_unpacklo_pd(r0.lo, r1.lo), _mm_unpacklo_pd(r2.lo, r3.lo)};
    const V t1 = {_mm_unpackhi_pd(r0.lo, r1.lo), _mm_unpackhi_pd(r2.lo, r3.lo)};
    const V t2 = {_mm_unpacklo_pd(r0.hi, r1.hi), _mm_unpacklo_pd(r2.hi, r3.hi)};
    const V t3 = {_mm_unpackhi_pd(r0.hi, r1.hi), _mm_unpackhi_pd(r2.hi, r3.hi)};
    r0 = t0;
    r1 = t1;
    r2 = t2;
    r3 = t3;
  }
};

#undef KALU7_LANE_OP

#if KALU7_MAT4_AVX
#define KALU7_LANE_OP [[gnu::always_inline, gnu::target("avx")]] static inline

struct LanesD4 {
  using T = double;
  using V = __m256d;
  KALU7_LANE_OP V load(const double *p) { return _mm256_loadu_pd(p); }
  KALU7_LANE_OP void store(double *p, V v) { _mm256_storeu_pd(p, v); }
  KALU7_LANE_OP V zero() { return _mm256_setzero_pd(); }
  KALU7_LANE_OP V splat(double x) { return _mm256_set1_pd(x); }
  KALU7_LANE_OP V splat_reciprocal(double d) { return _mm256_set1_pd(1.0 / d); }
  template <int K>
  KALU7_LANE_OP V splat_element(const double *row, V) {
    return _mm256_broadcast_sd(row + K);
  }
  KALU7_LANE_OP V add(V a, V b) { return _mm256_add_pd(a, b); }
  KALU7_LANE_OP V sub(V a, V b) { return _mm256_sub_pd(a, b); }
  KALU7_LANE_OP V mul(V a, V b) { return _mm256_mul_pd(a, b); }
  KALU7_LANE_OP V flip(V a, V signs) { return _mm256_xor_pd(a, signs); }
  KALU7_LANE_OP V signs_13() { return _mm256_set_pd(-0.0, 0.0, -0.0, 0.0); }
  KALU7_LANE_OP V signs_02() { return _mm256_set_pd(0.0, -0.0, 0.0, -0.0); }
  // AVX shuffles doubles only within 128-bit halves: first bring the
  // wanted halves into place, then pick within each.
  KALU7_LANE_OP V pick_2211(V r) { return _mm256_permute_pd(_mm256_permute2f128_pd(r, r, 0x01), 0xc); }
  KALU7_LANE_OP V pick_3332(V r) { return _mm256_permute_pd(_mm256_permute2f128_pd(r, r, 0x11), 0x7); }
  KALU7_LANE_OP V pick_1000(V r) { return _mm256_permute_pd(_mm256_permute2f128_pd(r, r, 0x00), 0x1); }
  KALU7_LANE_OP double alternating_sum(V p) {
    const __m128d lo = _mm256_castpd256_pd128(p);
    const __m128d hi = _mm256_extractf128_pd(p, 1);
    __m128d s = _mm_sub_sd(lo, _mm_unpackhi_pd(lo, lo));
    s = _mm_add_sd(s, hi);
    s = _mm_sub_sd(s, _mm_unpackhi_pd(hi, hi));
    return _mm_cvtsd_f64(s);
  }
  KALU7_LANE_OP void transpose(V &r0, V &r1, V &r2, V &r3) {
    const V t0 = _mm256_unpacklo_pd(r0, r1);  // r00 r10 r02 r12
    const V t1 = _mm256_unpackhi_pd(r0, r1);  // r01 r11 r03 r13
    const V t2 = _mm256_unpacklo_pd(r2, r3);  // r20 r30 r22 r32
    const V t3 = _mm256_unpackhi_pd(r2, r3);  // r21 r31 r23 r33
    r0 = _mm256_permute2f128_pd(t0, t2, 0x20);
    r1 = _mm256_permute2f128_pd(t1, t3, 0x20);
    r2 = _mm256_permute2f128_pd(t0, t2, 0x31);
    r3 = _mm256_permute2f128_pd(t1, t3, 0x31);
  }
};

#undef KALU7_LANE_OP
#endif

#if KALU7_MAT4_EVEX
#define KALU7_LANE_OP [[gnu::always_inline, gnu::target("avx512f")]] static inline

// The float and double lanes with every rounding operation an AVX-512 one
// that names its rounding (fp_env.h): round to nearest and no exception
// whatever MXCSR says. Embedded rounding exists for 512-bit registers and
// single elements only, so a row's four lanes ride in the low part of a
// 512-bit register; what the upper lanes hold is never read back, and can
// neither raise nor trap. Loads, stores, shuffles and sign flips are the
// narrower types' own: they only move bits.
struct LanesFE : LanesF {
  KALU7_LANE_OP __m512 wide(V v) { return _mm512_castps128_ps512(v); }
  KALU7_LANE_OP V add(V a, V b) { return _mm512_castps512_ps128(_mm512_add_round_ps(wide(a), wide(b), KALU7_EVEX_RN)); }
  KALU7_LANE_OP V sub(V a, V b) { return _mm512_castps512_ps128(_mm512_sub_round_ps(wide(a), wide(b), KALU7_EVEX_RN)); }
  KALU7_LANE_OP V mul(V a, V b) { return _mm512_castps512_ps128(_mm512_mul_round_ps(wide(a), wide(b), KALU7_EVEX_RN)); }
  KALU7_LANE_OP V splat_reciprocal(float d) {
    const __m128 r = _mm_div_round_ss(_mm_set_ss(1.0f), _mm_set_ss(d), KALU7_EVEX_RN);
    return _mm_shuffle_ps(r, r, 0);
  }
  KALU7_LANE_OP float alternating_sum(V p) {
    const V p1 = _mm_shuffle_ps(p, p, _MM_SHUFFLE(1, 1, 1, 1));
    const V p2 = _mm_movehl_ps(p, p);
    const V p3 = _mm_shuffle_ps(p, p, _MM_SHUFFLE(3, 3, 3, 3));
    V s = _mm_sub_round_ss(p, p1, KALU7_EVEX_RN);
    s = _mm_add_round_ss(s, p2, KALU7_EVEX_RN);
    s = _mm_sub_round_ss(s, p3, KALU7_EVEX_RN);
    return _mm_cvtss_f32(s);
  }
};

struct LanesDE : LanesD4 {
  KALU7_LANE_OP __m512d wide(V v) { return _mm512_castpd256_pd512(v); }
  KALU7_LANE_OP V add(V a, V b) { return _mm512_castpd512_pd256(_mm512_add_round_pd(wide(a), wide(b), KALU7_EVEX_RN)); }
  KALU7_LANE_OP V sub(V a, V b) { return _mm512_castpd512_pd256(_mm512_sub_round_pd(wide(a), wide(b), KALU7_EVEX_RN)); }
  KALU7_LANE_OP V mul(V a, V b) { return _mm512_castpd512_pd256(_mm512_mul_round_pd(wide(a), wide(b), KALU7_EVEX_RN)); }
  KALU7_LANE_OP V splat_reciprocal(double d) {
    const __m128d r = _mm_div_round_sd(_mm_set_sd(1.0), _mm_set_sd(d), KALU7_EVEX_RN);
    return _mm256_broadcastsd_pd(r);
  }
  KALU7_LANE_OP double alternating_sum(V p) {
    const __m128d lo = _mm256_castpd256_pd128(p);
    const __m128d hi = _mm256_extractf128_pd(p, 1);
    __m128d s = _mm_sub_round_sd(lo, _mm_unpackhi_pd(lo, lo), KALU7_EVEX_RN);
    s = _mm_add_round_sd(s, hi, KALU7_EVEX_RN);
    s = _mm_sub_round_sd(s, _mm_unpackhi_pd(hi, hi), KALU7_EVEX_RN);
    return _mm_cvtsd_f64(s);
  }
};

#undef KALU7_LANE_OP
#endif

#define KALU7_LANES_FN [[gnu::always_inline]] inline
namespace lanes_sse2 {
#include "mat4_lanes_body.h"
}  // namespace lanes_sse2
#undef KALU7_LANES_FN

#if KALU7_MAT4_AVX
#define KALU7_LANES_FN [[gnu::always_inline, gnu::target("avx")]] inline
namespace lanes_avx {
#include "mat4_lanes_body.h"
}  // namespace lanes_avx
#undef KALU7_LANES_FN
#endif

#if KALU7_MAT4_EVEX
#define KALU7_LANES_FN [[gnu::always_inline, gnu::target("avx512f")]] inline
namespace lanes_evex {
#include "mat4_lanes_body.h"
}  // namespace lanes_evex
#undef KALU7_LANES_FN
#endif

}  // namespace kalu7_math

#endif
