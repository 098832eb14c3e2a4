#include "cr_tables.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace kalu7_cr {

namespace {
double from_bits(std::uint64_t u) {
  double d;
  std::memcpy(&d, &u, sizeof d);
  return d;
}

constexpr double kInf = HUGE_VAL;
// NaNs by their bits, since the functions define the bits of theirs:
const double kNan = from_bits(0x7ff8000000000000u);      // the NaN they make; also a quiet argument
const double kNegNan = from_bits(0xfff8000000000000u);   // the same, negative
const double kSNan = from_bits(0x7ff0000000000001u);     // signalling, payload 1
const double kSNanQ = from_bits(0x7ff8000000000001u);    // ... made quiet
const double kPayNan = from_bits(0xfff400000000abcdu);   // negative, signalling, a longer payload
const double kPayNanQ = from_bits(0xfffc00000000abcdu);  // ... made quiet
const double kQPayNan = from_bits(0x7ffc000000001234u);  // quiet, with a payload: comes back as it is
constexpr double kPi = 0x1.921fb54442d18p+1;        // pi rounded
constexpr double kHalfPi = 0x1.921fb54442d18p+0;    // pi/2 rounded
constexpr double kQuarterPi = 0x1.921fb54442d18p-1; // pi/4 rounded
constexpr double kThreeQuarterPi = 0x1.2d97c7f3321d2p+1;
constexpr double kMin = DBL_MIN;
constexpr double kDen = 0x1p-1074;  // the smallest subnormal
constexpr double kMax = DBL_MAX;
}  // namespace

const std::vector<BoundaryCase>& boundary_cases() {
  static const std::vector<BoundaryCase> table = {
#include "cr_boundary_cases.inc"
  };
  return table;
}

const std::vector<HardCase>& hard_cases() {
  static const std::vector<HardCase> table = {
#include "cr_hard_cases.inc"
  };
  return table;
}

}  // namespace kalu7_cr
