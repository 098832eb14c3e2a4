/* Private to the library's sources: the one place where the geometry library
 * takes its sines, cosines, arc tangents and arc cosines.
 *
 * The double-precision functions sin_d, cos_d, atan_d, atan2_d and acos_d
 * are the only calls of elementary functions in the library; every
 * operation, float or double, reaches them through this header, so what
 * evaluates them is decided here and nowhere else. The float operations
 * widen their argument to double, evaluate in double and round the result to
 * float once (sin_f, cos_f, sincos_f, sincos3_f, atan2_f, acos_clamped_f, sqrt_f); those
 * that round a double function's result to float take it from
 * elementary_float.h, which gives exactly the same bits as rounding the kalu7_cr_*
 * result, faster.
 *
 * They are the library's own correctly rounded functions, never the C
 * library's: C runtimes differ in the last bit (and for huge arguments in
 * every bit), so only the exactly rounded result gives the same bits on
 * every platform, compiler and runtime. Square root is IEEE's correctly
 * rounded operation everywhere and stays the standard one.
 *
 * The geometry's public functions set the default floating-point
 * environment before they compute (fp_env.h), so these call the functions'
 * bodies directly (*_unguarded, elementary_paths.h) rather than the public
 * kalu7_cr_*, which would read the control register once more on every call. */
#ifndef KALU7_MATH_TRIG_H
#define KALU7_MATH_TRIG_H

#include <cmath>

#include "elementary_float.h"
#include "elementary_paths.h"

namespace kalu7_math {

inline double sin_d(double x) { return kalu7_elem::sin_unguarded(x); }
inline double cos_d(double x) { return kalu7_elem::cos_unguarded(x); }
inline double atan_d(double x) { return kalu7_elem::atan_unguarded(x); }
inline double atan2_d(double y, double x) { return kalu7_elem::atan2_unguarded(y, x); }
inline double acos_d(double x) { return kalu7_elem::acos_unguarded(x); }

inline float sqrt_f(float x) { return static_cast<float>(std::sqrt(static_cast<double>(x))); }
// (float)sin_d(x), (float)cos_d(x) and (float)atan2_d(y, x), to the bit.
inline float sin_f(float x) { return kalu7_elem::sin_float(static_cast<double>(x)); }
inline float cos_f(float x) { return kalu7_elem::cos_float(static_cast<double>(x)); }
inline float atan2_f(float y, float x) { return kalu7_elem::atan2_float(y, x); }
// Both of one angle at once: *s = sin_f(x), *c = cos_f(x).
inline void sincos_f(float x, float *s, float *c) { kalu7_elem::sincos_float(static_cast<double>(x), s, c); }
// Three angles at once, each as sincos_f: s[l] = sin_f(xl), c[l] = cos_f(xl).
inline void sincos3_f(float x0, float x1, float x2, float s[3], float c[3]) {
  kalu7_elem::sincos3_float(static_cast<double>(x0), static_cast<double>(x1), static_cast<double>(x2), s, c);
}
// The same for a double angle: *s = (float)sin_d(x), *c = (float)cos_d(x).
inline void sincos_d_to_f(double x, float *s, float *c) { kalu7_elem::sincos_float(x, s, c); }

// Arc cosine with its argument held to [-1, 1]. A cosine computed from
// rounded components can land just outside: the normalised w of a
// quaternion whose squared norm is subnormal rounds above 1 (for
// (0, 0, 0, 3.85868144e-22) it does), and unclamped, a valid rotation would
// come out as a NaN angle. Arguments already inside the range are untouched
// and a NaN stays a NaN.
inline double acos_clamped(double c) {
  if (c > 1.0) c = 1.0;
  if (c < -1.0) c = -1.0;
  return acos_d(c);
}

// (float)acos_clamped(x) of a float x, to the bit.
inline float acos_clamped_f(float x) { return kalu7_elem::acos_clamped_float(x); }

}  // namespace kalu7_math

#endif
