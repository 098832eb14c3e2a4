/* Internal to the library's sources: refuse to build where float expressions
 * may be evaluated in a wider format (x87 without SSE, for instance). The
 * library promises bit-exact single-precision results, and excess precision
 * would silently change them. */
#ifndef KALU7_MATH_FP_CHECK_H
#define KALU7_MATH_FP_CHECK_H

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
