/* Internal to the library's sources: the arithmetic of the EVEX fast paths.
 *
 * The FMA fast paths are written once, as templates over the type of their
 * working values: double, whose operations are the compiler's (rounded as
 * MXCSR says, raising its flags and traps), and evx here, a double whose
 * every operation is one AVX-512 instruction with embedded rounding to
 * nearest and all exceptions suppressed ({rn-sae}, see fp_env.h). Both
 * instantiations run the same operations in the same order on the same
 * constants, so where the double one is correctly rounded in the default
 * environment, the evx one gives the same bits in any environment that keeps
 * subnormals, without reading MXCSR, and raises nothing.
 *
 * The operations are inline assembly, not the _round_ intrinsics: those need
 * the avx512f target on every function they are inlined through, and the
 * shared templates are also instantiated for double in functions that must
 * run without AVX-512. The assembler takes the instructions whatever the
 * target; only the functions that call the evx instantiations are compiled
 * for AVX-512F (KALU7_ELEM_EVEX_TARGET) and entered only where
 * fp_env::evex_available(). The compiler cannot fold, fuse or replace these
 * operations, and evx converts neither way by itself (from double only by
 * its explicit constructor), so a template that mixes a plain double into
 * its arithmetic fails to compile for evx. An operation on doubles alone (a
 * table entry times a constant, say) would still compile, as a plain
 * instruction: hence the templates wrap every such operand, T(t[4]), and the
 * check of the disassembly below.
 *
 * What is left for the compiler are moves, loads and integer operations on
 * the bits, none of which has a floating-point exception or depends on the
 * rounding control. (objdump -d shows it: every arithmetic, compare and
 * convert instruction of the EVEX functions carries {rn-sae} or {sae}.)
 */
#ifndef KALU7_MATH_ELEMENTARY_EVEX_H
#define KALU7_MATH_ELEMENTARY_EVEX_H

#include "elementary_impl.h"
#include "../fp_env.h"

#if KALU7_FP_ENV_EVEX
#define KALU7_ELEM_HAVE_EVEX_PATH 1
#define KALU7_ELEM_EVEX_TARGET __attribute__((target("avx512f")))
#define KALU7_ELEM_EVEX_INLINE inline __attribute__((always_inline, target("avx512f")))

namespace kalu7_elem {

struct evx {
  double d;
  KALU7_ELEM_INLINE constexpr explicit evx(double v) : d(v) {}
};

// "v": any vector register the function may use (xmm0-31 under AVX-512F).
KALU7_ELEM_INLINE evx operator+(evx a, evx b) {
  double r;
  __asm__("vaddsd %{rn-sae%}, %2, %1, %0" : "=v"(r) : "v"(a.d), "v"(b.d));
  return evx(r);
}
KALU7_ELEM_INLINE evx operator-(evx a, evx b) {
  double r;
  __asm__("vsubsd %{rn-sae%}, %2, %1, %0" : "=v"(r) : "v"(a.d), "v"(b.d));
  return evx(r);
}
KALU7_ELEM_INLINE evx operator*(evx a, evx b) {
  double r;
  __asm__("vmulsd %{rn-sae%}, %2, %1, %0" : "=v"(r) : "v"(a.d), "v"(b.d));
  return evx(r);
}
KALU7_ELEM_INLINE evx operator/(evx a, evx b) {
  double r;
  __asm__("vdivsd %{rn-sae%}, %2, %1, %0" : "=v"(r) : "v"(a.d), "v"(b.d));
  return evx(r);
}
// -a, as the operand of a fused product: fma_(-a, b, c) and fma_(a, b, -c)
// are one instruction each (vfnmadd, vfmsub: the same single rounding of the
// same exact value). Nothing else takes a negated evx.
struct evx_neg {
  double d;  // the value before negation
};
KALU7_ELEM_INLINE evx_neg operator-(evx a) { return {a.d}; }

// a b + c, one rounding.
KALU7_ELEM_INLINE evx fma_(evx a, evx b, evx c) {
  __asm__("vfmadd231sd %{rn-sae%}, %2, %1, %0" : "+v"(c.d) : "v"(a.d), "v"(b.d));
  return c;
}
// -a b + c.
KALU7_ELEM_INLINE evx fma_(evx_neg a, evx b, evx c) {
  __asm__("vfnmadd231sd %{rn-sae%}, %2, %1, %0" : "+v"(c.d) : "v"(a.d), "v"(b.d));
  return c;
}
// a b - c, into a's register: its one use, the exact error of a product
// (g h - m), keeps c = m for later sums and needs a no more, so this form
// saves the copy that the forms into c's register would take.
KALU7_ELEM_INLINE evx fma_(evx a, evx b, evx_neg c) {
  __asm__("vfmsub213sd %{rn-sae%}, %2, %1, %0" : "+v"(a.d) : "v"(b.d), "v"(c.d));
  return a;
}

// The lesser and the greater of a and b (for a, b not NaN), exceptions
// suppressed ({sae}).
KALU7_ELEM_INLINE evx min_(evx a, evx b) {
  double r;
  __asm__("vminsd %{sae%}, %2, %1, %0" : "=v"(r) : "v"(a.d), "v"(b.d));
  return evx(r);
}
KALU7_ELEM_INLINE evx max_(evx a, evx b) {
  double r;
  __asm__("vmaxsd %{sae%}, %2, %1, %0" : "=v"(r) : "v"(a.d), "v"(b.d));
  return evx(r);
}

KALU7_ELEM_INLINE evx sqrt_(evx a) {
  double r;
  __asm__("vsqrtsd %{rn-sae%}, %1, %1, %0" : "=v"(r) : "v"(a.d));
  return evx(r);
}

KALU7_ELEM_INLINE u64 bits_of(evx a) { return bits_of(a.d); }

// The argument x as an evx in a vector register from the start. (Without the
// empty asm, GCC may keep only the integer copy that the range checks read
// and move it back when the arithmetic starts, a round trip on the way from
// argument to result.)
KALU7_ELEM_INLINE evx evx_arg(double x) {
  __asm__("" : "+v"(x));
  return evx(x);
}

// |a|: the sign bit cleared (an and, no exception).
KALU7_ELEM_INLINE evx absval(evx a) { return evx(__builtin_fabs(a.d)); }

KALU7_ELEM_INLINE double value_of(evx a) { return a.d; }

// a == b, compared with exceptions suppressed ({sae}), unordered counting as
// different: the ordered-equal predicate (0) into a mask register, whose
// test sets one flag. (A comparison into the flags would leave equal and
// unordered to two flags, and the compiler two tests and branches.)
KALU7_ELEM_INLINE bool same_(evx a, evx b) {
  bool eq;
  unsigned short mask;
  __asm__("vcmpsd $0, %{sae%}, %3, %2, %1\n\tkortestw %1, %1" : "=@ccnz"(eq), "=&k"(mask) : "v"(a.d), "v"(b.d));
  return eq;
}

// |a| < b for b > 0 normal, on the bits.
KALU7_ELEM_INLINE bool abs_below(evx a, double b) { return (bits_of(a.d) & ~(u64{1} << 63)) < bits_of(b); }

// round_test (elementary_impl.h) in these operations.
KALU7_ELEM_INLINE bool round_test(evx hi, evx lo, evx err, double* out) {
  const evx up = hi + (lo + err);
  const evx down = hi + (lo - err);
  if (!same_(up, down)) return false;
  *out = (hi + lo).d;
  return true;
}

// An EVEX path's answer: the correctly rounded result if ok, else the call
// must go to the ordinary path (special arguments, a failed rounding test,
// flush-to-zero or denormals-are-zero set).
struct evex_result {
  double y;
  bool ok;
};

// r, or no answer where flush-to-zero or denormals-are-zero is set. The EVEX
// paths compute first and probe after (their instructions raise nothing in
// any environment, and an answer under FTZ or DAZ is thrown away), so that
// the probe stays off the way from the argument to the result.
KALU7_ELEM_EVEX_INLINE evex_result answer_if_kept(evex_result r) {
  if (!r.ok || !kalu7_math::fp_env::subnormals_kept()) return {0.0, false};
  return r;
}

// The EVEX fast paths of the correctly rounded functions (only where
// fp_env::evex_available()): the default environment's result, or ok false.
evex_result atan_evex(double x);
evex_result atan2_evex(double y, double x);
evex_result acos_evex(double x);
evex_result sin_evex(double x);
evex_result cos_evex(double x);
bool sincos_evex(double x, double* s, double* c);  // both, or false (s, c untouched)

}  // namespace kalu7_elem

#else
#define KALU7_ELEM_HAVE_EVEX_PATH 0
#endif

namespace kalu7_elem {
// For the double instantiations: the compiler's operations.
KALU7_ELEM_INLINE double sqrt_(double a) { return __builtin_sqrt(a); }
KALU7_ELEM_INLINE bool same_(double a, double b) { return a == b; }
KALU7_ELEM_INLINE double absval(double a) { return __builtin_fabs(a); }
KALU7_ELEM_INLINE double value_of(double a) { return a; }
KALU7_ELEM_INLINE bool abs_below(double a, double b) { return __builtin_fabs(a) < b; }
}  // namespace kalu7_elem

#endif
