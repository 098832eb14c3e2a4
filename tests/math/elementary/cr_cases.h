// Seeded random arguments for the correctly rounded functions, in families
// that each aim at one range: tiny and subnormal, moderate, near multiples of
// pi/2, huge, random bit patterns; near +-1 for acos; extreme ratios, every
// quadrant, subnormal arguments and subnormal results for atan2. Beside them,
// fixed families of chosen arguments: grids of special values, every argument
// of the committed tables in both signs, and sweeps over the exponents and
// along the ends of acos. The MPFR test and the generator
// of the Windows build's expected results draw from the same families, so
// the Windows cases are the first ones of each Linux family.
#ifndef KALU7_TESTS_MATH_ELEMENTARY_CR_CASES_H
#define KALU7_TESTS_MATH_ELEMENTARY_CR_CASES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cr_expected.h"

namespace kalu7_cr {

// splitmix64: small, fast, and its sequence depends on the seed alone.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : s_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (s_ += 0x9e3779b97f4a7c15u);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
    return z ^ (z >> 31);
  }
  std::uint64_t below(std::uint64_t n) { return next() % n; }  // bias negligible for small n
  std::int64_t between(std::int64_t lo, std::int64_t hi) {     // inclusive
    return lo + static_cast<std::int64_t>(below(static_cast<std::uint64_t>(hi - lo) + 1));
  }
  double unit() { return static_cast<double>(next() >> 11) * 0x1p-53; }  // [0, 1)
  bool coin() { return (next() >> 63) != 0; }

 private:
  std::uint64_t s_;
};

struct Case {
  double a = 0;  // the argument; y for atan2
  double b = 0;  // x for atan2
};

// One family: its group, name, number of cases at scale 1, and its own
// seed, so that changing one family leaves the others' cases as they were.
// A fixed family is a list of chosen arguments instead (a grid, the tables'
// arguments, a sweep): draw takes the index, and the count is the list's
// size at every scale.
struct Family {
  Group group;
  const char* name;
  std::size_t count;
  std::uint64_t seed;
  Case (*draw)(Rng& rng, std::size_t index);
  bool fixed = false;
};

// The number of cases of the family at the scale (fixed families: all).
std::size_t family_size(const Family& f, double scale);

const std::vector<Family>& families();
std::vector<Case> draw_cases(const Family& f, std::size_t n);  // the first n of the family

}  // namespace kalu7_cr

#endif
