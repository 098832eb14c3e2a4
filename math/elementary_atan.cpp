// Correctly rounded arc tangent (one and two arguments) and arc cosine.
//
// All three reduce to one core: an angle B + sb * atan(n/d) with 0 <= n <= d
// (n and d doubles or double-doubles), B in {0, pi/2, pi} and sb = +-1:
//   atan x    = atan(|x|/1)               or pi/2 - atan(1/|x|), sign of x
//   atan2 y x = atan(|y|/|x|), pi - atan(|y|/|x|), pi/2 -+ atan(|x|/|y|), sign of y
//   acos x    = atan2(sqrt(1 - x^2), x)   (second phase and accurate path)
// The fast path of acos uses asin instead: pi/2 -+ asin|x|, 2 asin t or
// pi - 2 asin t with t = sqrt((1 - |x|)/2), through a table of Taylor
// expansions of asin (no division on the way).
// Fast path of the core (atan2): q = n/d as a double-double, c = i/64 the
// nearest 64th, and atan q = atan(c + h) from a Taylor expansion about c of
// degree 10 (a table row per c), then the rounding test. The one-argument
// atan has fast paths of its own (atan_small_fast, atan_large_fast), through
// t below with exact numerators and denominators.
// Second phase (roughly 1 call in 1000): with the same c,
//   atan(n/d) = atan(c) + atan(t),  t = (n - c d) / (d + c n),  |t| <= 2^-7,
// every step in double-double, within 2^-94.
// Accurate path: the same reduction and series in 256-bit arithmetic
// (mpf<4>), within about 2^-245 of the exact value. Two-argument arc tangents
// have far more arguments than one-argument functions (about 2^113 distinct
// ratios), hence far closer hard cases: 256 bits leave a wide margin.

// The error-free transformations are exact only if every product and sum is
// rounded on its own. The library is built with -ffp-contract=off; these
// pragmas keep the sources correct under any other flags too (both compilers
// otherwise fuse a * b + c into one FMA where the target has it).
#if defined(__clang__)
#pragma clang fp contract(off)
#elif defined(__GNUC__)
#pragma GCC optimize("fp-contract=off")
#endif

#include <kalu7/math/elementary.h>

#include "elementary_impl.h"
#include "elementary_tables.h"
#include "fp_check.h"

#include <cmath>
#include <limits>

namespace kalu7_elem {
namespace {

constexpr int NA = 4;  // 256-bit significands on the accurate path
using mp = mpf<NA>;

// The core's argument and angle: result = B + sb * atan(n/d).
struct atan_args {
  double nh, nl, dh, dl;  // n = nh + nl, d = dh + dl, 0 <= n <= d (to rounding)
  double bh, bl;          // B as a double-double
  const mp_const* b_mp;   // B to 256 bits, or null for B = 0
  double sb;              // +1 or -1
};

// q = n/d as a double-double, from one division: r = RN(1/dh), qh = RN(nh r)
// (within 1.5 ulp of n/d), the remainder nh - qh dh exact (two_prod, then
// Sterbenz for nh - p.hi), and ql = remainder * r, within 2^-52 of itself:
// qh + ql is within 2^-103 |q| (|ql| <= 2^-51 |q|; the pair need not be
// normalised). Requirements (every caller meets them): d in [2^-1, 2^53] and
// n >= 2^-57 d, so that every split, product and quotient here and below
// stays in the normal range.
inline dd quotient(double nh, double nl, double dh, double dl) {
  const double r = 1.0 / dh;
  const double qh = nh * r;
  const dd p = two_prod(qh, dh);
  const double ql = (((nh - p.hi) - p.lo) + (nl - qh * dl)) * r;
  return {qh, ql};
}

inline dd quotient(const atan_args& a) { return quotient(a.nh, a.nl, a.dh, a.dl); }

// The nearest 64th to q in [0, 1] (ties up), as i with c = i/64, such that
// q - c is exact. RN(q * 64 + 0.5) is not: just below a half the sum can
// round up (q = 2^-7 - 2^-60 gives 1 - 2^-54, a tie that goes to 1), and for
// i = 1 that puts q below c/2, where q - c needs more than 53 bits; the fast
// path then started from a rounded h and missed by 2^-60, far beyond its
// error bound. Here q * 64 is exact and so is its distance to its integer
// part (Sterbenz for s >= 1), so i - 1/2 <= 64 q and q >= c/2 whenever i >= 1.
inline int nearest_64th(double q) {
  const double s = q * 64.0;
  const int i = static_cast<int>(s);
  return s - i >= 0.5 ? i + 1 : i;
}

// Relative error bound of the fast core, against |s| (see atan_fast).
constexpr double FAST_ERR = 0x1p-63;

// Fast core, given q = n/d in [0, 1] as a double-double. With c = i/64 the
// nearest 64th and h = q - c (|h| <= 2^-7; qh - c is exact, both being
// multiples of ulp(qh) and |qh - c| small), atan q is the Taylor expansion
//   atan(c + h) = atan c + a1 h + P(h),  P(h) = h^2 (a2 + a3 h + ... + a10 h^8)
// read from ATAN_POLY; the omitted terms are below 2^-73.5 |y| (|a_k| <= 1/k).
// The low part of q, below 2^-51 |q|, enters through the derivative
// a1 + 2 a2 h + 3 a3 h^2 (the next term is below 2^-71 |y|).
// Sum: K = B + sb atan c (two_sum, within 2^-105 |K|), then K_hi + sb a1 h
// (exact two_prod, exact fast_two_sum: |K_hi| >= |a1 h| or K = 0), then + sb P
// (exact fast_two_sum: |P| < 2^-13 |s1|); the remaining low terms are of the
// order of an ulp and add below 2^-104 |y| in rounding.
// Error: P is off by about 4.2u (u = 2^-53: h^2, Estrin's roundings, h^2 Q,
// and the rounding of the a_k), and |P| <= 2^-13 |y| (the worst row, i = 1:
// |a2| = 2^-6, h^2 <= 2^-14, y >= 2^-7): below 2^-64.3 |y|. With the
// truncation and the low terms, below 2^-64 |y| <= 2^-63 |s|.
// P(h) = h^2 (a2 + a3 h + ... + a10 h^8) of a row of ATAN_POLY, by Estrin.
inline double atan_poly(const double* t, double h) {
  const double h2 = h * h;
  const double h4 = h2 * h2;
  const double q01 = t[4] + t[5] * h, q23 = t[6] + t[7] * h;
  const double q45 = t[8] + t[9] * h, q67 = t[10] + t[11] * h;
  return h2 * ((q01 + h2 * q23) + h4 * ((q45 + h2 * q67) + h4 * t[12]));
}

inline bool atan_fast(double qh, double ql, double bh, double bl, double sb, double* out) {
  const int i = nearest_64th(qh);
  const double* t = ATAN_POLY[i];
  const double h = qh - i * (1.0 / 64.0);
  const double p = atan_poly(t, h);
  const double dp = t[2] + h * (2.0 * t[4] + 3.0 * t[5] * h);
  const dd k = two_sum(bh, sb * t[0]);
  const double kl = k.lo + (bl + sb * t[1]);
  const dd lin = two_prod_split(t[13], t[14], h);
  const dd s1 = fast_two_sum(k.hi, sb * lin.hi);
  const dd s2 = fast_two_sum(s1.hi, sb * p);
  const double low = s2.lo + (s1.lo + (kl + sb * (lin.lo + (t[3] * h + dp * ql))));
  return round_test(s2.hi, low, FAST_ERR * fabs_(s2.hi), out);
}

// The same for the one-argument arc tangent with |x| <= 1 (q = |x| exactly,
// no angle B).
inline bool atan_small_fast(double ax, double* out) {
  const int i = nearest_64th(ax);
  const double* t = ATAN_POLY[i];
  const double h = ax - i * (1.0 / 64.0);
  const double p = atan_poly(t, h);
  const dd lin = two_prod_split(t[13], t[14], h);
  const dd s1 = fast_two_sum(t[0], lin.hi);
  const dd s2 = fast_two_sum(s1.hi, p);
  const double low = s2.lo + (s1.lo + (t[1] + (lin.lo + t[3] * h)));
  return round_test(s2.hi, low, FAST_ERR * fabs_(s2.hi), out);
}

// Second phase, for the calls whose fast result fails the rounding test:
// t = (n - c d) / (d + c n) as a double-double (c has at most 7 significant
// bits, so c times a split half of n or d is exact; num and den are within
// 2^-104 |d|, t within 2^-103), then atan t = t + t z S(z) with z = t^2 and
//   S = -1/3 + z (1/5 + z V(z)),  V = -1/7 + z/9 - z^2/11 + z^3/13 - z^4/15,
// V in double (below 2^-14 of 1/5: its rounding stays below 2^-67 of the
// bracket, 2^-95 of atan t), the rest in double-double; the omitted terms are
// below 2^-102 |t|. The sum K + sb atan t in double-double. Total within
// 2^-103 absolute (from t) plus 2^-100 |y|; as |y| >= 2^-8 whenever t's
// absolute error matters (i >= 1), below 2^-94 |y|.
bool atan_dd(const atan_args& a, int i, double* out) {
  dd t;
  if (i == 0) {
    t = quotient(a);
  } else {
    const double c = i * (1.0 / 64.0);
    const dd ds = split(a.dh);
    const dd ns = split(a.nh);
    const dd a1 = two_sum(a.nh, -(c * ds.hi));
    const dd a2 = two_sum(a1.hi, -(c * ds.lo));
    const dd num = two_sum(a2.hi, (a1.lo + a2.lo) + (a.nl - c * a.dl));
    const dd b1 = two_sum(a.dh, c * ns.hi);
    const dd b2 = two_sum(b1.hi, c * ns.lo);
    const dd den = fast_two_sum(b2.hi, (b1.lo + b2.lo) + (a.dl + c * a.nl));
    const double th = num.hi / den.hi;
    const dd p = two_prod(th, den.hi);
    const double tl = (((num.hi - p.hi) - p.lo) + (num.lo - th * den.lo)) / den.hi;
    t = fast_two_sum(th, tl);
  }
  const double* row = ATAN_POLY[i];
  const dd p = two_prod(t.hi, t.hi);
  const dd z = fast_two_sum(p.hi, p.lo + 2.0 * t.hi * t.lo);
  const double w = z.hi;
  const double v = -1.0 / 7.0 + w * (1.0 / 9.0 + w * (-1.0 / 11.0 + w * (1.0 / 13.0 + w * (-1.0 / 15.0))));
  const dd sz = dd_add({-INV3.hi, -INV3.lo}, dd_mul(z, dd_add(INV5, {w * v, 0.0})));
  const dd at = dd_add(t, dd_mul(dd_mul(t, z), sz));
  const dd k = dd_add({a.bh, a.bl}, {a.sb * row[0], a.sb * row[1]});
  const dd y = dd_add(k, {a.sb * at.hi, a.sb * at.lo});
  return round_test(y.hi, y.lo, 0x1p-94 * fabs_(y.hi), out);
}

// Fast path of acos: B + sb asin q for q = qh + ql in [0, 1/2], with
// (B, sb) = (pi/2, -+1), (0, 2) or (pi, -2). As in atan_fast, with a Taylor
// expansion of asin about the nearest 64th c (degree 12, ASIN_POLY; the
// omitted terms are below 2^-75 |y|), the same order of summation and the
// same error analysis: |P| <= 2^-13 |y| is off by about 4.2u, the rest below
// 2^-100 |y|. Returns false when the rounding test fails.
bool asin_fast(double qh, double ql, double bh, double bl, double sb, double* out) {
  const int i = nearest_64th(qh);
  const double* t = ASIN_POLY[i];
  const double h = qh - i * (1.0 / 64.0);
  const double h2 = h * h;
  const double h4 = h2 * h2;
  const double q01 = t[4] + t[5] * h, q23 = t[6] + t[7] * h, q45 = t[8] + t[9] * h;
  const double q67 = t[10] + t[11] * h, q89 = t[12] + t[13] * h;
  const double p = h2 * ((q01 + h2 * q23) + h4 * ((q45 + h2 * q67) + h4 * (q89 + h2 * t[14])));
  const double dp = t[2] + h * (2.0 * t[4] + 3.0 * t[5] * h);
  const dd k = two_sum(bh, sb * t[0]);
  const double kl = k.lo + (bl + sb * t[1]);
  const dd lin = two_prod_split(t[15], t[16], h);
  const dd s1 = fast_two_sum(k.hi, sb * lin.hi);
  const dd s2 = fast_two_sum(s1.hi, sb * p);
  const double low = s2.lo + (s1.lo + (kl + sb * (lin.lo + (t[3] * h + dp * ql))));
  return round_test(s2.hi, low, FAST_ERR * fabs_(s2.hi), out);
}

// atan t for |t| <= 2^-7 from its Taylor series, in 256-bit arithmetic: the
// powers t^(2k+1) are formed one from the next and divided by 2k+1; 19 terms
// bring the remainder below 2^-266 |t|.
mp atan_series(const mp& t) {
  if (mp_is_zero(t)) return t;
  const mp z = mp_mul(t, t);
  mp power = t, sum = t;
  for (u64 k = 1;; ++k) {
    power = mp_mul(power, z);
    const mp term = mp_div_small(power, 2 * k + 1);
    if (mp_is_zero(term) || term.exp < sum.exp - 64 * NA - 4) break;
    sum = (k & 1) ? mp_sub(sum, term) : mp_add(sum, term);
  }
  return sum;
}

// Accurate core on n and d given to 256 bits, with the fast path's index i:
// t = (n - c d) / (d + c n) with c = i/64 (c d and c n exact, the quotient
// through a 256-bit reciprocal), then B + sb (atan c + atan t).
double atan_accurate(const mp& n, const mp& d, int i, const atan_args& a) {
  mp t;
  if (i == 0) {
    t = mp_mul(n, mp_recip(d));
  } else {
    const mp c = mp_from_double<NA>(i * (1.0 / 64.0));
    const mp num = mp_sub(n, mp_mul(c, d));
    const mp den = mp_add(d, mp_mul(c, n));
    t = mp_mul(num, mp_recip(den));
  }
  mp v = atan_series(t);
  if (i != 0) v = mp_add(mp_from_const<NA>(ATAN_I64_MP[i]), v);
  if (a.sb < 0) v = mp_neg(v);
  if (a.b_mp) v = mp_add(mp_from_const<NA>(*a.b_mp), v);
  return mp_to_double(v);
}

double atan_accurate_dd(int i, const atan_args& a) {
  const mp n = mp_add(mp_from_double<NA>(a.nh), mp_from_double<NA>(a.nl));
  const mp d = mp_add(mp_from_double<NA>(a.dh), mp_from_double<NA>(a.dl));
  return atan_accurate(n, d, i, a);
}

// Fast path of the one-argument arc tangent for |x| > 1: with c = i/64 ~ 1/|x|,
//   atan|x| = pi/2 - atan c - atan t,  t = (1 - c|x|)/(|x| + c),  |t| <= 2^-7.
// (Measured, this beats the Taylor expansion above in q = 1/|x|, whose
// quotient needs a two_prod of its own.) Numerator and denominator are exact
// double-doubles: c has at most 7 significant bits, so c times either
// Veltkamp half of |x| is exact, 1 - c xh is exact (|1 - c x| <= x/128, at
// most 32 bits) and |x| + c is a fast_two_sum; both are normalised (the low
// part below half an ulp of the high one: dividing the remainder by dh
// instead of dh + dl costs only 2^-53 of tl). Then
// t = th + tl from one reciprocal r = RN(1/dh): th = RN(num r), the remainder
// num - th dh exact (two_prod, Sterbenz), tl = remainder * r; t is within
// 2^-102 |t|. Finally
//   atan t = th + tl (1 - z) + th z (A3 + z (A5 + z (A7 + z A9))),  z = th^2,
// the omitted terms below 2^-73.5 |t|, the correction (about t^3/3, below
// 2^-15.6 |t|) off by 5 roundings: 2^-66.3 |t|; the low sum adds 2^-66 |t|
// and 2^-103 |y|. As |t| <= |y|, the total is below 2^-65 |y|; the bound
// used, 2^-64 |s|, leaves room.
constexpr double A3 = -1.0 / 3.0;
constexpr double A5 = 1.0 / 5.0;
constexpr double A7 = -1.0 / 7.0;
constexpr double A9 = 1.0 / 9.0;

// K + sk atan(th + tl), rounded if the test passes with the error bound
// err. |kh| >= |th| or K = 0.
inline bool atan_t_finish(double kh, double kl, double sk, double th, double tl, double err, double* out) {
  const double z = th * th;
  const double pz = z * (A3 + z * (A5 + z * (A7 + z * A9)));
  const dd s = fast_two_sum(kh, sk * th);
  const double low = s.lo + (kl + sk * ((tl - tl * z) + th * pz));
  return round_test(s.hi, low, err, out);
}

inline bool atan_large_fast(double ax, double r0, double* out) {
  const int i = nearest_64th(r0);
  const double c = i * (1.0 / 64.0);
  const dd xs = split(ax);
  const dd num = two_sum(1.0 - c * xs.hi, -(c * xs.lo));
  const dd den = fast_two_sum(ax, c);  // ax > 1 >= c
  const double r = 1.0 / den.hi;
  const double th = num.hi * r;
  const dd p = two_prod(th, den.hi);
  const double tl = (((num.hi - p.hi) - p.lo) + (num.lo - th * den.lo)) * r;
  // y < pi/2: the bound 2^-64 |y| is below the constant 2^-63.
  return atan_t_finish(PIO2_MINUS_ATAN_I64[i].hi, PIO2_MINUS_ATAN_I64[i].lo, -1.0, th, tl, 0x1p-63, out);
}

// Second phase and accurate path of the arc tangent core, given qh (the
// fast path's index comes from it). Out of line: roughly 1 call in 1000 gets here.
__attribute__((noinline)) double angle_slow(const atan_args& a, double qh) {
  const int i = nearest_64th(qh);
  double y;
  if (atan_dd(a, i, &y)) return y;
  return atan_accurate_dd(i, a);
}

// The angle B + sb atan(n/d), given q = n/d.
inline double angle_q(const atan_args& a, dd q) {
  double y;
  if (atan_fast(q.hi, q.lo, a.bh, a.bl, a.sb, &y)) return y;
  return angle_slow(a, q.hi);
}

inline double angle(const atan_args& a) { return angle_q(a, quotient(a)); }

// 2^e <= v < 2^(e+1) for a finite v > 0.
int exponent_of(double v) {
  const u64 u = bits_of(v);
  const int be = static_cast<int>(u >> 52);
  if (be != 0) return be - 1023;
  return 63 - clz64(u & ((u64{1} << 52) - 1)) - 1074;  // subnormal: mant * 2^-1074
}

// v * 2^k, exact when the result is normal (two steps, so that k may reach
// beyond the range of one power of two).
double scale2(double v, int k) {
  if (k > 1000) {
    v *= pow2(1000);
    k -= 1000;
  } else if (k < -1000) {
    v *= pow2(-1000);
    k += 1000;
  }
  return v * pow2(k);
}

// atan2 for |y/x| < 2^-56 and x > 0: ay and ax positive and finite. The
// exact quotient Q = ay/ax is a ratio of two doubles, and atan Q = Q (1 - e)
// with 0 < e < Q^2/3 < 2^-113.
//   - A normal Q is never exactly halfway between two doubles unless ax is a
//     power of two, and then Q is itself a double; otherwise its distance to
//     the nearest midpoint is at least 2^-107 Q. Either way RN(atan Q) =
//     RN(Q), the IEEE quotient.
//   - Below 2^-1022 the doubles are spaced 2^-1074 apart and Q can be exactly
//     a midpoint (3 * 2^-1074 / 2, say); atan Q lies just below it, so the
//     result is the neighbour nearer zero, not the even one. Q is formed
//     exactly enough to see this: qs = RN(ys/xs) with ys, xs the arguments
//     scaled to [1, 2), and the sign of the exact remainder ys - qs xs.
double atan2_tiny_ratio(double ay, double ax) {
  const double q = ay / ax;
  if (q > 0x1p-1022) return q;
  const int ey = exponent_of(ay), ex = exponent_of(ax);
  const double ys = scale2(ay, -ey), xs = scale2(ax, -ex);
  const double qs = ys / xs;
  const dd p = two_prod(qs, xs);
  const double rem = (ys - p.hi) - p.lo;  // exact: sign of Q - qs 2^(ey-ex)
  const int k = ey - ex + 1074;           // Q 2^1074 = (qs + rem/xs) 2^k
  if (k < -60) return 0.0;                // Q < 2^-1133: rounds to zero
  const double w = qs * pow2(k);          // < 2^52 + 1, exact
  const double r = (w + 0x1p52) - 0x1p52;  // nearest integer, ties to even
  double n = r;
  const double frac = w - r;  // exact, in [-1/2, 1/2]
  if (frac == 0.5 && rem > 0) n = r + 1.0;
  if (frac == -0.5 && rem <= 0) n = r - 1.0;
  return n * 0x1p-1074;
}

}  // namespace
}  // namespace kalu7_elem

using namespace kalu7_elem;

extern "C" {

double cr_atan(double x) {
  const double ax = fabs_(x);
  double y;
  if (!(ax < 0x1p53)) {
    if (ax != ax) return x + x;
    // |x| >= 2^53: pi/2 - atan x = atan(1/|x|) < 2^-53, while pi/2 lies
    // 0.276 ulp above RN(pi/2) and the midpoint below is 0.5 ulp away: the
    // result is RN(pi/2). Infinities included.
    y = PIO2.hi;
  } else if (ax < 0x1p-27) {
    // atan x = x (1 - e), 0 < e < x^2/3 < 2^-55.5: rounds to x (the
    // neighbours of x lie at least 2^-54 |x| away).
    return x;
  } else if (ax <= 1.0) {
    if (!atan_small_fast(ax, &y)) y = angle_slow({ax, 0.0, 1.0, 0.0, 0.0, 0.0, nullptr, 1.0}, ax);
  } else {
    const double r0 = 1.0 / ax;
    if (!atan_large_fast(ax, r0, &y)) y = angle_slow({1.0, 0.0, ax, 0.0, PIO2.hi, PIO2.lo, &PIO2_MP, -1.0}, r0);
  }
  return x < 0 ? -y : y;
}

double cr_atan2(double y, double x) {
  if (x != x || y != y) return x + y;
  const double ax = fabs_(x), ay = fabs_(y);
  const bool xneg = (bits_of(x) >> 63) != 0;
  const bool yneg = (bits_of(y) >> 63) != 0;
  double r;
  if (ay == 0.0) {
    // atan2(+-0, x) is +-pi for x < 0 or x = -0, +-0 for x > 0 or x = +0.
    r = xneg ? PI.hi : 0.0;
  } else if (ax == 0.0) {
    r = PIO2.hi;
  } else if (ay == std::numeric_limits<double>::infinity()) {
    if (ax == std::numeric_limits<double>::infinity()) {
      r = xneg ? THREE_PIO4 : 0.5 * PIO2.hi;
    } else {
      r = PIO2.hi;
    }
  } else if (ax == std::numeric_limits<double>::infinity()) {
    r = xneg ? PI.hi : 0.0;
  } else {
    const int ex = exponent_of(ax), ey = exponent_of(ay);
    if (ey - ex > 56) {
      // |x/y| < 2^-56: pi/2 -+ |x/y| rounds to RN(pi/2) (0.276 ulp below
      // pi/2, and 2^-56 is below 2^-4 ulp).
      r = PIO2.hi;
    } else if (ex - ey > 56) {
      // |y/x| < 2^-56: for x < 0, pi - |y/x| rounds to RN(pi) (0.276 ulp
      // below pi); for x > 0 the result is the tiny arc tangent itself.
      r = xneg ? PI.hi : atan2_tiny_ratio(ay, ax);
    } else {
      // Scale both by the same power of two (exact: the smaller stays above
      // 2^-57 times the larger, normal) so that the larger lies in [1, 2).
      const int e = ex > ey ? ex : ey;
      const double sx = scale2(ax, -e), sy = scale2(ay, -e);
      if (sy <= sx) {
        r = xneg ? angle({sy, 0.0, sx, 0.0, PI.hi, PI.lo, &PI_MP, -1.0})
                 : angle({sy, 0.0, sx, 0.0, 0.0, 0.0, nullptr, 1.0});
      } else {
        r = angle({sx, 0.0, sy, 0.0, PIO2.hi, PIO2.lo, &PIO2_MP, xneg ? 1.0 : -1.0});
      }
    }
  }
  return yneg ? -r : r;
}

double cr_acos(double x) {
  const double ax = fabs_(x);
  if (!(ax <= 1.0)) {
    if (ax != ax) return x + x;
    return std::numeric_limits<double>::quiet_NaN();
  }
  if (ax == 1.0) return x > 0 ? 0.0 : PI.hi;
  // acos x = pi/2 - x - O(x^3): for |x| < 2^-55 (below 2^-3 ulp of pi/2)
  // the result is RN(pi/2), which lies 0.276 ulp below pi/2.
  if (ax < 0x1p-55) return PIO2.hi;
  double y;
  // Fast path: acos x = pi/2 -+ asin|x| for |x| <= 1/2; beyond,
  // acos x = 2 asin t or pi - 2 asin t with t = sqrt((1 - |x|)/2) <= 1/2.
  // (1 - |x|)/2 is exact (Sterbenz, then a halving of a number >= 2^-54), so
  // t = th + tl with th = RN(sqrt) and tl from the exact residual, within
  // 2^-105 |t|.
  if (ax <= 0.5) {
    if (asin_fast(ax, 0.0, PIO2.hi, PIO2.lo, x > 0 ? -1.0 : 1.0, &y)) return y;
  } else {
    const double w = (1.0 - ax) * 0.5;
    const double th = std::sqrt(w);  // IEEE: correctly rounded everywhere
    const dd p = two_prod(th, th);
    const double tl = ((w - p.hi) - p.lo) / (2.0 * th);
    if (x > 0 ? asin_fast(th, tl, 0.0, 0.0, 2.0, &y) : asin_fast(th, tl, PI.hi, PI.lo, -2.0, &y)) return y;
  }
  // Second phase and accurate path: acos x = atan2(s, x) with
  // s = sqrt(1 - x^2), through the arc tangent core.
  // v = 1 - x^2 = (1 - |x|)(1 + |x|) as a double-double, within 2^-105 |v|.
  dd v;
  if (ax >= 0.5) {
    const double a = 1.0 - ax;  // exact (Sterbenz)
    const dd b = two_sum(1.0, ax);
    const dd p = two_prod(a, b.hi);
    v = fast_two_sum(p.hi, p.lo + a * b.lo);
  } else {
    const dd p = two_prod(ax, ax);
    const dd h = two_sum(1.0, -p.hi);
    v = fast_two_sum(h.hi, h.lo - p.lo);
  }
  // s = sqrt(v) as a double-double: sh = RN(sqrt(vh)), and one Newton
  // correction from the exact residual vh - sh^2 (Sterbenz for vh - q.hi);
  // within 2^-104 |s|.
  const double sh = std::sqrt(v.hi);
  const dd q = two_prod(sh, sh);
  const double sl = (((v.hi - q.hi) - q.lo) + v.lo) / (2.0 * sh);
  atan_args a;
  if (sh <= ax) {
    a = x > 0 ? atan_args{sh, sl, ax, 0.0, 0.0, 0.0, nullptr, 1.0}
              : atan_args{sh, sl, ax, 0.0, PI.hi, PI.lo, &PI_MP, -1.0};
  } else {
    a = atan_args{ax, 0.0, sh, sl, PIO2.hi, PIO2.lo, &PIO2_MP, x > 0 ? -1.0 : 1.0};
  }
  const int i = nearest_64th(quotient(a).hi);
  if (atan_dd(a, i, &y)) return y;
  // Accurate path: s to 256 bits by two Newton steps from sh + sl (each
  // doubles the number of correct bits: 104, 208, then the working precision).
  const mp one = mp_from_double<NA>(1.0);
  const mp xm = mp_from_double<NA>(ax);
  const mp vm = mp_mul(mp_sub(one, xm), mp_add(one, xm));
  mp s = mp_add(mp_from_double<NA>(sh), mp_from_double<NA>(sl));
  for (int step = 0; step < 2; ++step) {
    const mp corr = mp_mul(mp_sub(vm, mp_mul(s, s)), mp_recip(mp_ldexp(s, 1)));
    s = mp_add(s, corr);
  }
  if (sh <= ax) return atan_accurate(s, xm, i, a);
  return atan_accurate(xm, s, i, a);
}

}  // extern "C"
