// MPFR as the reference for the correctly rounded functions (Linux only).
//
// reference() gives the exact result rounded to binary64 as IEEE 754 defines
// it, subnormal results included: MPFR rounds correctly to 53 bits in an
// exponent range cut to binary64's (emin -1073, emax 1024, so that 2^-1074 and
// DBL_MAX are its extremes), and mpfr_subnormalize then rounds again to the
// subnormal grid, using the first rounding's direction to settle what
// looks like a tie. Rounding a wide result once with mpfr_get_d would round
// twice instead: wrong exactly at a subnormal midpoint.
//
// closeness() says how hard a case is to round: the exact result lies
// 2^-k units in the last place from the nearest midpoint between two
// doubles, and it returns k (capped at kCloseCap, where even 400 bits
// of the result cannot tell the two apart). A lower precision is faster
// and resolves k up to about precision - 60.
#ifndef KALU7_TESTS_MATH_ELEMENTARY_CR_MPFR_H
#define KALU7_TESTS_MATH_ELEMENTARY_CR_MPFR_H

#include "cr_expected.h"

namespace kalu7_cr {

// Results of every function of the group (two for trig).
void reference(Group g, double a, double b, double* out);
double reference(Fn f, double a, double b);

constexpr double kCloseCap = 300;
double closeness(Fn f, double a, double b, long precision = 400);

}  // namespace kalu7_cr

#endif
