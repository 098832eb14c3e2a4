/* Internal to the library's sources and its tests: the two paths of the
 * correctly rounded elementary functions. Not installed.
 *
 * Each function exists twice: a portable path, which forms its exact
 * products by Dekker's splitting and runs on any x86-64, and an FMA path,
 * which may run only where fma_available() says so. The FMA paths are fast
 * paths of their own (a table value plus a correction in plain FMA
 * arithmetic, with error bounds proved for that arithmetic); when their
 * rounding test cannot decide they hand over to the same second phase and
 * accurate path as the portable one, where FMA only forms exact products
 * (mul_exact in elementary_impl.h). The *_unguarded functions choose between
 * them at every call. Both are correctly rounded, so the two give the same
 * bits for every argument; the tests check that by calling each path here
 * directly and against MPFR.
 *
 * Every function here computes in the floating-point environment it finds
 * and gives the correctly rounded result only in the default one (round to
 * nearest, subnormals kept); in any other it still reads no table outside
 * its rows, converts nothing out of range and ends, but its bits may be
 * wrong. The public kalu7_cr_* functions are *_unguarded run in the default
 * environment (fp_env.h); the geometry library calls *_unguarded directly
 * (trig.h), from public functions that have set that environment already.
 */
#ifndef KALU7_MATH_ELEMENTARY_PATHS_H
#define KALU7_MATH_ELEMENTARY_PATHS_H

#if defined(__x86_64__) || defined(__i386__)
#define KALU7_ELEM_HAVE_FMA_PATH 1
#define KALU7_ELEM_FMA_TARGET __attribute__((target("fma")))
#else
#define KALU7_ELEM_HAVE_FMA_PATH 0
#define KALU7_ELEM_FMA_TARGET
#endif

namespace kalu7_elem {

// Whether this processor executes FMA and its operating system keeps the AVX
// state that the instruction's encoding uses (the compiler's runtime checks
// both). The runtime (libgcc or compiler-rt, linked into every program, shared
// object and DLL that carries the library) fills its feature word in a
// constructor of its own, which runs before the program's; read before that,
// the word is zero and the portable path runs, with the same results. Reading
// it costs one load per call and keeps no state of the library's own.
inline bool fma_available() {
#if KALU7_ELEM_HAVE_FMA_PATH
  return __builtin_cpu_supports("fma");
#else
  return false;
#endif
}

double sin_portable(double x);
double cos_portable(double x);
void sincos_portable(double x, double* s, double* c);
double atan_portable(double x);
double atan2_portable(double y, double x);
double acos_portable(double x);

// The FMA path where fma_available(), else the portable one.
double sin_unguarded(double x);
double cos_unguarded(double x);
void sincos_unguarded(double x, double* s, double* c);
double atan_unguarded(double x);
double atan2_unguarded(double y, double x);
double acos_unguarded(double x);

// Only where fma_available().
double sin_fma(double x);
double cos_fma(double x);
void sincos_fma(double x, double* s, double* c);
double atan_fma(double x);
double atan2_fma(double y, double x);
double acos_fma(double x);

}  // namespace kalu7_elem

#endif
