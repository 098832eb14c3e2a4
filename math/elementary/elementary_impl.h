/* Internal to the library's sources: the arithmetic behind the correctly
 * rounded elementary functions (elementary_sincos.cpp, elementary_atan.cpp).
 * Not installed.
 *
 * Two kinds of arithmetic:
 *   - double-double: an unevaluated sum hi + lo of two doubles, formed with
 *     the error-free transformations of Knuth (two_sum), Dekker (fast_two_sum)
 *     and Veltkamp/Dekker (split, two_prod). The library is built with
 *     contraction off: the compiler fuses no multiply and add. The exact
 *     products of the fast paths come in two forms (mul_exact): Dekker's
 *     splitting everywhere, or one fused multiply-add where the processor has
 *     it, chosen at run time (so does one exact multiply-add, exact_one_minus
 *     in elementary_atan.cpp, whose result is a double). Both forms give the
 *     same doubles (see mul_exact), so the results are the same on every
 *     x86-64 and with every compiler and -march setting.
 *   - mpf<N>: a small software float with an N-word (64N-bit) significand,
 *     for the rare arguments whose fast result cannot be proven to round
 *     correctly. Each operation truncates, with an error below 2^(2-64N)
 *     relative (see each operation). Its words, and the integer arithmetic
 *     of the argument reduction, are 64-bit limbs whose full products come
 *     from mul_add below: one 128-bit multiplication where the compiler has
 *     a 128-bit integer type, four 32-bit ones elsewhere (32-bit targets),
 *     exact either way, so the bits are the same.
 *
 * Everything here is plain functions on values: no state, no allocation.
 */
#ifndef KALU7_MATH_ELEMENTARY_IMPL_H
#define KALU7_MATH_ELEMENTARY_IMPL_H

#include <cstdint>
#include <cstring>

#include "elementary_paths.h"

// Every product and sum here must be rounded on its own (see the sources):
// the same pragmas as theirs, for the inline functions of this header.
#if defined(__clang__)
#pragma clang fp contract(off)
#elif defined(__GNUC__)
#pragma GCC optimize("fp-contract=off")
#endif

// The 128-bit integer type where the compiler has one; KALU7_MATH_NO_INT128
// takes the other form of mul_add even there, so that a 64-bit build can
// check that both give the same bits.
#if defined(__SIZEOF_INT128__) && !defined(KALU7_MATH_NO_INT128)
#define KALU7_ELEM_INT128 1
#else
#define KALU7_ELEM_INT128 0
#endif

// How elementary_tables.h declares its arrays: one copy shared by every
// source (inline) in every ordinary build. Under AddressSanitizer each source
// gets a copy of its own instead: GCC's sanitizer guards no shared (COMDAT)
// global, and a read outside a table, which the index clamps must rule out,
// would otherwise pass unseen in the sanitizer tests.
#if defined(__SANITIZE_ADDRESS__)
#define KALU7_ELEM_TABLE static constexpr
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KALU7_ELEM_TABLE static constexpr
#endif
#endif
#ifndef KALU7_ELEM_TABLE
// Hidden where the object format has visibility: position-independent code
// then reaches a table by its address relative to the instruction, instead
// of loading that address from the global offset table first (a load on the
// way from the argument to the result, in every call).
#if defined(__ELF__)
#define KALU7_ELEM_TABLE inline constexpr __attribute__((visibility("hidden")))
#else
#define KALU7_ELEM_TABLE inline constexpr
#endif
#endif

namespace kalu7_elem {

using u64 = std::uint64_t;

inline u64 bits_of(double x) {
  u64 u;
  std::memcpy(&u, &x, sizeof u);
  return u;
}

inline double double_of(u64 u) {
  double x;
  std::memcpy(&x, &u, sizeof x);
  return x;
}

// 2^e for a normal exponent, -1022 <= e <= 1023.
inline double pow2(int e) { return double_of(static_cast<u64>(e + 1023) << 52); }

inline double fabs_(double x) { return double_of(bits_of(x) & ~(u64{1} << 63)); }

inline int clz64(u64 x) { return x ? __builtin_clzll(x) : 64; }

// ---------------------------------------------------------------------------
// NaN results, formed on the bits. Arithmetic on NaNs gives different bits on
// different processors (x86 makes its NaNs negative, Arm positive; RISC-V and
// WebAssembly replace every payload by one NaN of their own), so no NaN result
// comes out of an operation: a NaN argument comes back with its sign and
// payload and the quiet bit set, and a NaN the function makes itself (sin of
// an infinity, acos beyond 1) is DEFAULT_NAN.
constexpr u64 DEFAULT_NAN = 0x7ff8000000000000u;
constexpr u64 QUIET_BIT = u64{1} << 51;

inline bool is_nan(double x) { return (bits_of(x) & ~(u64{1} << 63)) > 0x7ff0000000000000u; }

// x, a NaN, made quiet.
inline double quieted(double x) { return double_of(bits_of(x) | QUIET_BIT); }

// The result for an infinite or NaN argument of a function that has no value
// at infinity: the NaN quieted, DEFAULT_NAN for an infinity.
inline double nan_result(double x) { return is_nan(x) ? quieted(x) : double_of(DEFAULT_NAN); }

// ---------------------------------------------------------------------------
// Two-word integers.

// hi 2^64 + lo.
struct u64x2 {
  u64 hi, lo;
};

// a b + c + d, exactly: at most (2^64 - 1)^2 + 2 (2^64 - 1) = 2^128 - 1.
inline u64x2 mul_add_halves(u64 a, u64 b, u64 c, u64 d) {
  const u64 a0 = a & 0xffffffffu, a1 = a >> 32, b0 = b & 0xffffffffu, b1 = b >> 32;
  const u64 p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
  // Bits 32-63 of the product, below 3 * 2^32: no overflow.
  const u64 mid = (p00 >> 32) + (p01 & 0xffffffffu) + (p10 & 0xffffffffu);
  u64 lo = (mid << 32) | (p00 & 0xffffffffu);
  u64 hi = p11 + (p01 >> 32) + (p10 >> 32) + (mid >> 32);
  lo += c;
  hi += lo < c ? 1 : 0;
  lo += d;
  hi += lo < d ? 1 : 0;
  return {hi, lo};
}

inline u64x2 mul_add(u64 a, u64 b, u64 c, u64 d = 0) {
#if KALU7_ELEM_INT128
  __extension__ typedef unsigned __int128 u128;
  const u128 t = static_cast<u128>(a) * b + c + d;
  return {static_cast<u64>(t >> 64), static_cast<u64>(t)};
#else
  return mul_add_halves(a, b, c, d);
#endif
}

// a + b + *carry (a carry of 0 or 1); *carry becomes the carry out.
inline u64 add_carry(u64 a, u64 b, u64* carry) {
  const u64 s = a + b;
  const u64 t = s + *carry;
  *carry = (s < a || t < s) ? 1 : 0;
  return t;
}

// Bits [sh, sh + 64) of hi 2^64 + lo, 0 <= sh < 64 (no shift by 64: the
// high word goes up one bit, then 63 - sh).
inline u64 funnel_right(u64 hi, u64 lo, int sh) { return (lo >> sh) | ((hi << 1) << (63 - sh)); }

// ---------------------------------------------------------------------------
// Double-double primitives.

struct dd {
  double hi, lo;
};

// a + b = s + e exactly, for any a, b (no overflow).
inline dd two_sum(double a, double b) {
  const double s = a + b;
  const double bb = s - a;
  const double e = (a - (s - bb)) + (b - bb);
  return {s, e};
}

// a + b = s + e exactly, when a = 0 or the exponent of a is at least that of b
// (in particular whenever |a| >= |b|).
inline dd fast_two_sum(double a, double b) {
  const double s = a + b;
  const double e = b - (s - a);
  return {s, e};
}

// Veltkamp's split: a = hi + lo with hi of at most 26 significant bits and lo
// of at most 26 bits plus sign, so that products of halves are exact.
// |a| < 2^995 (no overflow of the scaled copy).
inline dd split(double a) {
  const double c = 134217729.0 * a;  // 2^27 + 1
  const double hi = c - (c - a);
  return {hi, a - hi};
}

#if defined(KALU7_ELEM_CHECK_PRODUCTS)
// A test build of these sources only (compiled for processors with FMA): every
// exact product formed by splitting (and exact_one_minus) is formed by FMA as
// well, and the test's function hears of each pair whose two results differ
// in any bit.
void product_mismatch(double a, double b);
inline dd check_product(double a, double b, dd r) {
  const double e = __builtin_fma(a, b, -r.hi);
  if (bits_of(r.lo) != bits_of(e)) product_mismatch(a, b);
  return r;
}
#endif

// a * b = p + e exactly (Dekker), barring overflow and underflow: |a|, |b| <
// 2^995, the product finite (the exponents of a and b adding up to at most
// 1022) and its lowest bits not below 2^-1074 (true when the exponents of a
// and b add up to at least -969).
inline dd two_prod(double a, double b) {
  const double p = a * b;
  const dd as = split(a);
  const dd bs = split(b);
  const double e = ((as.hi * bs.hi - p) + as.hi * bs.lo + as.lo * bs.hi) + as.lo * bs.lo;
#if defined(KALU7_ELEM_CHECK_PRODUCTS)
  return check_product(a, b, {p, e});
#else
  return {p, e};
#endif
}

// ---------------------------------------------------------------------------
// The exact product of the fast paths, in two forms: F = false by Dekker's
// two_prod above, F = true by the processor's fused multiply-add. The F = true
// form is for the fast paths' second copies only, compiled for processors
// with FMA (KALU7_ELEM_FMA_TARGET) and entered only after the dispatch has
// seen the instruction (fma_available, elementary_paths.h); every function
// between such an entry point and mul_exact is inlined (KALU7_ELEM_INLINE),
// so that the builtin becomes the instruction and never a call.
//
// Both forms return the same pair of doubles, bit for bit:
//   - p = RN(a b) is the same multiplication in both;
//   - with FMA, e = RN(a b - p), and a b - p is a double whenever p is finite
//     and the exact product's lowest bit lies at or above 2^-1074, so e is
//     that exact difference; Dekker's e is the same exact difference under
//     two_prod's own conditions (|a|, |b| < 2^995, exponents of a and b adding
//     up to at least -969 and at most 1022), which are stricter. Every call meets them: each caller
//     states the range of its operands, and each of the fast paths' proofs of
//     correct rounding already needs the exact product;
//   - a zero e is +0 in both: fma(a, b, -p) is an exact zero sum of two
//     terms of opposite signs (a b = p, or both zeros with the sign of a b),
//     +0 when rounding to nearest; Dekker's sum of four terms gives -0 only if
//     its first term, hi(a) hi(b) - p, is -0, which needs hi(a) hi(b) = -0 and
//     p = +0. But hi(a) hi(b) is zero only when a or b is (the high half of a
//     nonzero double in range is nonzero), and split keeps a zero's sign, so
//     hi(a) hi(b) and p are then zeros of the same sign.
// Where both paths run the same code around mul_exact (the second phases and
// accurate paths), every intermediate double is therefore the same; the FMA
// fast paths are written for FMA throughout and share only the correctly
// rounded results. The tests run both paths on millions of arguments and
// compare them bit for bit.
//
// mul_exact_split(a, ah, al, b): the same for a table constant a stored
// with its Veltkamp halves, a = ah + al (each table's rows are checked so
// at compile time); Dekker's form then splits only b.

#define KALU7_ELEM_INLINE inline __attribute__((always_inline))

template <bool F>
KALU7_ELEM_INLINE dd mul_exact(double a, double b) {
  if constexpr (F) {
    const double p = a * b;
    return {p, __builtin_fma(a, b, -p)};
  } else {
    return two_prod(a, b);
  }
}

template <bool F>
KALU7_ELEM_INLINE dd mul_exact_split(double a, double ah, double al, double b) {
  if constexpr (F) {
    return mul_exact<true>(a, b);
  } else {
    const double p = a * b;
    const dd bs = split(b);
    const double e = ((ah * bs.hi - p) + ah * bs.lo + al * bs.hi) + al * bs.lo;
#if defined(KALU7_ELEM_CHECK_PRODUCTS)
    return check_product(a, b, {p, e});
#else
    return {p, e};
#endif
  }
}

// Double-double sum and product, for the second phases. For operands given
// to 2^-106 of their magnitude:
//   dd_add: a + b to 2^-105 (|a| + |b|) (one two_sum, the low parts added in
//           double, then renormalised);
//   dd_mul: a * b to 2^-103 |a b| (the exact product of the high parts, the
//           cross terms in double, lo * lo dropped).
inline dd dd_add(dd a, dd b) {
  const dd s = two_sum(a.hi, b.hi);
  return fast_two_sum(s.hi, s.lo + (a.lo + b.lo));
}

inline dd dd_mul(dd a, dd b) {
  const dd p = two_prod(a.hi, b.hi);
  return fast_two_sum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

// The decision of every fast path: the exact result lies in [hi + lo - err,
// hi + lo + err], with |lo| at most about one ulp of hi and err >= 0 far below
// an ulp. Both ends are formed as hi + (lo +- err); when they round to the
// same double, so does every value between them, the exact result included
// (rounding to nearest is monotonic). The two small sums lo +- err are
// themselves rounded, by at most 2^-53 of their magnitude, about 2^-105 of
// hi; every caller's err carries a relative margin far above that, so the
// rounded ends still enclose the exact result. Returns true and stores the
// double when the test passes: hi + lo, which lies between the two ends (lo
// itself lies between the rounded lo - err and lo + err, rounding being
// monotonic in every direction) and so equals them. It is one sum after lo,
// where the ends are two: the result does not wait for the test, which the
// processor predicts.
inline bool round_test(double hi, double lo, double err, double* out) {
  const double up = hi + (lo + err);
  const double down = hi + (lo - err);
  if (up != down) return false;
  *out = hi + lo;
  return true;
}

// ---------------------------------------------------------------------------
// mpf<N>: sign, exponent and an N-word significand m, m[0] most significant:
//   value = (-1)^neg * (sum of m[i] 2^(-64(i+1))) * 2^exp,
// normalised so that m[0] >= 2^63 (value in [2^(exp-1), 2^exp)), or all
// words zero for a zero. Operations truncate their exact result to N words.

// A positive constant stored as four words, v = 0.w * 2^e (same layout).
struct mp_const {
  u64 w[4];
  int e;
};

template <int N>
struct mpf {
  u64 m[N];
  int exp;
  int neg;
};

template <int N>
inline bool mp_is_zero(const mpf<N>& a) {
  return a.m[0] == 0;
}

template <int N>
inline mpf<N> mp_zero() {
  mpf<N> r{};
  return r;
}

template <int N>
inline mpf<N> mp_from_const(const mp_const& c, int neg = 0) {
  static_assert(N <= 4, "constants are stored to four words");
  mpf<N> r{};
  for (int i = 0; i < N; ++i) r.m[i] = c.w[i];
  r.exp = c.e;
  r.neg = neg;
  return r;
}

// Shifts the words left by s bits, 0 <= s < 64N, filling with zeros.
template <int N>
inline void mp_shl(u64* m, int s) {
  const int w = s / 64, b = s % 64;
  for (int i = 0; i < N; ++i) {
    const int j = i + w;
    u64 v = 0;
    if (j < N) {
      v = m[j] << b;
      if (b && j + 1 < N) v |= m[j + 1] >> (64 - b);
    }
    m[i] = v;
  }
}

// Shifts the words right by s bits, 0 <= s, filling with zeros (the bits
// shifted out are lost).
template <int N>
inline void mp_shr(u64* m, int s) {
  if (s >= 64 * N) {
    for (int i = 0; i < N; ++i) m[i] = 0;
    return;
  }
  const int w = s / 64, b = s % 64;
  for (int i = N - 1; i >= 0; --i) {
    const int j = i - w;
    u64 v = 0;
    if (j >= 0) {
      v = m[j] >> b;
      if (b && j - 1 >= 0) v |= m[j - 1] << (64 - b);
    }
    m[i] = v;
  }
}

// Normalises m so that its top bit is set, adjusting exp; a zero stays zero.
template <int N>
inline void mp_normalize(mpf<N>& a) {
  int lead = 0;
  int i = 0;
  while (i < N && a.m[i] == 0) {
    lead += 64;
    ++i;
  }
  if (i == N) {
    a.exp = 0;
    return;
  }
  lead += clz64(a.m[i]);
  if (lead) {
    mp_shl<N>(a.m, lead);
    a.exp -= lead;
  }
}

// Exact conversion of a double (finite).
template <int N>
inline mpf<N> mp_from_double(double x) {
  mpf<N> r{};
  const u64 u = bits_of(x);
  r.neg = static_cast<int>(u >> 63);
  const int be = static_cast<int>((u >> 52) & 0x7ff);
  u64 mant = u & ((u64{1} << 52) - 1);
  if (be == 0) {
    if (mant == 0) return r;
    // subnormal: value = mant * 2^-1074
    r.m[0] = mant;
    r.exp = 64 - 1074;
  } else {
    mant |= u64{1} << 52;
    r.m[0] = mant;
    r.exp = 64 + be - 1075;
  }
  mp_normalize(r);
  return r;
}

// Product. The 2N-word product is exact; its top N words (after a shift of
// at most one bit to normalise) are kept: relative error below 2^(1-64N).
template <int N>
inline mpf<N> mp_mul(const mpf<N>& a, const mpf<N>& b) {
  mpf<N> r{};
  if (mp_is_zero(a) || mp_is_zero(b)) return r;
  u64 p[2 * N] = {};
  for (int i = N - 1; i >= 0; --i) {
    u64 carry = 0;
    for (int j = N - 1; j >= 0; --j) {
      const u64x2 t = mul_add(a.m[i], b.m[j], p[i + j + 1], carry);
      p[i + j + 1] = t.lo;
      carry = t.hi;
    }
    p[i] = carry;
  }
  r.exp = a.exp + b.exp;
  r.neg = a.neg ^ b.neg;
  if ((p[0] >> 63) == 0) {  // product in [1/4, 1/2): one bit left
    for (int i = 0; i < N; ++i) p[i] = (p[i] << 1) | (p[i + 1] >> 63);
    r.exp -= 1;
  }
  for (int i = 0; i < N; ++i) r.m[i] = p[i];
  return r;
}

// Sum. The operand of smaller magnitude is aligned with one guard word; the
// bits it loses below the guard word are below 2^(-64(N+1)) of the larger
// operand, and the result is truncated to N words: relative error below
// 2^(1-64N) when no more than 63 leading bits cancel.
template <int N>
inline mpf<N> mp_add(const mpf<N>& x, const mpf<N>& y) {
  if (mp_is_zero(x)) return y;
  if (mp_is_zero(y)) return x;
  // a: the larger magnitude.
  bool swap = false;
  if (y.exp > x.exp) {
    swap = true;
  } else if (y.exp == x.exp) {
    for (int i = 0; i < N; ++i) {
      if (x.m[i] != y.m[i]) {
        swap = y.m[i] > x.m[i];
        break;
      }
    }
  }
  const mpf<N>& a = swap ? y : x;
  const mpf<N>& b = swap ? x : y;
  const int d = a.exp - b.exp;
  mpf<N> r{};
  r.neg = a.neg;
  r.exp = a.exp;
  if (d >= 64 * (N + 1)) {
    return a;
  }
  u64 am[N + 1], bm[N + 1];
  for (int i = 0; i < N; ++i) {
    am[i] = a.m[i];
    bm[i] = b.m[i];
  }
  am[N] = 0;
  bm[N] = 0;
  mp_shr<N + 1>(bm, d);
  if (a.neg == b.neg) {
    u64 carry = 0;
    for (int i = N; i >= 0; --i) am[i] = add_carry(am[i], bm[i], &carry);
    if (carry) {
      for (int i = N; i > 0; --i) am[i] = (am[i] >> 1) | (am[i - 1] << 63);
      am[0] = (am[0] >> 1) | (u64{1} << 63);
      r.exp += 1;
    }
    for (int i = 0; i < N; ++i) r.m[i] = am[i];
    return r;
  }
  u64 borrow = 0;
  for (int i = N; i >= 0; --i) {
    const u64 ai = am[i], bi = bm[i];
    const u64 t = ai - bi - borrow;
    borrow = (ai < bi) || (ai - bi < borrow) ? 1 : 0;
    am[i] = t;
  }
  // Normalise over the N+1 words, then keep N.
  mpf<N + 1> w{};
  for (int i = 0; i <= N; ++i) w.m[i] = am[i];
  w.exp = r.exp;
  mp_normalize(w);
  if (w.m[0] == 0) return mp_zero<N>();
  for (int i = 0; i < N; ++i) r.m[i] = w.m[i];
  r.exp = w.exp;
  return r;
}

template <int N>
inline mpf<N> mp_neg(mpf<N> a) {
  a.neg ^= 1;
  return a;
}

template <int N>
inline mpf<N> mp_sub(const mpf<N>& x, const mpf<N>& y) {
  return mp_add(x, mp_neg(y));
}

// Quotient by a small positive integer d < 2^32: long division carried one
// word further, then normalised; relative error below 2^(1-64N).
template <int N>
inline mpf<N> mp_div_small(const mpf<N>& a, u64 d) {
  if (mp_is_zero(a)) return a;
  u64 q[N + 1];
  u64 rem = 0;
  for (int i = 0; i <= N; ++i) {
    const u64 cur = i < N ? a.m[i] : 0;
    // rem < d < 2^32: split the word in halves so that every dividend fits
    // in 64 bits (no 128-bit division, which would call into libgcc).
    const u64 hi = (rem << 32) | (cur >> 32);
    const u64 qh = hi / d;
    rem = hi % d;
    const u64 lo = (rem << 32) | (cur & 0xffffffffu);
    const u64 ql = lo / d;
    rem = lo % d;
    q[i] = (qh << 32) | ql;
  }
  mpf<N + 1> w{};
  for (int i = 0; i <= N; ++i) w.m[i] = q[i];
  w.exp = a.exp;
  mp_normalize(w);
  mpf<N> r{};
  for (int i = 0; i < N; ++i) r.m[i] = w.m[i];
  r.exp = w.exp;
  r.neg = a.neg;
  return r;
}

// Multiplication by 2^k (exact).
template <int N>
inline mpf<N> mp_ldexp(mpf<N> a, int k) {
  if (!mp_is_zero(a)) a.exp += k;
  return a;
}

// Reciprocal of a nonzero value: Newton's iteration y' = y + y(1 - a y) from
// the double reciprocal of a's leading bits. Each step squares the relative
// error (2^-52, 2^-104, 2^-208, ...) up to the working precision; the result
// is within about 2^(4-64N) of 1/a.
template <int N>
inline mpf<N> mp_recip(const mpf<N>& a) {
  // a = 0.m * 2^exp with 0.m in [1/2, 1); take the top 53 bits of 0.m as a
  // double in [1/2, 1) and invert it in double precision.
  const double lead = static_cast<double>(a.m[0] >> 11) * 0x1p-53;
  mpf<N> y = mp_from_double<N>(1.0 / lead);
  y.exp -= a.exp;
  y.neg = a.neg;
  const mpf<N> one = mp_from_double<N>(1.0);
  // Steps until the error 2^-52 has been squared past 64N bits.
  for (int bits = 52; bits < 64 * N + 8; bits *= 2) {
    const mpf<N> e = mp_sub(one, mp_mul(a, y));
    y = mp_add(y, mp_mul(y, e));
  }
  return y;
}

// Rounds a nonzero value whose magnitude lies in the normal range of double
// to the nearest double, ties to even.
template <int N>
inline double mp_to_double(const mpf<N>& a) {
  if (mp_is_zero(a)) return 0.0;
  // 0.m * 2^exp = 1.f * 2^(exp-1): the top bit of m[0] is the leading 1,
  // the next 52 bits the fraction, then the rounding bit and the sticky bits.
  u64 mant = a.m[0] >> 11;  // 53 bits
  const u64 rest = a.m[0] & 0x7ff;
  bool sticky = (rest & 0x3ff) != 0;
  for (int i = 1; i < N; ++i) sticky = sticky || a.m[i] != 0;
  const bool round = (rest >> 10) != 0;
  int e = a.exp - 1;
  if (round && (sticky || (mant & 1))) {
    ++mant;
    if (mant >> 53) {
      mant >>= 1;
      ++e;
    }
  }
  const u64 u = (static_cast<u64>(a.neg) << 63) | (static_cast<u64>(e + 1023) << 52) |
                (mant & ((u64{1} << 52) - 1));
  return double_of(u);
}

}  // namespace kalu7_elem

#endif
