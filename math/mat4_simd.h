/* Private to the library's sources and its tests: the 4x4 products,
 * determinants, adjugates and inverses computed four lanes at a time on
 * x86-64, beside the portable bodies that every other processor runs.
 *
 * Each lane does exactly the operations of the portable body for one
 * element, on the same operands, in the same order, each rounded on its
 * own: a packed SSE multiply, add or subtract rounds every lane as the
 * scalar instruction would, so the lanes give the portable body's bits.
 * Nothing here fuses, estimates a reciprocal or reassociates; shuffles only
 * move values. Every operation is written with the portable body's operand
 * order. Only where two NaNs meet can the result differ, in which NaN comes
 * out: x86 returns the first operand's, and the compilers treat sums and
 * products (packed or not) as commutative and swap operands in either body,
 * as they already did between builds of the portable body.
 *
 *   SSE2 (every x86-64):  floats four to a register, doubles two to one
 *   AVX  (chosen per call where the processor has it): doubles four to a
 *                          register, the float product two rows to one, the
 *                          other float operations in the SSE2 lanes with
 *                          AVX's three-operand encoding (no copies, no
 *                          spills); not on Windows, where GCC does not
 *                          align the 32-byte spills of its stack frames
 *   AVX-512 (chosen per call): the same lanes with embedded rounding, which
 *                          needs no environment test (see below)
 *
 * KALU7_MATH_NO_SIMD builds the portable bodies only, on x86-64 too.
 * The tests call every path below directly and compare it with the portable
 * body bit for bit; the public functions pick one (mat4f_mul_body and its
 * siblings) and run it in the default floating-point environment. */
#ifndef KALU7_MATH_MAT4_SIMD_H
#define KALU7_MATH_MAT4_SIMD_H

#include <kalu7/math/types.h>

#include "fp_env.h"

#if (defined(__x86_64__) || defined(_M_X64)) && defined(__GNUC__) && !defined(KALU7_MATH_NO_SIMD)
#define KALU7_MAT4_SSE2 1
#if !defined(_WIN32)
#define KALU7_MAT4_AVX 1
#endif
#if KALU7_FP_ENV_EVEX
#define KALU7_MAT4_EVEX 1
#endif
#endif

namespace kalu7_math {

// The portable bodies: the reference, and what runs without SIMD.
void mat4f_mul_scalar(const mat4f *a, const mat4f *b, mat4f *out);
void mat4d_mul_scalar(const mat4d *a, const mat4d *b, mat4d *out);
float mat4f_determinant_scalar(const mat4f *m);
double mat4d_determinant_scalar(const mat4d *m);
void mat4f_adjugate_scalar(const mat4f *src, mat4f *dst);
void mat4d_adjugate_scalar(const mat4d *src, mat4d *dst);
void mat4f_invert_scalar(const mat4f *src, mat4f *dst);
void mat4d_invert_scalar(const mat4d *src, mat4d *dst);

// What the public functions run, without the environment test: the fastest
// path this processor has.
void mat4f_mul_body(const mat4f *a, const mat4f *b, mat4f *out);
void mat4d_mul_body(const mat4d *a, const mat4d *b, mat4d *out);
float mat4f_determinant_body(const mat4f *m);
double mat4d_determinant_body(const mat4d *m);
void mat4f_adjugate_body(const mat4f *src, mat4f *dst);
void mat4d_adjugate_body(const mat4d *src, mat4d *dst);
void mat4f_invert_body(const mat4f *src, mat4f *dst);
void mat4d_invert_body(const mat4d *src, mat4d *dst);

#if KALU7_MAT4_SSE2
void mat4f_mul_sse2(const mat4f *a, const mat4f *b, mat4f *out);
void mat4d_mul_sse2(const mat4d *a, const mat4d *b, mat4d *out);
float mat4f_determinant_sse2(const mat4f *m);
double mat4d_determinant_sse2(const mat4d *m);
void mat4f_adjugate_sse2(const mat4f *src, mat4f *dst);
void mat4d_adjugate_sse2(const mat4d *src, mat4d *dst);
void mat4f_invert_sse2(const mat4f *src, mat4f *dst);
void mat4d_invert_sse2(const mat4d *src, mat4d *dst);
#endif

// Whether the AVX paths may run here: the processor has AVX and its
// operating system keeps the upper halves of the registers (the compiler's
// runtime checks both, in a constructor of its own that runs before the
// program's; read before that, the answer is no and SSE2 runs, with the same
// bits). One load per call, no state of the library's own.
inline bool mat4_avx_available() {
#if KALU7_MAT4_AVX
  return __builtin_cpu_supports("avx");
#else
  return false;
#endif
}

#if KALU7_MAT4_AVX
// Only where mat4_avx_available().
void mat4f_mul_avx(const mat4f *a, const mat4f *b, mat4f *out);
float mat4f_determinant_avx(const mat4f *m);
void mat4f_adjugate_avx(const mat4f *src, mat4f *dst);
void mat4f_invert_avx(const mat4f *src, mat4f *dst);
void mat4d_mul_avx(const mat4d *a, const mat4d *b, mat4d *out);
double mat4d_determinant_avx(const mat4d *m);
void mat4d_adjugate_avx(const mat4d *src, mat4d *dst);
void mat4d_invert_avx(const mat4d *src, mat4d *dst);
#endif

#if KALU7_MAT4_EVEX
// Where fp_env::evex_available(): the same lanes with every rounding
// operation an AVX-512 instruction that names its rounding (fp_env.h), so
// that they give the default environment's bits in any rounding direction
// and with any exception unmasked, without reading MXCSR. The float product
// takes the whole matrix in one 512-bit register, the double product two
// rows to one. Flush-to-zero and denormals-are-zero still act on those
// instructions: when either is set, each of these runs its *_body in the
// default environment instead, and the body, seeing AVX-512 there, calls
// this same function again. So the public functions and the bodies run one
// compiled copy of this code, and two NaNs that meet give the same NaN
// whichever way a call goes.
void mat4f_mul_evex(const mat4f *a, const mat4f *b, mat4f *out);
void mat4d_mul_evex(const mat4d *a, const mat4d *b, mat4d *out);
float mat4f_determinant_evex(const mat4f *m);
double mat4d_determinant_evex(const mat4d *m);
void mat4f_adjugate_evex(const mat4f *src, mat4f *dst);
void mat4d_adjugate_evex(const mat4d *src, mat4d *dst);
void mat4f_invert_evex(const mat4f *src, mat4f *dst);
void mat4d_invert_evex(const mat4d *src, mat4d *dst);
#endif

}  // namespace kalu7_math

#endif
