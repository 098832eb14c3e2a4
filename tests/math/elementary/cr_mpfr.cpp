#include "cr_mpfr.h"

#include <mpfr.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace kalu7_cr {

namespace {

// MPFR's exponent range cut to binary64's for the lifetime of the object.
class Binary64Range {
 public:
  Binary64Range() : emin_(mpfr_get_emin()), emax_(mpfr_get_emax()) {
    mpfr_set_emin(-1073);
    mpfr_set_emax(1024);
  }
  ~Binary64Range() {
    mpfr_set_emin(emin_);
    mpfr_set_emax(emax_);
  }
  Binary64Range(const Binary64Range&) = delete;
  Binary64Range& operator=(const Binary64Range&) = delete;

 private:
  mpfr_exp_t emin_, emax_;
};

struct Num {
  explicit Num(mpfr_prec_t p) { mpfr_init2(v, p); }
  ~Num() { mpfr_clear(v); }
  Num(const Num&) = delete;
  Num& operator=(const Num&) = delete;
  mpfr_t v;
};

// Evaluates f into y (whatever y's precision) with round to nearest and
// returns MPFR's ternary value.
int evaluate(Fn f, mpfr_t y, double a, double b) {
  Num x(53), x2(53);
  mpfr_set_d(x.v, a, MPFR_RNDN);
  mpfr_set_d(x2.v, b, MPFR_RNDN);
  switch (f) {
    case Fn::sin: return mpfr_sin(y, x.v, MPFR_RNDN);
    case Fn::cos: return mpfr_cos(y, x.v, MPFR_RNDN);
    case Fn::atan: return mpfr_atan(y, x.v, MPFR_RNDN);
    case Fn::atan2: return mpfr_atan2(y, x.v, x2.v, MPFR_RNDN);
    case Fn::acos: return mpfr_acos(y, x.v, MPFR_RNDN);
  }
  return 0;
}

// mpfr_sin_cos packs both ternary values into one: 0 exact, 1 above, 2 below.
int unpack_ternary(int t) { return t == 0 ? 0 : t == 1 ? 1 : -1; }

// MPFR's NaN has no bits of its own to compare: a NaN result becomes the
// NaN the functions promise for the arguments.
double promised_nan(Group g, double a, double b) {
  const std::uint64_t u = nan_result_bits(g, a, b);
  double d;
  std::memcpy(&d, &u, sizeof d);
  return d;
}

}  // namespace

double reference(Fn f, double a, double b) {
  Binary64Range range;
  Num y(53);
  int t = evaluate(f, y.v, a, b);
  if (mpfr_nan_p(y.v)) return promised_nan(fn_group(f), a, b);
  t = mpfr_subnormalize(y.v, t, MPFR_RNDN);
  return mpfr_get_d(y.v, MPFR_RNDN);
}

void reference(Group g, double a, double b, double* out) {
  switch (g) {
    case Group::trig: {
      Binary64Range range;
      Num x(53), s(53), c(53);
      mpfr_set_d(x.v, a, MPFR_RNDN);
      const int t = mpfr_sin_cos(s.v, c.v, x.v, MPFR_RNDN);
      mpfr_subnormalize(s.v, unpack_ternary(t & 3), MPFR_RNDN);
      mpfr_subnormalize(c.v, unpack_ternary(t >> 2), MPFR_RNDN);
      out[0] = mpfr_nan_p(s.v) ? promised_nan(g, a, b) : mpfr_get_d(s.v, MPFR_RNDN);
      out[1] = mpfr_nan_p(c.v) ? promised_nan(g, a, b) : mpfr_get_d(c.v, MPFR_RNDN);
      return;
    }
    case Group::atan: out[0] = reference(Fn::atan, a, b); return;
    case Group::atan2: out[0] = reference(Fn::atan2, a, b); return;
    case Group::acos: out[0] = reference(Fn::acos, a, b); return;
  }
}

double closeness(Fn f, double a, double b, long precision) {
  // MPFR's default exponent range here: the distance from the midpoint may
  // be far below binary64's smallest number.
  const auto kPrec = static_cast<mpfr_prec_t>(precision);
  Num y(kPrec);
  evaluate(f, y.v, a, b);
  if (!mpfr_number_p(y.v) || mpfr_zero_p(y.v)) return kCloseCap;
  // The unit in the last place of a double in y's binade (MPFR's exponent:
  // y = m * 2^e with 1/2 <= |m| < 1), never below the subnormal spacing.
  const long e = static_cast<long>(mpfr_get_exp(y.v));
  const long ulp_exp = e - 53 < -1074 ? -1074 : e - 53;
  Num t(kPrec), fl(kPrec);
  mpfr_abs(t.v, y.v, MPFR_RNDN);
  mpfr_mul_2si(t.v, t.v, -ulp_exp, MPFR_RNDN);  // |y| in ulps, exact
  mpfr_floor(fl.v, t.v);
  mpfr_sub(t.v, t.v, fl.v, MPFR_RNDN);  // fraction, exact
  mpfr_sub_d(t.v, t.v, 0.5, MPFR_RNDN);
  mpfr_abs(t.v, t.v, MPFR_RNDN);
  if (mpfr_zero_p(t.v)) return kCloseCap;
  mpfr_log2(t.v, t.v, MPFR_RNDN);
  const double k = -mpfr_get_d(t.v, MPFR_RNDN);
  return k > kCloseCap ? kCloseCap : k;
}

}  // namespace kalu7_cr
