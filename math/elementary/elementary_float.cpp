// Sines, cosines, arc tangents and arc cosines rounded to float: the exact
// bits of (float)cr_f(x), faster (see elementary_float.h).
//
// A float keeps 24 bits, so an approximation y of f(x) in plain double
// arithmetic, good to about 2^-50, almost always tells which float
// (float)RN_d(f(x)) is, RN_d being rounding to the nearest double, as cr_f
// does. Each fast path below computes such a y together with a bound err,
// proven in the comments, such that the exact value lies in
// [y - err, y + err]; then decides:
//
//   lo = RN_d(y - err), hi = RN_d(y + err)   (the two double operations)
//   if float(lo) and float(hi) are the same float, that float is the result.
//
// Why: rounding to nearest, to double and to float alike, never reverses an
// order. f(x) lies between y - err and y + err, so RN_d(f(x)) lies between lo
// and hi, and float(RN_d(f(x))) between float(lo) and float(hi); when those
// are one float, float(RN_d(f(x))) = (float)cr_f(x) is that float. This is the
// double rounding itself, not the float nearest f(x): the case where RN_d(f(x))
// falls exactly on a midpoint between two floats (and then rounds to even) is
// covered as well, since lo and hi would then lie on both sides of the
// midpoint or on it. The floats are compared by their bits, so that -0 and +0
// count as different. The test fails, and the caller takes cr_f, only when
// some float midpoint lies within about err of y: for err = 2^-49 |y|, about
// 2^-25 of all arguments.
//
// Every err below is the proven bound multiplied by at least 1.5, which also
// covers the rounding of err's own computation (one product by a power of
// two, exact, and at most one sum, off by 2^-53 of itself).
//
// No fused multiply-add: each bound assumes every product and sum rounded on
// its own (see the pragmas), and so do the bits that the geometry promises.

#if defined(__clang__)
#pragma clang fp contract(off)
#elif defined(__GNUC__)
#pragma GCC optimize("fp-contract=off")
#endif

#include "elementary_float.h"

#include "elementary_impl.h"
#include "elementary_paths.h"
#include "elementary_tables.h"
#include "fp_check.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace kalu7_elem {
namespace {

inline std::uint32_t float_bits(float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

// The decision described at the top of this file.
inline bool decide(double y, double err, float* out) {
  const float lo = static_cast<float>(y - err);
  const float hi = static_cast<float>(y + err);
  if (float_bits(lo) != float_bits(hi)) return false;
  *out = lo;
  return true;
}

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

struct sin_cos {
  double s, c;
};

inline sin_cos sincos_core(double x) {
  sin_cos p;
  sincos_core_v(x, &p.s, &p.c);
  return p;
}

inline double sc_err(double y) { return SC_ERR_REL * fabs_(y) + SC_ERR_ABS; }

// ---------------------------------------------------------------------------
// The arc tangent and arc sine cores, for q in [0, 1] and [0, 1/2]: with
// c = i/64 the nearest 64th and h = q - c (exact: Sterbenz for i >= 1, since
// c/2 <= q <= 2c, and h = q for i = 0), |h| <= 2^-7, and
//   f(c + h) ~ a0 + a1 h + P(h),  P(h) = h^2 (a2 + a3 h + ... + a8 h^6),
// the Taylor expansion about c read from the correctly rounded functions'
// tables (a0 as a double-double, a1 and the rest as doubles), evaluated as
//   y0 = a0hi + (a1 h + (a0lo + P)).
// Truncation after degree 8: the tables' a9 and a10 (and |a_k| <= 1/k beyond
// them) leave at most 2^-59.1 |y| for atan; for asin a9..a12 leave at most
// 2^-59.5 |y|, the terms beyond them less than 2^-75 |y|. (Row 0: atan h and
// asin h, whose rests are below 2^-59 |h|.)
// Errors, for i >= 1 (then |y0| >= f(1/128) > 2^-7.01 and, over every row,
// |a1 h| <= 1.0002 |y0|):
//   a1 rounded to double, RN(a1 h) and the sum a1 h + (...): 3u |a1 h|;
//   P: its coefficients and its 12 operations, with sum |a_k h^k| < 2^-15.3:
//      below 12u 2^-15.3 < 2^-64.7; the sum a0lo + P: 2^-68;
//   the truncation: 2^-59.1 |y0|; the last sum: u |y0|.
//   In all below 4.01u |y0| + 2^-64.5 + 2^-59.1 |y0| < 2^-50.9 |y0|.
// For i = 0 (a0 = 0, a1 = 1): y0 = h + P, P below 2^-15 |h| and off by 2^-50
// of itself: u |y0| + 2^-59 |y0|. (Where h^4 underflows, for the tiniest h of
// atan2, the loss is below 2^-1070, nothing beside |h| >= 2^-277.)
// So |y0 - f(q)| < 2^-50.9 |f(q)| for both functions.
//
// c comes from one rounding, c = RN(q + 1.5 * 2^46) - 1.5 * 2^46 (ulp 2^-6 at
// that magnitude: the nearest 64th, ties to even), i = 64 c from the sum's low
// bits. The row is held to the table's last, LAST: these functions also run
// in the caller's floating-point environment (see elementary_paths.h), where
// a quotient rounded upwards may pass 1 and a denormal flushed to zero gives
// 0/0; the result is then wrong, never a read outside the table.
template <unsigned LAST>
inline unsigned nearest_64th(double q, double* h) {
  const double b = q + 0x1.8p46;
  *h = q - (b - 0x1.8p46);
  const unsigned i = static_cast<unsigned>(bits_of(b)) & 0x7fu;
  return i < LAST ? i : LAST;
}

constexpr unsigned ATAN_LAST = sizeof ATAN_POLY / sizeof ATAN_POLY[0] - 1;
constexpr unsigned ASIN_LAST = sizeof ASIN_POLY / sizeof ASIN_POLY[0] - 1;

inline double taylor8(const double* t, double h) {
  const double h2 = h * h;
  const double h4 = h2 * h2;
  const double p = h2 * (((t[4] + h * t[5]) + h2 * (t[6] + h * t[7])) + h4 * ((t[8] + h * t[9]) + h2 * t[10]));
  return t[0] + (t[2] * h + (t[1] + p));
}

inline double atan_core(double q) {
  double h;
  const unsigned i = nearest_64th<ATAN_LAST>(q, &h);
  return taylor8(ATAN_POLY[i], h);
}

inline double asin_core(double q) {
  double h;
  const unsigned i = nearest_64th<ASIN_LAST>(q, &h);
  return taylor8(ASIN_POLY[i], h);
}


// ---------------------------------------------------------------------------
// atan2 of two finite nonzero floats. With n = min(|y|, |x|), d = max,
//   atan2(y, x) = +-(B + sb atan(n/d)),
// B and sb by the quadrant and by which of |y|, |x| is larger (tables below),
// the sign that of y. q = RN(n/d) lies in [2^-277, 1], far inside double's
// normal range, and is within u of n/d, which moves the arc tangent by at most
// u q / (1 + q^2) <= u atan q. So y0 = atan_core(q) is within
// 2^-50.9 + 2^-53 < 2^-50.6 of atan(n/d), relative. Then
//   r = Bhi + (sb y0 + Blo)
// (B as a double-double, within 2^-107): for B = 0, r = y0 exactly; otherwise
// the two sums add u |y0| + u |r|, and |y0| <= pi/4 <= |r|, so
//   |r - atan2(y, x)| <= (2^-50.6 + 2^-52) |r| < 2^-50.1 |r|.
// The bound used: 2^-49 |r|. Zeros, infinities and NaN go to kalu7_cr_atan2.
constexpr double AT_ERR_REL = 0x1p-49;
// Indexed by 2 * (x < 0) + (|y| > |x|): atan q, pi/2 - atan q, pi - atan q,
// pi/2 + atan q.
constexpr double ATAN2_B_HI[4] = {0.0, PIO2.hi, PI.hi, PIO2.hi};
constexpr double ATAN2_B_LO[4] = {0.0, PIO2.lo, PI.lo, PIO2.lo};
constexpr double ATAN2_SB[4] = {1.0, -1.0, -1.0, 1.0};
constexpr double SIGN[2] = {1.0, -1.0};

// ---------------------------------------------------------------------------
// acos of a float x with |x| < 1 (the rest goes to kalu7_cr_acos: +-1, which the
// clamp also gives for everything beyond, and NaN).
//   |x| <= 1/2:  acos x = pi/2 - asin x = pi/2 -+ asin |x|;
//   |x| > 1/2:   with t = sqrt((1 - |x|)/2) in [2^-13, 1/2],
//                acos x = 2 asin t (x > 0) or pi - 2 asin t (x < 0).
// (1 - |x|)/2 is exact (Sterbenz, then a halving of a number >= 2^-24), and
// th = RN(sqrt) is within u of t, which moves asin by at most
// u t / sqrt(1 - t^2) <= 1.155u asin t. So y0 = asin_core(q) is within
// 2^-50.9 + 1.155u < 2^-50.5 of asin, relative, and
//   r = Bhi + (m y0 + Blo)
// with m = -+1, 2 or -2 (exact products) and B = pi/2, 0 or pi as
// double-doubles: for B = 0, r = 2 y0 exactly; otherwise |r| >= pi/3 >= |y0|
// (|x| <= 1/2) or |r| >= 2pi/3 >= 2|y0| (x < -1/2), and the sums add
// u |m y0| + u |r|:
//   |r - acos x| < (2^-50.5 + 2^-52) |r| < 2^-50 |r|.
// The bound used: 2^-49 |r|.
constexpr double AC_ERR_REL = 0x1p-49;
// Indexed by 2 * (|x| > 1/2) + (x < 0).
constexpr double ACOS_B_HI[4] = {PIO2.hi, PIO2.hi, 0.0, PI.hi};
constexpr double ACOS_B_LO[4] = {PIO2.lo, PIO2.lo, 0.0, PI.lo};
constexpr double ACOS_M[4] = {-1.0, 1.0, 2.0, -2.0};

inline bool sin_fast(double x, float* out) {
  const double ax = fabs_(x);
  if (!(ax < SC_LIMIT)) return false;  // NaN too
  if (ax < SC_TINY) {
    *out = static_cast<float>(x);
    return true;
  }
  const double s = sincos_core(x).s;
  return decide(s, sc_err(s), out);
}

inline bool cos_fast(double x, float* out) {
  const double ax = fabs_(x);
  if (!(ax < SC_LIMIT)) return false;
  if (ax < SC_TINY) {
    *out = 1.0f;
    return true;
  }
  const double c = sincos_core(x).c;
  return decide(c, sc_err(c), out);
}

inline unsigned sincos_fast(double x, float* s, float* c) {
  const double ax = fabs_(x);
  if (!(ax < SC_LIMIT)) return 0;
  if (ax < SC_TINY) {
    *s = static_cast<float>(x);
    *c = 1.0f;
    return 3;
  }
  const sin_cos p = sincos_core(x);
  unsigned done = 0;
  if (decide(p.s, sc_err(p.s), s)) done |= 1;
  if (decide(p.c, sc_err(p.c), c)) done |= 2;
  return done;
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
//   to_float(y)         each lane rounded to float.
// Returns sincos_fast's result bits of lane l in bits 2l and 2l + 1; the
// floats of lanes that are not decided are something else.
template <typename L>
inline unsigned sincos3_lanes(double x0, double x1, double x2, float s[3], float c[3]) {
  const L x(x0, x1, x2);
  const L ax = abs(x);
  // Inside [SC_TINY, SC_LIMIT) the evaluation; below, float(x) and 1; the
  // rest (huge, infinite, NaN) is never decided here.
  const __m128i tiny = below(ax, SC_TINY);
  const __m128i inside = _mm_andnot_si128(tiny, below(ax, SC_LIMIT));
  L ys, yc;
  sincos_core_v(x, &ys, &yc);
  // decide() with sc_err(), per lane.
  const L es = L(SC_ERR_REL) * abs(ys) + L(SC_ERR_ABS);
  const L ec = L(SC_ERR_REL) * abs(yc) + L(SC_ERR_ABS);
  const __m128 ls = to_float(ys - es), hs = to_float(ys + es);
  const __m128 lc = to_float(yc - ec), hc = to_float(yc + ec);
  const __m128i same_s = _mm_cmpeq_epi32(_mm_castps_si128(ls), _mm_castps_si128(hs));
  const __m128i same_c = _mm_cmpeq_epi32(_mm_castps_si128(lc), _mm_castps_si128(hc));
  const __m128i ds = _mm_or_si128(_mm_and_si128(same_s, inside), tiny);
  const __m128i dc = _mm_or_si128(_mm_and_si128(same_c, inside), tiny);
  const __m128 tm = _mm_castsi128_ps(tiny);
  const __m128 vs = _mm_or_ps(_mm_and_ps(tm, to_float(x)), _mm_andnot_ps(tm, ls));
  const __m128 vc = _mm_or_ps(_mm_and_ps(tm, _mm_set1_ps(1.0f)), _mm_andnot_ps(tm, lc));
  _mm_storel_pi(reinterpret_cast<__m64*>(s), vs);
  _mm_store_ss(s + 2, _mm_movehl_ps(vs, vs));
  _mm_storel_pi(reinterpret_cast<__m64*>(c), vc);
  _mm_store_ss(c + 2, _mm_movehl_ps(vc, vc));
  // The sine's bit of lane l to bit 2l, the cosine's to bit 2l + 1.
  const unsigned ms = static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(ds)));
  const unsigned mc = static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(dc)));
  return ((ms & 1u) | (ms & 2u) << 1 | (ms & 4u) << 2) | ((mc & 1u) << 1 | (mc & 2u) << 2 | (mc & 4u) << 3);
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

inline unsigned sincos3_fast_sse2(double x0, double x1, double x2, float s[3], float c[3]) {
  return sincos3_lanes<sse2_lanes>(x0, x1, x2, s, c);
}

// AVX: the four lanes in one register, for GCC on x86-64 outside Windows
// (whose 64-bit ABI does not keep the stack aligned for AVX spills). The
// functions below are compiled for AVX, and only called after the processor
// (and the system, which must save the wider registers) has been asked.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && !defined(_WIN32)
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
inline void row_of(const avx_lanes& b, avx_lanes* sa, avx_lanes* ca) {
  const __m128i bl = _mm_castpd_si128(_mm256_castpd256_pd128(b.v));
  const __m128i bh = _mm_castpd_si128(_mm256_extractf128_pd(b.v, 1));
  const double* r0 = SINCOS_K256[row_index(bl)];
  const double* r1 = SINCOS_K256[row_index(_mm_unpackhi_epi64(bl, bl))];
  const double* r2 = SINCOS_K256[row_index(bh)];
  const double* r3 = SINCOS_K256[row_index(_mm_unpackhi_epi64(bh, bh))];
  const __m128d s01 = _mm_loadh_pd(_mm_load_sd(r0), r1), s23 = _mm_loadh_pd(_mm_load_sd(r2), r3);
  const __m128d c01 = _mm_loadh_pd(_mm_load_sd(r0 + 2), r1 + 2), c23 = _mm_loadh_pd(_mm_load_sd(r2 + 2), r3 + 2);
  sa->v = _mm256_insertf128_pd(_mm256_castpd128_pd256(s01), s23, 1);
  ca->v = _mm256_insertf128_pd(_mm256_castpd128_pd256(c01), c23, 1);
}

// flatten: the template and the generic core are inlined here, and so
// compiled for AVX like everything they call.
[[gnu::flatten, gnu::noinline]] unsigned sincos3_fast_avx(double x0, double x1, double x2, float s[3],
                                                         float c[3]) {
  return sincos3_lanes<avx_lanes>(x0, x1, x2, s, c);
}

#pragma GCC pop_options

inline bool has_avx() { return __builtin_cpu_supports("avx"); }
#endif

inline unsigned sincos3_fast(double x0, double x1, double x2, float s[3], float c[3]) {
#if defined(KALU7_ELEM_SINCOS_AVX)
  if (has_avx()) return sincos3_fast_avx(x0, x1, x2, s, c);
#endif
  return sincos3_fast_sse2(x0, x1, x2, s, c);
}
#else
inline unsigned sincos3_fast(double x0, double x1, double x2, float s[3], float c[3]) {
  return sincos_fast(x0, s, c) | (sincos_fast(x1, s + 1, c + 1) << 2) | (sincos_fast(x2, s + 2, c + 2) << 4);
}
#endif

inline bool atan2_fast(float y, float x, float* out) {
  const std::uint32_t uy = float_bits(y), ux = float_bits(x);
  const std::uint32_t my = uy & 0x7fffffffu, mx = ux & 0x7fffffffu;
  // Zero, infinity or NaN: one unsigned comparison each.
  if (my - 1u >= 0x7f7fffffu || mx - 1u >= 0x7f7fffffu) return false;
  const double ay = std::fabs(static_cast<double>(y)), ax = std::fabs(static_cast<double>(x));
  const unsigned swap = ay > ax ? 1u : 0u;
  const double n = swap ? ax : ay;
  const double d = swap ? ay : ax;
  const double y0 = atan_core(n / d);
  const unsigned idx = ((ux >> 31) << 1) | swap;
  const double r = SIGN[uy >> 31] * (ATAN2_B_HI[idx] + (ATAN2_SB[idx] * y0 + ATAN2_B_LO[idx]));
  return decide(r, AT_ERR_REL * fabs_(r), out);
}

inline bool acos_clamped_fast(float x, float* out) {
  const double xd = static_cast<double>(x);
  const double ax = fabs_(xd);
  if (!(ax < 1.0)) return false;
  const unsigned big = ax > 0.5 ? 1u : 0u;
  const double q = big ? std::sqrt((1.0 - ax) * 0.5) : ax;
  const double y0 = asin_core(q);
  const unsigned idx = (big << 1) | (float_bits(x) >> 31);
  const double r = ACOS_B_HI[idx] + (ACOS_M[idx] * y0 + ACOS_B_LO[idx]);
  return decide(r, AC_ERR_REL * fabs_(r), out);
}

}  // namespace

float sin_float(double x) {
  float f;
  if (sin_fast(x, &f)) return f;
  return static_cast<float>(sin_unguarded(x));
}

float cos_float(double x) {
  float f;
  if (cos_fast(x, &f)) return f;
  return static_cast<float>(cos_unguarded(x));
}

namespace {
// What sincos_fast left undone, done by the correctly rounded functions.
void sincos_finish(double x, unsigned done, float* s, float* c) {
  if (done == 0) {  // outside the domain, mostly: one reduction for both
    double sd, cd;
    sincos_unguarded(x, &sd, &cd);
    *s = static_cast<float>(sd);
    *c = static_cast<float>(cd);
    return;
  }
  if (!(done & 1)) *s = static_cast<float>(sin_unguarded(x));
  if (!(done & 2)) *c = static_cast<float>(cos_unguarded(x));
}
}  // namespace

void sincos_float(double x, float* s, float* c) {
  const unsigned done = sincos_fast(x, s, c);
  if (done != 3) sincos_finish(x, done, s, c);
}

void sincos3_float(double x0, double x1, double x2, float s[3], float c[3]) {
  const unsigned done = sincos3_fast(x0, x1, x2, s, c);
  if (done == 63u) return;
  // A lane the fast path did not decide takes the scalar way alone.
  if ((done & 3u) != 3u) sincos_finish(x0, done & 3u, s, c);
  if ((done >> 2 & 3u) != 3u) sincos_finish(x1, done >> 2 & 3u, s + 1, c + 1);
  if ((done >> 4 & 3u) != 3u) sincos_finish(x2, done >> 4 & 3u, s + 2, c + 2);
}

float atan2_float(float y, float x) {
  float f;
  if (atan2_fast(y, x, &f)) return f;
  return static_cast<float>(atan2_unguarded(static_cast<double>(y), static_cast<double>(x)));
}

float acos_clamped_float(float x) {
  float f;
  if (acos_clamped_fast(x, &f)) return f;
  double c = static_cast<double>(x);
  if (c > 1.0) c = 1.0;
  if (c < -1.0) c = -1.0;
  return static_cast<float>(acos_unguarded(c));
}

bool sin_float_fast(double x, float* out) { return sin_fast(x, out); }
bool cos_float_fast(double x, float* out) { return cos_fast(x, out); }
unsigned sincos_float_fast(double x, float* s, float* c) { return sincos_fast(x, s, c); }
unsigned sincos3_float_fast(double x0, double x1, double x2, float s[3], float c[3]) {
  return sincos3_fast(x0, x1, x2, s, c);
}
bool sincos3_lanes_available(sincos_lanes kind) {
  switch (kind) {
    case sincos_lanes::scalar:
      return true;
    case sincos_lanes::sse2:
#if defined(KALU7_ELEM_SINCOS_LANES)
      return true;
#else
      return false;
#endif
    case sincos_lanes::avx:
#if defined(KALU7_ELEM_SINCOS_AVX)
      return has_avx();
#else
      return false;
#endif
  }
  return false;
}
unsigned sincos3_float_fast_on(sincos_lanes kind, double x0, double x1, double x2, float s[3], float c[3]) {
#if defined(KALU7_ELEM_SINCOS_AVX)
  if (kind == sincos_lanes::avx && has_avx()) return sincos3_fast_avx(x0, x1, x2, s, c);
#endif
#if defined(KALU7_ELEM_SINCOS_LANES)
  if (kind == sincos_lanes::sse2) return sincos3_fast_sse2(x0, x1, x2, s, c);
#endif
  (void)kind;
  return sincos_fast(x0, s, c) | (sincos_fast(x1, s + 1, c + 1) << 2) | (sincos_fast(x2, s + 2, c + 2) << 4);
}
bool atan2_float_fast(float y, float x, float* out) { return atan2_fast(y, x, out); }
bool acos_clamped_float_fast(float x, float* out) { return acos_clamped_fast(x, out); }

}  // namespace kalu7_elem
