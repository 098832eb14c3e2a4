// Correctly rounded sine and cosine.
//
// Fast path of the portable functions, for every finite x with |x| >= 2^-27:
//   1. Reduction: x = k * pi/128 + r with k an integer and |r| <= pi/256 (to
//      within rounding), r as a double-double rh + rl. Up to |x| < 1600 the
//      reduction is Cody-Waite with pi/128 in three pieces; beyond, it is
//      Payne-Hanek on the bits of 2/pi with 64-bit integer arithmetic.
//   2. sin x = sin(a + r) and cos x = sin(a + pi/2 + r), a = k pi/128; both
//      have the form
//          y = A cos r + B sin r
//      with (A, B) = (sin a, cos a) for the sine and the row 64 further on for
//      the cosine, read from a table of double-doubles over the whole turn
//      (no quadrant logic, no branch on the argument's quadrant); cos r - 1
//      and sin r - r are short Taylor polynomials evaluated in double.
//   3. A rounding test: the result is returned when the error bound (2^-62
//      relative) proves that it rounds correctly; about 1 call in 330 fails.
// Second phase, for those: the same formula with every term in
// double-double, within 2^-97 relative; it fails about once in 2^40 calls.
// Accurate path: the argument is reduced modulo pi/2 with enough bits of 2/pi
// to keep 190 significant bits of the remainder, and sine and cosine are
// summed from their Taylor series in 192-bit arithmetic (mpf<3>): the result
// is within about 2^-185 of the exact value, far closer than any double
// argument's sine or cosine comes to a rounding boundary (the hardest known
// cases need about 2^-120).
// Processors with FMA run a fast path of their own instead (see "The FMA
// path" below), with the same table but plain double arithmetic, and fall to
// the same second phase and accurate path.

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

namespace kalu7_elem {
namespace {

// Taylor coefficients, each rounded to nearest by the compiler's IEEE
// division: sin r = r + r*z*(S3 + z*(S5 + z*S7)) + O(r^9), and
// cos r = 1 + z*(C2 + z*(C4 + z*(C6 + z*C8))) + O(r^10), z = r^2. For
// |r| <= 0.0123 the omitted terms are below 2^-69.2 |r| and 2^-85.
constexpr double S3 = -1.0 / 6.0;
constexpr double S5 = 1.0 / 120.0;
constexpr double S7 = -1.0 / 5040.0;
constexpr double C2 = -0.5;
constexpr double C4 = 1.0 / 24.0;
constexpr double C6 = -1.0 / 720.0;
constexpr double C8 = 1.0 / 40320.0;

// Relative error bound of the fast path, against |s| (the leading double of
// the result): see eval_fast. Checked by machine (math/elementary/proofs,
// scripts/check-proofs.sh): 2^-62.28 proved.
constexpr double FAST_ERR = 0x1p-62;
// Error bound of the second phase, relative to |y.hi| plus an absolute term:
// see eval_dd (checked by machine for every row, math/elementary/proofs:
// 2^-97.5 relative and 2^-118.3 absolute proved).
constexpr double DD_ERR_REL = 0x1p-97;
constexpr double DD_ERR_ABS = 0x1p-116;

// The largest |x| reduced by Cody-Waite: k = round(x * 128/pi) then stays
// below 2^16, where k * PIO128_C1 and k * PIO128_C2 are exact.
constexpr double CW_LIMIT = 1600.0;

struct fast_reduced {
  double rh, rl;  // r = rh + rl
  unsigned k;     // k mod 256 (two's complement)
};

// The product of a 53-bit integer m with NW consecutive 64-bit words of 2/pi,
// starting at word i0, as NW + 1 little-endian words.
template <int NW>
void mul_two_over_pi(u64 m, int i0, u64* out) {
  u64 carry = 0;
  for (int j = 0; j < NW; ++j) {
    const u64x2 t = mul_add(m, TWO_OVER_PI[i0 + NW - 1 - j], carry);
    out[j] = t.lo;
    carry = t.hi;
  }
  out[NW] = carry;
}

// Bits [pos, pos + 64) of a little-endian word array of n words (zeros
// beyond its top).
inline u64 window64(const u64* w, int n, int pos) {
  const int i = pos / 64, b = pos % 64;
  const u64 lo = i < n ? w[i] : 0;
  const u64 hi = i + 1 < n ? w[i + 1] : 0;
  return b ? (lo >> b) | (hi << (64 - b)) : lo;
}

// x = m * 2^e with m an integer below 2^53; x finite and nonzero.
inline void decompose(double ax, u64* m, int* e) {
  const u64 u = bits_of(ax);
  const int be = static_cast<int>((u >> 52) & 0x7ff);
  const u64 f = u & ((u64{1} << 52) - 1);
  if (be == 0) {
    *m = f;
    *e = -1074;
  } else {
    *m = f | (u64{1} << 52);
    *e = be - 1075;
  }
}

// Payne-Hanek for the fast path, |x| >= CW_LIMIT: x * 128/pi = x * (2/pi) * 64
// is formed as m * 2^(e+6) times four words of 2/pi, the first word chosen so
// that every earlier word only adds multiples of 2^8 (which do not change
// k mod 256). The product's binary point then sits at bit b, 184 < b <= 248
// (b <= 292 for x < 2^55, where the first word is word 0), so the words after
// the fourth add less than 2^53 * 2^-b < 2^-131 to the fraction. Of the fraction, 128 bits are kept: f is exact to 2^-127, and
// r = f * pi/128 to 2^-132 absolute plus 2^-103 relative.
template <bool F>
KALU7_ELEM_INLINE fast_reduced reduce_payne_hanek_fast(double ax) {
  // ax = m 2^e, a normal number (ax >= 1600).
  const u64 u = bits_of(ax);
  const u64 m = (u & ((u64{1} << 52) - 1)) | (u64{1} << 52);
  const int ep = static_cast<int>(u >> 52) - 1075 + 6;  // >= -36
  const int i0 = ep >= 8 ? (ep - 8) >> 6 : 0;
  // m times words i0 .. i0 + 3 of 2/pi: five words p[0..4], least first,
  // and a zero word above them.
  u64 p[6];
  u64x2 t = mul_add(m, TWO_OVER_PI[i0 + 3], 0);
  p[0] = t.lo;
  t = mul_add(m, TWO_OVER_PI[i0 + 2], t.hi);
  p[1] = t.lo;
  t = mul_add(m, TWO_OVER_PI[i0 + 1], t.hi);
  p[2] = t.lo;
  t = mul_add(m, TWO_OVER_PI[i0], t.hi);
  p[3] = t.lo;
  p[4] = t.hi;
  p[5] = 0;
  // The binary point at bit b = 64 (i0 + 4) - ep, in (184, 292]: the
  // fraction's 128 bits start at bit s = b - 128, in (56, 164], that is in
  // word w = s / 64 <= 2 at bit sh = s % 64; k mod 256 is the byte at bit b.
  const int s = 64 * i0 + 128 - ep;
  const int w = s >> 6, sh = s & 63;
  // bits [64 j + s, 64 j + s + 64) of the product (w + j + 1 <= 5)
  auto bits64 = [&](int j) { return funnel_right(p[w + j + 1], p[w + j], sh); };
  unsigned k = static_cast<unsigned>(bits64(2) & 0xff);
  // The fraction f/2^128, f = fh 2^64 + fl.
  u64 fh = bits64(1), fl = bits64(0);
  bool neg = false;
  if (fh >> 63) {  // fraction >= 1/2: round k up, f becomes f - 1
    k = (k + 1) & 0xff;
    // 2^128 - f, the magnitude of f - 1
    fh = ~fh + (fl == 0 ? 1 : 0);
    fl = 0 - fl;
    neg = true;
  }
  // f/2^128 as a double-double dh + dl (truncated, error < 2^-106 |f|).
  // |f| >= 2^-63 / 2^128 for every double (no double lies closer than about
  // 2^-61 to a multiple of pi/2), so f is never zero. f normalised: its
  // leading one moved to bit 127 of nh 2^64 + nl, lz places up.
  int lz = 0;
  u64 nh = fh, nl = fl;
  if (nh == 0) {
    nh = nl;
    nl = 0;
    lz = 64;
  }
  const int z = clz64(nh) & 63;  // (nh = 0, f = 0, would give 64)
  lz += z;
  nh = (nh << z) | ((nl >> 1) >> (63 - z));
  nl <<= z;
  // The top 53 bits and the next 53 (53-bit integers, converted as signed:
  // one instruction each).
  const double dh = static_cast<double>(static_cast<std::int64_t>(nh >> 11)) * pow2(-53 - lz);
  const double dl =
      static_cast<double>(static_cast<std::int64_t>(((nh << 42) | (nl >> 22)) & ((u64{1} << 53) - 1))) *
      pow2(-106 - lz);
  // dh in [2^-64, 1/2] (see above), PIO128.hi about 2^-5.35
  const dd p0 = mul_exact<F>(dh, PIO128.hi);
  const double plo = p0.lo + (dh * PIO128.lo + dl * PIO128.hi);
  const dd r = fast_two_sum(p0.hi, plo);
  fast_reduced out;
  out.rh = neg ? -r.hi : r.hi;
  out.rl = neg ? -r.lo : r.lo;
  out.k = k;
  return out;
}

// The reduction of the arguments |x| >= CW_LIMIT, out of line: one copy per
// path, the FMA one compiled for FMA like the paths' entry points.
template <bool F>
KALU7_ELEM_INLINE fast_reduced reduce_huge_body(double x) {
  fast_reduced r = reduce_payne_hanek_fast<F>(fabs_(x));
  if (x < 0) {
    r.rh = -r.rh;
    r.rl = -r.rl;
    r.k = (256 - r.k) & 0xff;
  }
  return r;
}

__attribute__((noinline)) fast_reduced reduce_huge_portable(double x) { return reduce_huge_body<false>(x); }
KALU7_ELEM_FMA_TARGET __attribute__((noinline)) fast_reduced reduce_huge_fma(double x) {
  return reduce_huge_body<true>(x);
}

template <bool F>
KALU7_ELEM_INLINE fast_reduced reduce_huge(double x) {
  if constexpr (F) {
    return reduce_huge_fma(x);
  } else {
    return reduce_huge_portable(x);
  }
}

// Cody-Waite, for 2^-27 <= |x| < CW_LIMIT: k = round(x * 128/pi), so
// |k| < 2^16, read from the low bits of the rounding sum (|t| < 2^51).
//   r1 = x - k*C1 is exact: k*C1 is exact (16 + 37 bits) and a multiple of
//        2^-42, and |r1| <= 2^-7.3 is a multiple of ulp(x) >= 2^-60, so it
//        needs at most 53 bits (k = 0 gives r1 = x).
//   r1 - k*C2 is formed exactly by two_sum (k*C2 exact, C2 having 37 bits);
//   k*C3 (below 2^-66.3) is rounded, off by less than 2^-120, and subtracted
//   from the low part (off by less than 2^-106 |r| + 2^-119), and the last
//   two_sum is exact.
//   The pieces leave pi/128 - C1 - C2 - C3 < 2^-136, so k times it is below
//   2^-120: r is within 2^-104 |r| + 2^-118 of x - k pi/128.
KALU7_ELEM_INLINE fast_reduced reduce_cody_waite(double x) {
  const double t = x * INV_PIO128;
  const double b = t + 0x1.8p52;
  const double kd = b - 0x1.8p52;  // nearest integer
  const double r1 = x - kd * PIO128_C1;
  const dd s = two_sum(r1, -(kd * PIO128_C2));
  const dd r = two_sum(s.hi, s.lo - kd * PIO128_C3);
  fast_reduced out;
  out.rh = r.hi;
  out.rl = r.lo;
  out.k = static_cast<unsigned>(bits_of(b)) & 0xff;  // k mod 256, as two's complement
  return out;
}

// y = A cos r + B sin r for the table's A = (ah, al), B = (bh, bl), and r.
// Returns false when the rounding test fails.
//
// With z = rh^2, pc ~ cos rh - 1 ~ -z/2 and ps ~ (sin rh - rh)/rh ~ -z/6,
//   y = A + B rh + A pc + B rh ps + rl (B cos rh - A sin rh) + (A_lo, B_lo terms)
// The leading sum ah + fl(bh*rh) is exact (mul_exact, then fast_two_sum:
// |ah| >= |bh rh| for every table entry, or ah = 0). The product's operands
// lie far inside two_prod's range: |bh| <= 1 (or bh = 0) and
// 2^-70 < |rh| < 2^-6, as k = 0 leaves r = x with |x| >= 2^-27, and no double
// lies closer than 2^-63 pi/128 to a nonzero multiple of pi/128 (see
// reduce_payne_hanek_fast). Everything else goes into
// one double "low" of size about 2^-13.7 |A| + 2^-15.3 |B r| + 2 ulp(s).
// Error, in units of u = 2^-53:
//   pc: z rounded (1u), Horner rounding (2u) and the omitted terms (2^-85):
//       A*pc is off by about 4u * 2^-13.7 |A| = 2^-64.7 |A|;
//   B rh ps: formed as fl(bh*rh) * ps with ps off by 4u: 6u * 2^-15.3 |B r|;
//   rl term: its linearisation drops rl * r^2 * |A| / 6, below 2^-73 |y|;
//   the sum "low": 6 additions, each off by u * |low|: 2^-63.8 |A| at most;
//   the sine's truncated Taylor series: 2^-69.2 |B r|;
//   the table entries are within 2^-106 relative, r within 2^-104 |r| +
//   2^-118 (Cody-Waite) or 2^-103 |r| + 2^-132 (Payne-Hanek).
// Altogether below 2^-63.2 |A| + 2^-65.5 |B r| + 2^-117. With |A| <= 2|s| and
// |B r| <= 1.01 |s| for every table row (|s| >= 0.0122 unless A = 0), and
// |r| >= 2^-40 when A = 0 (the caller checks), this is below 2^-62 |s|.
template <bool F>
KALU7_ELEM_INLINE bool eval_fast(double ah, double al, double bh, double bl, double rh, double rl, double* out) {
  const double z = rh * rh;
  const double ps = z * (S3 + z * (S5 + z * S7));
  const double pc = z * (C2 + z * (C4 + z * (C6 + z * C8)));
  const dd p = mul_exact<F>(bh, rh);
  const dd s = fast_two_sum(ah, p.hi);
  const double lin = rl * ((bh + bh * pc) - ah * rh);
  const double low = s.lo + (p.lo + (al + (bl * rh + (lin + (p.hi * ps + ah * pc)))));
  return round_test(s.hi, low, FAST_ERR * fabs_(s.hi), out);
}

// Second phase, for the calls whose fast result fails the rounding test: the
// same y = A cos r + B sin r, every term in double-double.
//   sin r - r = r z S(z), S = -1/6 + z (1/120 + z T(z)), T to z^3 in double;
//   cos r - 1 = z C(z),   C = -1/2 + z (1/24 + z U(z)), U to z^3 in double.
// The omitted terms are below 2^-108 |r| and 2^-105. The double tails T and U
// are below 2^-17 of the double-double terms they are added to, so their
// rounding stays below 2^-70 of those and 2^-100 of S and C. Every dd_add
// and dd_mul adds at most 2^-103 of its operands (see elementary_impl.h);
// with |A| <= 2|y| and |B r| <= 1.01|y| the sum is within 2^-100 |y| of A cos r
// + B sin r for the given r. The reduction's error adds up to 2^-103 |y| and
// 2^-118 absolute. The bound used, 2^-97 |y| + 2^-116, covers both with room.
// Shared by both paths, out of line (about 1 call in 330 gets here).
__attribute__((noinline)) bool eval_dd(double ah, double al, double bh, double bl, double rh, double rl, double* out) {
  const dd r = {rh, rl};
  const dd p = two_prod(rh, rh);
  const dd z = fast_two_sum(p.hi, p.lo + 2.0 * rh * rl);
  const double w = z.hi;
  const double t = w * (-1.0 / 5040.0 + w * (1.0 / 362880.0 + w * (-1.0 / 39916800.0 + w * (1.0 / 6227020800.0))));
  const double u = w * (-1.0 / 720.0 + w * (1.0 / 40320.0 + w * (-1.0 / 3628800.0 + w * (1.0 / 479001600.0))));
  const dd sz = dd_add({-INV6.hi, -INV6.lo}, dd_mul(z, dd_add(INV120, {t, 0.0})));
  const dd cz = dd_add({-0.5, 0.0}, dd_mul(z, dd_add(INV24, {u, 0.0})));
  const dd sin_tail = dd_mul(dd_mul(r, z), sz);  // sin r - r
  const dd cos_tail = dd_mul(z, cz);             // cos r - 1
  const dd a = {ah, al}, b = {bh, bl};
  const dd y = dd_add(dd_add(a, dd_mul(b, r)), dd_add(dd_mul(a, cos_tail), dd_mul(b, sin_tail)));
  return round_test(y.hi, y.lo, DD_ERR_REL * fabs_(y.hi) + DD_ERR_ABS, out);
}

// Evaluates sin x (want_cos = false) or cos x from the fast reduction;
// returns false when the accurate path is needed.
template <bool F>
KALU7_ELEM_INLINE bool sincos_fast(const fast_reduced& r, bool want_cos, double* out) {
  // sin(a + r) = sin a cos r + cos a sin r, a = k pi/128, and
  // cos x = sin(x + pi/2): the row 64 further on.
  const double* t = SINCOS_K256[(r.k + (want_cos ? 64 : 0)) & 0xff];
  const double ah = t[0], al = t[1], bh = t[2], bl = t[3];
  // With A = 0 the result is +-sin r: its relative error is that of r, which
  // the reductions bound only in absolute terms; a tiny r goes to the
  // accurate path (about 1 call in 2^33 for uniform arguments).
  if (ah == 0 && fabs_(r.rh) < 0x1p-40) return false;
  return eval_fast<F>(ah, al, bh, bl, r.rh, r.rl, out) || eval_dd(ah, al, bh, bl, r.rh, r.rl, out);
}

// ---------------------------------------------------------------------------
// Accurate path.

constexpr int NA = 3;  // 192-bit significands
using mp = mpf<NA>;

// Reduction modulo pi/2 for the accurate path: x = (4n + q) pi/2 + r with
// |r| <= pi/4, r as mp. For |x| < pi/4, r = x.
// Otherwise x * 2/pi is formed from m * 2^e times NA + 3 = 6 words of 2/pi,
// the first chosen so that earlier words only add multiples of 4. The binary
// point then lies at bit b > 318 of the product, so the omitted words add less
// than 2^53 * 2^-b < 2^-265 to the fraction; 256 bits of fraction are kept.
// No double comes closer than 2^-62 (in units of pi/2) to a multiple of pi/2,
// so at least 192 significant bits of the fraction survive. r = f * pi/2 is
// then within 2^-188 |r|.
int reduce_accurate(double x, mp* r) {
  const double ax = fabs_(x);
  if (ax < 0x1.921fb54442d18p-1) {
    *r = mp_from_double<NA>(x);
    return 0;
  }
  constexpr int NW = NA + 3;
  u64 m;
  int e;
  decompose(ax, &m, &e);
  const int i0 = e >= 2 ? (e - 2) / 64 : 0;
  u64 p[NW + 1];
  mul_two_over_pi<NW>(m, i0, p);
  const int b = 64 * (i0 + NW) - e;
  int q = static_cast<int>(window64(p, NW + 1, b) & 3);
  // 256 fraction bits, most significant word first.
  u64 f[4];
  for (int i = 0; i < 4; ++i) f[i] = window64(p, NW + 1, b - 64 * (i + 1));
  int neg = 0;
  if (f[0] >> 63) {  // fraction >= 1/2: q + 1 and f - 1 (negated)
    q = (q + 1) & 3;
    neg = 1;
    u64 borrow = 0;
    for (int i = 3; i >= 0; --i) {
      const u64 v = 0 - f[i] - borrow;
      borrow = (f[i] != 0 || borrow) ? 1 : 0;
      f[i] = v;
    }
  }
  mpf<4> fm{};
  for (int i = 0; i < 4; ++i) fm.m[i] = f[i];
  fm.exp = 0;
  mp_normalize(fm);
  mp fr{};
  for (int i = 0; i < NA; ++i) fr.m[i] = fm.m[i];
  fr.exp = fm.exp;
  fr.neg = neg;
  *r = mp_mul(fr, mp_from_const<NA>(PIO2_MP));
  if (x < 0) {
    r->neg ^= 1;
    q = (4 - q) & 3;
  }
  return q;
}

// sin r (odd = true) or cos r for |r| <= pi/4 from the Taylor series. The
// terms are formed one from the next (t_k = t_{k-1} * r^2 / ((2k+o-1)(2k+o)),
// o = 1 for the sine), each step off by at most 2^-190 relative; as they shrink
// by at least a factor of 4, the sum is within about 2^-188 of the function.
// By k = 24 every term is below 2^-200 of the sum and the loop has stopped;
// the bound on k only makes the loop's end independent of the data.
mp series(const mp& r, bool odd) {
  const mp z = mp_mul(r, r);
  mp term = odd ? r : mp_from_double<NA>(1.0);
  mp sum = term;
  const u64 o = odd ? 1 : 0;
  for (u64 k = 1; k < 48; ++k) {
    term = mp_div_small(mp_mul(term, z), (2 * k + o - 1) * (2 * k + o));
    if (mp_is_zero(term) || term.exp < sum.exp - 64 * NA - 4) break;
    sum = (k & 1) ? mp_sub(sum, term) : mp_add(sum, term);
  }
  return sum;
}

// sin x (shift 0) or cos x (shift 1) on the accurate path: shared by both
// paths, out of line.
__attribute__((noinline)) double sincos_accurate(double x, int shift) {
  mp r;
  const int q = (reduce_accurate(x, &r) + shift) & 3;
  const mp v = series(r, (q & 1) == 0);
  return mp_to_double((q & 2) ? mp_neg(v) : v);
}

double sin_accurate(double x) { return sincos_accurate(x, 0); }
double cos_accurate(double x) { return sincos_accurate(x, 1); }

// |x| < 2^-26: sin x = x (1 - d) with 0 < d < x^2/6 < 2^-54.5, while the
// doubles nearest x lie at least 2^-54 |x| away on either side (exactly that
// below a power of two): x is the correctly rounded result. Subnormals and
// zeros included (their sine is even closer to them).
constexpr double SIN_TINY = 0x1p-26;
// |x| < 2^-27: cos x = 1 - d with 0 < d < 2^-55, and the double below 1 is
// 1 - 2^-53: the correctly rounded result is 1.
constexpr double COS_TINY = 0x1p-27;

// The ranges by the bits of |x|, one unsigned comparison for the common one.
constexpr u64 SIGN_BIT = u64{1} << 63;
constexpr u64 SIN_TINY_BITS = __builtin_bit_cast(u64, SIN_TINY);
constexpr u64 COS_TINY_BITS = __builtin_bit_cast(u64, COS_TINY);
constexpr u64 CW_LIMIT_BITS = __builtin_bit_cast(u64, CW_LIMIT);
constexpr u64 INF_BITS = 0x7ff0000000000000u;

template <bool F>
KALU7_ELEM_INLINE double sin_body(double x) {
  const u64 u = bits_of(x) & ~SIGN_BIT;
  fast_reduced r;
  if (u - SIN_TINY_BITS < CW_LIMIT_BITS - SIN_TINY_BITS) {
    r = reduce_cody_waite(x);
  } else if (u < SIN_TINY_BITS) {
    return x;
  } else if (u >= INF_BITS) {
    return nan_result(x);
  } else {
    r = reduce_huge<F>(x);
  }
  double y;
  if (sincos_fast<F>(r, false, &y)) return y;
  return sin_accurate(x);
}

template <bool F>
KALU7_ELEM_INLINE double cos_body(double x) {
  const u64 u = bits_of(x) & ~SIGN_BIT;
  fast_reduced r;
  if (u - COS_TINY_BITS < CW_LIMIT_BITS - COS_TINY_BITS) {
    r = reduce_cody_waite(x);
  } else if (u < COS_TINY_BITS) {
    return 1.0;
  } else if (u >= INF_BITS) {
    return nan_result(x);
  } else {
    r = reduce_huge<F>(x);
  }
  double y;
  if (sincos_fast<F>(r, true, &y)) return y;
  return cos_accurate(x);
}

template <bool F>
KALU7_ELEM_INLINE void sincos_body(double x, double* s, double* c) {
  const u64 u = bits_of(x) & ~SIGN_BIT;
  fast_reduced r;
  if (u - COS_TINY_BITS < CW_LIMIT_BITS - COS_TINY_BITS) {
    r = reduce_cody_waite(x);
  } else if (u < COS_TINY_BITS) {
    *s = x;
    *c = 1.0;
    return;
  } else if (u >= INF_BITS) {
    *s = nan_result(x);
    *c = nan_result(x);
    return;
  } else {
    r = reduce_huge<F>(x);
  }
  double y;
  if (u < SIN_TINY_BITS) {
    *s = x;
  } else {
    *s = sincos_fast<F>(r, false, &y) ? y : sin_accurate(x);
  }
  *c = sincos_fast<F>(r, true, &y) ? y : cos_accurate(x);
}

// ---------------------------------------------------------------------------
// The FMA path. The same reduction to k pi/128 + r and the same table as
// above, but no double-double arithmetic in the common case: the result is
// the table's A plus B r, rounded once by a fused multiply-add to h, plus e,
// the rounding error of h (which two more FMAs recover exactly), plus one
// double u for everything else (the table's low parts, r's low part and the
// polynomial terms). Every operation that may round is a plain double
// operation, and every FMA is written out (__builtin_fma); nothing is
// contracted.
//
// The error bounds are proved by the scripts in proofs/ (sin_fma_*), which
// redo each of the evaluations below operation by operation; the manifest
// proofs/bounds.txt ties each constant here to what they print:
//   - the polynomials' approximation errors: Sollya (sin_fma_poly.sollya);
//   - the reduction's error: Gappa (sin_fma_reduce.g);
//   - the evaluation from a table row (sin_fma_eval.g), from the rows with
//     A = 0 (sin_fma_row0.g), and without table (sin_fma_small.g): Gappa,
//     the rounding tests' own roundings included.
// A failed rounding test goes to the second phase and the accurate path
// above, unchanged: about 1 call in 800 for arguments in [-2 pi, 2 pi] or
// log-uniform in [2^-4, 2^30] (the tests count them).

// sin r = r + r z ps(z) and cos r = 1 + z pc(z), z = r^2, for |r| <= FMA_R
// (Sollya's fpminimax, relative for the sine, absolute for the cosine).
constexpr double FS3 = -0x1.5555555555555p-3;
constexpr double FS5 = 0x1.11111110f33ep-7;
constexpr double FS7 = -0x1.a0193dbc73c5ap-13;
constexpr double FC2 = -0x1p-1;
constexpr double FC4 = 0x1.555555554991ap-5;
constexpr double FC6 = -0x1.6c165c25a9a0fp-10;

// The bound on |r| that the proofs take (pi/256 = 0x1.921fb54442d18p-7, and
// the reductions' k can be one off near the midpoints).
constexpr double FMA_R = 0x1.93p-7;
static_assert(FMA_R > PIO128.hi / 2, "the range covers |r| <= pi/256");

// pi/128 = CW_P1 + CW_P2 + CW_P3 + O(2^-169): each the double nearest to
// what the earlier ones leave. With FMA the products k * CW_Pi need no short
// pieces: each is exact inside its fused operation.
constexpr double CW_P1 = 0x1.921fb54442d18p-6;
constexpr double CW_P2 = 0x1.1a62633145c07p-60;
constexpr double CW_P3 = -0x1.f1976b7ed8fbcp-116;

// Error bounds, each proved by the scripts in proofs/ (bounds.txt names them).
// The rounding tests' bounds, relative to |ah| (the table's A) from a row
// with A != 0, else to |h| = |rh| or |x|:
constexpr double kSinFmaErr = 0x1.7p-64;        // from a table row with A != 0
constexpr double kSinFmaRow0Err = 0x1.3p-65;    // from a row with A = 0, |rh| >= FMA_R0_MIN
constexpr double kSinFmaSmallErr = 0x1.9p-67;   // sin x without table, |x| < 2^-7
// What those proofs take as given about the reduction and the polynomials:
// |(rh + rl) - (x - k pi/128)| (absolute, and relative where |rh| >=
// FMA_R0_MIN), |rl|, and the polynomials' approximation errors (relative for
// the sine, absolute for the cosine). The Payne-Hanek reduction's rh + rl
// (|x| >= FMA_CW_LIMIT) is far closer, and its rl within half an ulp of rh.
constexpr double kSinFmaReduceErr = 0x1p-75;
constexpr double kSinFmaReduceRelErr = 0x1p-92;
constexpr double FMA_RL_MAX = 0x1.01p-60;
constexpr double kSinFmaPolySinErr = 0x1.29a4b4p-73;
constexpr double kSinFmaPolyCosErr = 0x1.378762p-72;
// (|A| > 2^-6 for every row with A != 0, and an error dr in r moves y by at
// most |dr|.)
static_assert(kSinFmaReduceErr * 0x1p7 < 0x1p-4 * kSinFmaErr && kSinFmaReduceRelErr < 0x1p-24 * kSinFmaRow0Err,
              "the reduction's error is a small part of the evaluation's bounds");
static_assert(FMA_RL_MAX < 0x1p-59 && kSinFmaPolySinErr < 0x1p-9 * kSinFmaErr && kSinFmaPolyCosErr < 0x1p-8 * kSinFmaErr,
              "the low part and the polynomials' errors are small parts of the bounds");

// Below this |r|, a row with A = 0 (sin x near a multiple of pi, cos x near
// an odd multiple of pi/2) goes to the second phase: there the reduction's
// error is bounded relative to r only for larger r (see reduce_cw_fma).
constexpr double FMA_R0_MIN = 0x1p-20;

// The FMA path's Cody-Waite reduction serves |x| < FMA_CW_LIMIT, far beyond
// CW_LIMIT: its products need no short pieces of pi/128. Its error grows
// with k (see reduce_cw_fma); the bound kSinFmaReduceErr holds up to here.
constexpr double FMA_CW_LIMIT = 0x1p30;
constexpr u64 FMA_CW_LIMIT_BITS = __builtin_bit_cast(u64, FMA_CW_LIMIT);

// sin x for 2^-26 <= |x| < SIN_SMALL is x + x z ps(z), without the table.
constexpr double SIN_SMALL = 0x1p-7;
constexpr u64 SIN_SMALL_BITS = __builtin_bit_cast(u64, SIN_SMALL);

// T: double, or evx (elementary_evex.h) for the EVEX copy of this path, the
// same operations in instructions of their own rounding.
template <typename T = double>
struct fma_reduced {
  T rh, rl;    // r ~ rh + rl, within kSinFmaReduceErr
  unsigned k;  // k mod 256
};

KALU7_ELEM_INLINE double fma_(double a, double b, double c) { return __builtin_fma(a, b, c); }

// x = k pi/128 + r, |x| < FMA_CW_LIMIT (so |k| < 2^35.4). k = round(x 128/pi)
// from the low bits of the fused rounding sum, then r by three fused steps:
// r1 = x - k P1 is exact (k = 0 gives x; otherwise |x| > 2^-7 and r1 is a
// multiple of 2^-59 below 2^-6 in magnitude), r1 - k P2 is rounded to rh, and
// the error of that rounding is recovered by one more FMA and the last piece
// added to it. The recovery is exact while r1 - rh is, that is while |r1| is
// well above |k P2| (below 2^-24.5); otherwise r is tiny and the recovered
// error is off by at most 2^-53 |r1 - rh|. So r's error is small against any
// |r| >= FMA_R0_MIN, and below kSinFmaReduceErr absolutely.
template <typename T>
KALU7_ELEM_INLINE fma_reduced<T> reduce_cw_fma(T x) {
  const T b = fma_(x, T(INV_PIO128), T(0x1.8p52));
  const T kd = b - T(0x1.8p52);
  const T r1 = fma_(-kd, T(CW_P1), x);
  const T rh = fma_(-kd, T(CW_P2), r1);
  const T rl = fma_(-kd, T(CW_P3), fma_(-kd, T(CW_P2), r1 - rh));
  // k mod 256, as two's complement
  return {rh, rl, static_cast<unsigned>(bits_of(b)) & 0xff};
}

// The polynomial parts, shared by the sine and cosine of one r.
template <typename T = double>
struct fma_polys {
  T z;       // rh^2, rounded
  T ps, pc;  // sin r ~ r + r z ps, cos r ~ 1 + z pc
};

template <typename T>
KALU7_ELEM_INLINE fma_polys<T> polys_fma(T rh) {
  const T z = rh * rh;
  return {z, fma_(z, fma_(z, T(FS7), T(FS5)), T(FS3)), fma_(z, fma_(z, T(FC6), T(FC4)), T(FC2))};
}

// y = A cos r + B sin r for the table row {ah, al, bh, bl} and r = rh + rl:
//   y = A + B rh + [B rl + A (cos r - 1) + B (sin r - r) + A_lo + B_lo rh]
// h = fl(A + B rh) by one FMA; while |B rh| <= |A|/2 (every row but A = 0,
// where ah - h = -h) d = ah - h is exact, so e, the error of h, comes out of
// one more FMA to within 2^-53 of itself, and -d is B rh to within half an
// ulp of h. The bracket, about 2^-13 |A| + 2^-21 |B| at most, is summed in
// double by FMAs: its rl term carries the first order of r's low part,
// rl (B cos r - A sin r) ~ rl (B - A rh), and its polynomial terms are
// z (A pc - d ps) ~ A (cos r - 1) + B r z ps.
// The rounding test bounds the error by err |ah| (by err |h| for a row with
// A = 0): most of the error comes with A, the terms in B being smaller by
// about |r|, and |ah| needs no wait for h.
template <bool ROW0, typename T>
KALU7_ELEM_INLINE bool eval_fma(const double* row, T rh, T rl, const fma_polys<T>& p, double* out) {
  const T ah = T(row[0]), al = T(row[1]), bh = T(row[2]), bl = T(row[3]);
  const T h = fma_(bh, rh, ah);
  const T d = ah - h;
  const T e = fma_(bh, rh, d);
  const T w = fma_(-ah, rh, bh);
  T u = fma_(w, rl, al);
  u = fma_(bl, rh, u);
  const T t = fma_(-d, p.ps, ah * p.pc);
  u = fma_(p.z, t, u);
  // The rounding test of round_test (elementary_impl.h) on h + (e + u), with
  // e +- err formed while u is still being computed.
  const T err = ROW0 ? T(kSinFmaRow0Err) * absval(h) : T(kSinFmaErr) * absval(ah);
  const T up = h + (u + (e + err));
  const T down = h + (u + (e - err));
  if (!same_(up, down)) return false;
  *out = value_of(up);
  return true;
}

// sin x (want_cos = false) or cos x from row k (k + 64) of the table. The
// rows with A = 0 are those of k = 0 and 128 (their A is +-0 exactly).
template <typename T>
KALU7_ELEM_INLINE bool table_fma(const fma_reduced<T>& r, const fma_polys<T>& p, bool want_cos, double* out) {
  const unsigned i = (r.k + (want_cos ? 64 : 0)) & 0xff;
  const double* row = SINCOS_K256[i];
  if (__builtin_expect((i & 127) == 0, 0)) {
    if (abs_below(r.rh, FMA_R0_MIN)) return false;
    return eval_fma<true>(row, r.rh, r.rl, p, out);
  }
  return eval_fma<false>(row, r.rh, r.rl, p, out);
}

// The second phase and the accurate path of the fast path above, for the
// arguments whose FMA result fails its test: the double-double reduction
// again (a few dozen operations, about 1 call in 700) and eval_dd.
}  // namespace
#if defined(KALU7_ELEM_COUNT_PHASE2)
// A test build of these sources only: how many calls of the FMA path fell
// to the second phase (the test defines the counter).
extern long fma_phase2_calls;
#endif
namespace {

KALU7_ELEM_FMA_TARGET __attribute__((noinline)) double sincos_phase2_fma(double x, bool want_cos) {
#if defined(KALU7_ELEM_COUNT_PHASE2)
  ++fma_phase2_calls;
#endif
  const fast_reduced r = fabs_(x) < CW_LIMIT ? reduce_cody_waite(x) : reduce_huge<true>(x);
  const double* t = SINCOS_K256[(r.k + (want_cos ? 64 : 0)) & 0xff];
  double y;
  if (!(t[0] == 0 && fabs_(r.rh) < 0x1p-40) && eval_dd(t[0], t[1], t[2], t[3], r.rh, r.rl, &y)) return y;
  return sincos_accurate(x, want_cos ? 1 : 0);
}

// The arguments FMA_CW_LIMIT <= |x| < infinity, out of line (the ordinary
// path then needs no stack frame): the Payne-Hanek reduction above, whose
// rh + rl is closer than kSinFmaReduceErr (relative and absolute), and the
// same evaluation.
KALU7_ELEM_FMA_TARGET __attribute__((noinline)) double sincos_huge_fma(double x, bool want_cos) {
  const fast_reduced h = reduce_huge<true>(x);
  const fma_reduced<double> r = {h.rh, h.rl, h.k};
  double y;
  if (table_fma(r, polys_fma(r.rh), want_cos, &y)) return y;
  return sincos_phase2_fma(x, want_cos);
}

// Both for FMA_CW_LIMIT <= |x| < infinity: one reduction.
KALU7_ELEM_FMA_TARGET __attribute__((noinline)) void sincos_huge_fma2(double x, double* s, double* c) {
  const fast_reduced h = reduce_huge<true>(x);
  const fma_reduced<double> r = {h.rh, h.rl, h.k};
  const fma_polys<double> p = polys_fma(r.rh);
  double y;
  *s = table_fma(r, p, false, &y) ? y : sincos_phase2_fma(x, false);
  *c = table_fma(r, p, true, &y) ? y : sincos_phase2_fma(x, true);
}

// sin x without table, 2^-26 <= |x| < SIN_SMALL: x + x z ps(z), the error
// relative to |x|.
template <typename T>
KALU7_ELEM_INLINE bool sin_small_fma(T x, const fma_polys<T>& p, double* out) {
  return round_test(x, (x * p.z) * p.ps, T(kSinFmaSmallErr) * absval(x), out);
}

}  // namespace

double sin_portable(double x) { return sin_body<false>(x); }
double cos_portable(double x) { return cos_body<false>(x); }
void sincos_portable(double x, double* s, double* c) { sincos_body<false>(x, s, c); }

KALU7_ELEM_FMA_TARGET double sin_fma(double x) {
  const u64 u = bits_of(x) & ~SIGN_BIT;
  double y;
  if (u - SIN_SMALL_BITS < FMA_CW_LIMIT_BITS - SIN_SMALL_BITS) {
    const fma_reduced<double> r = reduce_cw_fma(x);
    if (table_fma(r, polys_fma(r.rh), false, &y)) return y;
    return sincos_phase2_fma(x, false);
  }
  if (u >= INF_BITS) return nan_result(x);
  if (u >= FMA_CW_LIMIT_BITS) return sincos_huge_fma(x, false);
  if (u < SIN_TINY_BITS) return x;
  const fma_polys<double> p = polys_fma(x);
  if (sin_small_fma(x, p, &y)) return y;
  return sincos_phase2_fma(x, false);
}

KALU7_ELEM_FMA_TARGET double cos_fma(double x) {
  const u64 u = bits_of(x) & ~SIGN_BIT;
  double y;
  if (u - COS_TINY_BITS < FMA_CW_LIMIT_BITS - COS_TINY_BITS) {
    const fma_reduced<double> r = reduce_cw_fma(x);
    if (table_fma(r, polys_fma(r.rh), true, &y)) return y;
    return sincos_phase2_fma(x, true);
  }
  if (u >= INF_BITS) return nan_result(x);
  if (u >= FMA_CW_LIMIT_BITS) return sincos_huge_fma(x, true);
  return 1.0;
}

// One reduction and one pair of polynomials for both results.
KALU7_ELEM_FMA_TARGET void sincos_fma(double x, double* s, double* c) {
  const u64 u = bits_of(x) & ~SIGN_BIT;
  if (u - COS_TINY_BITS < FMA_CW_LIMIT_BITS - COS_TINY_BITS) {
    const fma_reduced<double> r = reduce_cw_fma(x);
    const fma_polys<double> p = polys_fma(r.rh);
    double y;
    if (u >= SIN_SMALL_BITS) {
      *s = table_fma(r, p, false, &y) ? y : sincos_phase2_fma(x, false);
    } else if (u >= SIN_TINY_BITS) {
      // k = 0 and r = x exactly here (rh = x, rl = 0)
      *s = sin_small_fma(x, p, &y) ? y : sincos_phase2_fma(x, false);
    } else {
      *s = x;
    }
    *c = table_fma(r, p, true, &y) ? y : sincos_phase2_fma(x, true);
    return;
  }
  if (u >= INF_BITS) {
    *s = nan_result(x);
    *c = nan_result(x);
  } else if (u >= FMA_CW_LIMIT_BITS) {
    sincos_huge_fma2(x, s, c);
  } else {
    *s = x;
    *c = 1.0;
  }
}

#if KALU7_ELEM_HAVE_EVEX_PATH
// ---------------------------------------------------------------------------
// The FMA path's Cody-Waite range once more, every floating-point operation
// an AVX-512 instruction that rounds to nearest by itself and raises nothing
// (evx, elementary_evex.h): the same templates, operations and constants,
// hence the same bits as sin_fma and cos_fma in the default environment (and
// the same proofs), whatever MXCSR says, without reading it. The tiny
// arguments, whose results are x and 1 without arithmetic, are answered too;
// the rest (|x| >= 2^30, infinities, NaNs), a failed rounding test, and any
// call while flush-to-zero or denormals-are-zero is set, are declined: the
// public functions then run the ordinary path from the start.
namespace {

KALU7_ELEM_EVEX_INLINE evex_result sin_evex_body(double x) {
  const evx ex = evx_arg(x);
  const u64 u = bits_of(x) & ~SIGN_BIT;
  double y;
  if (u - SIN_SMALL_BITS < FMA_CW_LIMIT_BITS - SIN_SMALL_BITS) {
    const fma_reduced<evx> r = reduce_cw_fma(ex);
    if (table_fma(r, polys_fma(r.rh), false, &y)) return {y, true};
  } else if (u < SIN_TINY_BITS) {
    return {x, true};
  } else if (u < SIN_SMALL_BITS) {
    if (sin_small_fma(ex, polys_fma(ex), &y)) return {y, true};
  }
  return {0.0, false};
}

KALU7_ELEM_EVEX_INLINE evex_result cos_evex_body(double x) {
  const evx ex = evx_arg(x);
  const u64 u = bits_of(x) & ~SIGN_BIT;
  double y;
  if (u - COS_TINY_BITS < FMA_CW_LIMIT_BITS - COS_TINY_BITS) {
    const fma_reduced<evx> r = reduce_cw_fma(ex);
    if (table_fma(r, polys_fma(r.rh), true, &y)) return {y, true};
  } else if (u < COS_TINY_BITS) {
    return {1.0, true};
  }
  return {0.0, false};
}

// Both, from one reduction: ok only when both are answered.
KALU7_ELEM_EVEX_INLINE bool sincos_evex_body(double x, double* s, double* c) {
  const evx ex = evx_arg(x);
  const u64 u = bits_of(x) & ~SIGN_BIT;
  if (u - COS_TINY_BITS < FMA_CW_LIMIT_BITS - COS_TINY_BITS) {
    const fma_reduced<evx> r = reduce_cw_fma(ex);
    const fma_polys<evx> p = polys_fma(r.rh);
    bool ok;
    if (u >= SIN_SMALL_BITS) {
      ok = table_fma(r, p, false, s);
    } else if (u >= SIN_TINY_BITS) {
      // k = 0 and r = x exactly here (rh = x, rl = 0)
      ok = sin_small_fma(ex, p, s);
    } else {
      *s = x;
      ok = true;
    }
    return ok && table_fma(r, p, true, c);
  }
  if (u < COS_TINY_BITS) {
    *s = x;
    *c = 1.0;
    return true;
  }
  return false;
}

}  // namespace

// For the tests: the EVEX paths alone.
KALU7_ELEM_EVEX_TARGET evex_result sin_evex(double x) { return answer_if_kept(sin_evex_body(x)); }
KALU7_ELEM_EVEX_TARGET evex_result cos_evex(double x) { return answer_if_kept(cos_evex_body(x)); }
KALU7_ELEM_EVEX_TARGET bool sincos_evex(double x, double* s, double* c) {
  double sv, cv;
  if (!sincos_evex_body(x, &sv, &cv) || !kalu7_math::fp_env::subnormals_kept()) return false;
  *s = sv;
  *c = cv;
  return true;
}
#endif

// The FMA path where the processor has the instruction, else the portable
// one. Both are correctly rounded, so they cannot give different results,
// though their fast phases differ (the second phases and the accurate path
// are the same code; the tests compare the two paths bit for bit).
// (Inlined into the public functions too, whose fast path is then the
// environment check and one jump.)
namespace {
KALU7_ELEM_INLINE double sin_dispatch(double x) { return fma_available() ? sin_fma(x) : sin_portable(x); }
KALU7_ELEM_INLINE double cos_dispatch(double x) { return fma_available() ? cos_fma(x) : cos_portable(x); }
KALU7_ELEM_INLINE void sincos_dispatch(double x, double* s, double* c) {
  if (fma_available()) {
    sincos_fma(x, s, c);
  } else {
    sincos_portable(x, s, c);
  }
}
}  // namespace

double sin_unguarded(double x) { return sin_dispatch(x); }
double cos_unguarded(double x) { return cos_dispatch(x); }
void sincos_unguarded(double x, double* s, double* c) { sincos_dispatch(x, s, c); }

#if KALU7_ELEM_HAVE_EVEX_PATH && !defined(KALU7_ELEM_PATHS_ONLY)
// The public functions where the processor has AVX-512F: the EVEX path, and
// where it declines, the ordinary one from the start, in the default
// environment. (One function each, so that the public one only tests the
// processor and jumps.)
namespace {
KALU7_ELEM_EVEX_TARGET double sin_evex_or_guarded(double x) {
  const evex_result r = answer_if_kept(sin_evex_body(x));
  if (__builtin_expect(r.ok, 1)) return r.y;
  return kalu7_math::in_default_env<&sin_dispatch>(x);
}
KALU7_ELEM_EVEX_TARGET double cos_evex_or_guarded(double x) {
  const evex_result r = answer_if_kept(cos_evex_body(x));
  if (__builtin_expect(r.ok, 1)) return r.y;
  return kalu7_math::in_default_env<&cos_dispatch>(x);
}
KALU7_ELEM_EVEX_TARGET void sincos_evex_or_guarded(double x, double* s, double* c) {
  double sv, cv;
  if (__builtin_expect(sincos_evex_body(x, &sv, &cv), 1) && kalu7_math::fp_env::subnormals_kept()) {
    *s = sv;
    *c = cv;
    return;
  }
  kalu7_math::in_default_env<&sincos_dispatch>(x, s, c);
}
}  // namespace
#endif

}  // namespace kalu7_elem

// The public functions: the same in the default floating-point environment,
// whatever the caller's. (Test builds of these sources that rename the
// namespace have the paths only.)
#if !defined(KALU7_ELEM_PATHS_ONLY)
extern "C" {

// Where the processor has AVX-512F, the EVEX paths first: they need no look
// at the caller's environment, and decline only the calls they cannot answer
// for every environment.
double kalu7_cr_sin(double x) {
#if KALU7_ELEM_HAVE_EVEX_PATH
  if (kalu7_math::fp_env::evex_available()) return kalu7_elem::sin_evex_or_guarded(x);
#endif
  return kalu7_math::in_default_env<&kalu7_elem::sin_dispatch>(x);
}
double kalu7_cr_cos(double x) {
#if KALU7_ELEM_HAVE_EVEX_PATH
  if (kalu7_math::fp_env::evex_available()) return kalu7_elem::cos_evex_or_guarded(x);
#endif
  return kalu7_math::in_default_env<&kalu7_elem::cos_dispatch>(x);
}

void kalu7_cr_sincos(double x, double* s, double* c) {
#if KALU7_ELEM_HAVE_EVEX_PATH
  if (kalu7_math::fp_env::evex_available()) {
    kalu7_elem::sincos_evex_or_guarded(x, s, c);
    return;
  }
#endif
  kalu7_math::in_default_env<&kalu7_elem::sincos_dispatch>(x, s, c);
}

}  // extern "C"
#endif
