#include "cr_tables.h"

#include <cfloat>
#include <cmath>

namespace kalu7_cr {

namespace {
constexpr double kInf = HUGE_VAL;
const double kNan = std::nan("");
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
