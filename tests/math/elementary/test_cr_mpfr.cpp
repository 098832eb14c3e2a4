// The correctly rounded functions against MPFR: millions of seeded random
// arguments in families (cr_cases.h), the committed tables re-derived from
// MPFR so that they cannot go stale, and the reference itself checked where
// binary64's subnormal rounding is easy to get wrong.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cr_cases.h"
#include "cr_check.h"
#include "cr_mpfr.h"
#include "cr_tables.h"

namespace kalu7_cr {
namespace {

// The build's default (smaller under the sanitizers) times KALU7_CR_SCALE
// from the environment, for longer runs by hand.
double random_scale() {
  double s = KALU7_CR_SCALE_DEFAULT;
  if (const char* env = std::getenv("KALU7_CR_SCALE")) {
    const double v = std::atof(env);
    if (v > 0) s *= v;
  }
  return s;
}

class CrRandomVsMpfr : public ::testing::TestWithParam<std::size_t> {};

TEST_P(CrRandomVsMpfr, SameBits) {
  const Family& f = families()[GetParam()];
  const std::size_t n = family_size(f, random_scale());
  Checker chk;
  double ref[2];
  for (const Case& c : draw_cases(f, n)) {
    reference(f.group, c.a, c.b, ref);
    chk.check(f.group, c.a, c.b, ref);
  }
  EXPECT_TRUE(chk.result());
  RecordProperty("cases", static_cast<int>(n));
}

INSTANTIATE_TEST_SUITE_P(Families, CrRandomVsMpfr, ::testing::Range<std::size_t>(0, families().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                           const Family& f = families()[info.param];
                           return std::string(group_name(f.group)) + "_" + f.name;
                         });

// The reference must round subnormal results once, as IEEE does: at a tie of
// the subnormal grid the exact value's side decides, not ties-to-even.
TEST(CrMpfrReference, RoundsSubnormalResultsOnce) {
  const double den = 0x1p-1074;
  EXPECT_EQ(bits(den), bits(reference(Fn::atan2, 3 * den, 2.0)));       // 1.5 den - tiny
  EXPECT_EQ(bits(3 * den), bits(reference(Fn::atan2, 7 * den, 2.0)));   // 3.5 den - tiny
  EXPECT_EQ(bits(-den), bits(reference(Fn::atan2, -3 * den, 2.0)));
  EXPECT_EQ(bits(0.0), bits(reference(Fn::atan2, den, 4.0)));           // 0.25 den
  EXPECT_EQ(bits(den), bits(reference(Fn::atan2, den, 1.5)));           // 0.67 den
  EXPECT_EQ(bits(0x0.8p-1022), bits(reference(Fn::atan2, 0x1p-1022, 2.0)));
  EXPECT_EQ(bits(den), bits(reference(Fn::sin, den, 0)));
  EXPECT_EQ(bits(-den), bits(reference(Fn::atan, -den, 0)));
  // Not subnormal: the rounding of a normal result is MPFR's own.
  EXPECT_EQ(bits(0x1.921fb54442d18p+0), bits(reference(Fn::acos, 0.0, 0)));
}

TEST(CrMpfrReference, MeasuresClosenessToMidpoints) {
  // A result a hair below a double lies half an ulp from the midpoints.
  EXPECT_NEAR(1.0, closeness(Fn::sin, 0x1p-1074, 0), 1e-9);
  EXPECT_NEAR(1.0, closeness(Fn::atan, 1e-300, 0), 1e-9);
  // The quotient 1.5 * 2^-1074 lies 2^-2000 or so below its midpoint.
  EXPECT_EQ(kCloseCap, closeness(Fn::atan2, 3 * 0x1p-1074, 2.0));
}

TEST(CrBoundaryValues, AgreeWithMpfr) {
  for (const BoundaryCase& c : boundary_cases()) {
    const double ref = reference(c.fn, c.a, c.b);
    EXPECT_TRUE(same_result(ref, c.expected))
        << fn_name(c.fn) << "(" << hex_of(c.a) << ", " << hex_of(c.b) << "): table " << hex_of(c.expected)
        << ", MPFR " << hex_of(ref) << "  (" << c.what << ")";
  }
}

// Every committed hard case: MPFR gives the table's bits, and the exact
// result is at least as close to a midpoint as the table says.
TEST(CrHardCases, AgreeWithMpfr) {
  for (const HardCase& c : hard_cases()) {
    const double a = double_from_bits(c.a), b = double_from_bits(c.b);
    const double ref = reference(c.fn, a, b);
    EXPECT_EQ(c.expected, bits(ref)) << fn_name(c.fn) << "(" << hex_of(a) << ", " << hex_of(b) << "): MPFR "
                                     << hex_of(ref) << "  (" << c.source << ")";
    const double k = closeness(c.fn, a, b);
    EXPECT_GE(k + 0.01, c.closeness) << fn_name(c.fn) << "(" << hex_of(a) << ", " << hex_of(b) << ")";
  }
}

}  // namespace
}  // namespace kalu7_cr
