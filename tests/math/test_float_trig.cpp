// The float-rounded sines, cosines, arc tangents and arc cosines of the
// geometry library (math/elementary/elementary_float.h): each must give exactly the bits
// of the correctly rounded double function rounded to float, a double
// rounding that is not always the float nearest the exact value. The
// reference is cr_* itself, so these tests need no MPFR and run in every
// build, the Windows one under Wine included.
//
//   - seeded random arguments in families that each aim at one range: the
//     angles the geometry uses, tiny and subnormal, next to multiples of pi/2
//     and of pi/128 (where the reduction changes its table row), the edges of
//     the fast paths' domains, huge, random bit patterns; every quadrant,
//     zeros, infinities, NaN and extreme ratios for atan2; +-1, +-1/2 and
//     beyond for acos;
//   - the share of each family that the fast path leaves to cr_*, printed;
//   - arguments where the double result falls exactly on a float midpoint,
//     pinned as bits: the double rounding is what the library promises;
//   - every float argument of the one-argument functions, when the
//     environment variable KALU7_EXHAUSTIVE is set (about half an hour on two
//     cores, each thread a share of the 2^32 bit patterns):
//       KALU7_EXHAUSTIVE=1 ./math_tests --gtest_filter='FloatTrigExhaustive.*'
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <kalu7/math/elementary.h>

#include "../../math/elementary/elementary_float.h"
#include "bits.h"
#include "elementary/cr_cases.h"

namespace {

using kalu7_test::bits_of;
using kalu7_test::double_from_bits;
using kalu7_test::float_from_bits;
using kalu7_test::hex_of;

namespace ef = kalu7_elem;

constexpr double PIO2_HI = 0x1.921fb54442d18p+0;  // pi/2 = PIO2_HI + PIO2_LO + O(2^-107)
constexpr double PIO2_LO = 0x1.1a62633145c07p-54;
constexpr double PIO128 = 0x1.921fb54442d18p-6;
constexpr float FINF = std::numeric_limits<float>::infinity();
constexpr float FNAN = std::numeric_limits<float>::quiet_NaN();
constexpr double DINF = std::numeric_limits<double>::infinity();
constexpr double DNAN = std::numeric_limits<double>::quiet_NaN();
constexpr float FMIN = 0x1p-149f;  // the smallest subnormal float

// The scale of the random families, to make a run longer or shorter.
double scale() {
  const char* s = std::getenv("KALU7_FLOAT_TRIG_SCALE");
  return s ? std::atof(s) : 1.0;
}

// The elementary tests' seeded generator (splitmix64: the same sequence on
// every platform), with the draws these families need.
class Rng : public kalu7_cr::Rng {
 public:
  using kalu7_cr::Rng::Rng;
  double uniform(double a, double b) { return a + (b - a) * unit(); }
  int pick(int a, int b) { return static_cast<int>(between(a, b)); }
  // A float of magnitude 2^e * (1 + random 23 bits), e in [lo, hi], random sign.
  float log_float(int lo, int hi) {
    const float m = 1.0f + static_cast<float>(next() >> 41) * 0x1p-23f;
    const float v = std::ldexp(m, pick(lo, hi));
    return coin() ? -v : v;
  }
  double log_double(int lo, int hi) {
    const double m = 1.0 + static_cast<double>(next() >> 12) * 0x1p-52;
    const double v = std::ldexp(m, pick(lo, hi));
    return coin() ? -v : v;
  }
  float any_float() { return float_from_bits(static_cast<std::uint32_t>(next() >> 32)); }
  double any_double() { return double_from_bits(next()); }
};

// The float or double d steps (in ulps) from v.
float float_steps(float v, int d) {
  for (; d > 0; --d) v = std::nextafter(v, FINF);
  for (; d < 0; ++d) v = std::nextafter(v, -FINF);
  return v;
}
double double_steps(double v, int d) {
  for (; d > 0; --d) v = std::nextafter(v, DINF);
  for (; d < 0; ++d) v = std::nextafter(v, -DINF);
  return v;
}

// k * pi/2 to within about an ulp of double.
double multiple_of_half_pi(int k) { return k * PIO2_HI + k * PIO2_LO; }

// Mismatches and fallbacks of a batch; the first few mismatches are shown.
class Tally {
 public:
  explicit Tally(std::string what) : what_(std::move(what)) {}
  // detail() describes the case; it is called only for a mismatch.
  template <typename Detail>
  void check(bool same, Detail detail) {
    ++count_;
    if (same) return;
    if (++bad_ <= 8) msg_ << "\n  " << detail();
  }
  void fallback(long n = 1) { fallbacks_ += n; }
  long count() const { return count_; }
  ::testing::AssertionResult result() const {
    if (bad_ == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << what_ << ": " << bad_ << " of " << count_ << " differ:" << msg_.str();
  }
  // One line for the record: how often the fast path handed over to cr_*.
  void report(long results) const {
    std::printf("  %-44s %9ld results, fast path declined %ld (%.2g)\n", what_.c_str(), results, fallbacks_,
                results ? static_cast<double>(fallbacks_) / static_cast<double>(results) : 0.0);
  }

 private:
  std::string what_;
  long count_ = 0, bad_ = 0, fallbacks_ = 0;
  std::ostringstream msg_;
};

std::string detail(const char* f, const std::string& args, float got, float want) {
  return std::string(f) + "(" + args + ") = " + hex_of(got) + ", want " + hex_of(want);
}

// sin_float, cos_float and sincos_float of x against (float)kalu7_cr_sin(x) and
// (float)kalu7_cr_cos(x); the fast path's refusals counted per result.
void check_sincos(Tally& t, double x) {
  const float ws = static_cast<float>(kalu7_cr_sin(x)), wc = static_cast<float>(kalu7_cr_cos(x));
  const float s1 = ef::sin_float(x), c1 = ef::cos_float(x);
  float s2, c2;
  ef::sincos_float(x, &s2, &c2);
  t.check(bits_of(s1) == bits_of(ws), [&] { return detail("sin_float", hex_of(x), s1, ws); });
  t.check(bits_of(c1) == bits_of(wc), [&] { return detail("cos_float", hex_of(x), c1, wc); });
  t.check(bits_of(s2) == bits_of(ws), [&] { return detail("sincos_float sine", hex_of(x), s2, ws); });
  t.check(bits_of(c2) == bits_of(wc), [&] { return detail("sincos_float cosine", hex_of(x), c2, wc); });
  float fs, fc;
  const unsigned done = ef::sincos_float_fast(x, &fs, &fc);
  t.fallback((done & 1 ? 0 : 1) + (done & 2 ? 0 : 1));
  // The single fast paths decide exactly as the paired one does.
  t.check(ef::sin_float_fast(x, &fs) == ((done & 1) != 0), [&] { return "sin_float_fast decides otherwise at " + hex_of(x); });
  t.check(ef::cos_float_fast(x, &fc) == ((done & 2) != 0), [&] { return "cos_float_fast decides otherwise at " + hex_of(x); });
}

void check_atan2(Tally& t, float y, float x) {
  const float want = static_cast<float>(kalu7_cr_atan2(static_cast<double>(y), static_cast<double>(x)));
  const float got = ef::atan2_float(y, x);
  t.check(bits_of(got) == bits_of(want), [&] { return detail("atan2_float", hex_of(y) + ", " + hex_of(x), got, want); });
  float f;
  if (!ef::atan2_float_fast(y, x, &f)) t.fallback();
}

float clamped_acos_reference(float x) {
  double c = static_cast<double>(x);
  if (c > 1.0) c = 1.0;
  if (c < -1.0) c = -1.0;
  return static_cast<float>(kalu7_cr_acos(c));
}

void check_acos(Tally& t, float x) {
  const float want = clamped_acos_reference(x);
  const float got = ef::acos_clamped_float(x);
  t.check(bits_of(got) == bits_of(want), [&] { return detail("acos_clamped_float", hex_of(x), got, want); });
  float f;
  if (!ef::acos_clamped_float_fast(x, &f)) t.fallback();
}

// A family of seeded arguments: its name, its size at scale 1, its seed and
// how it draws one argument (a float, a double or a pair).
template <typename T>
struct Family {
  const char* name;
  long count;
  std::uint64_t seed;
  T (*draw)(Rng&);
};

struct Pair {
  float y, x;
};

long scaled(long n) {
  const double s = scale() * static_cast<double>(n);
  return s < 1.0 ? 1 : static_cast<long>(s);
}

// Every family of the table through check(tally, argument), with a line each
// for the record; an argument has `results` results.
template <typename T, std::size_t N, typename Check>
void run_families(const char* title, const Family<T> (&families)[N], long results, Check check) {
  std::printf("%s:\n", title);
  for (const Family<T>& f : families) {
    Tally t(f.name);
    Rng rng(f.seed);
    const long n = scaled(f.count);
    for (long i = 0; i < n; ++i) check(t, f.draw(rng));
    t.report(results * n);
    EXPECT_TRUE(t.result());
  }
}

// ---------------------------------------------------------------------------
// Sine and cosine of float arguments (the float operations' angles, widened).

const Family<float> FLOAT_ANGLE_FAMILIES[] = {
    {"angles in [-2pi, 2pi]", 1000000, 0xf7a1, [](Rng& r) { return static_cast<float>(r.uniform(-6.2832, 6.2832)); }},
    {"halves of angles in [-pi, pi]", 200000, 0xf7a2,
     [](Rng& r) { return static_cast<float>(r.uniform(-3.1416, 3.1416)) * 0.5f; }},
    {"|x| log-uniform in [2^-30, 2^10)", 400000, 0xf7a3, [](Rng& r) { return r.log_float(-30, 9); }},
    {"|x| in [1024, 1600)", 100000, 0xf7ab,
     [](Rng& r) { return static_cast<float>(r.uniform(1024.0, 1600.0)) * (r.coin() ? 1.0f : -1.0f); }},
    {"tiny and subnormal, |x| < 2^-24", 100000, 0xf7a4, [](Rng& r) { return r.log_float(-149, -25); }},
    {"next to the tiny limit 2^-27", 20000, 0xf7a5,
     [](Rng& r) { return (r.coin() ? 1 : -1) * float_steps(0x1p-27f, r.pick(-200, 200)); }},
    {"next to multiples of pi/2 up to 1600", 200000, 0xf7a6,
     [](Rng& r) {
       const int k = r.pick(-1018, 1018);
       return float_steps(static_cast<float>(multiple_of_half_pi(k)), r.pick(-3, 3));
     }},
    {"next to odd multiples of pi/256 (row changes)", 200000, 0xf7a7,
     [](Rng& r) {
       const int m = r.pick(-65189, 65188);
       return float_steps(static_cast<float>((m + 0.5) * PIO128), r.pick(-2, 2));
     }},
    {"next to the domain limit 1600", 20000, 0xf7a8,
     [](Rng& r) { return (r.coin() ? 1 : -1) * float_steps(1600.0f, r.pick(-2000, 2000)); }},
    {"huge, |x| in [2^11, 2^128)", 50000, 0xf7a9, [](Rng& r) { return r.log_float(11, 127); }},
    {"any bit pattern", 200000, 0xf7aa, [](Rng& r) { return r.any_float(); }},
};

TEST(FloatTrig, SineAndCosineOfFloats) {
  run_families("sin, cos and sincos of float arguments (two results each)", FLOAT_ANGLE_FAMILIES, 2,
               [](Tally& t, float x) { check_sincos(t, static_cast<double>(x)); });
}

TEST(FloatTrig, SineAndCosineOfChosenFloats) {
  // Every multiple of pi/2 in the fast domain, the nearest float and its
  // neighbours: the closest that float arguments come to a zero of the sine
  // or cosine.
  Tally t("floats next to multiples of pi/2, edges, refusals");
  long n = 0;
  for (int k = -1018; k <= 1018; ++k) {
    const float v = static_cast<float>(multiple_of_half_pi(k));
    for (int d = -4; d <= 4; ++d, ++n) check_sincos(t, static_cast<double>(float_steps(v, d)));
  }
  const float specials[] = {0.0f, -0.0f, FMIN, -FMIN, 0x1p-126f, -0x1p-126f, 0x1p-27f, 0x1.fffffep-28f,
                            1600.0f, -1600.0f, 0x1.8fffffp10f, -0x1.8fffffp10f, 0x1p60f, 0x1.fffffep127f,
                            -0x1.fffffep127f, FINF, -FINF, FNAN, -FNAN};
  for (float x : specials) check_sincos(t, static_cast<double>(x)), ++n;
  // Every positive float below 1600 whose sine or cosine the fast path leaves
  // to cr_* (a search over all of them): a float midpoint within the error
  // bound of the double result.
  const float declined[] = {0x1p-12f,      0x1.869c24p-9f, 0x1.20ffccp-7f, 0x1.589f8p-4f,  0x1.bf4e1cp-3f,
                            0x1.41f49cp+0f, 0x1.544ce4p+0f, 0x1.b6781cp+0f, 0x1.3e42p+1f,   0x1.6f1b7p+5f,
                            0x1.8f219cp+5f, 0x1.a88a5p+6f,  0x1.1e377ap-11f, 0x1.250bfep-11f, 0x1.a8872ap-11f,
                            0x1.9eab2ep-4f, 0x1.e64002p-2f, 0x1.e7061ep-2f, 0x1.0c4d4ap+0f, 0x1.21497ep+1f,
                            0x1.e35bc6p+7f};
  for (float x : declined) {
    check_sincos(t, static_cast<double>(x));
    check_sincos(t, static_cast<double>(-x));
    n += 2;
  }
  t.report(2 * n);
  EXPECT_TRUE(t.result());
}

// Arguments whose correctly rounded double lies exactly on the midpoint
// between two floats (found with MPFR): the float result is that double
// rounded to even, one ulp from the float nearest the exact value. The
// library promises the former, the double rounding.
TEST(FloatTrig, DoubleRoundingIsReproduced) {
  enum Fn { SIN, COS, ACOS };
  struct Case {
    Fn f;
    double x;
    float want;     // float(RN_d(f(x)))
    float nearest;  // RN_f(f(x)), which the library must not give
  };
  const Case cases[] = {
      {SIN, 0x1.96a10a0fcc51p-2, 0x1.8c06bcp-2f, 0x1.8c06bap-2f},  // RN_d = 0x1.8c06bbp-2
      {SIN, -0x1.4f6303p-26, -0x1.4f6304p-26f, -0x1.4f6302p-26f},  // RN_d = x itself
      {COS, 0x1.69124dec234fp-1, 0x1.85df74p-1f, 0x1.85df72p-1f},  // RN_d = 0x1.85df73p-1
      {COS, 0x1.3e337860179cp-4, 0x1.fe74bp-1f, 0x1.fe74aep-1f},   // RN_d = 0x1.fe74afp-1
      {ACOS, 0x1.04c444p-12, 0x1.920f68p+0f, 0x1.920f6ap+0f},      // RN_d = 0x1.920f69p+0
      {ACOS, 0x1.110b46p-26, 0x1.921fb4p+0f, 0x1.921fb6p+0f},      // RN_d = 0x1.921fb5p+0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(hex_of(c.x));
    ASSERT_NE(bits_of(c.want), bits_of(c.nearest));
    float s, co;
    ef::sincos_float(c.x, &s, &co);
    switch (c.f) {
      case SIN:
        EXPECT_BITS_EQ(c.want, ef::sin_float(c.x));
        EXPECT_BITS_EQ(c.want, s);
        break;
      case COS:
        EXPECT_BITS_EQ(c.want, ef::cos_float(c.x));
        EXPECT_BITS_EQ(c.want, co);
        break;
      case ACOS:
        EXPECT_BITS_EQ(c.want, ef::acos_clamped_float(static_cast<float>(c.x)));
        break;
    }
  }
}

// ---------------------------------------------------------------------------
// Sine and cosine of double arguments, rounded to float (the half angles that
// the rotation helpers form in double).

const Family<double> DOUBLE_ANGLE_FAMILIES[] = {
    {"angles in [-2pi, 2pi]", 1000000, 0xd7a1, [](Rng& r) { return r.uniform(-6.283185307179586, 6.283185307179586); }},
    {"half angles of float degrees, (a pi/180)/2", 200000, 0xd7a2,
     [](Rng& r) {
       const float deg = static_cast<float>(r.uniform(-720.0, 720.0));
       return static_cast<double>(deg) * 0.017453292519943295 / 2.0;
     }},
    {"|x| log-uniform in [2^-30, 2^10)", 400000, 0xd7a3, [](Rng& r) { return r.log_double(-30, 9); }},
    {"|x| in [1024, 1600)", 100000, 0xd7ac, [](Rng& r) { return r.uniform(1024.0, 1600.0) * (r.coin() ? 1 : -1); }},
    {"tiny and subnormal, |x| < 2^-24", 100000, 0xd7a4, [](Rng& r) { return r.log_double(-1074, -25); }},
    {"next to the tiny limit 2^-27", 20000, 0xd7a5,
     [](Rng& r) { return (r.coin() ? 1 : -1) * double_steps(0x1p-27, r.pick(-200, 200)); }},
    {"next to multiples of pi/2 up to 1600", 200000, 0xd7a6,
     [](Rng& r) { return double_steps(multiple_of_half_pi(r.pick(-1018, 1018)), r.pick(-4, 4)); }},
    {"within 2^-30 of multiples of pi/2", 100000, 0xd7a7,
     [](Rng& r) { return multiple_of_half_pi(r.pick(-1018, 1018)) + r.log_double(-80, -30); }},
    {"next to odd multiples of pi/256 (row changes)", 200000, 0xd7a8,
     [](Rng& r) { return double_steps((r.pick(-65189, 65188) + 0.5) * PIO128, r.pick(-3, 3)); }},
    {"next to the domain limit 1600", 20000, 0xd7a9,
     [](Rng& r) { return (r.coin() ? 1 : -1) * double_steps(1600.0, r.pick(-2000, 2000)); }},
    {"huge, |x| in [2^11, 2^1024)", 50000, 0xd7aa, [](Rng& r) { return r.log_double(11, 1023); }},
    {"any bit pattern", 200000, 0xd7ab, [](Rng& r) { return r.any_double(); }},
};

TEST(FloatTrig, SineAndCosineOfDoubles) {
  run_families("sin, cos and sincos of double arguments rounded to float (two results each)",
               DOUBLE_ANGLE_FAMILIES, 2, check_sincos);
}

TEST(FloatTrig, SineAndCosineOfChosenDoubles) {
  Tally t("doubles next to every multiple of pi/2 < 1600");
  long n = 0;
  for (int k = -1018; k <= 1018; ++k) {
    for (int d = -6; d <= 6; ++d, ++n) check_sincos(t, double_steps(multiple_of_half_pi(k), d));
  }
  const double specials[] = {0.0, -0.0, 0x1p-1074, -0x1p-1074, 0x1p-1022, 0x1p-27, 0x1.fffffffffffffp-28,
                             -0x1p-27, 1600.0, 0x1.8ffffffffffffp10, -0x1.8ffffffffffffp10, 0x1p1023,
                             0x1.fffffffffffffp1023, DINF, -DINF, DNAN, -DNAN};
  for (double x : specials) check_sincos(t, x), ++n;
  t.report(2 * n);
  EXPECT_TRUE(t.result());
}

// ---------------------------------------------------------------------------
// atan2 of float pairs.

const Family<Pair> ATAN2_FAMILIES[] = {
    {"matrix elements, y and x in [-1, 1]", 1000000, 0xa7a1,
     [](Rng& r) {
       const float y = static_cast<float>(r.uniform(-1.0, 1.0));
       return Pair{y, static_cast<float>(r.uniform(-1.0, 1.0))};
     }},
    {"|y|, |x| log-uniform in [2^-20, 2^20)", 300000, 0xa7a2,
     [](Rng& r) {
       const float y = r.log_float(-20, 19);
       return Pair{y, r.log_float(-20, 19)};
     }},
    {"every exponent, subnormals included", 300000, 0xa7a3,
     [](Rng& r) {
       float v[2];
       for (float& e : v) {
         e = r.coin() ? r.log_float(-126, 127) : (r.coin() ? 1 : -1) * FMIN * static_cast<float>(r.pick(1, 1 << 22));
       }
       return Pair{v[0], v[1]};
     }},
    {"extreme ratios, 2^+-(100..277)", 100000, 0xa7a4,
     [](Rng& r) {
       const float big = r.log_float(60, 127);
       float small = r.coin() ? r.log_float(-126, -40) : FMIN * static_cast<float>(r.pick(1, 1000));
       if (r.coin()) small = -small;
       return r.coin() ? Pair{big, small} : Pair{small, big};
     }},
    {"equal magnitudes, give or take a few ulps", 100000, 0xa7a5,
     [](Rng& r) {
       const float v = r.log_float(-140, 127);
       const float y = float_steps(v, r.pick(-3, 3)) * (r.coin() ? 1.0f : -1.0f);
       return Pair{y, float_steps(v, r.pick(-3, 3)) * (r.coin() ? 1.0f : -1.0f)};
     }},
    {"ratios next to odd multiples of 1/128 (row changes)", 200000, 0xa7a6,
     [](Rng& r) {
       const float d = r.log_float(-10, 10);
       const float n = float_steps(d * static_cast<float>((2 * r.pick(0, 63) + 1) / 128.0), r.pick(-3, 3));
       return r.coin() ? Pair{n, d} : Pair{d, n};
     }},
    {"zeros, infinities, NaN against anything", 100000, 0xa7a7,
     [](Rng& r) {
       const float special[] = {0.0f, -0.0f, FINF, -FINF, FNAN, -FNAN};
       const float s = special[r.pick(0, 5)];
       const float o = r.coin() ? special[r.pick(0, 5)] : r.any_float();
       return r.coin() ? Pair{s, o} : Pair{o, s};
     }},
    {"any bit patterns", 300000, 0xa7a8,
     [](Rng& r) {
       const float y = r.any_float();
       return Pair{y, r.any_float()};
     }},
};

TEST(FloatTrig, ArcTangentOfFloatPairs) {
  run_families("atan2 of float pairs", ATAN2_FAMILIES, 1, [](Tally& t, Pair p) { check_atan2(t, p.y, p.x); });
}

TEST(FloatTrig, ArcTangentOfChosenPairs) {
  // Every pair of a grid of values that C's Annex F and the fast path's edges
  // single out, in all four quadrants.
  const float v[] = {0.0f, FMIN, 3 * FMIN, 0x1p-126f, 0x1p-100f, 0x1p-60f, 0x1p-24f, 0.5f, 0x1.fffffep-1f, 1.0f,
                     0x1.000002p0f, 2.0f, 0x1p24f, 0x1p60f, 0x1p100f, 0x1.fffffep127f, FINF, FNAN};
  Tally t("grid of special and edge values");
  for (float a : v) {
    for (float b : v) {
      for (int s = 0; s < 4; ++s) check_atan2(t, (s & 1) ? -a : a, (s & 2) ? -b : b);
    }
  }
  t.report(t.count());  // one check per pair
  EXPECT_TRUE(t.result());
}

// ---------------------------------------------------------------------------
// acos of floats, held to [-1, 1].

const Family<float> ACOS_FAMILIES[] = {
    {"cosines in [-1, 1]", 1000000, 0xc7a1, [](Rng& r) { return static_cast<float>(r.uniform(-1.0, 1.0)); }},
    {"next to +-1", 100000, 0xc7a2,
     [](Rng& r) { return (r.coin() ? 1 : -1) * float_steps(1.0f, -r.pick(0, 5000)); }},
    {"next to +-1/2 (the switch to the root)", 100000, 0xc7a3,
     [](Rng& r) { return (r.coin() ? 1 : -1) * float_steps(0.5f, r.pick(-3000, 3000)); }},
    {"next to table rows, +-(2i+1)/128", 100000, 0xc7a4,
     [](Rng& r) {
       return (r.coin() ? 1 : -1) * float_steps(static_cast<float>((2 * r.pick(0, 31) + 1) / 128.0), r.pick(-3, 3));
     }},
    {"tiny and subnormal", 100000, 0xc7a5, [](Rng& r) { return r.log_float(-149, -20); }},
    {"beyond +-1 (clamped), infinities, NaN", 50000, 0xc7a6,
     [](Rng& r) {
       const float special[] = {FINF, -FINF, FNAN, -FNAN};
       return r.coin() ? special[r.pick(0, 3)] : r.log_float(0, 127);
     }},
    {"any bit pattern", 200000, 0xc7a7, [](Rng& r) { return r.any_float(); }},
};

TEST(FloatTrig, ArcCosineOfFloats) {
  run_families("acos of float arguments held to [-1, 1]", ACOS_FAMILIES, 1, check_acos);
  Tally t("chosen values");
  const float chosen[] = {0.0f, -0.0f, FMIN, -FMIN, 0.5f, -0.5f, 0x1.000002p-1f, -0x1.000002p-1f, 0x1.fffffep-1f,
                          -0x1.fffffep-1f, 1.0f, -1.0f, 0x1.000002p0f, -0x1.000002p0f, FINF, -FINF, FNAN,
                          // every float in (-1, 1) whose arc cosine the fast path leaves to kalu7_cr_acos
                          0x1.110b44p-26f, 0x1.110b48p-26f, 0x1.04c444p-12f, 0x1.83bfbp-8f, 0x1.110b46p-26f,
                          -0x1.bbbd2ep-24f, -0x1.cdbddap-11f, 0x1.d4921ep-11f, -0x1.3abeeap-10f, 0x1.fa5036p-9f,
                          -0x1.80d99ap-7f, 0x1.145f36p-6f, -0x1.ad7a4ap-5f, 0x1.6dd8eap-4f, -0x1.cd19a2p-3f,
                          -0x1.dbfe6ep-3f};
  for (float x : chosen) check_acos(t, x);
  EXPECT_TRUE(t.result());
}

// ---------------------------------------------------------------------------
// Every float argument, on request.

bool exhaustive_requested() { return std::getenv("KALU7_EXHAUSTIVE") != nullptr; }

// Runs body(first, last) over [0, 2^32) on every core and sums what each
// returns.
struct Counts {
  long long mismatches = 0, fallbacks = 0, results = 0;
  std::string first_mismatch;
};

template <typename Body>
Counts over_every_float(Body body) {
  unsigned n = std::thread::hardware_concurrency();
  if (n == 0) n = 2;
  std::vector<Counts> parts(n);
  std::vector<std::thread> threads;
  const std::uint64_t total = std::uint64_t{1} << 32;
  for (unsigned i = 0; i < n; ++i) {
    threads.emplace_back([&, i] {
      const std::uint64_t first = total * i / n, last = total * (i + 1) / n;
      for (std::uint64_t u = first; u < last; ++u) body(float_from_bits(static_cast<std::uint32_t>(u)), parts[i]);
    });
  }
  for (std::thread& th : threads) th.join();
  Counts all;
  for (const Counts& p : parts) {
    all.mismatches += p.mismatches;
    all.fallbacks += p.fallbacks;
    all.results += p.results;
    if (all.first_mismatch.empty()) all.first_mismatch = p.first_mismatch;
  }
  return all;
}

void note(Counts& c, bool same, const std::string& what) {
  if (same) return;
  if (c.mismatches++ == 0) c.first_mismatch = what;
}

TEST(FloatTrigExhaustive, SineAndCosineOfEveryFloat) {
  if (!exhaustive_requested()) GTEST_SKIP() << "set KALU7_EXHAUSTIVE to run over all 2^32 floats";
  const Counts c = over_every_float([](float x, Counts& p) {
    const double xd = static_cast<double>(x);
    const float ws = static_cast<float>(kalu7_cr_sin(xd)), wc = static_cast<float>(kalu7_cr_cos(xd));
    float s, co;
    const unsigned done = ef::sincos_float_fast(xd, &s, &co);
    p.fallbacks += (done & 1 ? 0 : 1) + (done & 2 ? 0 : 1);
    ef::sincos_float(xd, &s, &co);
    const float s1 = ef::sin_float(xd), c1 = ef::cos_float(xd);
    const bool same = bits_of(s) == bits_of(ws) && bits_of(co) == bits_of(wc) && bits_of(s1) == bits_of(ws) &&
                      bits_of(c1) == bits_of(wc);
    p.results += 2;
    note(p, same, hex_of(x));
  });
  std::printf("every float: %lld sine and cosine results, fast path declined %lld, %lld arguments differ\n",
              c.results, c.fallbacks, c.mismatches);
  EXPECT_EQ(c.mismatches, 0) << "first at " << c.first_mismatch;
}

TEST(FloatTrigExhaustive, ArcCosineOfEveryFloat) {
  if (!exhaustive_requested()) GTEST_SKIP() << "set KALU7_EXHAUSTIVE to run over all 2^32 floats";
  const Counts c = over_every_float([](float x, Counts& p) {
    float f;
    if (!ef::acos_clamped_float_fast(x, &f)) ++p.fallbacks;
    ++p.results;
    note(p, bits_of(ef::acos_clamped_float(x)) == bits_of(clamped_acos_reference(x)), hex_of(x));
  });
  std::printf("every float: %lld arc cosines, fast path declined %lld, %lld differ\n", c.results, c.fallbacks,
              c.mismatches);
  EXPECT_EQ(c.mismatches, 0) << "first at " << c.first_mismatch;
}

}  // namespace
