/* Private to the library's sources: the fast evaluation of sine and cosine
 * behind sin_float, cos_float, sincos_float and sincos3_float
 * (elementary_float.h), for one argument in plain doubles and for three
 * arguments side by side in SIMD lanes.
 *
 * It is a header so that a caller that takes three angles' sines and cosines
 * in the middle of its own arithmetic (the Euler conversions) can have the
 * lanes inlined, the results in registers, and only the rare lane that the
 * rounding test leaves undecided calls out (sincos3_float_finish). The scalar
 * path and the lanes share one template of the reduction and the
 * evaluation, sincos_core_v, so that every lane performs exactly the scalar
 * operations in the scalar order.
 *
 * Include it after fp_check.h (or with contraction off by other means): the
 * error bound below assumes every product and sum rounded on its own. */
#ifndef KALU7_MATH_ELEMENTARY_SINCOS_LANES_H
#define KALU7_MATH_ELEMENTARY_SINCOS_LANES_H

#include "elementary_impl.h"
#include "elementary_tables.h"
#include "../fp_env.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace kalu7_elem {

// ---------------------------------------------------------------------------
// Sine and cosine, for 2^-27 <= |x| < SC_LIMIT.
//
// Reduction: k = round(x * 128/pi) and r = x - k pi/128, by Cody-Waite with
// the three pieces of pi/128 of the correctly rounded functions' tables
// (C1 and C2 of 37 bits, C3 of 53; pi/128 - C1 - C2 - C3 = -2^-136.5):
//   t = RN(x * 128/pi) and kd = RN(RN(t + 1.5 * 2^52) - 1.5 * 2^52), the
//     integer nearest t (|t| < 2^16 here); so |k| <= 65190 and
//     |r| <= (1/2 + 2^-36) pi/128 = rho, with rho^2 < 2^-12.7.
//   r1 = x - kd*C1 is exact: kd*C1 is exact (16 + 37 bits); for k = 0,
//     r1 = x; otherwise |x| >= pi/256 > 2^-7, so ulp(x) >= 2^-59, and
//     kd*C1, a multiple of 2^-42, is a multiple of ulp(x) as well (|x| <
//     2048): r1 is a multiple of 2^-59 below 2^-6.3, at most 53 bits.
//   r2 = RN(r1 - kd*C2) (kd*C2 exact) is off by u |r2|, u = 2^-53, where
//     |r2| <= |r| + |k C3| + ... <= |r| + 2^-66.3: u |r| + 2^-119.3;
//   RN(kd*C3) is off by u 2^-66.3 = 2^-119.3; r = RN(r2 - RN(kd*C3)) by u |r|;
//   the pieces leave k * 2^-136.5 < 2^-120.5.
// So r = r_exact + delta, |delta| <= 2^-52 |r| + 2 * 2^-119.3 + 2^-120.5
//   < 2^-52 |r| + 2^-117.
//
// Evaluation: with a = k pi/128 (k mod 256: the table covers the whole turn,
// so no quadrant logic),
//   sin x = sin(a + r) = A cos r + B sin r with (A, B) = (sin a, cos a),
//   cos x = cos(a + r) = A cos r + B sin r with (A, B) = (cos a, -sin a).
// Each is formed as A + (B r + (A pc + (B r) ps)) with
//   pc = z (C2 + z (C4 + z C6))  ~ cos r - 1,       z = RN(r^2),
//   ps = z (S3 + z (S5 + z S7))  ~ (sin r - r) / r,
// Taylor coefficients rounded to double: the omitted terms are below
// rho^8/8! < 2^-66 and rho^8/9! < 2^-69 relative (times |A| and |B r|). A
// and B are the table's leading doubles, each within u of sin a, cos a.
// Errors, as multiples of |A| and |B r|:
//   the table:                        u |A| + u |B r|
//   delta, through B cos r and A sin r: 2^-52 |B r| + 2^-117 + 2^-64 |A|
//   RN(B r):                          u |B r|
//   A pc: |pc| < 2^-13.7, off by about 4.2u relative plus 2^-66: 2^-64 |A|
//   (B r) ps: |ps| < 2^-15.3, off by about 6u: 2^-65 |B r|
//   the three sums: u (|A| 2^-13.7 + |B r| 2^-15.3), u (|B r| + |A| 2^-13.7),
//                   and u |y| for the last
// in all below 1.01 u |A| + 5.01 u |B r| + u |y| + 2^-117. Over every table
// row and every r with |r| <= rho, |A| <= 2.0 |y| and |B r| <= 1.0001 |y|
// (the worst rows are those next to a zero of the function: there
// |y| >= sin(pi/256) and |A| = sin(pi/128)). So
//   |y - f(x)| <= 8.1 u |y| + 2^-117 < 2^-49.9 |y| + 2^-117.
// The bound used: 2^-49 |y| + 2^-115.
//
// Beyond SC_LIMIT the reduction needs more bits of pi than this one has; the
// kalu7_cr_* functions take those arguments (and infinities and NaN). Below 2^-27,
// kalu7_cr_sin(x) = x and kalu7_cr_cos(x) = 1 (see elementary_sincos.cpp), so their
// floats are float(x) and 1.
constexpr double SC_LIMIT = 1600.0;  // 1600 * 128/pi < 65190
constexpr double SC_TINY = 0x1p-27;
constexpr double S3 = -1.0 / 6.0;
constexpr double S5 = 1.0 / 120.0;
constexpr double S7 = -1.0 / 5040.0;
constexpr double C2 = -0.5;
constexpr double C4 = 1.0 / 24.0;
constexpr double C6 = -1.0 / 720.0;
constexpr double SC_ERR_REL = 0x1p-49;
constexpr double SC_ERR_ABS = 0x1p-115;

// k mod 256 from the low bits of the rounding sum b (|t| < 2^51, ulp(b) = 1,
// two's complement): no conversion, and a row of the table whatever b is
// (a huge, infinite or NaN argument reads some row and is then refused).
inline void row_of(double b, double* sa, double* ca) {
  const unsigned k = static_cast<unsigned>(bits_of(b)) & 255u;
  const double* row = SINCOS_K256[k];
  *sa = row[0];
  *ca = row[2];
}

// The decision of the float shortcuts (elementary_float.cpp) for sine and
// cosine: whether y, within SC_ERR_REL |y| + SC_ERR_ABS of f(x), tells which
// float (float)RN_d(f(x)) is, read off y's bits. For 2^E <= |y| < 2^(E+1)
// with E >= -60, ulp(y) = 2^(E-52), and the bound is below
// 2^-49 2^(E+1) + 2^-115 <= 16.125 ulp(y); RN_d(f(x)) lies within half an
// ulp more of y, so within 16.625 ulp. Rounding to float changes only at a
// midpoint between two floats: in y's binade those are the doubles whose 29
// low bits are 2^28 (floats keep 24 of the double's 53 bits), and the
// nearest midpoints outside the binade lie 2^27 ulp(y) or more away. So
// when y's 29 low bits differ from 2^28 by 17 or more, RN_d(f(x)) and y
// round to the same float, float(y) (and never tie, not being midpoints).
// Smaller |y| (and zero, NaN) is never decided. A lane is decided in about
// 34 of 2^29 fewer cases than an exact test would decide, and the test
// needs no arithmetic: integer operations on the bits, which the lanes run
// side by side, and no conversion but the result's own.
constexpr u64 SC_TIE_LOW = (u64{1} << 29) - 1;  // the bits below a float's last
constexpr u64 SC_TIE = u64{1} << 28;             // a midpoint between floats
constexpr u64 SC_TIE_GAP = 17;                   // in ulps of y
constexpr u64 SC_DECIDE_MIN = 0x3c30000000000000u;  // 2^-60
static_assert(0x1p-49 * 2 + 0x1p-115 / 0x1p-112 + 0.5 < SC_TIE_GAP && SC_ERR_REL == 0x1p-49 &&
                  SC_ERR_ABS == 0x1p-115,
              "the gap must exceed the error bound in ulps of y, for |y| >= 2^-60");
inline bool sc_far_from_tie(double y) {
  const u64 b = bits_of(y) & ~(u64{1} << 63);
  const u64 low = b & SC_TIE_LOW;
  const u64 d = low > SC_TIE ? low - SC_TIE : SC_TIE - low;
  return b >= SC_DECIDE_MIN && b < 0x7ff0000000000000u && d >= SC_TIE_GAP;
}

// The reduction and the evaluation, written once for a plain double and for
// the lanes below (any type V with +, -, * and the table lookup row_of), so
// that every lane performs exactly the scalar operations in the scalar order:
// the same roundings, hence the same bits.
template <typename V>
inline void sincos_core_v(const V& x, V* s, V* c) {
  const V t = x * V(INV_PIO128);
  const V b = t + V(0x1.8p52);
  const V kd = b - V(0x1.8p52);
  const V r = ((x - kd * V(PIO128_C1)) - kd * V(PIO128_C2)) - kd * V(PIO128_C3);
  V sa, ca;
  row_of(b, &sa, &ca);
  const V z = r * r;
  const V ps = z * (V(S3) + z * (V(S5) + z * V(S7)));
  const V pc = z * (V(C2) + z * (V(C4) + z * V(C6)));
  const V car = ca * r, sar = sa * r;
  *s = sa + (car + (sa * pc + car * ps));
  *c = ca - (sar + (sar * ps - ca * pc));
}

// ---------------------------------------------------------------------------
// Three angles at once (the Euler conversions take the sine and cosine of
// three angles per call). Four lanes, (x0, x1, x2, x2), run sincos_core_v
// side by side and then the scalar decision lane by lane; what they store and
// what they report decided is, lane by lane, exactly what sincos_fast does
// for that lane alone, and the caller finishes a lane that is not decided the
// scalar way.
//
// Packed double operations round each lane as the scalar ones do (the same
// IEEE operations in the same environment, no contraction), and a packed
// conversion to float rounds each lane as the scalar conversion does. On x86
// the four lanes are two SSE2 registers, or one AVX register where the
// processor has AVX (chosen at run time); other processors take sincos_fast
// three times.
#if defined(__SSE2__)
#define KALU7_ELEM_SINCOS_LANES 1

// The decision and the three cases of sincos_fast over the lanes of L, which
// provides +, -, *, row_of, and
//   L(x0, x1, x2)       the lanes (x0, x1, x2, x2),
//   abs(y)              |y| per lane,
//   below(y, bound)     y < bound per lane, as four 32-bit lanes of all ones
//                       or zeros (false for a NaN),
//   to_float(y)         each lane rounded to float,
//   far_from_tie(y)     sc_far_from_tie per lane, as below.
// The floats of lanes 0 to 2 go to lanes 0 to 2 of *s and *c. Returns
// sincos_fast's result bits of lane l in bit l (the sine) and bit 3 + l (the
// cosine), 63 when all are decided; the floats of lanes that are not decided
// are something else.
template <typename L>
inline unsigned sincos3_lanes(double x0, double x1, double x2, __m128* s, __m128* c) {
  const L x(x0, x1, x2);
  const L ax = abs(x);
  // Inside [SC_TINY, SC_LIMIT) the evaluation; below, float(x) and 1; the
  // rest (huge, infinite, NaN) is never decided here.
  const __m128i tiny = below(ax, SC_TINY);
  const __m128i inside = _mm_andnot_si128(tiny, below(ax, SC_LIMIT));
  L ys, yc;
  sincos_core_v(x, &ys, &yc);
  // sc_far_from_tie, per lane; where it holds the result is float(y).
  const __m128i ds = _mm_or_si128(_mm_and_si128(far_from_tie(ys), inside), tiny);
  const __m128i dc = _mm_or_si128(_mm_and_si128(far_from_tie(yc), inside), tiny);
  const __m128 tm = _mm_castsi128_ps(tiny);
  *s = _mm_or_ps(_mm_and_ps(tm, to_float(x)), _mm_andnot_ps(tm, to_float(ys)));
  *c = _mm_or_ps(_mm_and_ps(tm, _mm_set1_ps(1.0f)), _mm_andnot_ps(tm, to_float(yc)));
  const unsigned ms = static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(ds)));
  const unsigned mc = static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(dc)));
  return (ms & 7u) | (mc & 7u) << 3;
}

// sc_far_from_tie of the two lanes of y, as 32-bit masks in dwords 0 and 2
// (SSE2 compares 32-bit integers only: the distance to the midpoint fits in
// the low dword, the magnitude's test in the high one).
inline __m128i far_from_tie2(__m128d y) {
  const __m128i b = _mm_and_si128(_mm_castpd_si128(y), _mm_set1_epi64x(0x7fffffffffffffffLL));
  const __m128i d = _mm_sub_epi32(_mm_and_si128(b, _mm_set1_epi64x(static_cast<long long>(SC_TIE_LOW))),
                                  _mm_set1_epi64x(static_cast<long long>(SC_TIE)));
  const int gap = static_cast<int>(SC_TIE_GAP);
  const __m128i far = _mm_or_si128(_mm_cmpgt_epi32(d, _mm_set1_epi32(gap - 1)), _mm_cmpgt_epi32(_mm_set1_epi32(1 - gap), d));
  const __m128i big = _mm_and_si128(_mm_cmpgt_epi32(b, _mm_set1_epi32(static_cast<int>(SC_DECIDE_MIN >> 32) - 1)),
                                    _mm_cmplt_epi32(b, _mm_set1_epi32(0x7ff00000)));
  return _mm_and_si128(far, _mm_shuffle_epi32(big, _MM_SHUFFLE(3, 3, 1, 1)));
}

inline unsigned row_index(__m128i b) { return static_cast<unsigned>(_mm_cvtsi128_si32(b)) & 255u; }

// SSE2: lanes 0 and 1 in one register, lanes 2 and 3 in another.
struct sse2_lanes {
  __m128d lo, hi;
  sse2_lanes() = default;
  sse2_lanes(__m128d l, __m128d h) : lo(l), hi(h) {}
  sse2_lanes(double x0, double x1, double x2) : lo(_mm_set_pd(x1, x0)), hi(_mm_set1_pd(x2)) {}
  explicit sse2_lanes(double d) : lo(_mm_set1_pd(d)), hi(lo) {}
};
inline sse2_lanes operator+(const sse2_lanes& a, const sse2_lanes& b) {
  return {_mm_add_pd(a.lo, b.lo), _mm_add_pd(a.hi, b.hi)};
}
inline sse2_lanes operator-(const sse2_lanes& a, const sse2_lanes& b) {
  return {_mm_sub_pd(a.lo, b.lo), _mm_sub_pd(a.hi, b.hi)};
}
inline sse2_lanes operator*(const sse2_lanes& a, const sse2_lanes& b) {
  return {_mm_mul_pd(a.lo, b.lo), _mm_mul_pd(a.hi, b.hi)};
}
inline sse2_lanes abs(const sse2_lanes& y) {
  const __m128d sign = _mm_set1_pd(-0.0);
  return {_mm_andnot_pd(sign, y.lo), _mm_andnot_pd(sign, y.hi)};
}
inline __m128i below(const sse2_lanes& y, double bound) {
  const __m128d b = _mm_set1_pd(bound);
  const __m128 lo = _mm_castpd_ps(_mm_cmplt_pd(y.lo, b)), hi = _mm_castpd_ps(_mm_cmplt_pd(y.hi, b));
  return _mm_castps_si128(_mm_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0)));
}
inline __m128 to_float(const sse2_lanes& y) { return _mm_movelh_ps(_mm_cvtpd_ps(y.lo), _mm_cvtpd_ps(y.hi)); }
inline __m128i far_from_tie(const sse2_lanes& y) {
  return _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(far_from_tie2(y.lo)), _mm_castsi128_ps(far_from_tie2(y.hi)),
                                         _MM_SHUFFLE(2, 0, 2, 0)));
}
// row_of per lane, from the low 32 bits of each lane's rounding sum.
inline void row_of(const sse2_lanes& b, sse2_lanes* sa, sse2_lanes* ca) {
  const __m128i bl = _mm_castpd_si128(b.lo), bh = _mm_castpd_si128(b.hi);
  const double* r0 = SINCOS_K256[row_index(bl)];
  const double* r1 = SINCOS_K256[row_index(_mm_unpackhi_epi64(bl, bl))];
  const double* r2 = SINCOS_K256[row_index(bh)];
  const double* r3 = SINCOS_K256[row_index(_mm_unpackhi_epi64(bh, bh))];
  sa->lo = _mm_loadh_pd(_mm_load_sd(r0), r1);
  sa->hi = _mm_loadh_pd(_mm_load_sd(r2), r3);
  ca->lo = _mm_loadh_pd(_mm_load_sd(r0 + 2), r1 + 2);
  ca->hi = _mm_loadh_pd(_mm_load_sd(r2 + 2), r3 + 2);
}

// AVX: the four lanes in one register, for GCC on x86-64 outside Windows
// (whose 64-bit ABI does not keep the stack aligned for AVX spills). The
// functions below are compiled for AVX; a caller instantiates the templates
// above with avx_lanes inside a function of its own compiled for AVX (with
// flatten, so that everything is inlined there), and calls that only after
// has_avx(), which asks the processor and the system (which must save the
// wider registers).
//
// Only in optimised builds: there flatten inlines everything. Unoptimised,
// the helpers below would stay functions of their own, compiled for AVX and
// called from code that is not, which passes and returns their vectors
// differently (in memory rather than in registers).
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && !defined(_WIN32) && defined(__OPTIMIZE__)
#define KALU7_ELEM_SINCOS_AVX 1
#pragma GCC push_options
#pragma GCC target("avx")

struct avx_lanes {
  __m256d v;
  avx_lanes() = default;
  explicit avx_lanes(__m256d m) : v(m) {}
  avx_lanes(double x0, double x1, double x2) : v(_mm256_set_pd(x2, x2, x1, x0)) {}
  explicit avx_lanes(double d) : v(_mm256_set1_pd(d)) {}
};
inline avx_lanes operator+(const avx_lanes& a, const avx_lanes& b) { return avx_lanes(_mm256_add_pd(a.v, b.v)); }
inline avx_lanes operator-(const avx_lanes& a, const avx_lanes& b) { return avx_lanes(_mm256_sub_pd(a.v, b.v)); }
inline avx_lanes operator*(const avx_lanes& a, const avx_lanes& b) { return avx_lanes(_mm256_mul_pd(a.v, b.v)); }
inline avx_lanes abs(const avx_lanes& y) { return avx_lanes(_mm256_andnot_pd(_mm256_set1_pd(-0.0), y.v)); }
inline __m128i below(const avx_lanes& y, double bound) {
  const __m256d m = _mm256_cmp_pd(y.v, _mm256_set1_pd(bound), _CMP_LT_OQ);
  const __m128 lo = _mm_castpd_ps(_mm256_castpd256_pd128(m)), hi = _mm_castpd_ps(_mm256_extractf128_pd(m, 1));
  return _mm_castps_si128(_mm_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0)));
}
inline __m128 to_float(const avx_lanes& y) { return _mm256_cvtpd_ps(y.v); }
inline __m128i far_from_tie(const avx_lanes& y) {
  const __m128i lo = far_from_tie2(_mm256_castpd256_pd128(y.v)), hi = far_from_tie2(_mm256_extractf128_pd(y.v, 1));
  return _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(lo), _mm_castsi128_ps(hi), _MM_SHUFFLE(2, 0, 2, 0)));
}
inline void row_of(const avx_lanes& b, avx_lanes* sa, avx_lanes* ca) {
  // The four lanes' low 32 bits side by side, k mod 256, and the offsets of
  // the rows (four doubles a row) in one go.
  const __m128 lo = _mm_castpd_ps(_mm256_castpd256_pd128(b.v)), hi = _mm_castpd_ps(_mm256_extractf128_pd(b.v, 1));
  const __m128i k = _mm_and_si128(_mm_castps_si128(_mm_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0))), _mm_set1_epi32(255));
  const __m128i at = _mm_slli_epi32(k, 2);
  const double* t = &SINCOS_K256[0][0];
  const double* r0 = t + static_cast<unsigned>(_mm_cvtsi128_si32(at));
  const double* r1 = t + static_cast<unsigned>(_mm_extract_epi32(at, 1));
  const double* r2 = t + static_cast<unsigned>(_mm_extract_epi32(at, 2));
  const double* r3 = t + static_cast<unsigned>(_mm_extract_epi32(at, 3));
  const __m128d s01 = _mm_loadh_pd(_mm_load_sd(r0), r1), s23 = _mm_loadh_pd(_mm_load_sd(r2), r3);
  const __m128d c01 = _mm_loadh_pd(_mm_load_sd(r0 + 2), r1 + 2), c23 = _mm_loadh_pd(_mm_load_sd(r2 + 2), r3 + 2);
  sa->v = _mm256_insertf128_pd(_mm256_castpd128_pd256(s01), s23, 1);
  ca->v = _mm256_insertf128_pd(_mm256_castpd128_pd256(c01), c23, 1);
}

#pragma GCC pop_options

inline bool has_avx() { return __builtin_cpu_supports("avx"); }
#endif

#if KALU7_FP_ENV_EVEX
// AVX-512: the sines in lanes 0-3 and the cosines in lanes 4-7 of one
// 512-bit register, every rounding operation an instruction with embedded
// rounding to nearest and no exceptions ({rn-sae}, fp_env.h), so that the
// lanes give the default environment's bits in any rounding direction and
// with any exception unmasked (flush-to-zero and denormals-are-zero still
// act: the caller asks fp_env::subnormals_kept() before it trusts them).
//
// x holds (x0, x1, x2, x3) twice, each a float widened to double (the Euler
// conversions' angles and half angles), x3 taking x2's row of the table: its
// lanes are x2's where x3 = x2, and are not to be looked at otherwise. The
// reduction runs in both halves alike; the two polynomials share one
// evaluation, ps in the low half and pc in the high one; the table gives
// A = (sa | ca), and with B the halves exchanged, (ca | sa), the low half
// evaluates
//   sa + (ca r + (sa pc + (ca r) ps))
// and the high half
//   ca - (sa r + ((sa r) ps - ca pc))
// as ca + -(sa r + (-(ca pc) + (sa r) ps)): a difference is the sum with
// the negated operand, bit for bit (IEEE defines it so), and a product with
// a negated factor is the negated product, so each half performs the scalar
// operations of sincos_core_v on the same operands.
//
// Returns the decided lanes (bit l: lane l), decided as sincos_fast decides
// its one argument, and in *out the eight floats, exactly sincos_fast's
// where decided.
#define KALU7_ELEM_SINCOS_EVEX 1
KALU7_EVEX_WARNINGS_OFF
[[gnu::always_inline, gnu::target("avx512f")]] inline __mmask8 sincos3_lanes_evex(__m512d x, __m256* out) {
  const __m512i magnitude = _mm512_and_si512(_mm512_castpd_si512(x), _mm512_set1_epi64(0x7fffffffffffffffLL));
  // On the bits, as unsigned integers: NaN compares above every bound.
  const __mmask8 tiny = _mm512_cmplt_epu64_mask(magnitude, _mm512_set1_epi64(static_cast<long long>(bits_of(SC_TINY))));
  const __mmask8 inside = static_cast<__mmask8>(
      _mm512_cmplt_epu64_mask(magnitude, _mm512_set1_epi64(static_cast<long long>(bits_of(SC_LIMIT)))) & ~tiny);
  const __m512d t = _mm512_mul_round_pd(x, _mm512_set1_pd(INV_PIO128), KALU7_EVEX_RN);
  const __m512d b = _mm512_add_round_pd(t, _mm512_set1_pd(0x1.8p52), KALU7_EVEX_RN);
  const __m512d kd = _mm512_sub_round_pd(b, _mm512_set1_pd(0x1.8p52), KALU7_EVEX_RN);
  __m512d r = _mm512_sub_round_pd(x, _mm512_mul_round_pd(kd, _mm512_set1_pd(PIO128_C1), KALU7_EVEX_RN), KALU7_EVEX_RN);
  r = _mm512_sub_round_pd(r, _mm512_mul_round_pd(kd, _mm512_set1_pd(PIO128_C2), KALU7_EVEX_RN), KALU7_EVEX_RN);
  r = _mm512_sub_round_pd(r, _mm512_mul_round_pd(kd, _mm512_set1_pd(PIO128_C3), KALU7_EVEX_RN), KALU7_EVEX_RN);
  // Rows k mod 256 of lanes 0 to 2 (lane 3 takes lane 2's), two of them in
  // one register and the third in both halves of another: sa in the low
  // half of a, ca in the high.
  const __m512i k = _mm512_and_si512(_mm512_castpd_si512(b), _mm512_set1_epi64(255));
  const __m128i k01 = _mm512_castsi512_si128(k);
  const double* r0 = SINCOS_K256[static_cast<unsigned long long>(_mm_cvtsi128_si64(k01))];
  const double* r1 = SINCOS_K256[static_cast<unsigned long long>(_mm_extract_epi64(k01, 1))];
  const double* r2 = SINCOS_K256[static_cast<unsigned long long>(_mm_cvtsi128_si64(_mm512_extracti32x4_epi32(k, 1)))];
  const __m512d rows01 = _mm512_insertf64x4(_mm512_castpd256_pd512(_mm256_loadu_pd(r0)), _mm256_loadu_pd(r1), 1);
  const __m512d rows22 = _mm512_broadcast_f64x4(_mm256_loadu_pd(r2));
  const __m512d a = _mm512_permutex2var_pd(rows01, _mm512_setr_epi64(0, 4, 8, 8, 2, 6, 10, 10), rows22);
  const __m512d z = _mm512_mul_round_pd(r, r, KALU7_EVEX_RN);
  const __m512d k3 = _mm512_set_pd(C2, C2, C2, C2, S3, S3, S3, S3);
  const __m512d k5 = _mm512_set_pd(C4, C4, C4, C4, S5, S5, S5, S5);
  const __m512d k7 = _mm512_set_pd(C6, C6, C6, C6, S7, S7, S7, S7);
  __m512d poly = _mm512_add_round_pd(k5, _mm512_mul_round_pd(z, k7, KALU7_EVEX_RN), KALU7_EVEX_RN);
  poly = _mm512_add_round_pd(k3, _mm512_mul_round_pd(z, poly, KALU7_EVEX_RN), KALU7_EVEX_RN);
  poly = _mm512_mul_round_pd(z, poly, KALU7_EVEX_RN);  // (ps | pc)
  const __m512d ps = _mm512_shuffle_f64x2(poly, poly, _MM_SHUFFLE(1, 0, 1, 0));
  const __m512d pc = _mm512_shuffle_f64x2(poly, poly, _MM_SHUFFLE(3, 2, 3, 2));
  const __m512i high_sign = _mm512_set_epi64(INT64_MIN, INT64_MIN, INT64_MIN, INT64_MIN, 0, 0, 0, 0);
  const __m512d br = _mm512_mul_round_pd(_mm512_shuffle_f64x2(a, a, _MM_SHUFFLE(1, 0, 3, 2)), r, KALU7_EVEX_RN);
  const __m512d an = _mm512_castsi512_pd(_mm512_xor_si512(_mm512_castpd_si512(a), high_sign));
  const __m512d u = _mm512_add_round_pd(_mm512_mul_round_pd(an, pc, KALU7_EVEX_RN),
                                        _mm512_mul_round_pd(br, ps, KALU7_EVEX_RN), KALU7_EVEX_RN);
  const __m512d v = _mm512_add_round_pd(br, u, KALU7_EVEX_RN);
  __m512d y = _mm512_add_round_pd(a, _mm512_castsi512_pd(_mm512_xor_si512(_mm512_castpd_si512(v), high_sign)),
                                  KALU7_EVEX_RN);
  // Below SC_TINY: x and 1, exactly floats, with no error to allow for.
  y = _mm512_mask_blend_pd(tiny, y, _mm512_mask_blend_pd(0xf0, x, _mm512_set1_pd(1.0)));
  // sc_far_from_tie per lane, on the bits (a tiny lane's y, x or 1, is
  // decided whatever they say); the result is float(y). Its magnitude test
  // is left out: these lanes take floats only, and no float of the band has
  // a sine or cosine below 2^-27.9 in magnitude (the tests run every float
  // of the band through these lanes and the scalar rule, which has the test).
  const __m512i low = _mm512_and_si512(_mm512_castpd_si512(y), _mm512_set1_epi64(SC_TIE_LOW));
  const __m512i dist = _mm512_abs_epi64(_mm512_sub_epi64(low, _mm512_set1_epi64(SC_TIE)));
  const __mmask8 same = _mm512_cmpge_epu64_mask(dist, _mm512_set1_epi64(SC_TIE_GAP));
  *out = _mm512_cvt_roundpd_ps(y, KALU7_EVEX_RN);
  return static_cast<__mmask8>((static_cast<unsigned>(same) & inside) | tiny);
}
KALU7_EVEX_WARNINGS_ON
#endif

// Lanes 0 to 2 of v into three floats.
inline void store3(__m128 v, float out[3]) {
  _mm_storel_pi(reinterpret_cast<__m64*>(out), v);
  _mm_store_ss(out + 2, _mm_movehl_ps(v, v));
}
#endif  // __SSE2__

}  // namespace kalu7_elem

#endif
