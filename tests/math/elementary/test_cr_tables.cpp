// The correctly rounded functions on their committed tables (boundary values,
// hard-to-round arguments) and on the seeded random cases whose MPFR results
// the Linux build wrote to a file. Runs on every platform; under Wine it is
// what shows that the Windows build gives the same bits.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

#include "cr_check.h"
#include "cr_expected.h"
#include "cr_tables.h"

namespace kalu7_cr {
namespace {

TEST(CrBoundaryValues, FollowAnnexFAndTheDoubleRange) {
  Checker chk(100);
  for (const BoundaryCase& c : boundary_cases()) chk.check(c.fn, c.a, c.b, c.expected, c.what);
  EXPECT_TRUE(chk.result());
}

TEST(CrHardCases, RoundCorrectly) {
  ASSERT_FALSE(hard_cases().empty());
  Checker chk(100);
  for (const HardCase& c : hard_cases())
    chk.check(c.fn, double_from_bits(c.a), double_from_bits(c.b), double_from_bits(c.expected), c.source);
  EXPECT_TRUE(chk.result());
}

// Domain errors answer NaN and nothing else: errno, which the C library sets
// for them, stays as it was.
TEST(CrDomainErrors, LeaveErrnoAlone) {
  errno = 0;
  double sink = kalu7_cr_sin(HUGE_VAL) + kalu7_cr_cos(-HUGE_VAL) + kalu7_cr_acos(2.0) + kalu7_cr_acos(-HUGE_VAL) + kalu7_cr_atan2(0.0, 0.0);
  double s = 0, c = 0;
  kalu7_cr_sincos(HUGE_VAL, &s, &c);
  sink += s + c;
  EXPECT_TRUE(std::isnan(sink));
  EXPECT_EQ(0, errno);
}

// The random cases with MPFR's results, written by the Linux build (the
// generator cr_expected_gen). KALU7_CR_EXPECTED names the file; a build that
// could not write it (no host compiler or MPFR next to a cross build) skips.
TEST(CrExpectedFile, EveryCaseHasTheSameBitsAsMpfr) {
  const char* env = std::getenv("KALU7_CR_EXPECTED");
  const std::string path = env && *env ? env : KALU7_CR_EXPECTED_FILE;
  std::vector<Section> sections;
  std::string error;
  if (!read_expected(path, sections, error)) {
    if (KALU7_CR_EXPECTED_REQUIRED) FAIL() << error;
    GTEST_SKIP() << error << " -- this build had no native compiler with MPFR (libmpfr-dev) to generate "
                 << "the expected results; install libmpfr-dev and rebuild to run these cases";
  }
  std::size_t total = 0;
  for (const Section& s : sections) {
    SCOPED_TRACE(std::string(group_name(s.group)) + "/" + s.family);
    Checker chk;
    const int na = group_args(s.group);
    for (std::size_t i = 0; i < s.count(); ++i) {
      const std::uint64_t* w = &s.words[i * s.width()];
      const double a = double_from_bits(w[0]);
      const double b = na == 2 ? double_from_bits(w[1]) : 0.0;
      const double expected[2] = {double_from_bits(w[na]), s.group == Group::trig ? double_from_bits(w[na + 1]) : 0.0};
      chk.check(s.group, a, b, expected);
    }
    EXPECT_TRUE(chk.result());
    total += s.count();
  }
  RecordProperty("cases", static_cast<int>(total));
}

}  // namespace
}  // namespace kalu7_cr
