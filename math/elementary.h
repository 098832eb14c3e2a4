/* Correctly rounded elementary functions in double precision.
 *
 * Index of prototypes
 *   double cr_sin(double x)              double cr_cos(double x)
 *   void   cr_sincos(double x, double *s, double *c)
 *   double cr_atan(double x)             double cr_atan2(double y, double x)
 *   double cr_acos(double x)
 *
 * Every function returns the exact mathematical result rounded to the nearest
 * double, ties to even, for every double argument: the same bits on every
 * platform, compiler and C runtime. The geometry library evaluates its sines,
 * cosines, arc tangents and arc cosines with these, never with the C library's.
 *
 * Special values follow C's Annex F: the sign of a zero argument is kept by
 * sin, atan and atan2's first argument; sin and cos of an infinity, acos
 * outside [-1, 1] and every NaN argument give NaN.
 *
 * The functions keep no state, allocate nothing, read no locale and never set
 * errno; any thread may call them at any time. They assume the default
 * floating-point environment (round to nearest).
 */
#ifndef KALU7_MATH_ELEMENTARY_H
#define KALU7_MATH_ELEMENTARY_H

#ifdef __cplusplus
extern "C" {
#endif

/* sin(x) and cos(x), x in radians; exact argument reduction for every finite x. */
double cr_sin(double x);
double cr_cos(double x);

/* Both at once, as cr_sin(x) and cr_cos(x) would give them.
 * @param[out] s receives sin(x)
 * @param[out] c receives cos(x) */
void cr_sincos(double x, double *s, double *c);

/* The arc tangent of x, in [-pi/2, pi/2]. */
double cr_atan(double x);

/* The angle of the point (x, y), in [-pi, pi]. */
double cr_atan2(double y, double x);

/* The arc cosine of x, in [0, pi]; NaN outside [-1, 1]. */
double cr_acos(double x);

#ifdef __cplusplus
}
#endif

#endif
