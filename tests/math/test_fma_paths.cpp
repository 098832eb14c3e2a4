// The two paths of the correctly rounded elementary functions: the portable
// one, whose exact products come from Dekker's splitting, and the one that
// forms them with the processor's fused multiply-add. The library promises
// that both give every intermediate double alike, hence the same results;
// these tests check, on this machine and (cross-built) under Wine:
//   - the product forms themselves, over the operand range the fast paths
//     promise to stay in, zeros of both signs included;
//   - every result of both paths and of the public functions, bit for bit,
//     on millions of seeded arguments from every range (NaN payloads too);
//   - every exact product the portable path forms while it runs those
//     arguments, against FMA, in a build of the sources made for that
//     (kalu7_elem_checked: each mismatch reaches product_mismatch below).
// Agreement with MPFR is the business of the elementary tests; a processor
// without FMA checks the public functions against the portable path only.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <kalu7/math/elementary.h>

#include "../../math/elementary/elementary_evex.h"
#include "../../math/elementary/elementary_impl.h"
#include "bits.h"

// The checked build's paths (the library's sources compiled once more, their
// namespace renamed, without the public entry points).
namespace kalu7_elem_checked {
double sin_portable(double x);
double cos_portable(double x);
void sincos_portable(double x, double* s, double* c);
double atan_portable(double x);
double atan2_portable(double y, double x);
double acos_portable(double x);

// Calls of the checked build's FMA sine and cosine that fell to their
// second phase (counted there).
long fma_phase2_calls = 0;
double sin_fma(double x);
double cos_fma(double x);

// Products of the checked build whose two forms differed.
long mismatches = 0;
double first_a = 0, first_b = 0;
void product_mismatch(double a, double b) {
  if (mismatches++ == 0) {
    first_a = a;
    first_b = b;
  }
}
}  // namespace kalu7_elem_checked

namespace {

using kalu7_test::bits_of;
using kalu7_test::double_from_bits;
using kalu7_test::hex_of;

const double INF = std::numeric_limits<double>::infinity();
const double NaN = std::numeric_limits<double>::quiet_NaN();
const double TINY = 0x1p-1074;
const double DMAX = 0x1.fffffffffffffp+1023;

bool fma_here() { return kalu7_elem::fma_available(); }

// ---------------------------------------------------------------------------
// The product forms.

kalu7_elem::dd product_portable(double a, double b) { return kalu7_elem::mul_exact<false>(a, b); }
KALU7_ELEM_FMA_TARGET kalu7_elem::dd product_fma(double a, double b) { return kalu7_elem::mul_exact<true>(a, b); }

// m * 2^e, m uniform in [1, 2) with 53 bits, random sign.
double scaled(std::mt19937_64& g, int e) {
  const double m = 1.0 + static_cast<double>(g() >> 12) * 0x1p-52;
  const double x = std::ldexp(m, e);
  return (g() & 1) ? -x : x;
}

TEST(ElementaryPaths, ProductFormsAgreeInTheirRange) {
  if (!fma_here()) GTEST_SKIP() << "this processor has no FMA";
  std::mt19937_64 g(9090);
  long bad = 0, count = 0;
  std::ostringstream first;
  auto check = [&](double a, double b) {
    ++count;
    const kalu7_elem::dd p = product_portable(a, b), f = product_fma(a, b);
    if (bits_of(p.hi) == bits_of(f.hi) && bits_of(p.lo) == bits_of(f.lo)) return;
    if (bad++ < 8) first << "\n  " << hex_of(a) << " * " << hex_of(b) << ": " << hex_of(p.lo) << " vs " << hex_of(f.lo);
  };
  // Dekker's range: normal operands below 2^995 in magnitude, exponents
  // adding up to at least -969 and at most 1022.
  std::uniform_int_distribution<int> ea(-1022, 994);
  for (int i = 0; i < 400000; ++i) {
    const int e1 = ea(g);
    const int e2 = std::uniform_int_distribution<int>(std::max(-969 - e1, -1022), std::min(1022 - e1, 994))(g);
    check(scaled(g, e1), scaled(g, e2));
  }
  // Short significands (exact products, a zero low part) and zeros.
  const double special[] = {0.0, -0.0, 1.0, -1.0, 0.5, 3.0, -0x1p-400, 0x1p400, 0x1.8p-284, 0x1.fffffffffffffp-1};
  for (double a : special) {
    for (double b : special) check(a, b);
  }
  for (int i = 0; i < 100000; ++i) {
    const double a = static_cast<double>(g() >> 38) * 0x1p-20, b = static_cast<double>(g() >> 38);
    check(a, b);
    check(-a, b);
  }
  EXPECT_EQ(bad, 0) << bad << " of " << count << " differ:" << first.str();
  std::printf("product pairs compared: %ld\n", count);
}

// ---------------------------------------------------------------------------
// Arguments.

double any_finite(std::mt19937_64& g) {
  for (;;) {
    const double x = double_from_bits(g());
    if (std::isfinite(x)) return x;
  }
}

double with_exponent(std::mt19937_64& g, int lo, int hi) {
  return scaled(g, std::uniform_int_distribution<int>(lo, hi)(g));
}

// A double a few ulps from q * step, for a random integer q < qmax, with step
// given as a double-double.
double near_multiple(std::mt19937_64& g, double step_hi, double step_lo, double qmax) {
  const double q = std::floor(std::uniform_real_distribution<double>(1.0, qmax)(g));
  const double x = q * step_hi + q * step_lo;
  std::uint64_t u = bits_of(x);
  u += static_cast<std::uint64_t>(static_cast<std::int64_t>(g() % 9) - 4);
  const double r = double_from_bits(u);
  return (g() & 1) ? -r : r;
}

constexpr double PIO2_HI = 0x1.921fb54442d18p+0, PIO2_LO = 0x1.1a62633145c07p-54;

// The values every function must handle: zeros, infinities, NaN, the ends.
const double SPECIALS[] = {0.0, -0.0, INF, -INF, NaN, -NaN, TINY, -TINY, DMAX, -DMAX, 1.0, -1.0, 0.5, -0.5,
                           0x1p-1022, 0x1p-27, 0x1p-26, 0x1p53, 1600.0, PIO2_HI};

// Argument sets, several ranges each; sizes add up to the counts printed.
std::vector<double> sine_arguments() {
  std::mt19937_64 g(1101);
  std::vector<double> v(std::begin(SPECIALS), std::end(SPECIALS));
  std::uniform_real_distribution<double> u7(-7.0, 7.0), u1600(-1600.0, 1600.0);
  for (int i = 0; i < 100000; ++i) {
    v.push_back(u7(g));
    v.push_back(u1600(g));
    v.push_back(any_finite(g));                                   // all exponents, subnormals included
    v.push_back(with_exponent(g, -1074, 1023));                    // log-uniform over the whole range
    v.push_back(with_exponent(g, 10, 1023));                       // huge: Payne-Hanek
    v.push_back(near_multiple(g, PIO2_HI, PIO2_LO, 1e6));          // near k pi/2
    v.push_back(near_multiple(g, PIO2_HI / 64, PIO2_LO / 64, 64 * 1000));  // near table points k pi/128
    v.push_back(with_exponent(g, 25, 35));  // about the FMA path's Cody-Waite edge, 2^30
    v.push_back(near_multiple(g, PIO2_HI / 128, PIO2_LO / 128, 0x1p37));  // near k pi/256 up to that edge
  }
  return v;
}

std::vector<double> atan_arguments() {
  std::mt19937_64 g(1102);
  std::vector<double> v(std::begin(SPECIALS), std::end(SPECIALS));
  std::uniform_real_distribution<double> u10(-10.0, 10.0), u1(-1.0, 1.0);
  for (int i = 0; i < 100000; ++i) {
    v.push_back(u10(g));
    v.push_back(u1(g));
    v.push_back(any_finite(g));
    v.push_back(with_exponent(g, -1074, 1023));
    v.push_back(with_exponent(g, -30, 60));
    v.push_back(near_multiple(g, 1.0 / 64, 0.0, 64));      // near the table's points i/64
    v.push_back(1.0 / near_multiple(g, 1.0 / 64, 0.0, 64));  // near 64/i (|x| > 1)
  }
  return v;
}

std::vector<double> acos_arguments() {
  std::mt19937_64 g(1103);
  std::vector<double> v(std::begin(SPECIALS), std::end(SPECIALS));
  std::uniform_real_distribution<double> u1(-1.0, 1.0);
  for (int i = 0; i < 100000; ++i) {
    v.push_back(u1(g));
    v.push_back(with_exponent(g, -60, -1));
    const double e = std::ldexp(static_cast<double>(g() >> 11), -53 - static_cast<int>(g() % 50));
    v.push_back(1.0 - e);
    v.push_back(-1.0 + e);
    v.push_back((g() & 1) ? 0.5 + e : 0.5 - e);
    v.push_back(any_finite(g));  // mostly outside [-1, 1]
    // Near 255/256 and near the edges of the rows beyond 1/2, where 1 - |x|
    // crosses 2^k (1 + j/64), k = -8..-2, either sign.
    const int row = static_cast<int>(g() % 448);
    const double edge = g() % 4 == 0 ? 255.0 / 256.0 : 1.0 - std::ldexp(1.0 + (row % 64) / 64.0, -8 + row / 64);
    const double near = edge + ((g() & 1) ? e : -e);
    v.push_back((g() & 1) ? near : -near);
  }
  return v;
}

struct pair {
  double y, x;
};

std::vector<pair> atan2_arguments() {
  std::mt19937_64 g(1104);
  std::vector<pair> v;
  for (double y : SPECIALS) {
    for (double x : SPECIALS) v.push_back({y, x});
  }
  std::uniform_real_distribution<double> u10(-10.0, 10.0);
  for (int i = 0; i < 100000; ++i) {
    v.push_back({u10(g), u10(g)});
    v.push_back({any_finite(g), any_finite(g)});
    const int e = std::uniform_int_distribution<int>(-1000, 1000)(g);
    v.push_back({with_exponent(g, e - 60, e + 60), with_exponent(g, e - 3, e + 3)});  // ratios up to 2^+-63
    v.push_back({with_exponent(g, -1074, -1000), with_exponent(g, -5, 5)});           // subnormal results
    v.push_back({with_exponent(g, -1074, -1022), with_exponent(g, -1074, -1022)});    // subnormal arguments
    v.push_back({with_exponent(g, -1074, 1023), with_exponent(g, -1074, 1023)});
  }
  return v;
}

// ---------------------------------------------------------------------------
// Results, bit for bit (NaN payloads included: both paths form their NaNs
// on the bits, the same way).

class Compare {
 public:
  explicit Compare(const char* what) : what_(what) {}
  void check(double a, double b, const char* a_name, const char* b_name, const std::string& args) {
    ++count_;
    if (bits_of(a) == bits_of(b)) return;
    if (++bad_ <= 8) {
      msg_ << "\n  " << what_ << "(" << args << "): " << a_name << " " << hex_of(a) << ", " << b_name << " "
           << hex_of(b);
    }
  }
  ::testing::AssertionResult result() const {
    if (bad_ == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << bad_ << " of " << count_ << " differ:" << msg_.str();
  }

 private:
  const char* what_;
  long count_ = 0, bad_ = 0;
  std::ostringstream msg_;
};

std::string hex1(double x) {
  char b[40];
  std::snprintf(b, sizeof b, "%a", x);
  return b;
}

template <class Portable, class Fma, class Public>
void compare_unary(const char* what, const std::vector<double>& args, Portable portable, Fma fma, Public pub) {
  Compare c(what);
  const bool f = fma_here();
  for (double x : args) {
    const double p = portable(x);
    c.check(pub(x), p, "public", "portable", hex1(x));
    if (f) c.check(fma(x), p, "fma", "portable", hex1(x));
  }
  EXPECT_TRUE(c.result());
  std::printf("%s: %zu arguments, both paths%s\n", what, args.size(), f ? "" : " (no FMA here: portable only)");
}

TEST(ElementaryPaths, SameBitsForSineAndCosine) {
  namespace e = kalu7_elem;
  const std::vector<double> args = sine_arguments();
  compare_unary("sin", args, e::sin_portable, e::sin_fma, kalu7_cr_sin);
  compare_unary("cos", args, e::cos_portable, e::cos_fma, kalu7_cr_cos);
  // sincos: both outputs of each path against the portable sine and cosine.
  Compare c("sincos");
  const bool f = fma_here();
  for (double x : args) {
    const double s = e::sin_portable(x), co = e::cos_portable(x);
    double ps, pc;
    e::sincos_portable(x, &ps, &pc);
    c.check(ps, s, "sincos sine", "sin", hex1(x));
    c.check(pc, co, "sincos cosine", "cos", hex1(x));
    kalu7_cr_sincos(x, &ps, &pc);
    c.check(ps, s, "public sine", "sin", hex1(x));
    c.check(pc, co, "public cosine", "cos", hex1(x));
    if (f) {
      e::sincos_fma(x, &ps, &pc);
      c.check(ps, s, "fma sine", "sin", hex1(x));
      c.check(pc, co, "fma cosine", "cos", hex1(x));
    }
  }
  EXPECT_TRUE(c.result());
}

// How often the FMA sine and cosine fall to their second phase, on the
// benchmarks' arguments (uniform in [-2 pi, 2 pi], and log-uniform
// magnitudes): the rate follows from the proved error bounds and must stay
// far below 1% for the path to keep its speed.
TEST(ElementaryPaths, FmaSineAndCosineRarelyFallBack) {
  if (!fma_here()) GTEST_SKIP() << "this processor has no FMA";
  namespace c = kalu7_elem_checked;
  std::mt19937_64 g(1105);
  std::uniform_real_distribution<double> turn(-2 * M_PI, 2 * M_PI), e(-4.0, 30.0);
  constexpr long N = 1000000;
  for (int mix = 0; mix < 2; ++mix) {
    c::fma_phase2_calls = 0;
    double sink = 0;
    for (long i = 0; i < N; ++i) {
      const double x = mix == 0 ? turn(g) : std::copysign(std::exp2(e(g)), turn(g));
      sink += c::sin_fma(x) + c::cos_fma(x);
    }
    const double rate = static_cast<double>(c::fma_phase2_calls) / (2.0 * N);
    std::printf("%s: %.3f%% of %ld sine and cosine calls fell back (%g)\n",
                mix == 0 ? "uniform in [-2 pi, 2 pi]" : "log-uniform in [2^-4, 2^30]", 100 * rate, 2 * N, sink);
    EXPECT_LT(rate, 0.004);
  }
}

TEST(ElementaryPaths, SameBitsForArcTangentAndArcCosine) {
  namespace e = kalu7_elem;
  compare_unary("atan", atan_arguments(), e::atan_portable, e::atan_fma, kalu7_cr_atan);
  compare_unary("acos", acos_arguments(), e::acos_portable, e::acos_fma, kalu7_cr_acos);
}

TEST(ElementaryPaths, SameBitsForArcTangentOfTwoArguments) {
  namespace e = kalu7_elem;
  const std::vector<pair> args = atan2_arguments();
  Compare c("atan2");
  const bool f = fma_here();
  for (const pair& a : args) {
    const double p = e::atan2_portable(a.y, a.x);
    const std::string s = hex1(a.y) + ", " + hex1(a.x);
    c.check(kalu7_cr_atan2(a.y, a.x), p, "public", "portable", s);
    if (f) c.check(e::atan2_fma(a.y, a.x), p, "fma", "portable", s);
    // the swapped pair reaches the other branches (|y| > |x|)
    const double q = e::atan2_portable(a.x, a.y);
    if (f) c.check(e::atan2_fma(a.x, a.y), q, "fma", "portable", "swapped " + s);
  }
  EXPECT_TRUE(c.result());
  std::printf("atan2: %zu argument pairs, each both ways round\n", args.size());
}

// The EVEX fast paths (AVX-512 instructions that round by themselves) on the
// same arguments, run with MXCSR rounding upwards and every exception
// unmasked: wherever they answer, the portable path's bits, and no trap.
#if KALU7_ELEM_HAVE_EVEX_PATH
template <class Evex, class Portable, class Args>
void compare_evex(const char* what, std::size_t n, Evex evex, Portable portable, Args args) {
  std::vector<kalu7_elem::evex_result> got(n);
  const unsigned int saved = _mm_getcsr();
  _mm_setcsr(0x4000);  // round up, all exceptions unmasked
  for (std::size_t i = 0; i < n; ++i) got[i] = evex(i);
  _mm_setcsr(saved);
  Compare c(what);
  std::size_t answered = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (!got[i].ok) continue;
    ++answered;
    c.check(got[i].y, portable(i), "evex", "portable", args(i));
  }
  EXPECT_TRUE(c.result());
  // A path that declined (nearly) everything would pass the comparison: a
  // quarter of each set at least are arguments of its fast path.
  EXPECT_GT(answered, n / 4) << what;
  std::printf("%s: %zu of %zu arguments answered by the EVEX path\n", what, answered, n);
}
#endif

TEST(ElementaryPaths, EvexPathsGiveThePortableBitsUnderAnotherEnvironment) {
#if !KALU7_ELEM_HAVE_EVEX_PATH
  GTEST_SKIP() << "this build has no EVEX paths (x86-64 GCC or clang outside Windows only)";
#else
  if (!kalu7_math::fp_env::evex_available()) GTEST_SKIP() << "this processor lacks AVX-512F";
  namespace e = kalu7_elem;
  const std::vector<double> sa = sine_arguments();
  compare_evex(
      "sin", sa.size(), [&](std::size_t i) { return e::sin_evex(sa[i]); },
      [&](std::size_t i) { return e::sin_portable(sa[i]); }, [&](std::size_t i) { return hex1(sa[i]); });
  compare_evex(
      "cos", sa.size(), [&](std::size_t i) { return e::cos_evex(sa[i]); },
      [&](std::size_t i) { return e::cos_portable(sa[i]); }, [&](std::size_t i) { return hex1(sa[i]); });
  // sincos: both results, against sin and cos of the portable path.
  compare_evex(
      "sincos", 2 * sa.size(),
      [&](std::size_t i) {
        double s = 0, c = 0;
        const bool ok = e::sincos_evex(sa[i / 2], &s, &c);
        return kalu7_elem::evex_result{i % 2 ? c : s, ok};
      },
      [&](std::size_t i) { return i % 2 ? e::cos_portable(sa[i / 2]) : e::sin_portable(sa[i / 2]); },
      [&](std::size_t i) { return std::string(i % 2 ? "cos " : "sin ") + hex1(sa[i / 2]); });
  const std::vector<double> at = atan_arguments(), ac = acos_arguments();
  compare_evex(
      "atan", at.size(), [&](std::size_t i) { return e::atan_evex(at[i]); },
      [&](std::size_t i) { return e::atan_portable(at[i]); }, [&](std::size_t i) { return hex1(at[i]); });
  compare_evex(
      "acos", ac.size(), [&](std::size_t i) { return e::acos_evex(ac[i]); },
      [&](std::size_t i) { return e::acos_portable(ac[i]); }, [&](std::size_t i) { return hex1(ac[i]); });
  // Each pair both ways round: the swapped one reaches the branches with |y| > |x|.
  std::vector<pair> a2;
  for (const pair& a : atan2_arguments()) {
    a2.push_back(a);
    a2.push_back({a.x, a.y});
  }
  compare_evex(
      "atan2", a2.size(), [&](std::size_t i) { return e::atan2_evex(a2[i].y, a2[i].x); },
      [&](std::size_t i) { return e::atan2_portable(a2[i].y, a2[i].x); },
      [&](std::size_t i) { return hex1(a2[i].y) + ", " + hex1(a2[i].x); });
#endif
}

// Every exact product of the portable path, formed by FMA as well: the
// intermediates of the two paths are the same, not just their results.
TEST(ElementaryPaths, EveryProductOfThePortablePathEqualsFma) {
  if (!fma_here()) GTEST_SKIP() << "this processor has no FMA";
  namespace c = kalu7_elem_checked;
  c::mismatches = 0;
  double sink = 0, s, co;
  for (double x : sine_arguments()) {
    sink += c::sin_portable(x) + c::cos_portable(x);
    c::sincos_portable(x, &s, &co);
    sink += s + co;
  }
  for (double x : atan_arguments()) sink += c::atan_portable(x);
  for (double x : acos_arguments()) sink += c::acos_portable(x);
  for (const pair& a : atan2_arguments()) sink += c::atan2_portable(a.y, a.x) + c::atan2_portable(a.x, a.y);
  EXPECT_EQ(c::mismatches, 0) << "first: " << hex_of(c::first_a) << " * " << hex_of(c::first_b) << " (" << sink
                              << ")";
}

}  // namespace
