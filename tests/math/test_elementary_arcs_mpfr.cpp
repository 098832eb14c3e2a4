// The arc tangent (one and two arguments) and arc cosine against MPFR, on
// seeded arguments aimed at the edges of their fast paths: the table's points
// and the midpoints between them (where the row changes), 1/8, both sides of
// 1 and of 1/2, the slots of the reciprocal region, arguments next to 1 and -1
// for acos, ratios at the ends of atan2's direct quotient (exponents 56 and 57
// apart, magnitudes at 2^+-960) and the swap of its arguments. Both paths,
// every result to the bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "../../math/elementary/elementary_paths.h"
#include "cr_check.h"
#include "cr_mpfr.h"

namespace {

using namespace kalu7_cr;

const double INF = std::numeric_limits<double>::infinity();

// Arguments per family member; fewer under the sanitizers (the build sets
// KALU7_PATHS_SCALE there).
#ifndef KALU7_PATHS_SCALE
#define KALU7_PATHS_SCALE 1.0
#endif
const int kRounds = static_cast<int>(250000 * (KALU7_PATHS_SCALE < 1.0 ? KALU7_PATHS_SCALE : 1.0));

struct Path {
  const char* name;
  double (*atan)(double);
  double (*atan2)(double, double);
  double (*acos)(double);
};

std::vector<Path> paths_here() {
  namespace e = kalu7_elem;
  std::vector<Path> v = {{"portable", e::atan_portable, e::atan2_portable, e::acos_portable}};
  if (e::fma_available()) v.push_back({"fma", e::atan_fma, e::atan2_fma, e::acos_fma});
  return v;
}

// m * 2^e, m uniform in [1, 2) with 53 bits, random sign.
double scaled(std::mt19937_64& g, int e) {
  const double m = 1.0 + static_cast<double>(g() >> 12) * 0x1p-52;
  const double x = std::ldexp(m, e);
  return (g() & 1) ? -x : x;
}

// v moved by k ulps, k in [-4, 4], with a random sign.
double around(std::mt19937_64& g, double v) {
  const std::int64_t k = static_cast<std::int64_t>(g() % 9) - 4;
  const double r = std::nextafter(v, k < 0 ? -INF : INF);
  double x = v;
  for (std::int64_t j = 0; j < (k < 0 ? -k : k); ++j) x = std::nextafter(x, r > v ? INF : -INF);
  return (g() & 1) ? -x : x;
}

std::vector<double> atan_args() {
  std::mt19937_64 g(7201);
  std::vector<double> v;
  std::uniform_real_distribution<double> u1(-1.0, 1.0), le(-30.0, 60.0);
  for (int i = 0; i < kRounds; ++i) {
    v.push_back(std::copysign(std::exp2(le(g)), u1(g)));  // log-uniform, both sides of 1
    v.push_back(u1(g));
    const int k = static_cast<int>(g() % 129);
    v.push_back(around(g, k / 128.0));         // table points and the midpoints between them
    v.push_back(around(g, 128.0 / (k + 1)));   // their reciprocals (|x| > 1)
    v.push_back(around(g, 1.0 + (g() % 1793) * 0x1p-8));  // slots of the reciprocal region
    v.push_back(scaled(g, -4 + static_cast<int>(g() % 2)));  // [1/16, 1/4): both sides of 1/8
    v.push_back(around(g, 0.125));
  }
  for (double e : {0x1p-27, 0x1p-26, 1.0, 0x1p53, 0x1p7, 0x1.fffffffffffffp6, 0x1p-7, 0x1p-6}) {
    for (int k = 0; k < 64; ++k) v.push_back(around(g, e));
  }
  for (double e : {0.0, INF, 0x1p-1074, 0x1p-1022, 0x1.fffffffffffffp1023}) {
    v.push_back(e);
    v.push_back(-e);
  }
  return v;
}

std::vector<double> acos_args() {
  std::mt19937_64 g(7202);
  std::vector<double> v;
  std::uniform_real_distribution<double> u1(-1.0, 1.0);
  for (int i = 0; i < kRounds; ++i) {
    v.push_back(u1(g));
    const double e = std::ldexp(static_cast<double>(g() >> 11), -53 - static_cast<int>(g() % 52));
    v.push_back((g() & 1) ? 1.0 - e : -1.0 + e);  // next to +-1
    v.push_back(around(g, 0.5));
    v.push_back(scaled(g, -static_cast<int>(g() % 60) - 2));  // near 0, down to 2^-61
    const int k = static_cast<int>(g() % 65);
    v.push_back(around(g, k / 128.0));                         // inner rows and midpoints
    const double t = k / 128.0;
    v.push_back(around(g, 1.0 - 2.0 * t * t));  // outer rows: sqrt((1 - |x|)/2) near k/128
  }
  for (double e : {0.0, 1.0, 0x1p-55, 0x1p-54, 0x1p-1074, 0x1.0000000000001p0, INF}) {
    v.push_back(e);
    v.push_back(-e);
  }
  return v;
}

struct pair {
  double y, x;
};

std::vector<pair> atan2_args() {
  std::mt19937_64 g(7203);
  std::vector<pair> v;
  std::uniform_real_distribution<double> u1(-1.0, 1.0);
  const double special[] = {0.0, -0.0, INF, -INF, 1.0, -1.0, 0x1p-1074, 0x1p-1022, 0x1p1023};
  for (double y : special) {
    for (double x : special) v.push_back({y, x});
  }
  for (int i = 0; i < kRounds; ++i) {
    v.push_back({u1(g), u1(g)});
    const int e = std::uniform_int_distribution<int>(-1000, 1000)(g);
    v.push_back({scaled(g, e + std::uniform_int_distribution<int>(-60, 60)(g)), scaled(g, e)});
    const int d = 55 + static_cast<int>(g() % 4);  // exponents 55 to 58 apart
    v.push_back({scaled(g, e), scaled(g, e - d)});
    v.push_back({scaled(g, e - d), scaled(g, e)});
    const double x = scaled(g, e);
    v.push_back({around(g, x), x});  // |y| next to |x|: the swap
    const int edge = (g() & 1) ? 960 : -959;
    v.push_back({scaled(g, edge + static_cast<int>(g() % 5) - 2), scaled(g, edge + static_cast<int>(g() % 5) - 2)});
    const int k = static_cast<int>(g() % 129);
    v.push_back({around(g, k / 128.0), (g() & 1) ? 1.0 : -1.0});  // ratios at the table's points
  }
  return v;
}

class Checker {
 public:
  explicit Checker(std::string what) : what_(std::move(what)) {}
  void check(double got, double want, const std::string& args) {
    ++count_;
    if (same_result(want, got)) return;
    if (++bad_ <= 10) log_ << "\n  " << what_ << "(" << args << ") = " << hex_of(got) << ", want " << hex_of(want);
  }
  ::testing::AssertionResult result() const {
    if (bad_ == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << bad_ << " of " << count_ << " differ:" << log_.str();
  }
  long count() const { return count_; }

 private:
  std::string what_;
  long count_ = 0, bad_ = 0;
  std::ostringstream log_;
};

// Each argument's reference once, every path against it.
template <class Args, class Ref, class Run>
void check_paths(const char* fn, const Args& args, Ref ref, Run run) {
  const std::vector<Path> ps = paths_here();
  std::vector<Checker> cs;
  for (const Path& p : ps) cs.emplace_back(std::string(p.name) + " " + fn);
  for (const auto& a : args) {
    const double want = ref(a);
    for (std::size_t i = 0; i < ps.size(); ++i) run(ps[i], a, want, cs[i]);
  }
  for (std::size_t i = 0; i < ps.size(); ++i) {
    EXPECT_TRUE(cs[i].result());
    std::printf("%s %s: %ld results against MPFR\n", ps[i].name, fn, cs[i].count());
  }
}

TEST(ElementaryArcsMpfr, ArcTangentAtTheEdgesOfItsPaths) {
  check_paths(
      "atan", atan_args(), [](double x) { return reference(Fn::atan, x, 0.0); },
      [](const Path& p, double x, double want, Checker& c) { c.check(p.atan(x), want, hex_of(x)); });
}

TEST(ElementaryArcsMpfr, ArcCosineAtTheEdgesOfItsPaths) {
  check_paths(
      "acos", acos_args(), [](double x) { return reference(Fn::acos, x, 0.0); },
      [](const Path& p, double x, double want, Checker& c) { c.check(p.acos(x), want, hex_of(x)); });
}

// Each pair both ways round (atan2(x, -y) is the other's angle turned by a
// right angle: the swap and the sign of x change).
TEST(ElementaryArcsMpfr, ArcTangentOfTwoArgumentsAtTheEdgesOfItsPaths) {
  std::vector<pair> args = atan2_args();
  const std::size_t n = args.size();
  for (std::size_t i = 0; i < n; ++i) args.push_back({args[i].x, -args[i].y});
  check_paths(
      "atan2", args, [](const pair& a) { return reference(Fn::atan2, a.y, a.x); },
      [](const Path& p, const pair& a, double want, Checker& c) {
        c.check(p.atan2(a.y, a.x), want, hex_of(a.y) + ", " + hex_of(a.x));
      });
}

}  // namespace
