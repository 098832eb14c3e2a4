// Each path of the elementary functions against MPFR on its own. The public
// functions take the FMA path where the processor has it, so the other MPFR
// tests check only that one here; these check the portable path, the one every
// processor without FMA runs, and the FMA path beside it, on the random
// families of the elementary tests (a part of each), their special values and
// their hard-to-round cases. Results compare as bits, NaNs included.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "../../math/elementary/elementary_paths.h"
#include "cr_cases.h"
#include "cr_check.h"
#include "cr_mpfr.h"
#include "cr_tables.h"

namespace {

using namespace kalu7_cr;

// The share of each family run here (the public functions get all of it
// elsewhere; less under the sanitizers); KALU7_CR_SCALE from the environment
// multiplies it.
#ifndef KALU7_PATHS_SCALE
#define KALU7_PATHS_SCALE 0.25
#endif
double paths_scale() {
  double s = KALU7_PATHS_SCALE;
  if (const char* env = std::getenv("KALU7_CR_SCALE")) {
    const double v = std::atof(env);
    if (v > 0) s *= v;
  }
  return s;
}

std::vector<Paths> paths_here() {
  namespace e = kalu7_elem;
  std::vector<Paths> v = {{"portable", e::sin_portable, e::cos_portable, e::sincos_portable, e::atan_portable,
                          e::atan2_portable, e::acos_portable}};
  if (e::fma_available()) {
    v.push_back({"fma", e::sin_fma, e::cos_fma, e::sincos_fma, e::atan_fma, e::atan2_fma, e::acos_fma});
  }
  return v;
}

// Mismatches of one path, the first few spelled out.
class PathChecker {
 public:
  explicit PathChecker(const Paths& p) : p_(p) {}
  void check(Fn f, double a, double b, double want) {
    ++count_;
    switch (f) {
      case Fn::sin: {
        one("sin", a, b, want, p_.sin(a));
        double s, c;
        p_.sincos(a, &s, &c);
        one("sincos(sin)", a, b, want, s);
        break;
      }
      case Fn::cos: {
        one("cos", a, b, want, p_.cos(a));
        double s, c;
        p_.sincos(a, &s, &c);
        one("sincos(cos)", a, b, want, c);
        break;
      }
      case Fn::atan: one("atan", a, b, want, p_.atan(a)); break;
      case Fn::atan2: one("atan2", a, b, want, p_.atan2(a, b)); break;
      case Fn::acos: one("acos", a, b, want, p_.acos(a)); break;
    }
  }
  long count() const { return count_; }
  ::testing::AssertionResult result() const {
    if (bad_ == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << p_.name << " path: " << bad_ << " of " << count_ << " differ:" << log_.str();
  }

 private:
  void one(const char* fn, double a, double b, double want, double got) {
    if (same_result(want, got)) return;
    if (++bad_ <= 10) log_ << "\n  " << fn << "(" << hex_of(a) << ", " << hex_of(b) << ") = " << hex_of(got) << ", want " << hex_of(want);
  }
  const Paths& p_;
  long count_ = 0, bad_ = 0;
  std::ostringstream log_;
};

// The functions of a group, as Fn.
std::vector<Fn> fns_of(Group g) {
  switch (g) {
    case Group::trig: return {Fn::sin, Fn::cos};
    case Group::atan: return {Fn::atan};
    case Group::atan2: return {Fn::atan2};
    case Group::acos: return {Fn::acos};
  }
  return {};
}

TEST(ElementaryPathsMpfr, EachPathOnTheRandomFamilies) {
  const std::vector<Paths> ps = paths_here();
  std::vector<PathChecker> chk(ps.begin(), ps.end());
  const double scale = paths_scale();
  for (const Family& f : families()) {
    const std::vector<Fn> fns = fns_of(f.group);
    double ref[2];
    for (const Case& c : draw_cases(f, family_size(f, scale))) {
      reference(f.group, c.a, c.b, ref);
      for (PathChecker& k : chk) {
        for (std::size_t j = 0; j < fns.size(); ++j) k.check(fns[j], c.a, c.b, ref[j]);
      }
    }
  }
  for (std::size_t i = 0; i < chk.size(); ++i) {
    EXPECT_TRUE(chk[i].result());
    std::printf("%s path: %ld results against MPFR\n", ps[i].name, chk[i].count());
  }
}

TEST(ElementaryPathsMpfr, EachPathOnTheSpecialAndHardCases) {
  const std::vector<Paths> ps = paths_here();
  for (const Paths& p : ps) {
    PathChecker k(p);
    for (const BoundaryCase& c : boundary_cases()) k.check(c.fn, c.a, c.b, c.expected);
    for (const HardCase& c : hard_cases()) {
      k.check(c.fn, double_from_bits(c.a), double_from_bits(c.b), double_from_bits(c.expected));
    }
    EXPECT_TRUE(k.result());
  }
}

}  // namespace
