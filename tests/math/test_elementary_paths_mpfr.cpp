// Each path of the elementary functions against MPFR on its own. The public
// functions take the FMA path where the processor has it, so the other tests
// of this program check only that one here; this checks the portable path, the
// one every processor without FMA runs, against MPFR as well (and the FMA
// path beside it), on seeded random arguments of the usual ranges. Results
// are compared as bits; a NaN matches any NaN.
#include <gtest/gtest.h>

// <cstdint> and <cstdio> before mpfr.h: they make it declare its intmax_t and
// FILE functions.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <utility>

#include <mpfr.h>

#include "../../math/elementary_paths.h"
#include "bits.h"

namespace {

using kalu7_test::bits_of;
using kalu7_test::double_from_bits;
using kalu7_test::hex_of;

// The correctly rounded double of f(args), subnormals included.
class Mpfr {
 public:
  Mpfr() {
    mpfr_set_emin(-1073);
    mpfr_set_emax(1024);
    mpfr_inits2(53, a_, b_, r_, static_cast<mpfr_ptr>(nullptr));
  }
  ~Mpfr() { mpfr_clears(a_, b_, r_, static_cast<mpfr_ptr>(nullptr)); }
  Mpfr(const Mpfr&) = delete;
  Mpfr& operator=(const Mpfr&) = delete;

  double unary(int (*f)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t), double x) {
    mpfr_set_d(a_, x, MPFR_RNDN);
    return finish(f(r_, a_, MPFR_RNDN));
  }
  double atan2(double y, double x) {
    mpfr_set_d(a_, y, MPFR_RNDN);
    mpfr_set_d(b_, x, MPFR_RNDN);
    return finish(mpfr_atan2(r_, a_, b_, MPFR_RNDN));
  }

 private:
  double finish(int t) {
    mpfr_subnormalize(r_, t, MPFR_RNDN);
    return mpfr_get_d(r_, MPFR_RNDN);
  }
  mpfr_t a_, b_, r_;
};

// Mismatches of one function on one path, the first few spelled out.
class Tally {
 public:
  explicit Tally(std::string what) : what_(std::move(what)) {}
  void check(double got, double want, double y, double x) {
    ++count_;
    if ((got != got && want != want) || bits_of(got) == bits_of(want)) return;
    if (++bad_ <= 6) msg_ << "\n  " << what_ << "(" << hex_of(y) << ", " << hex_of(x) << ") = " << hex_of(got) << ", want " << hex_of(want);
  }
  ::testing::AssertionResult result() const {
    if (bad_ == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << bad_ << " of " << count_ << " differ:" << msg_.str();
  }

 private:
  std::string what_;
  long count_ = 0, bad_ = 0;
  std::ostringstream msg_;
};

double any_finite(std::mt19937_64& g) {
  for (;;) {
    const double x = double_from_bits(g());
    if (std::isfinite(x)) return x;
  }
}

double with_exponent(std::mt19937_64& g, int lo, int hi) {
  const int e = std::uniform_int_distribution<int>(lo, hi)(g);
  const double x = std::ldexp(1.0 + static_cast<double>(g() >> 12) * 0x1p-52, e);
  return (g() & 1) ? -x : x;
}

constexpr int N = 20000;

// Runs check(path_name, function set) for the portable path and, where this
// processor has it, for the FMA path.
struct unary_paths {
  double (*sin)(double);
  double (*cos)(double);
  double (*atan)(double);
  double (*acos)(double);
  double (*atan2)(double, double);
};

template <class Body>
void for_each_path(Body body) {
  namespace e = kalu7_elem;
  body("portable", unary_paths{e::sin_portable, e::cos_portable, e::atan_portable, e::acos_portable, e::atan2_portable});
  if (e::fma_available()) body("fma", unary_paths{e::sin_fma, e::cos_fma, e::atan_fma, e::acos_fma, e::atan2_fma});
}

TEST(ElementaryPathsMpfr, EachPathIsCorrectlyRounded) {
  Mpfr ref;
  for_each_path([&](const char* path, const unary_paths& f) {
    std::mt19937_64 g(777);
    const std::string p = std::string(" ") + path;
    Tally ts("sin" + p), tc("cos" + p), ta("atan" + p), tac("acos" + p), t2("atan2" + p);
    std::uniform_real_distribution<double> u7(-7.0, 7.0), u10(-10.0, 10.0), u1(-1.0, 1.0);
    for (int i = 0; i < N; ++i) {
      for (double x : {u7(g), any_finite(g), with_exponent(g, 20, 1023), with_exponent(g, -30, -1)}) {
        ts.check(f.sin(x), ref.unary(mpfr_sin, x), 0.0, x);
        tc.check(f.cos(x), ref.unary(mpfr_cos, x), 0.0, x);
      }
      for (double x : {u10(g), u1(g), any_finite(g), with_exponent(g, -30, 60)}) {
        ta.check(f.atan(x), ref.unary(mpfr_atan, x), 0.0, x);
      }
      const double e = std::ldexp(static_cast<double>(g() >> 11), -53 - static_cast<int>(g() % 40));
      for (double x : {u1(g), with_exponent(g, -60, -1), 1.0 - e, -1.0 + e}) {
        tac.check(f.acos(x), ref.unary(mpfr_acos, x), 0.0, x);
      }
      const int k = std::uniform_int_distribution<int>(-1000, 1000)(g);
      const double ys[] = {u10(g), any_finite(g), with_exponent(g, k - 60, k + 60), with_exponent(g, -1074, -1000)};
      const double xs[] = {u10(g), any_finite(g), with_exponent(g, k - 3, k + 3), with_exponent(g, -5, 5)};
      for (int j = 0; j < 4; ++j) {
        t2.check(f.atan2(ys[j], xs[j]), ref.atan2(ys[j], xs[j]), ys[j], xs[j]);
        t2.check(f.atan2(xs[j], ys[j]), ref.atan2(xs[j], ys[j]), xs[j], ys[j]);
      }
    }
    EXPECT_TRUE(ts.result());
    EXPECT_TRUE(tc.result());
    EXPECT_TRUE(ta.result());
    EXPECT_TRUE(tac.result());
    EXPECT_TRUE(t2.result());
  });
}

}  // namespace
