/* Internal to the library's sources, and included by every geometry source
 * before any function it defines or inlines: keeps each float operation
 * rounded on its own.
 *
 * Contraction is switched off in the source itself, not only by the build's
 * -ffp-contract=off: built by other means (another build system, a
 * command line without the flag), GCC would otherwise fuse a*b + c into one
 * fused multiply-add wherever the target has it (aarch64, ppc64le, s390x,
 * riscv64, x86 with FMA), and clang would within an expression, changing the
 * last bit of dot products, determinants and rotations. The pragma covers
 * every function defined after it in the translation unit, the templates and
 * inline functions of the private headers included afterwards among them.
 * Under GCC it marks those functions with the same options throughout, so
 * they still inline into one another.
 *
 * It also refuses to build where float expressions may be evaluated in a
 * wider format (x87 without SSE, for instance). The library promises
 * bit-exact single-precision results, and excess precision would silently
 * change them. */
#ifndef KALU7_MATH_FP_CHECK_H
#define KALU7_MATH_FP_CHECK_H

#if defined(__clang__)
#pragma clang fp contract(off)
#elif defined(__GNUC__)
#pragma GCC optimize("fp-contract=off")
#endif

#include <cfloat>

#if !defined(FLT_EVAL_METHOD) || FLT_EVAL_METHOD != 0
#if defined(__i386__) || defined(_M_IX86)
#error "excess precision (FLT_EVAL_METHOD != 0): 32-bit x86 computes in the x87 unit unless told otherwise; build the geometry library with -msse2 -mfpmath=sse so that each float and double operation is rounded to its own type"
#else
#error "excess precision (FLT_EVAL_METHOD != 0): the geometry library needs each float and double operation rounded to its own type; use the compiler's flags for SSE or another IEEE unit without wider registers"
#endif
#endif

#if defined(__FAST_MATH__)
#error "the geometry library must not be built with -ffast-math"
#endif

#endif
