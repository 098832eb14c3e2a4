/* Private to the library's sources: every public function computes in the
 * default floating-point environment, whatever the calling thread has set.
 *
 * A 3D host routinely runs its threads with flush-to-zero and
 * denormals-are-zero, sometimes with another rounding direction or with
 * exceptions unmasked, and a library cannot choose its caller's
 * environment. The library's results are defined to the bit in the default
 * one (round to nearest, subnormals kept, exceptions masked), so each public
 * function reads the control register once and, only when it differs from
 * the default, sets the default for the duration of the call and gives the
 * caller's control settings back afterwards. Status flags raised during the
 * call stay raised, as they would had the caller computed the same thing.
 *
 *   x86 (SSE)    MXCSR: rounding control, FTZ, DAZ and the exception masks
 *   aarch64      FPCR:  rounding mode, FZ, FZ16, DN, AH/FIZ/NEP, trap enables
 *   32-bit Arm   FPSCR: rounding mode, FZ, DN, trap enables
 *   wasm         nothing to do: WebAssembly has one environment only
 *   elsewhere    <cfenv>'s rounding direction, the only control C exposes
 *
 * The ordinary path costs one read of the control register, a compare and
 * a jump to the body, of which there is one copy for both paths. The other
 * path is out of line, so it costs nothing while it is not taken. Where
 * the processor has AVX-512, a body written in instructions that name their
 * own rounding needs no read at all (KALU7_FP_ENV_EVEX below).
 */
#ifndef KALU7_MATH_FP_ENV_H
#define KALU7_MATH_FP_ENV_H

#include <cstdint>
#include <type_traits>

#if defined(__wasm__)
#define KALU7_FP_ENV_NONE 1
#elif defined(__SSE2__) || defined(__x86_64__) || defined(_M_X64)
#define KALU7_FP_ENV_MXCSR 1
#include <immintrin.h>
#elif defined(__aarch64__)
#define KALU7_FP_ENV_FPCR 1
#elif defined(__arm__) && defined(__ARM_FP)
#define KALU7_FP_ENV_FPSCR 1
#else
#define KALU7_FP_ENV_FENV 1
#include <cfenv>
#endif

namespace kalu7_math {
namespace fp_env {

// A compiler barrier: the optimiser must assume that memory may change here,
// so no load is moved above it and no store below it.
inline void memory_barrier() { __asm__ __volatile__("" ::: "memory"); }

// Makes v look like a value produced at this point of the program: nothing
// computed from it can be computed before. Arithmetic on values held in
// registers may otherwise be moved across a change of the control register,
// which the compiler does not see as touching floating point.
template <typename T>
inline void opaque(T &v) {
  __asm__ __volatile__("" : "+m"(v) : : "memory");
}

#if KALU7_FP_ENV_MXCSR
using word = std::uint32_t;
// Bits 0-5 are the sticky status flags; the rest is control.
constexpr word STATUS = 0x3f;
// Round to nearest, no FTZ (bit 15), no DAZ (bit 6), all six exceptions masked.
constexpr word DEFAULT_CONTROL = 0x1f80;
inline word read() { return _mm_getcsr(); }
inline bool is_default(word w) { return (w & ~STATUS) == DEFAULT_CONTROL; }
inline void enter_default(word caller) {
  memory_barrier();
  _mm_setcsr(DEFAULT_CONTROL | (caller & STATUS));
  memory_barrier();
}
inline void leave(word caller) {
  memory_barrier();
  _mm_setcsr((caller & ~STATUS) | (_mm_getcsr() & STATUS));
  memory_barrier();
}
#elif KALU7_FP_ENV_FPCR || KALU7_FP_ENV_FPSCR
#if KALU7_FP_ENV_FPCR
using word = std::uint64_t;
inline word read() {
  word w;
  __asm__ __volatile__("mrs %0, fpcr" : "=r"(w));
  return w;
}
inline void write(word w) { __asm__ __volatile__("msr fpcr, %0" : : "r"(w) : "memory"); }
// FIZ, AH, NEP (bits 0-2, the alternate handling of FEAT_AFP), the trap
// enables IOE..IXE (8-12) and IDE (15), FZ16 (19), the rounding mode (22-23),
// FZ (24) and DN (25). The flags live in FPSR, which is left alone.
constexpr word CONTROL = 0x7u | (0x1fu << 8) | (1u << 15) | (1u << 19) | (3u << 22) | (1u << 24) | (1u << 25);
#else
using word = std::uint32_t;
inline word read() {
  word w;
  __asm__ __volatile__("vmrs %0, fpscr" : "=r"(w));
  return w;
}
inline void write(word w) { __asm__ __volatile__("vmsr fpscr, %0" : : "r"(w) : "memory"); }
// The trap enables (8-12, 15), the rounding mode (22-23), FZ (24) and DN
// (25); the cumulative flags share the register and are kept as they are.
constexpr word CONTROL = (0x1fu << 8) | (1u << 15) | (3u << 22) | (1u << 24) | (1u << 25);
#endif
inline bool is_default(word w) { return (w & CONTROL) == 0; }
inline void enter_default(word) {
  memory_barrier();
  write(read() & ~CONTROL);
}
inline void leave(word caller) {
  memory_barrier();
  write((read() & ~CONTROL) | (caller & CONTROL));
}
#elif KALU7_FP_ENV_FENV
using word = int;
inline word read() { return std::fegetround(); }
inline bool is_default(word w) { return w == FE_TONEAREST; }
inline void enter_default(word) {
  memory_barrier();
  std::fesetround(FE_TONEAREST);
  memory_barrier();
}
inline void leave(word caller) {
  memory_barrier();
  std::fesetround(caller);
  memory_barrier();
}
#endif

#if KALU7_FP_ENV_MXCSR && defined(__GNUC__) && defined(__x86_64__) && !defined(_WIN32) && !defined(KALU7_MATH_NO_SIMD)
// AVX-512's embedded rounding. An instruction that names its own rounding
// ({rn-sae}: _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC) rounds to nearest
// whatever MXCSR's rounding control says, and suppresses all exceptions: it
// raises no status flag and traps on none, unmasked or not. So a body written
// only in such instructions (and in moves, shuffles and integer operations,
// which have no floating-point exceptions) computes the default
// environment's bits without reading MXCSR, which on some processors costs
// more than a whole 4x4 product. Only flush-to-zero and denormals-are-zero
// still act on those instructions; subnormals_kept() tells whether either is
// set, with one such instruction.
//
// Not on Windows, where GCC does not align the 64-byte spills of its stack
// frames, nor in a build without SIMD paths, nor on 32-bit x86 (the probe
// below moves 64-bit integers to and from vector registers).
#define KALU7_FP_ENV_EVEX 1
#define KALU7_EVEX_RN (_MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC)

// GCC's AVX-512 intrinsics give their unused operand a value "initialised
// from itself", on purpose, and -Wmaybe-uninitialized (or, where the
// intrinsic is inlined through a function of the library's own,
// -Wuninitialized) reports it in every function they are inlined into;
// around such functions:
#if defined(__clang__)
#define KALU7_EVEX_WARNINGS_OFF
#define KALU7_EVEX_WARNINGS_ON
#else
#define KALU7_EVEX_WARNINGS_OFF \
  _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wmaybe-uninitialized\"") \
      _Pragma("GCC diagnostic ignored \"-Wuninitialized\"")
#define KALU7_EVEX_WARNINGS_ON _Pragma("GCC diagnostic pop")
#endif

// Whether the processor has AVX-512F and its operating system keeps the
// 512-bit state (the compiler's runtime checks both, before the program's
// constructors run; read before that, the answer is no).
inline bool evex_available() { return __builtin_cpu_supports("avx512f"); }

// Whether neither flush-to-zero nor denormals-are-zero is set: twice the
// smallest subnormal is 2^-1073 exactly in the default environment, and 0
// when DAZ reads the operands as zeros or FTZ flushes the subnormal sum.
// Raises nothing, whatever the masks.
[[gnu::target("avx512f"), gnu::always_inline]] inline bool subnormals_kept() {
  __m128d d = _mm_castsi128_pd(_mm_cvtsi64_si128(1));
  __asm__("" : "+v"(d));  // not a constant that the compiler could fold
  const __m128d s = _mm_add_round_sd(d, d, KALU7_EVEX_RN);
  return _mm_cvtsi128_si64(_mm_castpd_si128(s)) == 2;
}
#endif

// Body's one compiled copy, which both paths below call. Were Body inlined
// into each path, the two copies could differ where the compiler is free to
// choose: it may commute the operands of a sum or product, and when both
// are NaNs the processor returns one of them (x86 the first), so the copies
// could return NaNs of different signs or payloads, and the result's bits
// would depend on the caller's environment after all.
template <auto Body, typename... A>
[[gnu::noinline]] auto call_body(A... args) -> decltype(Body(args...)) {
  return Body(args...);
}

#if !KALU7_FP_ENV_NONE
// The rare path: default environment, the call, the caller's environment
// back. Kept out of line so that the ordinary path stays small, and so that
// no part of Body's arithmetic can be shared with (and hoisted above) the
// ordinary path's copy.
template <auto Body, typename... A>
[[gnu::noinline, gnu::cold]] auto call_slow(word caller, A... args) -> decltype(Body(args...)) {
  enter_default(caller);
  (opaque(args), ...);
  if constexpr (std::is_void_v<decltype(Body(args...))>) {
    call_body<Body, A...>(args...);
    leave(caller);
  } else {
    auto r = call_body<Body, A...>(args...);
    opaque(r);
    leave(caller);
    return r;
  }
}
#endif

}  // namespace fp_env

// Body(args...) evaluated in the default floating-point environment. Body is
// the function that does the work, named at compile time so that the
// ordinary path calls its one copy directly (or jumps to it):
//   void mat4f_mul(const mat4f *a, const mat4f *b, mat4f *out) {
//     in_default_env<&mat4f_mul_body>(a, b, out);
//   }
template <auto Body, typename... A>
inline auto in_default_env(A... args) -> decltype(Body(args...)) {
#if KALU7_FP_ENV_NONE
  return Body(args...);
#else
  const fp_env::word w = fp_env::read();
  if (__builtin_expect(fp_env::is_default(w), 1)) return fp_env::call_body<Body, A...>(args...);
  return fp_env::call_slow<Body, A...>(w, args...);
#endif
}

}  // namespace kalu7_math

#endif
