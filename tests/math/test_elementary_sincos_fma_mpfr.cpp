// The FMA path of sin, cos and sincos against MPFR, on arguments drawn for
// its own ranges and seams: its Cody-Waite reduction (up to 2^30), the rows
// of its table (multiples of pi/128, where r is tiny and the rows with A = 0
// need r relative), the midpoints between them (odd multiples of pi/256,
// where k = round(128 x/pi) may land either side), the edge of the reduction
// at 2^30 and of the path without table at 2^-7. The portable path runs the
// same arguments in test_fma_paths.cpp, which compares the two bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sstream>
#include <vector>

#include "../../math/elementary/elementary_paths.h"
#include "cr_check.h"
#include "cr_mpfr.h"

namespace {

using namespace kalu7_cr;

#ifndef KALU7_PATHS_SCALE
#define KALU7_PATHS_SCALE 0.25
#endif
// Four times the paths' share (about 3.3 million arguments; a quarter of
// that under the sanitizers); KALU7_CR_SCALE from the environment multiplies it.
long sample_size(long n) {
  double s = 4 * KALU7_PATHS_SCALE;
  if (const char* env = std::getenv("KALU7_CR_SCALE")) {
    const double v = std::atof(env);
    if (v > 0) s *= v;
  }
  return static_cast<long>(n * s);
}

// A double within a few ulps of q * (hi + lo), q a random integer in [1, qmax).
double near_multiple(std::mt19937_64& g, double hi, double lo, double qmax) {
  const double q = std::floor(std::uniform_real_distribution<double>(1.0, qmax)(g));
  const double x = std::fma(q, hi, q * lo);
  std::uint64_t u;
  std::memcpy(&u, &x, sizeof u);
  u += static_cast<std::uint64_t>(static_cast<std::int64_t>(g() % 17) - 8);
  double r;
  std::memcpy(&r, &u, sizeof r);
  return (g() & 1) ? -r : r;
}

// pi/256 as a double-double.
constexpr double PIO256_HI = 0x1.921fb54442d18p-7, PIO256_LO = 0x1.1a62633145c07p-61;

std::vector<double> arguments() {
  std::mt19937_64 g(20261213);
  std::vector<double> v;
  std::uniform_real_distribution<double> turn(-2 * M_PI, 2 * M_PI), e30(-30.0, 31.0);
  const long n = sample_size(500000);
  for (long i = 0; i < n; ++i) {
    v.push_back(turn(g));
    v.push_back(turn(g));
    v.push_back(std::copysign(std::exp2(e30(g)), turn(g)));  // log-uniform, both reductions
    v.push_back(near_multiple(g, PIO256_HI, PIO256_LO, 512));        // table rows and midpoints, one turn
    v.push_back(near_multiple(g, PIO256_HI, PIO256_LO, 0x1p37));     // the same up to the reduction's edge
  }
  // The seams, a few ulps either side: 2^-27, 2^-26 and 2^-7 (the tiny
  // results and the path without table), 2^30 (the Cody-Waite reduction's
  // edge) and the largest multiples of pi/256 below it.
  const double seams[] = {0x1p-27, 0x1p-26, 0x1p-7, 0x1p30, 0x1p30 - 0x1p-4, 0x1.921fb54442d18p-7};
  for (double s : seams) {
    std::uint64_t u;
    std::memcpy(&u, &s, sizeof u);
    for (int d = -64; d <= 64; ++d) {
      double x;
      const std::uint64_t w = u + static_cast<std::uint64_t>(static_cast<std::int64_t>(d));
      std::memcpy(&x, &w, sizeof x);
      v.push_back(x);
      v.push_back(-x);
    }
  }
  for (long i = 0; i < sample_size(2000); ++i) {
    v.push_back(near_multiple(g, PIO256_HI * 0x1p20, PIO256_LO * 0x1p20, 0x1p17));  // k near 2^37, |x| near 2^30
  }
  return v;
}

TEST(ElementaryFmaPathMpfr, SineAndCosineOnTheirSeams) {
  namespace e = kalu7_elem;
  if (!e::fma_available()) GTEST_SKIP() << "this processor has no FMA";
  long count = 0, bad = 0;
  std::ostringstream log;
  auto one = [&](const char* fn, double x, double want, double got) {
    ++count;
    if (same_result(want, got)) return;
    if (++bad <= 10) log << "\n  " << fn << "(" << hex_of(x) << ") = " << hex_of(got) << ", want " << hex_of(want);
  };
  const std::vector<double> args = arguments();
  for (double x : args) {
    double ref[2], s, c;
    reference(Group::trig, x, 0.0, ref);
    one("sin", x, ref[0], e::sin_fma(x));
    one("cos", x, ref[1], e::cos_fma(x));
    e::sincos_fma(x, &s, &c);
    one("sincos(sin)", x, ref[0], s);
    one("sincos(cos)", x, ref[1], c);
  }
  EXPECT_EQ(bad, 0) << bad << " of " << count << " differ:" << log.str();
  std::printf("FMA sine and cosine: %zu arguments, %ld results against MPFR\n", args.size(), count);
}

}  // namespace
