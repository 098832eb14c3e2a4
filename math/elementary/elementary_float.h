/* Private to the library's sources (not installed): the sines, cosines, arc
 * tangents and arc cosines whose double result the geometry library rounds
 * straight to float.
 *
 * Every function returns exactly the bits of the correctly rounded double
 * function rounded to float, which is how the single-precision operations
 * define their results:
 *   sin_float(x)           == (float)kalu7_cr_sin(x)
 *   cos_float(x)           == (float)kalu7_cr_cos(x)
 *   sincos_float(x, s, c)  sets *s = (float)kalu7_cr_sin(x), *c = (float)kalu7_cr_cos(x)
 *   sincos3_float(x0, x1, x2, s, c)  sincos_float(xl, s + l, c + l) for l = 0, 1, 2
 *   atan2_float(y, x)      == (float)kalu7_cr_atan2(y, x)
 *   acos_clamped_float(x)  == (float)kalu7_cr_acos(x held to [-1, 1])
 * for every argument, NaN and infinities included. That is a double rounding,
 * not always the float nearest the exact value, and it is reproduced as it
 * is. They are faster because a float result needs far fewer correct bits
 * than a double: a short evaluation in plain double arithmetic, with a proven
 * error bound, decides the float almost always; when it cannot, or outside
 * the fast paths' domains, the kalu7_cr_* function's body itself gives the result
 * (*_unguarded, elementary_paths.h).
 *
 * Like those bodies they compute in the floating-point environment they
 * find: the geometry library's public functions call them after setting the
 * default one. In another environment their bits may be wrong, but they
 * still read no table outside its rows and convert nothing out of range.
 *
 * The *_fast functions are the fast paths alone: they return true and store
 * the float when the bound proves it, false when the caller must take the
 * kalu7_cr_* function. The tests count those. */
#ifndef KALU7_MATH_ELEMENTARY_FLOAT_H
#define KALU7_MATH_ELEMENTARY_FLOAT_H

namespace kalu7_elem {

float sin_float(double x);
float cos_float(double x);
void sincos_float(double x, float* s, float* c);
// The three angles' shortcuts evaluated together, in SIMD lanes where the
// processor has them (one reduction and one polynomial evaluation for all);
// a lane whose rounding test fails takes the slow path alone.
void sincos3_float(double x0, double x1, double x2, float s[3], float c[3]);
// The slow path of the lanes that the fast evaluation left undecided: done
// holds a lane's decided sine in bit l and its decided cosine in bit 3 + l
// (elementary_sincos_lanes.h); the other floats of s and c are replaced by
// the correctly rounded functions' results rounded to float.
[[gnu::cold]] void sincos3_float_finish(double x0, double x1, double x2, unsigned done, float s[3], float c[3]);
float atan2_float(float y, float x);
float acos_clamped_float(float x);

bool sin_float_fast(double x, float* out);
bool cos_float_fast(double x, float* out);
// Bit 0 of the result: *s was set; bit 1: *c was set.
unsigned sincos_float_fast(double x, float* s, float* c);
// Lane l's two bits of sincos_float_fast in bits 2l and 2l + 1; each lane's
// bits, and its floats where they are set, are those of sincos_float_fast.
unsigned sincos3_float_fast(double x0, double x1, double x2, float s[3], float c[3]);
// For the tests: each way of evaluating the three lanes that this build has,
// called directly (sincos3_float_fast picks the best one available).
enum class sincos_lanes { scalar, sse2, avx, evex };
bool sincos3_lanes_available(sincos_lanes kind);
unsigned sincos3_float_fast_on(sincos_lanes kind, double x0, double x1, double x2, float s[3], float c[3]);
bool atan2_float_fast(float y, float x, float* out);
bool acos_clamped_float_fast(float x, float* out);

}  // namespace kalu7_elem

#endif
