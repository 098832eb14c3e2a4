/* Correctly rounded elementary functions in double precision.
 *
 * Index of prototypes
 *   double kalu7_cr_sin(double x)
 *   double kalu7_cr_cos(double x)
 *   void   kalu7_cr_sincos(double x, double *s, double *c)
 *   double kalu7_cr_atan(double x)
 *   double kalu7_cr_atan2(double y, double x)
 *   double kalu7_cr_acos(double x)
 *
 * The names carry the library's prefix: other correctly rounded libraries
 * use plain cr_sin and its kind, and a program may link one of them beside
 * this one.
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
 * NaN results have defined bits, the same on every processor:
 *   - a NaN the function makes itself (sin or cos of an infinity, acos of a
 *     number outside [-1, 1]) is the quiet NaN 0x7ff8000000000000;
 *   - a NaN argument comes back quiet with its sign and payload: its bits
 *     with 0x0008000000000000 set. atan2 returns its first NaN argument, y
 *     before x, made quiet that way; kalu7_cr_sincos gives both outputs by
 *     the same rule.
 *
 * The results do not depend on the caller's floating-point environment: each
 * function computes in the default one (round to nearest, subnormals kept,
 * exceptions masked) whatever rounding direction, flush-to-zero,
 * denormals-are-zero or exception traps the calling thread has set, and
 * gives the thread its control settings back as it found them. Status flags
 * raised during the call stay raised. The test of the environment is one
 * read of the control register per call. On an AMD EPYC, where STMXCSR is
 * slow, kalu7_cr_sin took 13.4 ns against 12.6 ns for its body alone (+6%) and
 * kalu7_cr_atan2 16.4 ns against 15.1 ns (+9%), above a 5% bar; why nothing
 * cheaper serves in ordinary arithmetic is said in <kalu7/math/matrix.h>.
 * On processors with AVX-512 (outside Windows) the ordinary call skips the
 * read: it runs a copy of the fast path whose instructions name their own
 * rounding and raise nothing, which only flush-to-zero and
 * denormals-are-zero can touch; one probe sees those, and the call then
 * (or when the fast path cannot decide) takes the ordinary way (kalu7_cr_atan
 * and kalu7_cr_acos need no probe: their fast paths have no subnormal operand
 * or result for those modes to act on). Such a call raises no status flags.
 *
 * The functions keep no state, allocate nothing, read no locale and never set
 * errno; any thread may call them at any time.
 */
#ifndef KALU7_MATH_ELEMENTARY_H
#define KALU7_MATH_ELEMENTARY_H

#ifdef __cplusplus
extern "C" {
#endif

/* sin(x) and cos(x), x in radians; exact argument reduction for every finite x. */
double kalu7_cr_sin(double x);
double kalu7_cr_cos(double x);

/* Both at once, as kalu7_cr_sin(x) and kalu7_cr_cos(x) would give them.
 * @param[out] s receives sin(x)
 * @param[out] c receives cos(x) */
void kalu7_cr_sincos(double x, double *s, double *c);

/* The arc tangent of x, in [-pi/2, pi/2]. */
double kalu7_cr_atan(double x);

/* The angle of the point (x, y), in [-pi, pi]. */
double kalu7_cr_atan2(double y, double x);

/* The arc cosine of x, in [0, pi]; NaN outside [-1, 1]. */
double kalu7_cr_acos(double x);

#ifdef __cplusplus
}
#endif

#endif
