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
// Sine and cosine ask the same question without arithmetic: whether y's
// bits put it 17 double ulps or more from the nearest midpoint between
// floats, more than their proven bound allows (sc_far_from_tie, in
// elementary_sincos_lanes.h, which their lanes share).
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
#include "elementary_sincos_lanes.h"
#include "elementary_tables.h"
#include "fp_check.h"

#include <cmath>
#include <cstdint>
#include <cstring>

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
// Sine and cosine, for 2^-27 <= |x| < SC_LIMIT: the reduction, the
// evaluation and their error bound are in elementary_sincos_lanes.h, which
// has them for one argument and for several side by side.

struct sin_cos {
  double s, c;
};

inline sin_cos sincos_core(double x) {
  sin_cos p;
  sincos_core_v(x, &p.s, &p.c);
  return p;
}

// Sine and cosine decide on y's bits instead (sc_far_from_tie, in
// elementary_sincos_lanes.h, with the argument): the same question for their
// bound, asked without arithmetic, as their lanes ask it.
inline bool decide_sc(double y, float* out) {
  if (!sc_far_from_tie(y)) return false;
  *out = static_cast<float>(y);
  return true;
}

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
  return decide_sc(s, out);
}

inline bool cos_fast(double x, float* out) {
  const double ax = fabs_(x);
  if (!(ax < SC_LIMIT)) return false;
  if (ax < SC_TINY) {
    *out = 1.0f;
    return true;
  }
  const double c = sincos_core(x).c;
  return decide_sc(c, out);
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
  if (decide_sc(p.s, s)) done |= 1;
  if (decide_sc(p.c, c)) done |= 2;
  return done;
}

// The result bits of three lanes, sincos_fast's two bits of lane l as bit l
// (the sine) and bit 3 + l (the cosine); all decided is 63.
inline unsigned lane_bits(unsigned d0, unsigned d1, unsigned d2) {
  return (d0 & 1u) | (d1 & 1u) << 1 | (d2 & 1u) << 2 | (d0 & 2u) << 2 | (d1 & 2u) << 3 | (d2 & 2u) << 4;
}
// Lane l's two bits back in sincos_fast's form.
inline unsigned lane_done(unsigned bits, int l) { return (bits >> l & 1u) | (bits >> (2 + l) & 2u); }

inline unsigned sincos3_scalar(double x0, double x1, double x2, float s[3], float c[3]) {
  const unsigned d0 = sincos_fast(x0, s, c);
  const unsigned d1 = sincos_fast(x1, s + 1, c + 1);
  const unsigned d2 = sincos_fast(x2, s + 2, c + 2);
  return lane_bits(d0, d1, d2);
}

// ---------------------------------------------------------------------------
// Three angles at once: the lanes of elementary_sincos_lanes.h, their
// floats stored.
#if defined(KALU7_ELEM_SINCOS_LANES)
template <typename L>
inline unsigned sincos3_lanes_stored(double x0, double x1, double x2, float s[3], float c[3]) {
  __m128 vs, vc;
  const unsigned done = sincos3_lanes<L>(x0, x1, x2, &vs, &vc);
  store3(vs, s);
  store3(vc, c);
  return done;
}

inline unsigned sincos3_fast_sse2(double x0, double x1, double x2, float s[3], float c[3]) {
  return sincos3_lanes_stored<sse2_lanes>(x0, x1, x2, s, c);
}

#if defined(KALU7_ELEM_SINCOS_AVX)
#pragma GCC push_options
#pragma GCC target("avx")
// flatten: the templates and the generic core are inlined here, and so
// compiled for AVX like everything they call.
[[gnu::flatten, gnu::noinline]] unsigned sincos3_fast_avx(double x0, double x1, double x2, float s[3],
                                                         float c[3]) {
  return sincos3_lanes_stored<avx_lanes>(x0, x1, x2, s, c);
}
#pragma GCC pop_options
#endif

#if defined(KALU7_ELEM_SINCOS_EVEX)
// The AVX-512 lanes, stored, for the tests (the Euler conversions take them
// inlined, in registers): their eight lanes' decisions in the bits above.
KALU7_EVEX_WARNINGS_OFF
[[gnu::target("avx512f"), gnu::noinline]] unsigned sincos3_fast_evex(double x0, double x1, double x2, float s[3],
                                                                    float c[3]) {
  __m256 f;
  const unsigned d = sincos3_lanes_evex(_mm512_set_pd(x2, x2, x1, x0, x2, x2, x1, x0), &f);
  float v[8];
  _mm256_storeu_ps(v, f);
  for (int l = 0; l < 3; ++l) {
    s[l] = v[l];
    c[l] = v[4 + l];
  }
  return (d & 7u) | (d >> 4 & 7u) << 3;
}
KALU7_EVEX_WARNINGS_ON
#endif

inline unsigned sincos3_fast(double x0, double x1, double x2, float s[3], float c[3]) {
#if defined(KALU7_ELEM_SINCOS_AVX)
  if (has_avx()) return sincos3_fast_avx(x0, x1, x2, s, c);
#endif
  return sincos3_fast_sse2(x0, x1, x2, s, c);
}
#else
inline unsigned sincos3_fast(double x0, double x1, double x2, float s[3], float c[3]) {
  return sincos3_scalar(x0, x1, x2, s, c);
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

void sincos3_float_finish(double x0, double x1, double x2, unsigned done, float s[3], float c[3]) {
  const double x[3] = {x0, x1, x2};
  for (int l = 0; l < 3; ++l) {
    const unsigned d = lane_done(done, l);
    if (d != 3u) sincos_finish(x[l], d, s + l, c + l);
  }
}

void sincos3_float(double x0, double x1, double x2, float s[3], float c[3]) {
  const unsigned done = sincos3_fast(x0, x1, x2, s, c);
  if (__builtin_expect(done != 63u, 0)) sincos3_float_finish(x0, x1, x2, done, s, c);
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
namespace {
// Lane l's bits as bits 2l and 2l + 1.
unsigned lane_pairs(unsigned bits) {
  return lane_done(bits, 0) | lane_done(bits, 1) << 2 | lane_done(bits, 2) << 4;
}
}  // namespace
unsigned sincos3_float_fast(double x0, double x1, double x2, float s[3], float c[3]) {
  return lane_pairs(sincos3_fast(x0, x1, x2, s, c));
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
    case sincos_lanes::evex:
#if defined(KALU7_ELEM_SINCOS_EVEX)
      return kalu7_math::fp_env::evex_available();
#else
      return false;
#endif
  }
  return false;
}
unsigned sincos3_float_fast_on(sincos_lanes kind, double x0, double x1, double x2, float s[3], float c[3]) {
#if defined(KALU7_ELEM_SINCOS_AVX)
  if (kind == sincos_lanes::avx && has_avx()) return lane_pairs(sincos3_fast_avx(x0, x1, x2, s, c));
#endif
#if defined(KALU7_ELEM_SINCOS_EVEX)
  if (kind == sincos_lanes::evex && kalu7_math::fp_env::evex_available()) {
    return lane_pairs(sincos3_fast_evex(x0, x1, x2, s, c));
  }
#endif
#if defined(KALU7_ELEM_SINCOS_LANES)
  if (kind == sincos_lanes::sse2) return lane_pairs(sincos3_fast_sse2(x0, x1, x2, s, c));
#endif
  (void)kind;
  return lane_pairs(sincos3_scalar(x0, x1, x2, s, c));
}
bool atan2_float_fast(float y, float x, float* out) { return atan2_fast(y, x, out); }
bool acos_clamped_float_fast(float x, float* out) { return acos_clamped_fast(x, out); }

}  // namespace kalu7_elem
