// The correctly rounded elementary functions against MPFR.
//
// MPFR rounds every function correctly; set to double's precision and
// exponent range (subnormals included, through mpfr_subnormalize) it gives
// exactly the double each cr_* function must return. The checks here:
//   - special values: signed zeros, infinities, NaN, the Annex F table of
//     atan2, domain edges of acos, pinned as bit patterns;
//   - hand-picked traps: subnormal atan2 results halfway between two
//     subnormals, reductions of huge arguments, arguments next to multiples
//     of pi/2, published hard-to-round arguments;
//   - seeded random arguments from several ranges per function.
#include <gtest/gtest.h>

// <cstdint> and <cstdio> before mpfr.h: they make it declare its intmax_t and
// FILE functions.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <mpfr.h>

#include <kalu7/math/elementary.h>

#include "bits.h"

namespace {

using kalu7_test::bits_of;
using kalu7_test::double_from_bits;
using kalu7_test::hex_of;

const double INF = std::numeric_limits<double>::infinity();
const double NaN = std::numeric_limits<double>::quiet_NaN();
const double TINY = 0x1p-1074;  // the smallest subnormal
const double DMAX = 0x1.fffffffffffffp+1023;
const double PIO2 = 0x1.921fb54442d18p+0;  // pi/2 rounded to nearest
const double PI = 0x1.921fb54442d18p+1;
const double PIO4 = 0x1.921fb54442d18p-1;
const double PI3O4 = 0x1.2d97c7f3321d2p+1;

// MPFR with double's precision and exponent range. emin -1073 makes MPFR's
// smallest number 2^-1074 (MPFR numbers are m * 2^e with m in [1/2, 1)).
class Reference {
 public:
  Reference() {
    mpfr_set_emin(-1073);
    mpfr_set_emax(1024);
    mpfr_inits2(53, a_, b_, r_, static_cast<mpfr_ptr>(nullptr));
  }
  ~Reference() { mpfr_clears(a_, b_, r_, static_cast<mpfr_ptr>(nullptr)); }
  Reference(const Reference&) = delete;
  Reference& operator=(const Reference&) = delete;

  using unary = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);
  double operator()(unary f, double x) {
    mpfr_set_d(a_, x, MPFR_RNDN);
    const int t = f(r_, a_, MPFR_RNDN);
    return finish(t);
  }
  double atan2(double y, double x) {
    mpfr_set_d(a_, y, MPFR_RNDN);
    mpfr_set_d(b_, x, MPFR_RNDN);
    const int t = mpfr_atan2(r_, a_, b_, MPFR_RNDN);
    return finish(t);
  }

 private:
  double finish(int t) {
    mpfr_subnormalize(r_, t, MPFR_RNDN);
    return mpfr_get_d(r_, MPFR_RNDN);
  }
  mpfr_t a_, b_, r_;
};

Reference& ref() {
  static Reference r;
  return r;
}

// NaNs compare as "any NaN": the functions promise a NaN, not a payload.
bool same(double a, double b) {
  if (a != a && b != b) return true;
  return bits_of(a) == bits_of(b);
}

// Collects mismatches of a batch and reports the count and the first few.
class Tally {
 public:
  explicit Tally(const char* what) : what_(what) {}
  void check(double got, double want, const std::string& args) {
    ++count_;
    if (same(got, want)) return;
    if (++bad_ <= 8) msg_ << "\n  " << what_ << "(" << args << ") = " << hex_of(got) << ", want " << hex_of(want);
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
std::string hex2(double y, double x) { return hex1(y) + ", " + hex1(x); }

void check_sin_cos(Tally& ts, Tally& tc, double x) {
  ts.check(cr_sin(x), ref()(mpfr_sin, x), hex1(x));
  tc.check(cr_cos(x), ref()(mpfr_cos, x), hex1(x));
  double s, c;
  cr_sincos(x, &s, &c);
  ts.check(s, cr_sin(x), "sincos " + hex1(x));
  tc.check(c, cr_cos(x), "sincos " + hex1(x));
}

// ---------------------------------------------------------------------------
// Special values, pinned as bits.

struct unary_case {
  double x, want;
};

TEST(ElementarySpecial, SineAndCosine) {
  const unary_case sin_cases[] = {
      {0.0, 0.0},           {-0.0, -0.0},         {INF, NaN},           {-INF, NaN},
      {NaN, NaN},           {TINY, TINY},         {-TINY, -TINY},       {0x1p-1022, 0x1p-1022},
      {0x1p-27, 0x1p-27},   {-0x1p-27, -0x1p-27}, {PIO2, 1.0},          {-PIO2, -1.0},
      {PI, 0x1.1a62633145c07p-53},
  };
  for (const auto& c : sin_cases) EXPECT_TRUE(same(cr_sin(c.x), c.want)) << hex_of(c.x) << " -> " << hex_of(cr_sin(c.x));
  const unary_case cos_cases[] = {
      {0.0, 1.0},  {-0.0, 1.0}, {INF, NaN},  {-INF, NaN}, {NaN, NaN},  {TINY, 1.0},
      {0x1p-27, 1.0}, {PI, -1.0}, {PIO2, 0x1.1a62633145c07p-54},
  };
  for (const auto& c : cos_cases) EXPECT_TRUE(same(cr_cos(c.x), c.want)) << hex_of(c.x) << " -> " << hex_of(cr_cos(c.x));
  // sincos gives the same special values.
  for (const auto& c : sin_cases) {
    double s, co;
    cr_sincos(c.x, &s, &co);
    EXPECT_TRUE(same(s, c.want)) << hex_of(c.x);
    EXPECT_TRUE(same(co, cr_cos(c.x))) << hex_of(c.x);
  }
}

TEST(ElementarySpecial, ArcTangent) {
  const unary_case cases[] = {
      {0.0, 0.0},    {-0.0, -0.0},   {INF, PIO2},   {-INF, -PIO2},  {NaN, NaN},
      {TINY, TINY},  {-TINY, -TINY}, {1.0, PIO4},   {-1.0, -PIO4},  {DMAX, PIO2},
      {-DMAX, -PIO2}, {0x1p53, PIO2},
  };
  for (const auto& c : cases) EXPECT_TRUE(same(cr_atan(c.x), c.want)) << hex_of(c.x) << " -> " << hex_of(cr_atan(c.x));
}

TEST(ElementarySpecial, ArcCosine) {
  const unary_case cases[] = {
      {1.0, 0.0},   {-1.0, PI},  {0.0, PIO2}, {-0.0, PIO2}, {TINY, PIO2},
      {0x1.0000000000001p0, NaN}, {-0x1.0000000000001p0, NaN}, {2.0, NaN},
      {INF, NaN},   {-INF, NaN}, {NaN, NaN},  {DMAX, NaN},
  };
  for (const auto& c : cases) EXPECT_TRUE(same(cr_acos(c.x), c.want)) << hex_of(c.x) << " -> " << hex_of(cr_acos(c.x));
  // acos(1) is +0, not -0.
  EXPECT_EQ(bits_of(cr_acos(1.0)), 0u);
}

// C's Annex F for atan2, case by case.
TEST(ElementarySpecial, ArcTangentOfTwoArguments) {
  struct binary_case {
    double y, x, want;
  };
  const binary_case cases[] = {
      // atan2(+-0, -0) = +-pi, atan2(+-0, +0) = +-0
      {0.0, -0.0, PI}, {-0.0, -0.0, -PI}, {0.0, 0.0, 0.0}, {-0.0, 0.0, -0.0},
      // atan2(+-0, x < 0) = +-pi, atan2(+-0, x > 0) = +-0
      {0.0, -1.0, PI}, {-0.0, -TINY, -PI}, {0.0, -INF, PI}, {-0.0, -DMAX, -PI},
      {0.0, 1.0, 0.0}, {-0.0, TINY, -0.0}, {0.0, INF, 0.0}, {-0.0, DMAX, -0.0},
      // atan2(y < 0, +-0) = -pi/2, atan2(y > 0, +-0) = +pi/2
      {-1.0, 0.0, -PIO2}, {-TINY, -0.0, -PIO2}, {1.0, -0.0, PIO2}, {DMAX, 0.0, PIO2},
      {-INF, 0.0, -PIO2}, {INF, -0.0, PIO2},
      // atan2(+-y, -inf) = +-pi, atan2(+-y, +inf) = +-0 for finite y > 0
      {1.0, -INF, PI}, {-DMAX, -INF, -PI}, {TINY, INF, 0.0}, {-1.0, INF, -0.0},
      // atan2(+-inf, finite) = +-pi/2
      {INF, 1.0, PIO2}, {-INF, -DMAX, -PIO2}, {INF, -TINY, PIO2},
      // atan2(+-inf, -inf) = +-3pi/4, atan2(+-inf, +inf) = +-pi/4
      {INF, -INF, PI3O4}, {-INF, -INF, -PI3O4}, {INF, INF, PIO4}, {-INF, INF, -PIO4},
      // NaN in, NaN out
      {NaN, 1.0, NaN}, {1.0, NaN, NaN}, {NaN, NaN, NaN}, {NaN, INF, NaN}, {0.0, NaN, NaN},
      // equal magnitudes
      {1.0, 1.0, PIO4}, {-3.0, -3.0, -PI3O4}, {TINY, -TINY, PI3O4}, {DMAX, DMAX, PIO4},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(same(cr_atan2(c.y, c.x), c.want))
        << "atan2(" << hex_of(c.y) << ", " << hex_of(c.x) << ") = " << hex_of(cr_atan2(c.y, c.x));
  }
}

// ---------------------------------------------------------------------------
// Traps.

// A quotient y/x exactly halfway between two subnormals rounds to even, but
// atan(q) < q, so the arc tangent rounds to the neighbour nearer zero.
TEST(ElementaryTraps, ArcTangentOfTwoArgumentsHalfwayBetweenSubnormals) {
  struct binary_case {
    double y, x, want;
  };
  const binary_case cases[] = {
      {3 * TINY, 2.0, TINY},          // 1.5 units: even would be 2
      {-3 * TINY, 2.0, -TINY},
      {TINY, 2.0, 0.0},               // 0.5 units: rounds to zero
      {-TINY, 2.0, -0.0},
      {5 * TINY, 2.0, 2 * TINY},      // 2.5 units: even and toward zero agree
      {7 * TINY, 2.0, 3 * TINY},      // 3.5 units: even would be 4
      {7 * TINY, 0x1p60, 0.0},        // far below half a unit
      {0x1.8p-1000, 0x1p74, TINY},    // 1.5 units from a normal y
      {0x1.fffffffffffffp-1022, 0x1p1, 0x0.fffffffffffffp-1022},  // even would be 2^-1022
      {0x1.0000000000001p-1000, 0x1p52, 0x1p-1052},  // 2^22 + 2^-30 units: no tie
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(same(cr_atan2(c.y, c.x), c.want))
        << "atan2(" << hex_of(c.y) << ", " << hex_of(c.x) << ") = " << hex_of(cr_atan2(c.y, c.x));
    EXPECT_TRUE(same(ref().atan2(c.y, c.x), c.want)) << "the table itself disagrees with MPFR";
  }
}

TEST(ElementaryTraps, SineAndCosineOfHugeAndSpecialArguments) {
  Tally ts("sin"), tc("cos");
  const double xs[] = {
      1e22, -1e22, 1e300, 0x1p1023, DMAX, -DMAX, 0x1p1000, 1e15, 1e16, 0x1.fffffffffffffp52,
      0x1p52, 0x1p63, 0x1p64, 1e308, 0x1p-1022, 0x1p-26, 0x1.fffffffffffffp-27, 0x1p-25,
      0x1.6a09e667f3bcdp-27, 0x1.6a09e667f3bccp-27,
      // no double lies closer to a multiple of pi/2 (Muller's bound, 2^-61)
      0x1.6ac5b262ca1ffp+849, 6381956970095103 * 0x1p797,
      // the doubles nearest k pi/2 for small k
      PIO2, PI, 3 * PIO2, 2 * PI, 0x1.2d97c7f3321d2p+2, 0x1.f6a7a2955385ep+2,
      // near the ends of the Cody-Waite range and of its k < 2^16
      1599.9999999999998, 1600.0, 1600.0000000000002, 1608.4954386379741,
      // x = 0.5, 1, 2, where many libraries' fast paths switch
      0.5, 1.0, 2.0, 0x1.921fb54442d18p-1, 0x1.921fb54442d19p-1,
  };
  for (double x : xs) {
    check_sin_cos(ts, tc, x);
    check_sin_cos(ts, tc, -x);
  }
  EXPECT_TRUE(ts.result());
  EXPECT_TRUE(tc.result());
}

TEST(ElementaryTraps, ArcCosineNearItsEnds) {
  Tally t("acos");
  for (int k = 1; k <= 2000; ++k) {
    const double e = k * 0x1p-53;
    for (double x : {1.0 - e, -1.0 + e, 0.5 + e, 0.5 - e, -0.5 + e, -0.5 - e, e * 0x1p-40, -e}) {
      t.check(cr_acos(x), ref()(mpfr_acos, x), hex1(x));
    }
  }
  EXPECT_TRUE(t.result());
}

TEST(ElementaryTraps, ArcTangentsOfExtremeRatios) {
  Tally t1("atan"), t2("atan2");
  for (int e = -1074; e <= 1023; e += 7) {
    const double v = std::ldexp(1.37, e < -1022 ? -1022 : e) * (e < -1022 ? std::ldexp(1.0, e + 1022) : 1.0);
    t1.check(cr_atan(v), ref()(mpfr_atan, v), hex1(v));
    t1.check(cr_atan(-v), ref()(mpfr_atan, -v), hex1(-v));
    for (double x : {1.0, -1.0, 3.0, -0x1.8p-1000, 0x1.1p1000, TINY, -DMAX}) {
      t2.check(cr_atan2(v, x), ref().atan2(v, x), hex2(v, x));
      t2.check(cr_atan2(-v, x), ref().atan2(-v, x), hex2(-v, x));
      t2.check(cr_atan2(x, v), ref().atan2(x, v), hex2(x, v));
    }
  }
  EXPECT_TRUE(t1.result());
  EXPECT_TRUE(t2.result());
}

// Published hard-to-round arguments: results within 2^-(53+43) to
// 2^-(53+60) of a rounding boundary (Lefevre's testlibm data and the CORE-MATH
// worst-case lists). The fast paths cannot decide them; the accurate paths
// must.
TEST(ElementaryTraps, PublishedHardCases) {
  const double sin_args[] = {
      0x1.005023d32fee5p+1, 0x1.00874a5f9fc33p-13, 0x1.009ee184a02e7p-8, 0x1.0192deafac33fp+0,
      0x1.034c2318b3f2dp+0, 0x1.04394261cffa6p-1, 0x1.043e268ba402ap+1, 0x1.06800e629d672p-23,
      0x1.06800e629d673p-23, 0x1.07edc73037d32p+1, 0x1.093026e62d889p+1, 0x1.0e9f8bb095163p+1,
      0x1.1065078d33361p+1, 0x1.10b4048d92a67p+1, 0x1.184a0aa58191dp-24, 0x1.184a0aa581922p-24,
      0x1.1da5d5a23306dp+0, 0x1.1fa6b462b1c81p+1, 0x1.23f40dccdef72p+0, 0x1.2645db00c9b84p+1,
      0x1.276d5c5c9df2cp+1, 0x1.29b798b1566fcp+1, 0x1.2e8439fd922dep+1, 0x1.2ebea3f228638p+1,
      0x1.2f2cc9bd434fbp+1, 0x1.306705e372fb7p+1, 0x1.30c7efbee12acp-24, 0x1.31a22ec73dd62p+1,
      0x1.36bd8001bb569p+1, 0x1.3aff240e7a743p+1, 0x1.407f8eb75c76p+1,  0x1.46552b86d2836p+1,
      0x1.49a4334fee0f3p+1, 0x1.4bcc0c8872f76p+1, 0x1.4e644e05f6f29p+1, 0x1.55b92c74d29cbp+1,
      0x1.57d2baabad457p+1, 0x1.5d9b876341713p+1, 0x1.6ebdedd37ba17p+1, 0x1.6f623e27cdb79p-1,
  };
  const double atan_args[] = {
      0x1.000321dec01a8p-10, 0x1.00046968c6c71p+11, 0x1.000adaedb43f3p+0, 0x1.00110cb9144eep+32,
      0x1.002657c1a3eap+1,   0x1.002aa39031ec4p-22, 0x1.00376e5478868p+0, 0x1.0060c652c3d0cp+31,
      0x1.0061c6a5a887fp-1,  0x1.00aa39615214ep-23, 0x1.00f0cd43b29bdp+32, 0x1.015010c5a285ap+42,
      0x1.0170691151a56p+42, 0x1.018007f7f4cebp+39, 0x1.0190c97fbc8bdp+42, 0x1.01b13213f569p+42,
      0x1.01e031e16cc19p+43, 0x1.01e031e16cc1ap+43, 0x1.0221333a5e466p+43, 0x1.0230568b69725p+40,
      0x1.02a3ad2ef6f3cp-24, 0x1.02c0e7bad8ce8p+44, 0x1.02c0e7bad8cebp+44, 0x1.0310744692036p+41,
      0x1.03a10ac883ef2p+34, 0x1.03e005bfc9a2bp+30, 0x1.0136abc19c1a3p+0, 0x1.01d5161004bb4p+0,
  };
  const double acos_args[] = {
      0x1.ffffffffffdcp-1,  0x1.dffff776c7505p-1, 0x1.fffffffffffffp-1, 0x1.022efc1ed056dp-1,
      0x1.064abf8e63253p-1, 0x1.08e9c87f4b0a6p-3, 0x1.0ac3566d3857cp-6, 0x1.246d2ca0e55f4p-4,
      0x1.4182199998587p-1, 0x1.59d20f7f204a5p-5, 0x1.778b3973d7abap-5, 0x1.d652a9b8f530cp-7,
      0x1.dbd7b9e27ed71p-6, 0x1.ffbbd82b5ad23p-2, 0x1.fffff9e918ef5p-1, 0x1.fffff7fb1ae3ap-1,
      0x1.ffffe9d43a958p-1, 0x1.ffffd834586fap-1, 0x1.ffffa4005339cp-1, 0x1.fffe3bbc7476p-1,
  };
  struct pair {
    double y, x;
  };
  const pair atan2_args[] = {
      {0x1p0, 0x1p-1},
      {0x1p0, 0x1p-12},
      {0x1p1023, 0x1p0},
      {0x1p-12, 0x1p0},
      {0x5.0c0913c304108p+52, 0xd.e8e7150878bbp+48},
      {0x3.fb515bccee34cp+52, 0x1.08b801e149ea1p+52},
      {0xa.3daf052d9e0d8p+56, 0x1.b75934f5ff25ap+52},
      {0xf.d2d9034f224b8p+52, 0x3.0f08a84aad728p+52},
      {0x1.43a2619d9e519p+60, 0x2.2958260348d1ap+52},
      {0xe.9635ff6a492p+60, 0xe.9c8b94f78501p+48},
      {0xe.8ec19908d37a8p+64, 0x3.9d6cd34a51364p+52},
      {0x5.dd59103f78094p+68, 0x2.52b440ec4e6e2p+52},
      {0x6.01e78436dc60cp+72, 0x2.c9f246bed739cp+52},
      {0x1.75b2951e4f032p+88, 0x1.c29f18a1bbfddp+52},
      {0x2.9b6419a51ea6p+88, 0xc.718cc1bad579p+48},
      {0x1.248a042c5b3d4p+84, 0x1.18c6b9c447c0fp+52},
      {0x5.3ffb96bea218p+48, 0x5.16bda77214ffp+48},
      {0xf.acf798996473p+80, 0x1.44c7fc9523d62p+52},
  };
  Tally ts("sin"), tc("cos"), ta("atan"), tc2("acos"), t2("atan2");
  for (double x : sin_args) {
    check_sin_cos(ts, tc, x);
    check_sin_cos(ts, tc, -x);
  }
  for (double x : atan_args) {
    ta.check(cr_atan(x), ref()(mpfr_atan, x), hex1(x));
    ta.check(cr_atan(-x), ref()(mpfr_atan, -x), hex1(-x));
  }
  for (double x : acos_args) {
    tc2.check(cr_acos(x), ref()(mpfr_acos, x), hex1(x));
    tc2.check(cr_acos(-x), ref()(mpfr_acos, -x), hex1(-x));
  }
  for (const pair& p : atan2_args) {
    for (double sy : {1.0, -1.0}) {
      for (double sx : {1.0, -1.0}) {
        const double y = sy * p.y, x = sx * p.x;
        t2.check(cr_atan2(y, x), ref().atan2(y, x), hex2(y, x));
        t2.check(cr_atan2(x, y), ref().atan2(x, y), hex2(x, y));
      }
    }
  }
  EXPECT_TRUE(ts.result());
  EXPECT_TRUE(tc.result());
  EXPECT_TRUE(ta.result());
  EXPECT_TRUE(tc2.result());
  EXPECT_TRUE(t2.result());
}

// Arguments of our own search whose results lie within 2^-20 to 2^-25 ulp of
// a point halfway between two doubles (the best of 4 million random
// arguments per function, measured with MPFR at 300 bits); each fails the
// fast path's rounding test.
TEST(ElementaryTraps, HardCasesFoundHere) {
  const double sin_args[] = {
      0x1.d26202a33474p+40,  -0x1.98cd6b6fd46ep-2,  0x1.5424f74700093p+20, 0x1.d9d6f4568329cp+1,
      0x1.c5d2519d171a5p-18, 0x1.198c5cedc6addp-3,  0x1.a1a877b848598p-20, 0x1.3bf9f7f564f95p+10,
  };
  const double cos_args[] = {
      0x1.cf39264b83fafp+51, 0x1.fddc6082e945p-2,   0x1.99bcd115185adp+58, -0x1.fbc35cc213439p+1,
      -0x1.eb9bdc8c52098p+0, 0x1.e221a9d8bdce1p+29, 0x1.b7b78040948p-9,    0x1.100319a6520ap-2,
  };
  const double atan_args[] = {
      0x1.a81ef18e4ef63p+21, 0x1.0522b0a45e1adp+11, 0x1.a612a5ef27838p-9, 0x1.22ddcedc214e5p-19,
      0x1.322f7fa29ce4fp-23, 0x1.bc8001ddd79d5p+5,  0x1.c24e193d53cbdp+34, 0x1.a6a58724fdddcp-26,
  };
  const double acos_args[] = {
      -0x1.73f8f31ff7bc8p-1, 0x1.9bedd6e642cep-3,  -0x1.42933267f81b8p-1, -0x1.c1b4a3243a562p-2,
      -0x1.84b64964be546p-1, 0x1.24c6711b421fcp-2, -0x1.66b8031d5bap-6,   0x1.3ad0b3129cd9cp-1,
  };
  Tally ts("sin"), tc("cos"), ta("atan"), tc2("acos");
  for (double x : sin_args) check_sin_cos(ts, tc, x);
  for (double x : cos_args) check_sin_cos(ts, tc, x);
  for (double x : atan_args) ta.check(cr_atan(x), ref()(mpfr_atan, x), hex1(x));
  for (double x : acos_args) tc2.check(cr_acos(x), ref()(mpfr_acos, x), hex1(x));
  EXPECT_TRUE(ts.result());
  EXPECT_TRUE(tc.result());
  EXPECT_TRUE(ta.result());
  EXPECT_TRUE(tc2.result());
}

// ---------------------------------------------------------------------------
// Seeded random arguments.

// Any finite double, every bit pattern equally likely.
double any_finite(std::mt19937_64& g) {
  for (;;) {
    const double x = double_from_bits(g());
    if (std::isfinite(x)) return x;
  }
}

// m * 2^e with a uniform 53-bit m and e uniform in [lo, hi].
double with_exponent(std::mt19937_64& g, int lo, int hi) {
  const int e = std::uniform_int_distribution<int>(lo, hi)(g);
  const double m = 1.0 + static_cast<double>(g() >> 12) * 0x1p-52;
  const double x = std::ldexp(m, e);
  return (g() & 1) ? -x : x;
}

// The double nearest k pi/2 for a random k, moved by a few ulps.
double near_multiple_of_pio2(std::mt19937_64& g, double kmax) {
  const double k = std::floor(std::uniform_real_distribution<double>(1.0, kmax)(g));
  mpfr_t p;
  mpfr_init2(p, 200);
  mpfr_const_pi(p, MPFR_RNDN);
  mpfr_mul_d(p, p, 0.5 * k, MPFR_RNDN);
  const double x = mpfr_get_d(p, MPFR_RNDN);
  mpfr_clear(p);
  std::uint64_t u = bits_of(x);
  u += static_cast<std::uint64_t>(static_cast<std::int64_t>(g() % 17) - 8);
  return double_from_bits(u);
}

constexpr int N = 40000;

TEST(ElementaryRandom, SineAndCosine) {
  std::mt19937_64 g(20261212);
  Tally ts("sin"), tc("cos");
  std::uniform_real_distribution<double> u7(-7.0, 7.0), u1e4(-1e4, 1e4);
  for (int i = 0; i < N; ++i) {
    check_sin_cos(ts, tc, u7(g));
    check_sin_cos(ts, tc, u1e4(g));
    check_sin_cos(ts, tc, any_finite(g));
    check_sin_cos(ts, tc, with_exponent(g, 20, 1023));  // huge
    check_sin_cos(ts, tc, with_exponent(g, -30, -1));   // small
    check_sin_cos(ts, tc, near_multiple_of_pio2(g, i % 2 ? 1e6 : 1e15));
  }
  EXPECT_TRUE(ts.result());
  EXPECT_TRUE(tc.result());
}

TEST(ElementaryRandom, ArcTangent) {
  std::mt19937_64 g(411);
  Tally t("atan");
  std::uniform_real_distribution<double> u10(-10.0, 10.0);
  auto check = [&](double x) { t.check(cr_atan(x), ref()(mpfr_atan, x), hex1(x)); };
  for (int i = 0; i < N; ++i) {
    check(u10(g));
    check(any_finite(g));
    check(with_exponent(g, -30, 60));
    check(with_exponent(g, -1, 0));  // around 1
    check(with_exponent(g, -8, -6));  // around the first table entries
  }
  EXPECT_TRUE(t.result());
}

TEST(ElementaryRandom, ArcTangentOfTwoArguments) {
  std::mt19937_64 g(2);
  Tally t("atan2");
  std::uniform_real_distribution<double> u10(-10.0, 10.0);
  auto check = [&](double y, double x) { t.check(cr_atan2(y, x), ref().atan2(y, x), hex2(y, x)); };
  for (int i = 0; i < N; ++i) {
    check(u10(g), u10(g));
    check(any_finite(g), any_finite(g));
    const int e = std::uniform_int_distribution<int>(-1000, 1000)(g);
    check(with_exponent(g, e - 60, e + 60), with_exponent(g, e - 3, e + 3));  // ratios up to 2^+-63
    check(with_exponent(g, -1074, -1000), with_exponent(g, -5, 5));           // subnormal results
    check(with_exponent(g, -1074, -1022), with_exponent(g, -1074, -1022));    // subnormal arguments
  }
  EXPECT_TRUE(t.result());
}

TEST(ElementaryRandom, ArcCosine) {
  std::mt19937_64 g(3);
  Tally t("acos");
  std::uniform_real_distribution<double> u1(-1.0, 1.0);
  auto check = [&](double x) { t.check(cr_acos(x), ref()(mpfr_acos, x), hex1(x)); };
  for (int i = 0; i < N; ++i) {
    check(u1(g));
    check(with_exponent(g, -60, -1));
    const double e = std::ldexp(static_cast<double>(g() >> 11), -53 - static_cast<int>(g() % 40));
    check(1.0 - e);
    check(-1.0 + e);
    check(any_finite(g));  // mostly outside [-1, 1]: NaN
  }
  EXPECT_TRUE(t.result());
}

}  // namespace
