// The committed tables of the correctly rounded functions, checked on every
// platform against the functions and, on Linux, against MPFR as well, so that
// they cannot go stale.
//
// boundary_cases(): the values C's Annex F defines (signed zeros, infinities,
// NaN, acos outside [-1, 1]) and the extremes of the double range.
// hard_cases(): arguments whose exact result lies within 2^-closeness units
// in the last place of a midpoint between two doubles, where only a
// correctly rounded evaluation gets every bit.
#ifndef KALU7_TESTS_MATH_ELEMENTARY_CR_TABLES_H
#define KALU7_TESTS_MATH_ELEMENTARY_CR_TABLES_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "cr_expected.h"

namespace kalu7_cr {

struct BoundaryCase {
  Fn fn;
  double a;         // argument (y for atan2)
  double b;         // x for atan2
  double expected;  // any NaN stands for NaN
  const char* what;
};

struct HardCase {
  Fn fn;
  std::uint64_t a;  // argument bits (y for atan2)
  std::uint64_t b;  // x for atan2
  std::uint64_t expected;
  double closeness;  // the exact result is 2^-closeness ulp from a midpoint
  const char* source;
};

const std::vector<BoundaryCase>& boundary_cases();
const std::vector<HardCase>& hard_cases();

}  // namespace kalu7_cr

#endif
