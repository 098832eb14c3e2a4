// Calls the public correctly rounded functions on one case and compares
// their bits with the expected results, collecting the misses of a whole
// table or family into one readable failure.
//
//   Checker chk;                       // one per table or family
//   chk.check(group, args, expected);  // every function of the group
//   EXPECT_TRUE(chk.result());         // "3 of 120000 results differ", then the first 20
//
// Results compare bit for bit: -0 and +0 differ, and so do NaNs of other
// bits (the functions define their NaNs' bits; see elementary.h).
#ifndef KALU7_TESTS_MATH_ELEMENTARY_CR_CHECK_H
#define KALU7_TESTS_MATH_ELEMENTARY_CR_CHECK_H

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>

#include "../bits.h"
#include "cr_expected.h"
#include <kalu7/math/elementary.h>

namespace kalu7_cr {

using kalu7_test::double_from_bits;
using kalu7_test::hex_of;

inline std::uint64_t bits(double x) { return kalu7_test::bits_of(x); }

inline bool same_result(double expected, double actual) { return bits(expected) == bits(actual); }

class Checker {
 public:
  explicit Checker(std::size_t shown = 20) : shown_(shown) {}

  // Checks every function of the group on the arguments (y, x for atan2):
  // trig checks kalu7_cr_sin, kalu7_cr_cos and both results of kalu7_cr_sincos against
  // expected[0] (sine) and expected[1] (cosine).
  void check(Group g, double a, double b, const double* expected, const char* note = nullptr) {
    ++cases_;
    switch (g) {
      case Group::trig: {
        one("kalu7_cr_sin", a, b, false, expected[0], kalu7_cr_sin(a), note);
        one("kalu7_cr_cos", a, b, false, expected[1], kalu7_cr_cos(a), note);
        double s = 0, c = 0;
        kalu7_cr_sincos(a, &s, &c);
        one("kalu7_cr_sincos(sin)", a, b, false, expected[0], s, note);
        one("kalu7_cr_sincos(cos)", a, b, false, expected[1], c, note);
        break;
      }
      case Group::atan: one("kalu7_cr_atan", a, b, false, expected[0], kalu7_cr_atan(a), note); break;
      case Group::atan2: one("kalu7_cr_atan2", a, b, true, expected[0], kalu7_cr_atan2(a, b), note); break;
      case Group::acos: one("kalu7_cr_acos", a, b, false, expected[0], kalu7_cr_acos(a), note); break;
    }
  }

  // Checks one function; sin and cos also through kalu7_cr_sincos.
  void check(Fn f, double a, double b, double expected, const char* note = nullptr) {
    ++cases_;
    double s = 0, c = 0;
    switch (f) {
      case Fn::sin:
        one("kalu7_cr_sin", a, b, false, expected, kalu7_cr_sin(a), note);
        kalu7_cr_sincos(a, &s, &c);
        one("kalu7_cr_sincos(sin)", a, b, false, expected, s, note);
        break;
      case Fn::cos:
        one("kalu7_cr_cos", a, b, false, expected, kalu7_cr_cos(a), note);
        kalu7_cr_sincos(a, &s, &c);
        one("kalu7_cr_sincos(cos)", a, b, false, expected, c, note);
        break;
      case Fn::atan: one("kalu7_cr_atan", a, b, false, expected, kalu7_cr_atan(a), note); break;
      case Fn::atan2: one("kalu7_cr_atan2", a, b, true, expected, kalu7_cr_atan2(a, b), note); break;
      case Fn::acos: one("kalu7_cr_acos", a, b, false, expected, kalu7_cr_acos(a), note); break;
    }
  }

  std::size_t cases() const { return cases_; }
  std::size_t misses() const { return misses_; }

  ::testing::AssertionResult result() const {
    if (misses_ == 0) return ::testing::AssertionSuccess();
    ::testing::AssertionResult r = ::testing::AssertionFailure();
    r << misses_ << " results differ (" << cases_ << " cases)" << log_.str();
    if (misses_ > shown_) r << "\n  ... and " << (misses_ - shown_) << " more";
    return r;
  }

 private:
  void one(const char* fn, double a, double b, bool two, double expected, double actual, const char* note) {
    if (same_result(expected, actual)) return;
    if (++misses_ > shown_) return;
    log_ << "\n  " << fn << "(" << hex_of(a);
    if (two) log_ << ", " << hex_of(b);
    log_ << ") = " << hex_of(actual) << ", expected " << hex_of(expected);
    if (note) log_ << "  (" << note << ")";
  }

  std::size_t shown_;
  std::size_t cases_ = 0;
  std::size_t misses_ = 0;
  std::ostringstream log_;
};

// The six functions of one evaluation path (the portable one, the FMA one,
// the unguarded bodies, a copy built another way), for the tests that run
// each path on its own.
struct Paths {
  const char* name;
  double (*sin)(double);
  double (*cos)(double);
  void (*sincos)(double, double*, double*);
  double (*atan)(double);
  double (*atan2)(double, double);
  double (*acos)(double);
};

}  // namespace kalu7_cr

#endif
