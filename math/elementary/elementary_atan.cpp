// Correctly rounded arc tangent (one and two arguments) and arc cosine.
//
// All three reduce to one core: an angle B + sb * atan(n/d) with 0 <= n <= d
// (n and d doubles or double-doubles), B in {0, pi/2, pi} and sb = +-1:
//   atan x    = atan(|x|/1)               or pi/2 - atan(1/|x|), sign of x
//   atan2 y x = atan(|y|/|x|), pi - atan(|y|/|x|), pi/2 -+ atan(|x|/|y|), sign of y
//   acos x    = atan2(sqrt(1 - x^2), x)   (second phase and accurate path)
// The fast paths of acos use asin instead: pi/2 -+ asin|x|, 2 asin t or
// pi - 2 asin t with t = sqrt((1 - |x|)/2), through a table of Taylor
// expansions of asin (no division on the way), in the FMA paths' form on
// every processor (acos_nofma_body: the same sums without fused products).
// With FMA, pi/2 -+ asin|x| reaches up to |x| = 255/256, from a second table
// with rows close to 1 (acos_mid_fma): no square root below that.
// Fast path of the core (atan2): q = n/d as a double-double, c = i/64 the
// nearest 64th, and atan q = atan(c + h) from a Taylor expansion about c of
// degree 10 (a table row per c), then the rounding test. The one-argument
// atan has fast paths of its own (atan_small_fast, atan_large_fast), through
// t below with exact numerators and denominators.
// Processors with FMA take fast paths of their own (atan_fma_body and the
// functions after it, near the end): the same tables and reductions, but
// only the table's value is kept as a pair, the correction added in plain
// FMA arithmetic; their rounding test hands over to the same second phase.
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

#include "elementary_evex.h"
#include "elementary_impl.h"
#include "elementary_tables.h"
#include "fp_check.h"
#include "fp_env.h"

#include <cmath>
#include <limits>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
// (within 1.5 ulp of n/d), the remainder nh - qh dh exact (mul_exact, then
// Sterbenz for nh - p.hi), and ql = remainder * r, within 2^-52 of itself:
// qh + ql is within 2^-103 |q| (|ql| <= 2^-51 |q|; the pair need not be
// normalised). Requirements (every caller meets them): d in [2^-1, 2^53] and
// n >= 2^-57 d, so that every split, product and quotient here and below
// stays in the normal range (and every exact product within two_prod's).
template <bool F>
KALU7_ELEM_INLINE dd quotient(double nh, double nl, double dh, double dl) {
  const double r = 1.0 / dh;
  const double qh = nh * r;
  const dd p = mul_exact<F>(qh, dh);
  const double ql = (((nh - p.hi) - p.lo) + (nl - qh * dl)) * r;
  return {qh, ql};
}

template <bool F>
KALU7_ELEM_INLINE dd quotient(const atan_args& a) {
  return quotient<F>(a.nh, a.nl, a.dh, a.dl);
}

// mul_exact_split takes a row's a_1 both whole (t[2]) and as its stored
// Veltkamp halves: they must add up to it exactly.
template <int R, int C>
constexpr bool a1_is_its_halves(const double (&t)[R][C], int half) {
  for (int i = 0; i < R; ++i) {
    if (t[i][2] != t[i][half] + t[i][half + 1]) return false;
  }
  return true;
}
static_assert(a1_is_its_halves(ATAN_POLY, 13), "ATAN_POLY: a_1 differs from the sum of its halves");
static_assert(a1_is_its_halves(ASIN_POLY, 15), "ASIN_POLY: a_1 differs from the sum of its halves");
// ATAN_POLY's last column: 3 a_3 as rounded here.
constexpr bool three_a3_as_rounded() {
  for (const auto& row : ATAN_POLY) {
    if (row[15] != 3.0 * row[5]) return false;
  }
  return true;
}
static_assert(three_a3_as_rounded(), "ATAN_POLY: the last column is not RN(3 a_3)");

// The nearest 64th to q in [0, 1]: i = round(64 q) (ties to even) and
// h = q - i/64, exactly. Adding 1.5 * 2^46, whose ulp is 2^-6, rounds q to a
// multiple of 1/64, c, whose 64-fold the low bits of the sum then hold;
// subtracting it again gives c exactly, and q - c is exact (a multiple of
// ulp(q) below 2^-7, or q itself for c = 0). One rounding decides: forming
// 64 q + 1/2 first and truncating would round up just below a half (q =
// 2^-7 - 2^-60 gives a tie that goes to 1), put q below c/2 and leave q - c
// inexact. No conversion between integer and floating point, and three
// additions deep.
//
// The index is held to the table's last row, LAST (64 for ATAN_POLY, 32 for
// ASIN_POLY, whose q stays below 1/2): in the default environment q never
// leads past it, but these functions are also reached, through the geometry
// library's own calls, in whatever environment the caller runs them, where
// a quotient rounded upwards can exceed 1 by an ulp and a NaN has any low
// bits. The result is then wrong, never a read outside the table.
// (T: double, or evx for the EVEX fast paths, elementary_evex.h.)
template <typename T = double>
struct nearest_64th {
  u64 i;  // the width of an address: no widening on the way to the row
  T h;
};

// nearest_64th_masked: the index's low bits alone (MASK), for tables with a
// row for each (the FMA paths' copies below); nearest_64th_of holds it to
// LAST.
template <u64 MASK, typename T>
KALU7_ELEM_INLINE nearest_64th<T> nearest_64th_masked(T q) {
  const T b = q + T(0x1.8p46);
  const T c = b - T(0x1.8p46);
  return {bits_of(b) & MASK, q - c};
}
template <unsigned LAST, typename T = double>
KALU7_ELEM_INLINE nearest_64th<T> nearest_64th_of(T q) {
  const nearest_64th<T> n = nearest_64th_masked<0x7f>(q);
  return {n.i < LAST ? n.i : LAST, n.h};
}

// The last row of each table of Taylor expansions.
constexpr unsigned ATAN_LAST = sizeof ATAN_POLY / sizeof ATAN_POLY[0] - 1;
constexpr unsigned ASIN_LAST = sizeof ASIN_POLY / sizeof ASIN_POLY[0] - 1;
static_assert(ATAN_LAST == 64 && ASIN_LAST == 32, "one row per 64th of [0, 1] and of [0, 1/2]");
static_assert(sizeof ATAN_I64_MP / sizeof ATAN_I64_MP[0] == ATAN_LAST + 1, "atan(i/64) for every row");

// The Taylor tables as the FMA paths read them: 16 columns to a row (all of
// ATAN_POLY's, the first 16 of ASIN_POLY's: those paths need neither halves
// of a1), so a row starts at its index times a power of two; and as many
// rows as the index's mask can give, those past the last row copies of it,
// so that the index is the sum's low bits and a mask, within the table by
// construction, with no comparison between the argument and the loads. For
// every argument of nearest_64th_of, the same row and the same doubles.
template <int ROWS>
struct fma_rows {
  double r[ROWS][16];
};
template <int ROWS, int N, int C>
constexpr fma_rows<ROWS> fma_rows_of(const double (&t)[N][C]) {
  static_assert(ROWS >= N && C >= 16, "a row for every index and 16 columns to copy");
  fma_rows<ROWS> f{};
  for (int i = 0; i < ROWS; ++i) {
    for (int j = 0; j < 16; ++j) f.r[i][j] = t[i < N ? i : N - 1][j];
  }
  return f;
}
constexpr u64 ATAN_MASK = 0x7f, ASIN_MASK = 0x3f;  // 64 q <= 64, and 64 q <= 32 (acos's q <= 1/2)
constexpr fma_rows<ATAN_MASK + 1> ATAN_FMA = fma_rows_of<ATAN_MASK + 1>(ATAN_POLY);
constexpr fma_rows<ASIN_MASK + 1> ASIN_FMA = fma_rows_of<ASIN_MASK + 1>(ASIN_POLY);
// (nearest_64th_masked reads them: in the default environment its index is
// nearest_64th_of's; elsewhere, see above, a row of the table all the same.)


// Relative error bound of the fast core, against |s| (see atan_fast), and
// of atan_small_fast and asin_fast against what their tests multiply.
// Checked by machine (math/elementary/proofs, scripts/check-proofs.sh):
// 2^-63.44 proved.
constexpr double FAST_ERR = 0x1p-63;

// Fast core, given q = n/d in [0, 1] as a double-double. With c = i/64 the
// nearest 64th and h = q - c (|h| <= 2^-7; qh - c is exact, both being
// multiples of ulp(qh) and |qh - c| small), atan q is the Taylor expansion
//   atan(c + h) = atan c + a1 h + P(h),  P(h) = h^2 (a2 + a3 h + ... + a9 h^7)
// read from ATAN_POLY (whose a10 the fast paths leave out); the omitted terms
// are below 2^-68.9 |y| (measured with MPFR over every row: the worst is
// i = 1, where y >= atan(1/128)).
// The low part of q, below 2^-51 |q|, enters through the derivative
// a1 + 2 a2 h + 3 a3 h^2 (the next term is below 2^-71 |y|).
// Sum: K = B + sb atan c (two_sum, within 2^-105 |K|), then K_hi + sb a1 h
// (exact mul_exact_split: a1 in [1/2, 1], h = 0 or 2^-110 <= |h| <= 2^-7, h
// being a multiple of ulp(qh) >= 2^-110; exact fast_two_sum: |K_hi| >= |a1 h|
// or K = 0), then + sb P
// (exact fast_two_sum: |P| < 2^-13 |s1|); the remaining low terms are of the
// order of an ulp and add below 2^-104 |y| in rounding.
// Error: P is off by about 4.2u (u = 2^-53: h^2, Estrin's roundings, h^2 Q,
// and the rounding of the a_k), and |P| <= 2^-13 |y| (the worst row, i = 1:
// |a2| = 2^-6, h^2 <= 2^-14, y >= 2^-7): below 2^-63.93 |y|. With the
// truncation (2^-68.9 |y|), the low part of q (2^-71 |y|) and the low terms,
// below 2^-63.8 |y| < 2^-63 |s|.
// P(h) = h^2 (a2 + a3 h + ... + a9 h^7) of a row of ATAN_POLY, by Estrin.
inline double atan_poly(const double* t, double h) {
  const double h2 = h * h;
  const double h4 = h2 * h2;
  const double q01 = t[4] + t[5] * h, q23 = t[6] + t[7] * h;
  const double q45 = t[8] + t[9] * h, q67 = t[10] + t[11] * h;
  return h2 * ((q01 + h2 * q23) + h4 * (q45 + h2 * q67));
}

template <bool F>
KALU7_ELEM_INLINE bool atan_fast(double qh, double ql, double bh, double bl, double sb, double* out) {
  const nearest_64th n = nearest_64th_of<ATAN_LAST>(qh);
  const double* t = ATAN_POLY[n.i];
  const double h = n.h;
  const double p = atan_poly(t, h);
  const double dp = t[2] + h * (2.0 * t[4] + t[15] * h);
  const dd k = two_sum(bh, sb * t[0]);
  const double kl = k.lo + (bl + sb * t[1]);
  const dd lin = mul_exact_split<F>(t[2], t[13], t[14], h);
  const dd s1 = fast_two_sum(k.hi, sb * lin.hi);
  const dd s2 = fast_two_sum(s1.hi, sb * p);
  const double low = s2.lo + (s1.lo + (kl + sb * (lin.lo + (t[3] * h + dp * ql))));
  return round_test(s2.hi, low, FAST_ERR * fabs_(s2.hi), out);
}

// The same for the one-argument arc tangent with |x| <= 1 (q = |x| exactly,
// no angle B; |x| >= 2^-27, so h is 0 or at least 2^-80 in magnitude).
template <bool F>
KALU7_ELEM_INLINE bool atan_small_fast(double ax, double* out) {
  const nearest_64th n = nearest_64th_of<ATAN_LAST>(ax);
  const double* t = ATAN_POLY[n.i];
  const double h = n.h;
  const double p = atan_poly(t, h);
  const dd lin = mul_exact_split<F>(t[2], t[13], t[14], h);
  const dd s1 = fast_two_sum(t[0], lin.hi);
  const dd s2 = fast_two_sum(s1.hi, p);
  const double low = s2.lo + (s1.lo + (t[1] + (lin.lo + t[3] * h)));
  // The bound against |x| >= atan |x|, known long before the sum.
  return round_test(s2.hi, low, FAST_ERR * ax, out);
}

// The second phase's error bound, relative to |y.hi| (checked by machine for
// every row and angle, acos's own square root included, math/elementary/proofs:
// 2^-95.1 proved).
constexpr double DD_ERR = 0x1p-94;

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
// Shared by both paths.
bool atan_dd(const atan_args& a, int i, double* out) {
  dd t;
  if (i == 0) {
    t = quotient<false>(a);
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
  return round_test(y.hi, y.lo, DD_ERR * fabs_(y.hi), out);
}

// atan t for |t| <= 2^-7 from its Taylor series, in 256-bit arithmetic: the
// powers t^(2k+1) are formed one from the next and divided by 2k+1; 19 terms
// bring the remainder below 2^-266 |t|. (The bound on k only makes the loop's
// end independent of the data.)
mp atan_series(const mp& t) {
  if (mp_is_zero(t)) return t;
  const mp z = mp_mul(t, t);
  mp power = t, sum = t;
  for (u64 k = 1; k < 48; ++k) {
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

// Fast path of the one-argument arc tangent for |x| > 1: with c = i/64 near
// 1/|x|,
//   atan|x| = pi/2 - atan c - atan t,  t = (1 - c|x|)/(|x| + c).
// i comes from a table by the leading bits of |x| (ATAN_RECIP_I64: no
// division), chosen so that |t| < 2^-6.99 for every x > 1 and |64/x - i| < 1
// (see gen_tables.cpp). (Measured, this beats the Taylor expansion above in
// q = 1/|x|, whose quotient needs an exact product of its own.)
// The numerator is a double, exactly: 1 - c x is a multiple of ulp(x)/64
// below x/64 in magnitude (|1/x - c| < 1/64), hence of at most 53 bits, and
// exact_one_minus forms it without rounding. The denominator |x| + c is an
// exact double-double (fast_two_sum), normalised (the low part below half an
// ulp of the high one: dividing the remainder by dh instead of dh + dl costs
// only 2^-53 of tl). Then t = th + tl from one reciprocal r = RN(1/dh):
// th = RN(num r), the remainder num - th dh exact (mul_exact, Sterbenz; num
// is 0 or at least 2^-58, so th is 0 or above 2^-112, and dh < 2^54),
// tl = remainder * r; t is within 2^-102 |t|. Finally
//   atan t = th + tl (1 - z) + th z (A3 + z (A5 + z (A7 + z A9))),  z = th^2,
// the omitted terms below 2^-73 |t|, the correction (about t^3/3, below
// 2^-15.5 |t|) off by 5 roundings: 2^-66.1 |t|; the low sum adds 2^-66 |t|
// and 2^-103 |y|. As |t| <= |y|, the total is below 2^-65 |y|; the bound
// used, 2^-64 |s|, leaves room.
// The absolute error bound of atan_large_fast's rounding test (checked by
// machine, math/elementary/proofs: 2^-72.7 proved).
constexpr double LARGE_ERR = 0x1p-63;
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

// 1 - c x for the x of atan_large_fast and its c, a double: formed exactly,
// by FMA or from the Veltkamp halves of x (c xh and c xl are exact, c having
// at most 7 significant bits; 1 - c xh is below 2^-4 x and a multiple of
// 2^-31 x at most for x < 128, and c = 0 beyond; the last difference is the
// exact result itself). Both give the same double, a zero as +0.
template <bool F>
KALU7_ELEM_INLINE double exact_one_minus(double c, double x) {
  if constexpr (F) {
    return __builtin_fma(-c, x, 1.0);
  } else {
    const dd xs = split(x);
    const double v = (1.0 - c * xs.hi) - c * xs.lo;
#if defined(KALU7_ELEM_CHECK_PRODUCTS)
    if (bits_of(v) != bits_of(__builtin_fma(-c, x, 1.0))) product_mismatch(c, x);
#endif
    return v;
  }
}

// Every row that ATAN_RECIP_I64 names exists in PIO2_MINUS_ATAN_I64; the
// slot itself is held to the table (every argument from 2^7 on shares
// the last one), so no argument reads outside either.
constexpr bool recip_rows_exist() {
  for (unsigned char i : ATAN_RECIP_I64) {
    if (i >= sizeof PIO2_MINUS_ATAN_I64 / sizeof PIO2_MINUS_ATAN_I64[0]) return false;
  }
  return true;
}
static_assert(recip_rows_exist(), "ATAN_RECIP_I64 names a row PIO2_MINUS_ATAN_I64 does not have");

// c = i/64 for the FMA path's slots, as its double's bits 47 to 62: i has at
// most six significant bits (i <= 64), so c has at most five fraction bits,
// all among those sixteen, and its sign bit is 0. A load, a shift and a move
// into the vector registers, beside the load of i, instead of i's conversion
// and a product after it, on the way to the division.
constexpr u64 bits_of_64th(unsigned i) {
  if (i == 0) return 0;
  unsigned k = 0;  // 2^k <= i < 2^(k+1)
  while ((i >> (k + 1)) != 0) ++k;
  return (u64{1023 + k - 6} << 52) | (u64{i - (1u << k)} << (52 - k));
}
// The value those bits stand for, in exact arithmetic: 2^(k-6) (1 + f/2^k).
constexpr double value_of_64th_bits(u64 b) {
  if (b == 0) return 0.0;
  const int ex = static_cast<int>(b >> 52) - 1023;
  double v = 1.0 + static_cast<double>(b & ((u64{1} << 52) - 1)) * 0x1p-52;
  for (int k = 0; k < ex; ++k) v *= 2.0;
  for (int k = 0; k > ex; --k) v *= 0.5;
  return v;
}
constexpr unsigned ATAN_RECIP_SLOTS = sizeof ATAN_RECIP_I64 / sizeof ATAN_RECIP_I64[0];
static_assert(ATAN_RECIP_SLOTS == 7 * 256 + 1, "a slot for every 2^-8 of each binade of [1, 128), and one beyond");
struct recip_c_bits {
  unsigned short b[ATAN_RECIP_SLOTS];
};
constexpr recip_c_bits recip_c_bits_of() {
  recip_c_bits r{};
  for (unsigned s = 0; s < ATAN_RECIP_SLOTS; ++s) {
    r.b[s] = static_cast<unsigned short>(bits_of_64th(ATAN_RECIP_I64[s]) >> 47);
  }
  return r;
}
constexpr recip_c_bits ATAN_RECIP_C = recip_c_bits_of();
constexpr bool recip_c_exact() {
  for (unsigned i = 0; i <= 64; ++i) {
    const u64 b = bits_of_64th(i);
    if ((b & ((u64{1} << 47) - 1)) != 0 || (b >> 63) != 0 || value_of_64th_bits(b) != i / 64.0) return false;
  }
  for (unsigned s = 0; s < ATAN_RECIP_SLOTS; ++s) {
    if (u64{ATAN_RECIP_C.b[s]} << 47 != bits_of_64th(ATAN_RECIP_I64[s])) return false;
  }
  return true;
}
static_assert(recip_c_exact(), "ATAN_RECIP_C: a slot's bits are not those of its i/64");

template <bool F>
KALU7_ELEM_INLINE bool atan_large_fast(double ax, double* out) {
  constexpr u64 ONE = 0x3ff0000000000000u, SLOTS = 7 * 256;
  const u64 slot = (bits_of(ax) - ONE) >> 44;
  const int i = ATAN_RECIP_I64[slot < SLOTS ? slot : SLOTS];
  const double c = i * (1.0 / 64.0);
  const double num = exact_one_minus<F>(c, ax);
  const dd den = fast_two_sum(ax, c);  // ax > 1 >= c
  const double r = 1.0 / den.hi;
  const double th = num * r;
  const dd p = mul_exact<F>(th, den.hi);
  const double tl = (((num - p.hi) - p.lo) - th * den.lo) * r;
  // y < pi/2: the bound 2^-64 |y| is below the constant 2^-63.
  return atan_t_finish(PIO2_MINUS_ATAN_I64[i].hi, PIO2_MINUS_ATAN_I64[i].lo, -1.0, th, tl, LARGE_ERR, out);
}

// Second phase and accurate path of the arc tangent core, given qh (the
// fast path's index comes from it). Shared by both paths, out of line:
// roughly 1 call in 1000 gets here.
__attribute__((noinline)) double angle_slow(const atan_args& a, double qh) {
  const int i = nearest_64th_of<ATAN_LAST>(qh).i;
  double y;
  if (atan_dd(a, i, &y)) return y;
  return atan_accurate_dd(i, a);
}

// The angle B + sb atan(n/d).
template <bool F>
KALU7_ELEM_INLINE double angle(const atan_args& a) {
  const dd q = quotient<F>(a);
  double y;
  if (atan_fast<F>(q.hi, q.lo, a.bh, a.bl, a.sb, &y)) return y;
  return angle_slow(a, q.hi);
}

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
// Shared by both paths, out of line.
__attribute__((noinline)) double atan2_tiny_ratio(double ay, double ax) {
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

// Second phase and accurate path of acos: acos x = atan2(s, x) with
// s = sqrt(1 - x^2), through the arc tangent core. Shared by both paths, out
// of line.
__attribute__((noinline)) double acos_slow(double x) {
  const double ax = fabs_(x);
  double y;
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
  const int i = nearest_64th_of<ATAN_LAST>(quotient<false>(a).hi).i;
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

// Second phase and accurate path of atan |x|, 2^-27 <= |x| < 2^53: shared
// by both paths, out of line.
__attribute__((noinline)) double atan_slow(double ax) {
  if (ax <= 1.0) return angle_slow({ax, 0.0, 1.0, 0.0, 0.0, 0.0, nullptr, 1.0}, ax);
  return angle_slow({1.0, 0.0, ax, 0.0, PIO2.hi, PIO2.lo, &PIO2_MP, -1.0}, 1.0 / ax);
}

template <bool F>
KALU7_ELEM_INLINE double atan_body(double x) {
  // The ranges by the bits of |x| (one unsigned comparison each).
  constexpr u64 SIGN = u64{1} << 63, TINY = 0x3e40000000000000u /* 2^-27 */, ONE = 0x3ff0000000000000u,
                BIG = 0x4340000000000000u /* 2^53 */, INF = 0x7ff0000000000000u;
  const u64 u = bits_of(x) & ~SIGN;
  const double ax = double_of(u);
  double y;
  if (u - TINY <= ONE - TINY) {  // 2^-27 <= |x| <= 1
    if (!atan_small_fast<F>(ax, &y)) y = atan_slow(ax);
  } else if (u - (ONE + 1) < BIG - (ONE + 1)) {  // 1 < |x| < 2^53
    if (!atan_large_fast<F>(ax, &y)) y = atan_slow(ax);
  } else if (u < TINY) {
    // atan x = x (1 - e), 0 < e < x^2/3 < 2^-55.5: rounds to x (the
    // neighbours of x lie at least 2^-54 |x| away).
    return x;
  } else if (u > INF) {
    return quieted(x);
  } else {
    // |x| >= 2^53: pi/2 - atan x = atan(1/|x|) < 2^-53, while pi/2 lies
    // 0.276 ulp above RN(pi/2) and the midpoint below is 0.5 ulp away: the
    // result is RN(pi/2). Infinities included.
    y = PIO2.hi;
  }
  return double_of(bits_of(y) | (bits_of(x) & SIGN));  // y >= 0
}

template <bool F>
KALU7_ELEM_INLINE double atan2_body(double y, double x) {
  if (x != x || y != y) return quieted(is_nan(y) ? y : x);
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
        r = xneg ? angle<F>({sy, 0.0, sx, 0.0, PI.hi, PI.lo, &PI_MP, -1.0})
                 : angle<F>({sy, 0.0, sx, 0.0, 0.0, 0.0, nullptr, 1.0});
      } else {
        r = angle<F>({sx, 0.0, sy, 0.0, PIO2.hi, PIO2.lo, &PIO2_MP, xneg ? 1.0 : -1.0});
      }
    }
  }
  return yneg ? -r : r;
}

// The factor sb of acos's fast paths for |x| <= 1/2, and the angle B and
// factor sb for |x| > 1/2, by the sign of x (chosen without a branch):
// acos x = pi/2 -+ asin |x|, and acos x = 2 asin t or pi - 2 asin t.
constexpr double ACOS_INNER[2] = {-1.0, 1.0};
constexpr double ACOS_OUTER[2][3] = {{0.0, 0.0, 2.0}, {PI.hi, PI.lo, -2.0}};
constexpr double ACOS_OUTER_HALF[2] = {ACOS_OUTER[0][2] / 2, ACOS_OUTER[1][2] / 2};

// acos x for |x| < 2^-55, |x| >= 1 and NaN: the arguments both fast paths
// (acos_fma_body, acos_nofma_body) leave out.
__attribute__((noinline)) double acos_ends(double x) {
  constexpr u64 SIGN = u64{1} << 63, TINY = 0x3c80000000000000u /* 2^-55 */, ONE = 0x3ff0000000000000u,
                INF = 0x7ff0000000000000u;
  const u64 u = bits_of(x) & ~SIGN;
  if (u < TINY) {
    // acos x = pi/2 - x - O(x^3): for |x| < 2^-55 (below 2^-3 ulp of pi/2)
    // the result is RN(pi/2), which lies 0.276 ulp below pi/2.
    return PIO2.hi;
  } else if (u == ONE) {
    return (bits_of(x) >> 63) ? PI.hi : 0.0;
  } else if (u > INF) {
    return quieted(x);
  } else {
    return double_of(DEFAULT_NAN);  // |x| > 1
  }
}

// ---------------------------------------------------------------------------
// The fast paths for processors with FMA. The portable fast paths above keep
// every sum as a double-double (acos's portable path, at the end, follows
// these instead); these keep only the table's value (hi plus a
// small lo) and add a correction in plain arithmetic, each fused product one
// rounding. Their decisions differ from the portable ones (they fail the
// rounding test on other arguments), never their results: both are correctly
// rounded. Where the test fails they hand over to the same second phase and
// accurate path. The error bounds are machine-checked: proofs/atan_fma*.g and
// .sollya, tied to the constants below by proofs/bounds.txt.

// Relative error bounds of the FMA fast paths, against |y| (and so
// against |hi|, which differs from |y| by far less than the margins).
constexpr double kAtanFmaErr = 0x1p-63;     // atan_core_fma (atan |x| <= 1, atan2)
constexpr double kAtanLargeFmaErr = 0x1p-68;  // atan_large_fma (atan |x| > 1)
constexpr double kAsinFmaErr = 0x1p-63;     // asin_core_fma (acos)
constexpr double kAsinNofmaErr = 0x1p-63;   // asin_core_nofma (acos, portable)
constexpr double kAcosMidFmaErr = 0x1p-67;  // acos_mid_fma (acos, 1/2 < |x| <= 255/256)
constexpr double kAcosMidNofmaErr = 0x1p-67;  // acos_mid_nofma (acos, portable, the same range)

KALU7_ELEM_INLINE double fma_(double a, double b, double c) { return __builtin_fma(a, b, c); }

// a b + c fused, or as a product and a sum. A function that is always
// inlined (a lambda would not be, without optimisation): __builtin_fma then
// becomes the instruction of the FMA-enabled function it lands in, never a
// call to the C library's fma.
template <bool FUSED, typename T>
KALU7_ELEM_INLINE T fused_or_not(T a, T b, T c) {
  if constexpr (FUSED) {
    return fma_(a, b, c);
  } else {
    return a * b + c;
  }
}

// y = K + g h + (kl + sb (a1lo h + D ql + h^2 P(h))) for a row t of Taylor
// coefficients about c, h = q - c, K = B + sb f(c) = kh + kl, g = sb a1 and
// P(h) = a2 + a3 h + ... + a9 h^7 (columns 4 to 11):
//   - g h exactly as m + ml (FMA), and kh + m = hi + e by Fast2Sum: |kh| >=
//     |m| wherever c > 0 (|m| <= 2^-7 |sb a1|, below atan(1/64), 2 asin(1/64)
//     and pi/4 - 2^-7 |sb a1| as the case may be), kh = 0 for c = 0 with B = 0;
//   - the rest in plain arithmetic: P by Estrin, corr = a1lo h + h^2 P
//     (+ D ql), lo = (e + (ml + kl)) + sb corr (sb is a power of two: its
//     products are exact). ml + kl first: both are ready while e, the last
//     of the Fast2Sum, is still being formed.
// ql and D (the derivative a1 + 2 a2 h + 3 a3 h^2 at qh) only when LOW.
// y >= 0 in every use, hence the bound err hi.
// FUSED = false: the same with every fused product a separate product and sum
// (two roundings), and m + ml = g h by Dekker's product on the row's stored
// halves of a1 (sb, a power of two, scales both parts exactly): the portable
// path of acos, whose own proofs model those roundings.
// T: double, or evx (elementary_evex.h) for the EVEX copies of the FMA
// paths, the same operations in instructions of their own rounding.
// UNIT: sb = 1, its products left out (exact: the same values; evx has no
// compiler to fold them).
template <bool LOW, bool FUSED = true, typename T = double, bool UNIT = false>
KALU7_ELEM_INLINE bool taylor_finish(const double* t, T h, T ql, T dp, T kh, T kl, T g, T sb, double err,
                                     double* out) {
  const T h2 = h * h;
  const T h4 = h2 * h2;
  const T p01 = fused_or_not<FUSED>(T(t[5]), h, T(t[4])), p23 = fused_or_not<FUSED>(T(t[7]), h, T(t[6]));
  const T p45 = fused_or_not<FUSED>(T(t[9]), h, T(t[8])), p67 = fused_or_not<FUSED>(T(t[11]), h, T(t[10]));
  T m = T(0.0), ml = T(0.0);
  if constexpr (FUSED) {
    m = g * h;
    ml = fma_(g, h, -m);
  } else {
    const dd lin = mul_exact_split<false>(t[2], t[15], t[16], h);
    m = sb * lin.hi;
    ml = sb * lin.lo;
  }
  const T hi = kh + m;
  const T e = (kh - hi) + m;
  const T p = fused_or_not<FUSED>(h4, fused_or_not<FUSED>(h2, p67, p45), fused_or_not<FUSED>(h2, p23, p01));
  T corr = fused_or_not<FUSED>(h2, p, T(t[3]) * h);
  if constexpr (LOW) corr = fused_or_not<FUSED>(dp, ql, corr);
  const T lo = UNIT ? corr + (e + (ml + kl)) : fused_or_not<FUSED>(sb, corr, e + (ml + kl));
  return round_test(hi, lo, T(err) * hi, out);
}

// K = B + sb f(c) for every row of a table, as the pair kh = RN(bh + sb f_hi)
// (its error exact, 2Sum) and kl = RN(that error + RN(sb f_lo + bl)): worked
// out here at compile time, in the same IEEE operations the evaluation would
// take at run time (sb is a power of two), so the proofs' model of kh and kl
// holds for the stored pairs. Beside them, g = sb a1, the linear
// coefficient with the factor applied (exact): one load instead of a load
// and a product on the way from the table's index to the Fast2Sum.
struct angle_row {
  double hi, lo, g;
};
template <int N>
struct angle_rows {
  angle_row k[N];
};

template <int N, int C>
constexpr angle_rows<N> angle_rows_of(const double (&t)[N][C], dd b, double sb) {
  angle_rows<N> r{};
  for (int i = 0; i < N; ++i) {
    const double a = sb * t[i][0];
    const double a1 = sb * t[i][2];
    const double s = b.hi + a;
    const double bb = s - b.hi;
    const double e = (b.hi - (s - bb)) + (a - bb);
    r.k[i] = {s, e + (sb * t[i][1] + b.lo), a1};
  }
  return r;
}

// B + sb atan(qh + ql) for q = qh + ql in [0, 1] (sb = +-1, K = B + sb atan c
// in ks by row): the Taylor expansion of ATAN_POLY's row about the nearest
// 64th, as atan_fast. With LOW = false, ql = 0 and B = 0, sb = 1 (the
// one-argument arc tangent; ks unused).
template <bool LOW, typename T = double>
KALU7_ELEM_INLINE bool atan_core_fma(T qh, T ql, const angle_row* ks, T sb, double* out) {
  const nearest_64th<T> n = nearest_64th_masked<ATAN_MASK>(qh);
  const double* t = ATAN_FMA.r[n.i];
  const T h = n.h;
  if constexpr (LOW) {
    const T dp = fma_(fma_(T(t[15]), h, T(2.0) * T(t[4])), h, T(t[2]));  // a1 + 2 a2 h + 3 a3 h^2
    const angle_row& k = ks[n.i];
    return taylor_finish<true, true, T>(t, h, ql, dp, T(k.hi), T(k.lo), T(k.g), sb, kAtanFmaErr, out);
  } else {
    return taylor_finish<false, true, T, true>(t, h, T(0.0), T(0.0), T(t[0]), T(t[1]), T(t[2]), T(1.0), kAtanFmaErr,
                                               out);
  }
}

// The same with ASIN_POLY (q in [0, 1/2]; sb = +-1 or +-2; its 3 a3 is not
// stored).
template <bool LOW, typename T = double>
KALU7_ELEM_INLINE bool asin_core_fma(T qh, T ql, const angle_row* ks, T sb, double* out) {
  const nearest_64th<T> n = nearest_64th_masked<ASIN_MASK>(qh);
  const double* t = ASIN_FMA.r[n.i];
  const T h = n.h;
  T dp = T(0.0);
  if constexpr (LOW) dp = fma_(fma_(T(3.0) * T(t[5]), h, T(2.0) * T(t[4])), h, T(t[2]));
  const angle_row& k = ks[n.i];
  return taylor_finish<LOW, true, T>(t, h, ql, dp, T(k.hi), T(k.lo), T(k.g), sb, kAsinFmaErr, out);
}

// The same without FMA (acos's portable path): taylor_finish<LOW, false>'s
// sums, each fused product a rounded product and a rounded sum, m + ml = g h
// by Dekker's product on the row's stored halves of a1, and the polynomial
// summed for a short chain from h to corr:
//   corr = h^6 (a8 + a9 h + h^2 (a6 + a7 h)) ... written as
//   corr = h6 q1 + (h2 q0 + a1lo h),  q1 = h2 p67 + p45,  q0 = h2 p23 + p01,
// h^2 P(h) in two halves that meet in the last sums (proofs/asin_nofma_*).
// sb, a power of two, scales h (hs = sb h) and what enters corr, not corr
// after its sums: every rounding commutes with it, so each double is sb
// times what the proofs model with sb applied last (but for the sign of a
// zero, which hi then absorbs). The caller gives ql scaled as well (qls = sb
// ql; 0 unless LOW).
// nofma_finish: the sums after the row is found, for a row t of Taylor
// coefficients with a1's Veltkamp halves a1h + a1l, its angle row k, h and
// the bound err (also acos_mid_nofma's, on ACOS_MID_POLY).
template <bool LOW>
KALU7_ELEM_INLINE bool nofma_finish(const double* t, double a1h, double a1l, double h, double qls,
                                    const angle_row& k, double sb, double err, double* out) {
  const double hs = sb * h;
  const double h2 = h * h;
  const double h2s = h * hs;
  const double h4 = h2 * h2;
  const double h6s = h4 * h2s;
  const double p01 = t[5] * h + t[4], p23 = t[7] * h + t[6];
  const double p45 = t[9] * h + t[8], p67 = t[11] * h + t[10];
  const dd lin = mul_exact_split<false>(t[2], a1h, a1l, hs);  // sb g h, exact
  const double kh = k.hi;
  const double hi = kh + lin.hi;
  const double e = (kh - hi) + lin.hi;
  double rest = (e + lin.lo) + k.lo;
  if constexpr (LOW) {
    const double dp = (3.0 * t[5] * h + 2.0 * t[4]) * h + t[2];  // a1 + 2 a2 h + 3 a3 h^2
    rest = rest + dp * qls;
  }
  const double q1 = h2 * p67 + p45, q0 = h2 * p23 + p01;
  const double corr = h6s * q1 + (h2s * q0 + t[3] * hs);
  return round_test(hi, corr + rest, err * hi, out);
}

template <bool LOW>
KALU7_ELEM_INLINE bool asin_core_nofma(double qh, double qls, const angle_row* ks, double sb, double* out) {
  const nearest_64th n = nearest_64th_of<ASIN_LAST>(qh);
  const double* t = ASIN_POLY[n.i];
  return nofma_finish<LOW>(t, t[15], t[16], n.h, qls, ks[n.i], sb, kAsinNofmaErr, out);
}

// atan|x| for 1 < |x| < 2^53 (ax = |x|): pi/2 - atan c - atan t with
// t = (1 - c x)/(x + c), as atan_large_fast: the numerator exact (one FMA),
// the denominator an exact pair dh + dl, th = RN(num / dh), the remainder
// num - th dh exact (FMA), tl = (rem - th dl) / dh (the two divisions are
// independent; tl is needed last). Then
//   y = K - th - (tl + th z ((A3 + A5 z) + z^2 (A7 + A9 z))),  z = th^2,
// K = pi/2 - atan c from the table, K - th by Fast2Sum (K >= pi/4 > |th|).
// Everything after the division waits for th: the polynomial in two halves
// and the Fast2Sum's error joined to K's low part before the polynomial's
// term arrives keep that wait short.
template <typename T = double>
KALU7_ELEM_INLINE bool atan_large_fma(u64 u, T ax, double* out) {
  constexpr u64 ONE = 0x3ff0000000000000u, SLOTS = 7 * 256;
  const u64 slot = (u - ONE) >> 44;
  const u64 held = slot < SLOTS ? slot : SLOTS;
  const int i = ATAN_RECIP_I64[held];
  const T c = T(double_of(u64{ATAN_RECIP_C.b[held]} << 47));  // i/64
  const T num = fma_(-c, ax, T(1.0));
  const T dh = ax + c;
  const T dl = (ax - dh) + c;
  const T th = num / dh;
  const T rem = fma_(-th, dh, num);
  const T tl = fma_(-th, dl, rem) / dh;
  const T z = th * th;
  const T z2 = z * z;
  const T pz = z * fma_(z2, fma_(z, T(A9), T(A7)), fma_(z, T(A5), T(A3)));
  const dd k = PIO2_MINUS_ATAN_I64[i];
  const T hi = T(k.hi) - th;
  const T e = (T(k.hi) - hi) - th;
  const T lo = (e + T(k.lo)) - fma_(th, pz, tl);
  return round_test(hi, lo, T(kAtanLargeFmaErr) * hi, out);
}

KALU7_ELEM_FMA_TARGET double atan_fma_body(double x) {
  constexpr u64 SIGN = u64{1} << 63, TINY = 0x3e40000000000000u /* 2^-27 */, ONE = 0x3ff0000000000000u,
                BIG = 0x4340000000000000u /* 2^53 */;
  const u64 u = bits_of(x) & ~SIGN;
  const double ax = __builtin_fabs(x);  // in the floating-point registers, as in acos_fma_body
  double y;
  if (u - TINY <= ONE - TINY) {  // 2^-27 <= |x| <= 1
    if (!atan_core_fma<false>(ax, 0.0, nullptr, 1.0, &y)) y = atan_slow(ax);
  } else if (u - (ONE + 1) < BIG - (ONE + 1)) {  // 1 < |x| < 2^53
    if (!atan_large_fma(u, ax, &y)) y = atan_slow(ax);
  } else if (u < TINY) {
    return x;  // as in atan_body
  } else if (u > 0x7ff0000000000000u) {
    return quieted(x);
  } else {
    y = PIO2.hi;  // |x| >= 2^53, as in atan_body
  }
  return double_of(bits_of(y) | (bits_of(x) & SIGN));  // y >= 0
}

// The angle B and factor sb of atan2 by [|y| > |x|][x < 0] (x and y
// finite, nonzero): atan(|y|/|x|), pi - atan(|y|/|x|), pi/2 - atan(|x|/|y|),
// pi/2 + atan(|x|/|y|).
constexpr double ATAN2_ANGLE[2][2][3] = {{{0.0, 0.0, 1.0}, {PI.hi, PI.lo, -1.0}},
                                        {{PIO2.hi, PIO2.lo, -1.0}, {PIO2.hi, PIO2.lo, 1.0}}};
// K = B + sb atan c for each (B, sb) above and each row of ATAN_POLY.
// (By ATAN_FMA's rows, as atan_core_fma indexes both alike.)
constexpr angle_rows<ATAN_MASK + 1> ATAN2_K[2][2] = {
    {angle_rows_of(ATAN_FMA.r, {0.0, 0.0}, 1.0), angle_rows_of(ATAN_FMA.r, PI, -1.0)},
    {angle_rows_of(ATAN_FMA.r, PIO2, -1.0), angle_rows_of(ATAN_FMA.r, PIO2, 1.0)}};

// q = n/d in [2^-57, 1]: qh = RN(n/d), the remainder n - qh d exact (FMA),
// ql = RN(remainder / d), within 2^-53 of itself (so qh + ql within 2^-105
// |q|).
template <typename T>
struct pair_of {
  T hi, lo;
};
template <typename T>
KALU7_ELEM_INLINE pair_of<T> atan2_quotient(T n, T d) {
  const T qh = n / d;
  return {qh, fma_(-qh, d, n) / d};
}

__attribute__((noinline)) KALU7_ELEM_FMA_TARGET double atan2_fma_rest(double y, double x) {
  return atan2_body<true>(y, x);
}

KALU7_ELEM_FMA_TARGET double atan2_fma_body(double y, double x) {
  constexpr u64 SIGN = u64{1} << 63;
  const u64 ux = bits_of(x) & ~SIGN, uy = bits_of(y) & ~SIGN;
  const u64 ex = ux >> 52, ey = uy >> 52;
  // Both exponents in [-959, 960] (so that every quotient, remainder and
  // product below stays normal) and |y/x| between 2^-56 and 2^56; the rest
  // (zeros, infinities, NaNs, extreme ratios and magnitudes) as before.
  if (ex - 64 > 1919 || ey - 64 > 1919 || (ex - ey) + 56 > 112) return atan2_fma_rest(y, x);
  // |x|, |y| by masks and n, d as their minimum and maximum, all in the
  // floating-point registers: the quotient need not wait for the integer
  // comparison, which picks only the table.
  const double ax = __builtin_fabs(x), ay = __builtin_fabs(y);
  const bool swap = uy > ux;
  const double n = ax < ay ? ax : ay, d = ax < ay ? ay : ax;
  const u64 xneg = bits_of(x) >> 63;
  const double* b = ATAN2_ANGLE[swap][xneg];
  const pair_of<double> q = atan2_quotient<double>(n, d);
  const double qh = q.hi;
  double res;
  if (!atan_core_fma<true>(qh, q.lo, ATAN2_K[swap][xneg].k, b[2], &res)) {
    // The second phase wants n and d scaled: d in [1, 2).
    const double s = pow2(-static_cast<int>(swap ? ey : ex) + 1023);
    res = angle_slow({n * s, 0.0, d * s, 0.0, b[0], b[1], swap ? &PIO2_MP : (b[2] < 0 ? &PI_MP : nullptr), b[2]},
                     qh);
  }
  return __builtin_copysign(res, y);  // res >= 0
}

// K = B + sb asin c for acos's four (B, sb), by [|x| > 1/2][x < 0], and each
// row of ASIN_POLY.
// (By ASIN_FMA's rows, as asin_core_fma indexes both alike.)
constexpr angle_rows<ASIN_MASK + 1> ACOS_K[2][2] = {
    {angle_rows_of(ASIN_FMA.r, PIO2, ACOS_INNER[0]), angle_rows_of(ASIN_FMA.r, PIO2, ACOS_INNER[1])},
    {angle_rows_of(ASIN_FMA.r, {ACOS_OUTER[0][0], ACOS_OUTER[0][1]}, ACOS_OUTER[0][2]),
     angle_rows_of(ASIN_FMA.r, {ACOS_OUTER[1][0], ACOS_OUTER[1][1]}, ACOS_OUTER[1][2])}};

// The Fast2Sum kh + m in taylor_finish is exact only if |kh| >= |m| (or kh =
// 0): |m| = |sb a1 h| <= 2^-7 |sb a1| for every row of every angle table (kh
// = 0 only where c = 0 and B = 0, and then m is the whole sum).
constexpr double abs_of(double v) { return v < 0 ? -v : v; }
template <int N, int C>
constexpr bool fast2sum_holds(const angle_rows<N>& k, const double (&t)[N][C], double sb) {
  for (int i = 0; i < N; ++i) {
    if (k.k[i].hi != 0.0 && abs_of(k.k[i].hi) < 0x1p-7 * abs_of(sb * t[i][2])) return false;
    if (k.k[i].hi == 0.0 && (i != 0 || k.k[i].lo != 0.0)) return false;
  }
  return true;
}
static_assert(fast2sum_holds(ATAN2_K[0][0], ATAN_FMA.r, 1.0) && fast2sum_holds(ATAN2_K[0][1], ATAN_FMA.r, -1.0) &&
                  fast2sum_holds(ATAN2_K[1][0], ATAN_FMA.r, -1.0) && fast2sum_holds(ATAN2_K[1][1], ATAN_FMA.r, 1.0),
              "atan2: a row's angle is below its linear term");
static_assert(fast2sum_holds(ACOS_K[0][0], ASIN_FMA.r, ACOS_INNER[0]) &&
                  fast2sum_holds(ACOS_K[0][1], ASIN_FMA.r, ACOS_INNER[1]) &&
                  fast2sum_holds(ACOS_K[1][0], ASIN_FMA.r, ACOS_OUTER[0][2]) &&
                  fast2sum_holds(ACOS_K[1][1], ASIN_FMA.r, ACOS_OUTER[1][2]),
              "acos: a row's angle is below its linear term");

// acos x for 1/2 < |x| <= 255/256 = pi/2 -+ asin|x| as for |x| <= 1/2, but
// from ACOS_MID_POLY, whose rows lie close enough to asin's singularity at 1
// that no square root is needed (the outer range's 2 asin sqrt((1 - |x|)/2)
// costs a square root and a division, which share one unit with each other).
// v = 1 - |x| is exact (Sterbenz) in every rounding direction and lies in
// [2^-8, 2^-1): its exponent and top six fraction bits, the bits 46 to 62 of
// the double, give the row with no conversion and no branch, 64 rows per
// binade. h = |x| - c is exact too (both in [1/2, 1)), |h| <= 2^(e-7) for v
// in [2^e, 2^(e+1)), below 2^-7 of 1 - c: the degree-9 expansion, with its
// coefficients as stored, is within 2^-70.7 of the result, which is at least
// acos(255/256) > 0.088, and the whole path within 2^-67.49 (proofs/acos_mid_*;
// the rows of |x| <= 1/2 allow 2^-63, hence fewer calls to the second
// phase here).
constexpr unsigned ACOS_MID_ROWS = sizeof ACOS_MID_POLY / sizeof ACOS_MID_POLY[0];
static_assert(ACOS_MID_ROWS == 7 * 64, "64 rows for each binade of 1 - |x| in [2^-8, 2^-1)");
constexpr u64 ACOS_MID_FIRST = u64{1023 - 8} << 6;  // bits 46 and up of v = 2^-8
constexpr u64 ACOS_MID_END = 0x3fefe00000000000u;     // |x| = 255/256, the last argument of the table
constexpr angle_rows<ACOS_MID_ROWS> ACOS_MID_K[2] = {angle_rows_of(ACOS_MID_POLY, PIO2, ACOS_INNER[0]),
                                                     angle_rows_of(ACOS_MID_POLY, PIO2, ACOS_INNER[1])};
static_assert(fast2sum_holds(ACOS_MID_K[0], ACOS_MID_POLY, ACOS_INNER[0]) &&
                  fast2sum_holds(ACOS_MID_K[1], ACOS_MID_POLY, ACOS_INNER[1]),
              "acos: a row's angle is below its linear term");
// Each row's centre sits in the middle of its slice of v: c = 1 - v_c with
// v_c = 2^e (1 + (m + 1/2)/64) in the same binade as the row's v.
constexpr bool acos_mid_centres() {
  for (unsigned i = 0; i < ACOS_MID_ROWS; ++i) {
    const double vc = 0x1p-8 * static_cast<double>(1u << (i / 64)) * (1.0 + (i % 64 + 0.5) / 64.0);
    if (ACOS_MID_POLY[i][12] != 1.0 - vc) return false;
  }
  return true;
}
static_assert(acos_mid_centres(), "ACOS_MID_POLY: a row's centre is not in the middle of its slice");

// The row (from v = 1 - |x|) and h = |x| - c = v_c - v, v_c formed from v's
// own bits (its fraction's top six bits, then a one and zeros: the middle of
// v's slice): exact, as v and v_c lie within 2^(e-7) of each other, and
// independent of the table's load. Both the FMA and the portable path.
template <typename T>
struct mid_row {
  unsigned i;
  T h;
};
template <typename T>
KALU7_ELEM_INLINE mid_row<T> mid_row_of(T ax) {
  constexpr u64 LOW46 = (u64{1} << 46) - 1;
  const T v = T(1.0) - ax;
  const u64 vb = bits_of(v);
  return {static_cast<unsigned>((vb >> 46) - ACOS_MID_FIRST), T(double_of((vb & ~LOW46) | (u64{1} << 45))) - v};
}

template <typename T>
KALU7_ELEM_INLINE bool acos_mid_fma(T ax, int neg, double* out) {
  const mid_row<T> r = mid_row_of(ax);
  const angle_row& k = ACOS_MID_K[neg].k[r.i];
  return taylor_finish<false, true, T>(ACOS_MID_POLY[r.i], r.h, T(0.0), T(0.0), T(k.hi), T(k.lo), T(k.g),
                                       T(ACOS_INNER[neg]), kAcosMidFmaErr, out);
}


// sqrt w for w >= 0, without the C library's branch to set errno.
KALU7_ELEM_INLINE double sqrt_nonneg(double w) {
#if defined(__SSE2__)
  return _mm_cvtsd_f64(_mm_sqrt_pd(_mm_set_sd(w)));
#else
  return std::sqrt(w);
#endif
}

// The same range on the portable path: acos_mid_fma's row, centre and h,
// and nofma_finish's sums (proofs/acos_mid_nofma_*), with a1's Veltkamp
// halves worked out here (ACOS_MID_POLY does not store them).
constexpr dd veltkamp(double a) {
  const double c = 134217729.0 * a;  // 2^27 + 1, as split()
  const double hi = c - (c - a);
  return {hi, a - hi};
}
struct mid_a1_halves {
  dd h[ACOS_MID_ROWS];
};
constexpr mid_a1_halves mid_a1_halves_of() {
  mid_a1_halves r{};
  for (unsigned i = 0; i < ACOS_MID_ROWS; ++i) r.h[i] = veltkamp(ACOS_MID_POLY[i][2]);
  return r;
}
constexpr mid_a1_halves ACOS_MID_A1 = mid_a1_halves_of();
// Each half short enough for Dekker's products (26 bits: a half splits into
// itself and 0) and the two summing to a1.
constexpr bool mid_a1_halves_hold() {
  for (unsigned i = 0; i < ACOS_MID_ROWS; ++i) {
    const dd a = ACOS_MID_A1.h[i], sh = veltkamp(a.hi), sl = veltkamp(a.lo);
    if (a.hi + a.lo != ACOS_MID_POLY[i][2] || sh.lo != 0.0 || sl.lo != 0.0) return false;
  }
  return true;
}
static_assert(mid_a1_halves_hold(), "ACOS_MID_A1: a row's halves are not a1's Veltkamp split");

KALU7_ELEM_INLINE bool acos_mid_nofma(double ax, int neg, double* out) {
  const mid_row<double> r = mid_row_of(ax);
  const dd a1 = ACOS_MID_A1.h[r.i];
  return nofma_finish<false>(ACOS_MID_POLY[r.i], a1.hi, a1.lo, r.h, 0.0, ACOS_MID_K[neg].k[r.i], ACOS_INNER[neg],
                             kAcosMidNofmaErr, out);
}

// The portable path of acos: acos_fma_body's reductions, with the exact
// products by Dekker's method and the sums of asin_core_nofma (of
// acos_mid_nofma for 1/2 < |x| <= 255/256). Beyond 255/256,
// t = sqrt(w) = th + tl with the remainder w - th^2 the same exact double as
// the FMA path's, formed from a Veltkamp split th = sh + sl (26 bits each):
// w - sh^2 is exact (Sterbenz: sh^2 is within 2^-24 of w), so is the next
// difference (with th in [2^k, 2^(k+1)), both terms are multiples of
// 2^(2k-76) and their difference, sl^2 + (w - th^2), is below 2^(2k-50)),
// and so is the last (its result is w - th^2, a double).
// tl = remainder * RN(1/(2 th)): the division runs beside the remainder
// instead of after it (proofs/acos_sqrt_nofma.g); with sb/2 = +-1 in its
// numerator, it gives sb tl directly, as asin_core_nofma takes it.
double acos_nofma_body(double x) {
  constexpr u64 SIGN = u64{1} << 63, TINY = 0x3c80000000000000u /* 2^-55 */, HALF = 0x3fe0000000000000u,
                ONE = 0x3ff0000000000000u, MID = ACOS_MID_END;
  const u64 u = bits_of(x) & ~SIGN;
  const int neg = static_cast<int>(bits_of(x) >> 63);
  // |x| by a mask in the floating-point registers (u, in the integer ones, is
  // only for the branches): a round trip through the integer registers would
  // lengthen the chain to the square root.
  const double ax = __builtin_fabs(x);
  double y;
  if (u - TINY <= HALF - TINY) {  // 2^-55 <= |x| <= 1/2: pi/2 -+ asin|x|
    if (asin_core_nofma<false>(ax, 0.0, ACOS_K[0][neg].k, ACOS_INNER[neg], &y)) return y;
  } else if (u - (HALF + 1) <= MID - (HALF + 1)) {  // 1/2 < |x| <= 255/256: pi/2 -+ asin|x|
    if (acos_mid_nofma(ax, neg, &y)) return y;
  } else if (u - (MID + 1) < ONE - (MID + 1)) {  // 255/256 < |x| < 1: B +- 2 asin t
    const double w = (1.0 - ax) * 0.5;
    const double th = sqrt_nonneg(w);
    const dd s = split(th);  // th >= 2^-27
    const double rem = ((w - s.hi * s.hi) - (2.0 * s.hi) * s.lo) - s.lo * s.lo;
    const double tls = rem * (ACOS_OUTER_HALF[neg] / th);
    if (asin_core_nofma<true>(th, tls, ACOS_K[1][neg].k, ACOS_OUTER[neg][2], &y)) return y;
  } else {
    return acos_ends(x);
  }
  return acos_slow(x);
}

// t = sqrt(w), w = (1 - |x|)/2 exact (Sterbenz, then a halving), for
// 1/2 < |x| < 1: th = RN(sqrt w), the remainder w - th^2 exact (FMA),
// tl = remainder / (2 th).
template <typename T>
KALU7_ELEM_INLINE pair_of<T> acos_half_root(T ax) {
  const T w = (T(1.0) - ax) * T(0.5);
  if constexpr (std::is_same_v<T, double>) {
    if (!(w >= 0.0)) __builtin_unreachable();  // no errno branch for the square root
  }
  const T th = sqrt_(w);
  return {th, fma_(-th, th, w) / (T(2.0) * th)};
}

KALU7_ELEM_FMA_TARGET double acos_fma_body(double x) {
  constexpr u64 SIGN = u64{1} << 63, TINY = 0x3c80000000000000u /* 2^-55 */, HALF = 0x3fe0000000000000u,
                ONE = 0x3ff0000000000000u, MID = ACOS_MID_END;
  const u64 u = bits_of(x) & ~SIGN;
  const int neg = static_cast<int>(bits_of(x) >> 63);
  // |x| by a mask in the floating-point registers, as in acos_nofma_body.
  const double ax = __builtin_fabs(x);
  double y;
  if (u - TINY <= HALF - TINY) {  // 2^-55 <= |x| <= 1/2: pi/2 -+ asin|x|
    if (asin_core_fma<false>(ax, 0.0, ACOS_K[0][neg].k, ACOS_INNER[neg], &y)) return y;
  } else if (u - (HALF + 1) <= MID - (HALF + 1)) {  // 1/2 < |x| <= 255/256: pi/2 -+ asin|x|
    if (acos_mid_fma<double>(ax, neg, &y)) return y;
  } else if (u - (MID + 1) < ONE - (MID + 1)) {  // 255/256 < |x| < 1: B +- 2 asin t
    const pair_of<double> t = acos_half_root<double>(ax);
    if (asin_core_fma<true>(t.hi, t.lo, ACOS_K[1][neg].k, ACOS_OUTER[neg][2], &y)) return y;
  } else {
    return acos_ends(x);
  }
  return acos_slow(x);
}

}  // namespace

#if KALU7_ELEM_HAVE_EVEX_PATH
// ---------------------------------------------------------------------------
// The FMA fast paths once more, every floating-point operation an AVX-512
// instruction that rounds to nearest by itself and raises nothing (evx,
// elementary_evex.h): the same templates, operations and constants, hence
// the same bits as the FMA paths in the default environment (and the same
// proofs), whatever MXCSR says, without reading it. They take the arguments
// the FMA fast paths take and decline the rest (special and extreme
// arguments, a failed rounding test, about one call in a thousand, and for
// atan2 any call while flush-to-zero or denormals-are-zero is set: atan's
// and acos's paths have no subnormal value for those modes to act on, see
// the note above atan_evex), which the public function then runs through
// the ordinary path from the start.

// The answer, or decline(x) where the path has none (as acos_evex_body below).
// The result's sign is x's, set in the vector registers (y >= 0: the
// sign bit's copy is exact and raises nothing), not through the integer ones
// on the way out.
template <typename Decline>
KALU7_ELEM_EVEX_INLINE double atan_evex_body(double x, Decline decline) {
  constexpr u64 SIGN = u64{1} << 63, TINY = 0x3e40000000000000u /* 2^-27 */, ONE = 0x3ff0000000000000u,
                BIG = 0x4340000000000000u /* 2^53 */;
  const u64 u = bits_of(x) & ~SIGN;
  const evx ex = evx_arg(x);
  const evx ax = absval(ex);  // as in acos_evex_body
  double y;
  if (u - TINY <= ONE - TINY) {  // 2^-27 <= |x| <= 1
    if (atan_core_fma<false>(ax, evx(0.0), nullptr, evx(1.0), &y)) return __builtin_copysign(y, value_of(ex));
  } else if (u - (ONE + 1) < BIG - (ONE + 1)) {  // 1 < |x| < 2^53
    if (atan_large_fma<evx>(u, ax, &y)) return __builtin_copysign(y, value_of(ex));
  }
  return decline(x);
}

// The answer, or decline(y, x) where the path has none (as acos_evex_body
// below). Unlike atan's and acos's, this path probes for flush-to-zero and
// denormals-are-zero: its remainder can be subnormal for the smallest
// operands it takes. The probe follows the rounding test, off the way from
// the arguments to the result.
template <typename Decline>
KALU7_ELEM_EVEX_INLINE double atan2_evex_body(double y, double x, Decline decline) {
  constexpr u64 SIGN = u64{1} << 63;
  const evx ey_arg = evx_arg(y);
  const u64 ux = bits_of(x) & ~SIGN, uy = bits_of(y) & ~SIGN;
  const u64 ex = ux >> 52, ey = uy >> 52;
  // The ranges of atan2_fma_body's fast path.
  if (ex - 64 > 1919 || ey - 64 > 1919 || (ex - ey) + 56 > 112) return decline(y, x);
  // |y| > |x| on the bits (both finite and positive here), as no compare
  // instruction of the compiler's may run; it picks the table. n and d as
  // in atan2_fma_body, by masks and a minimum and maximum that suppress
  // exceptions.
  const bool swap = uy > ux;
  const evx ax = absval(evx_arg(x)), ay = absval(ey_arg);
  const u64 xneg = bits_of(x) >> 63;
  const pair_of<evx> q = atan2_quotient<evx>(min_(ax, ay), max_(ax, ay));
  double res;
  if (!atan_core_fma<true>(q.hi, q.lo, ATAN2_K[swap][xneg].k, evx(ATAN2_ANGLE[swap][xneg][2]), &res) ||
      !kalu7_math::fp_env::subnormals_kept()) {
    return decline(y, x);
  }
  return __builtin_copysign(res, value_of(ey_arg));  // res >= 0, as in atan_evex_body
}

// The answer, or decline(x) where the path has none: each range returns its
// result as soon as its rounding test passes, with no flag to carry to a
// common exit.
template <typename Decline>
KALU7_ELEM_EVEX_INLINE double acos_evex_body(double x, Decline decline) {
  constexpr u64 SIGN = u64{1} << 63, TINY = 0x3c80000000000000u /* 2^-55 */, HALF = 0x3fe0000000000000u,
                ONE = 0x3ff0000000000000u, MID = ACOS_MID_END;
  const u64 u = bits_of(x) & ~SIGN;
  const int neg = static_cast<int>(bits_of(x) >> 63);
  // |x| by a mask in the vector registers, beside the integer copy that the
  // range checks read: not a round trip through the integer registers.
  const evx ax = absval(evx_arg(x));
  double y;
  if (u - TINY <= HALF - TINY) {  // 2^-55 <= |x| <= 1/2
    if (asin_core_fma<false>(ax, evx(0.0), ACOS_K[0][neg].k, evx(ACOS_INNER[neg]), &y)) return y;
  } else if (u - (HALF + 1) <= MID - (HALF + 1)) {  // 1/2 < |x| <= 255/256
    if (acos_mid_fma<evx>(ax, neg, &y)) return y;
  } else if (u - (MID + 1) < ONE - (MID + 1)) {  // 255/256 < |x| < 1
    const pair_of<evx> t = acos_half_root<evx>(ax);
    if (asin_core_fma<true>(t.hi, t.lo, ACOS_K[1][neg].k, evx(ACOS_OUTER[neg][2]), &y)) return y;
  }
  return decline(x);
}

// The copies of atan and acos answer without the probe for flush-to-zero
// and denormals-are-zero (answer_if_kept), which costs about a nanosecond
// here: those modes act only on subnormal operands and results, and these
// paths have none. Every table entry is normal or zero. acos: its argument
// is normal with 2^-55 <= |x| < 1; h is 0 or at least 2^-60 in magnitude
// (|x| itself in the first row, at least 2^-55; otherwise a multiple of
// ulp(|x|) >= 2^-60, or of 2^-53 where it comes from v = 1 - |x|);
// w = (1 - |x|)/2 is at least 2^-54, th at least 2^-27, so th - c is th
// itself or a multiple of 2^-80. atan with |x| <= 1: |x| >= 2^-27, so h is
// |x| itself (first row) or a multiple of ulp(|x|) >= 2^-60 (|x| >= 1/128
// in the others). In both, the exact errors ml, e and the remainder w - th^2
// are 0 or multiples of a product of two such ulps (at least 2^-160), and
// so is tl; and no product or sum combines more than the fourth power of h
// with two further factors of these sizes, so every nonzero value stays
// above 2^-600. atan with 1 < |x| < 2^53: c x is a multiple of 2^-58, so the
// numerator and dl are 0 or at least 2^-58, dh at least 1 and below 2^54,
// th 0 or at least 2^-112, the remainder and tl 0 or multiples of 2^-274
// (and tl at least 2^-328), z at least 2^-224 and th z P at least 2^-450.
// Every nonzero value stays far from the subnormal range below 2^-1022.
// The tests check their bits with either mode set.

// For the tests: the EVEX paths alone, a decline noted in the result.
struct noted_decline {
  bool* ok;
  template <typename... Args>
  double operator()(Args...) const {
    *ok = false;
    return 0.0;
  }
};
KALU7_ELEM_EVEX_TARGET evex_result atan_evex(double x) {
  bool ok = true;
  const double y = atan_evex_body(x, noted_decline{&ok});
  return {y, ok};
}
KALU7_ELEM_EVEX_TARGET evex_result atan2_evex(double y, double x) {
  bool ok = true;
  const double r = atan2_evex_body(y, x, noted_decline{&ok});
  return {r, ok};
}
KALU7_ELEM_EVEX_TARGET evex_result acos_evex(double x) {
  bool ok = true;
  const double y = acos_evex_body(x, noted_decline{&ok});
  return {y, ok};
}
#endif

double atan_portable(double x) { return atan_body<false>(x); }
double atan2_portable(double y, double x) { return atan2_body<false>(y, x); }
double acos_portable(double x) { return acos_nofma_body(x); }
KALU7_ELEM_FMA_TARGET double atan_fma(double x) { return atan_fma_body(x); }
KALU7_ELEM_FMA_TARGET double atan2_fma(double y, double x) { return atan2_fma_body(y, x); }
KALU7_ELEM_FMA_TARGET double acos_fma(double x) { return acos_fma_body(x); }

// The FMA path where the processor has the instruction, else the portable
// one. Both are correctly rounded, so they cannot give different results
// (their fast paths differ; their second phases and accurate paths form the
// same doubles, see mul_exact).
// (Inlined into the public functions too, whose fast path is then the
// environment check and one jump.)
namespace {
KALU7_ELEM_INLINE double atan_dispatch(double x) { return fma_available() ? atan_fma(x) : atan_portable(x); }
KALU7_ELEM_INLINE double atan2_dispatch(double y, double x) {
  return fma_available() ? atan2_fma(y, x) : atan2_portable(y, x);
}
KALU7_ELEM_INLINE double acos_dispatch(double x) { return fma_available() ? acos_fma(x) : acos_portable(x); }
}  // namespace

double atan_unguarded(double x) { return atan_dispatch(x); }
double atan2_unguarded(double y, double x) { return atan2_dispatch(y, x); }
double acos_unguarded(double x) { return acos_dispatch(x); }

#if KALU7_ELEM_HAVE_EVEX_PATH && !defined(KALU7_ELEM_PATHS_ONLY)
// The public functions where the processor has AVX-512F: the EVEX path, and
// where it declines, the ordinary one from the start, in the default
// environment. (One function each, so that the public one only tests the
// processor and jumps.)
namespace {
KALU7_ELEM_EVEX_TARGET double atan_evex_or_guarded(double x) {
  // No probe: see the note above atan_evex.
  return atan_evex_body(x, [](double a) { return kalu7_math::in_default_env<&atan_dispatch>(a); });
}
KALU7_ELEM_EVEX_TARGET double atan2_evex_or_guarded(double y, double x) {
  return atan2_evex_body(y, x, [](double b, double a) { return kalu7_math::in_default_env<&atan2_dispatch>(b, a); });
}
KALU7_ELEM_EVEX_TARGET double acos_evex_or_guarded(double x) {
  // No probe: see the note above atan_evex.
  return acos_evex_body(x, [](double a) { return kalu7_math::in_default_env<&acos_dispatch>(a); });
}
}  // namespace
#endif

}  // namespace kalu7_elem

// The public functions: the same in the default floating-point environment,
// whatever the caller's. (Test builds of these sources that rename the
// namespace have the paths only.)
#if !defined(KALU7_ELEM_PATHS_ONLY)
extern "C" {

// Where the processor has AVX-512F, the EVEX fast paths first: they need no
// look at the caller's environment, and decline only the calls they cannot
// answer for every environment.
double kalu7_cr_atan(double x) {
#if KALU7_ELEM_HAVE_EVEX_PATH
  if (kalu7_math::fp_env::evex_available()) return kalu7_elem::atan_evex_or_guarded(x);
#endif
  return kalu7_math::in_default_env<&kalu7_elem::atan_dispatch>(x);
}
double kalu7_cr_atan2(double y, double x) {
#if KALU7_ELEM_HAVE_EVEX_PATH
  if (kalu7_math::fp_env::evex_available()) return kalu7_elem::atan2_evex_or_guarded(y, x);
#endif
  return kalu7_math::in_default_env<&kalu7_elem::atan2_dispatch>(y, x);
}
double kalu7_cr_acos(double x) {
#if KALU7_ELEM_HAVE_EVEX_PATH
  if (kalu7_math::fp_env::evex_available()) return kalu7_elem::acos_evex_or_guarded(x);
#endif
  return kalu7_math::in_default_env<&kalu7_elem::acos_dispatch>(x);
}

}  // extern "C"
#endif
