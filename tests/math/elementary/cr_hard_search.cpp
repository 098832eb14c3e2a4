// Searches for hard-to-round arguments of the correctly rounded functions:
// arguments whose exact result lies within 2^-MINK units in the last place of
// a midpoint between two doubles. Prints lines for cr_hard_cases.inc.
//
//   cr_hard_search random GROUP FAMILY COUNT SEED [MINK]
//       COUNT arguments of a family of cr_cases.h, drawn from SEED (pick
//       seeds other than the family's own); every function of the group
//   cr_hard_search tiny [MINK]
//       constructions for tiny arguments, where a Taylor term decides the
//       rounding: sin x = x - x^3/6, atan x = x - x^3/3 and cos x = 1 - x^2/2
//       with the term at (j + 1/2) ulp
//   cr_hard_search ties
//       atan2 whose quotient y / x is exactly a midpoint of the subnormal
//       grid: atan lies just below it, so the correct result rounds towards
//       zero where a rounded division would round to even
//
// A first pass at 120 bits keeps the candidates, a second at 400 bits
// measures them.
#include <mpfr.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cr_cases.h"
#include "cr_expected.h"
#include "cr_mpfr.h"

using namespace kalu7_cr;

namespace {

std::uint64_t bits(double x) {
  std::uint64_t u;
  std::memcpy(&u, &x, sizeof u);
  return u;
}

void print(Fn f, double a, double b, double k, const char* source) {
  const double r = reference(f, a, b);
  std::printf("{Fn::%s, 0x%016" PRIx64 ", 0x%016" PRIx64 ", 0x%016" PRIx64 ", %.1f, \"%s\"},  // %s(%a", fn_name(f),
              bits(a), bits(b), bits(r), std::floor(k * 10) / 10, source, fn_name(f), a);
  if (f == Fn::atan2) std::printf(", %a", b);
  std::printf(") = %a\n", r);
  std::fflush(stdout);
}

void consider(Fn f, double a, double b, double mink, const char* source) {
  if (std::isnan(a) || std::isnan(b)) return;
  if (closeness(f, a, b, 120) < mink) return;
  const double k = closeness(f, a, b);
  if (k >= mink) print(f, a, b, k, source);
}

int search_random(const char* group, const char* family, std::size_t count, std::uint64_t seed, double mink) {
  for (const Family& fam : families()) {
    if (group_name(fam.group) != std::string(group) || fam.name != std::string(family) || fam.fixed) continue;
    const std::string source = std::string("own search, ") + group + " " + family;
    Rng rng(seed);  // one case at a time: counts of 10^8 and more
    for (std::size_t i = 0; i < count; ++i) {
      const Case c = fam.draw(rng, i);
      switch (fam.group) {
        case Group::trig:
          consider(Fn::sin, c.a, 0, mink, source.c_str());
          consider(Fn::cos, c.a, 0, mink, source.c_str());
          break;
        case Group::atan: consider(Fn::atan, c.a, 0, mink, source.c_str()); break;
        case Group::atan2: consider(Fn::atan2, c.a, c.b, mink, source.c_str()); break;
        case Group::acos: consider(Fn::acos, c.a, 0, mink, source.c_str()); break;
      }
    }
    return 0;
  }
  std::fprintf(stderr, "no random family %s %s\n", group, family);
  return 2;
}

// The double nearest the root x of c x^p = (j + 1/2) ulp(x), for x in the
// binade [2^e, 2^(e+1)) (ulp = 2^(e-52)); NaN when the root lies outside.
double taylor_root(double c, int p, long j, int e) {
  mpfr_t t;
  mpfr_init2(t, 200);
  mpfr_set_si(t, 2 * j + 1, MPFR_RNDN);
  mpfr_mul_2si(t, t, e - 53, MPFR_RNDN);
  mpfr_div_d(t, t, c, MPFR_RNDN);
  mpfr_rootn_ui(t, t, static_cast<unsigned long>(p), MPFR_RNDN);
  const double x = mpfr_get_d(t, MPFR_RNDN);
  mpfr_clear(t);
  return std::ilogb(x) == e ? x : std::nan("");
}

int search_tiny(double mink) {
  // sin and atan: the cubic term against the argument's own ulp.
  for (int e = -27; e <= -22; ++e) {
    for (long j = 0; j < 200; ++j) {
      const double xs = taylor_root(1.0 / 6, 3, j, e);
      if (!std::isnan(xs)) consider(Fn::sin, xs, 0, mink, "own construction, x^3/6 at (j + 1/2) ulp");
      const double xa = taylor_root(1.0 / 3, 3, j, e);
      if (!std::isnan(xa)) consider(Fn::atan, xa, 0, mink, "own construction, x^3/3 at (j + 1/2) ulp");
    }
  }
  // cos: x^2 / 2 = (j + 1/2) 2^-53, the ulp just below 1.
  for (long j = 0; j < 400; ++j) {
    mpfr_t t;
    mpfr_init2(t, 200);
    mpfr_set_si(t, 2 * j + 1, MPFR_RNDN);
    mpfr_mul_2si(t, t, -53, MPFR_RNDN);
    mpfr_sqrt(t, t, MPFR_RNDN);
    const double x = mpfr_get_d(t, MPFR_RNDN);
    mpfr_clear(t);
    consider(Fn::cos, x, 0, mink, "own construction, x^2/2 at (j + 1/2) ulp below 1");
  }
  return 0;
}

int search_ties() {
  const double den = 0x1p-1074;
  // y / x = (2j + 1) / 2 * 2^-1074 with x = 2 q, y = q (2j + 1) 2^-1074.
  for (long q : {1L, 3L, 5L, 1L << 20, 999999L}) {
    for (long j : {1L, 5L, 1000001L, (1L << 51) - 1}) {
      const double n = static_cast<double>(q) * static_cast<double>(2 * j + 1);  // exact below 2^53
      if (n >= 0x1p53) continue;
      const double y = n * den, x = 2.0 * static_cast<double>(q);
      print(Fn::atan2, y, x, closeness(Fn::atan2, y, x), "own construction, quotient on a subnormal midpoint");
      print(Fn::atan2, -y, x, closeness(Fn::atan2, -y, x), "own construction, quotient on a subnormal midpoint");
    }
  }
  // The midpoint between the largest subnormal and DBL_MIN.
  const double y = 0x1p-1021 - den, x = 2.0;
  print(Fn::atan2, y, x, closeness(Fn::atan2, y, x), "own construction, quotient between subnormals and normals");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "random" && (argc == 6 || argc == 7))
    return search_random(argv[2], argv[3], std::strtoull(argv[4], nullptr, 0), std::strtoull(argv[5], nullptr, 0),
                         argc == 7 ? std::atof(argv[6]) : 20.0);
  if (mode == "tiny" && argc <= 3) return search_tiny(argc == 3 ? std::atof(argv[2]) : 40.0);
  if (mode == "ties" && argc == 2) return search_ties();
  std::fprintf(stderr,
               "usage: %s random GROUP FAMILY COUNT SEED [MINK] | tiny [MINK] | ties\n", argv[0]);
  return 2;
}
