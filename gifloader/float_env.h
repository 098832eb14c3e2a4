// The module's floating-point work (the aspect quotient and the formatting of
// the parameter texts) runs in the default floating-point environment,
// whatever the host's thread has set, so that the texts do not depend on it.
//
// A 3D host often runs its threads with flush-to-zero and denormals-are-zero,
// and may set another rounding direction or unmask exceptions. Both halves of
// the aspect text follow the rounding direction: the single-precision
// division, and printf's "%g", which rounds its last digit the way the
// thread's rounding mode says (glibc reads it from the x87 control word on
// x86). With exceptions unmasked, 1 / 3 or 3 / 0 would even trap.
//
// So the control settings are read once per load and, only when they differ
// from the default, the default is set for the module's own arithmetic and
// formatting and the host's settings are put back before the module calls
// into the host again (the image sink is the host's code and runs in the
// host's environment). Status flags are left alone: those the host had stay
// set, and those the module's arithmetic raises stay raised, as if the host
// had computed the same thing itself.
//
//   x86   MXCSR (SSE arithmetic): rounding, FTZ, DAZ and the exception masks
//         become 0x1f80. The x87 control word: rounding to nearest and all
//         exceptions masked; its precision control is kept, as nothing here
//         computes in x87 arithmetic (the C library only reads the rounding
//         bits and may move values through the x87 unit, which is exact).
//   wasm  nothing to do: there is one environment only.
//   else  <cfenv>: the whole environment is switched to FE_DFL_ENV on every
//         load (once per file, so its cost does not matter), with the flags
//         carried across both ways.
//
// This is the module's own copy of the idea: the module's loader and the
// geometry library never include each other's headers.
#ifndef KALU7_GIFLOADER_FLOAT_ENV_H
#define KALU7_GIFLOADER_FLOAT_ENV_H

#include <cstdint>

#if defined(__wasm__)
#define KALU7_FLOAT_ENV_NONE 1
#elif defined(__x86_64__) || defined(__i386__) || defined(_M_X64)
#define KALU7_FLOAT_ENV_X86 1
#if defined(__SSE__) || defined(__x86_64__) || defined(_M_X64)
#define KALU7_FLOAT_ENV_MXCSR 1
#include <xmmintrin.h>
#endif
#else
#define KALU7_FLOAT_ENV_FENV 1
#include <cfenv>
#endif

namespace kalu7::float_env {

// Makes v look like a value produced at this point: nothing computed from it
// can be moved before a change of the control settings made earlier, which
// the compiler does not see as touching floating point.
template <typename T>
inline void opaque(T &v) {
  __asm__ __volatile__("" : "+m"(v) : : "memory");
}

#if KALU7_FLOAT_ENV_X86
// MXCSR bits 0-5 are the sticky status flags; the rest is control: round to
// nearest, no FTZ (bit 15), no DAZ (bit 6), all six exceptions masked.
constexpr uint32_t kMxcsrStatus = 0x3f;
constexpr uint32_t kMxcsrDefault = 0x1f80;
// x87 control word: rounding control (bits 10-11, 0 = nearest) and the six
// exception masks (bits 0-5).
constexpr uint16_t kX87Rounding = 0x0c00;
constexpr uint16_t kX87Masks = 0x003f;

struct Control {
#if KALU7_FLOAT_ENV_MXCSR
  uint32_t mxcsr;
#endif
  uint16_t x87;
};

inline Control read() {
  Control c;
#if KALU7_FLOAT_ENV_MXCSR
  c.mxcsr = _mm_getcsr();
#endif
  __asm__ __volatile__("fnstcw %0" : "=m"(c.x87));
  return c;
}

inline bool is_default(const Control &c) {
  return
#if KALU7_FLOAT_ENV_MXCSR
      (c.mxcsr & ~kMxcsrStatus) == kMxcsrDefault &&
#endif
      (c.x87 & (kX87Rounding | kX87Masks)) == kX87Masks;
}

inline void load_x87(uint16_t word) { __asm__ __volatile__("fldcw %0" : : "m"(word) : "memory"); }

inline void enter_default(const Control &host) {
  __asm__ __volatile__("" ::: "memory");
#if KALU7_FLOAT_ENV_MXCSR
  _mm_setcsr(kMxcsrDefault | (host.mxcsr & kMxcsrStatus));
#endif
  load_x87(static_cast<uint16_t>((host.x87 & ~(kX87Rounding | kX87Masks)) | kX87Masks));
  __asm__ __volatile__("" ::: "memory");
}

inline void leave(const Control &host) {
  __asm__ __volatile__("" ::: "memory");
#if KALU7_FLOAT_ENV_MXCSR
  _mm_setcsr((host.mxcsr & ~kMxcsrStatus) | (_mm_getcsr() & kMxcsrStatus));
#endif
  load_x87(host.x87);
  __asm__ __volatile__("" ::: "memory");
}
#elif KALU7_FLOAT_ENV_FENV
struct Control {
  std::fenv_t env;
};

inline Control read() {
  Control c;
  std::fegetenv(&c.env);
  return c;
}

// <cfenv> cannot say cheaply whether flush-to-zero or a trap is on, so every
// load takes the switch.
inline bool is_default(const Control &) { return false; }

inline void enter_default(const Control &) {
  __asm__ __volatile__("" ::: "memory");
  std::fexcept_t flags;
  std::fegetexceptflag(&flags, FE_ALL_EXCEPT);
  std::fesetenv(FE_DFL_ENV);
  std::fesetexceptflag(&flags, FE_ALL_EXCEPT);
  __asm__ __volatile__("" ::: "memory");
}

inline void leave(const Control &host) {
  __asm__ __volatile__("" ::: "memory");
  std::fexcept_t flags;
  std::fegetexceptflag(&flags, FE_ALL_EXCEPT);
  std::fesetenv(&host.env);
  // Sets the flags without raising them, so an unmasked trap does not fire.
  std::fesetexceptflag(&flags, FE_ALL_EXCEPT);
  __asm__ __volatile__("" ::: "memory");
}
#endif

#if !KALU7_FLOAT_ENV_NONE
// The rare path, out of line so that the ordinary one stays a register read
// and a compare.
template <typename Work>
[[gnu::noinline, gnu::cold]] void run_switched(const Control &host, Work &work) {
  enter_default(host);
  work();
  leave(host);
}
#endif

// Runs work() in the default environment and returns with the host's
// settings in place. work must read its inputs through opaque() and must
// not call back into the host.
template <typename Work>
inline void in_default_env(Work &&work) {
#if KALU7_FLOAT_ENV_NONE
  work();
#else
  const Control host = read();
  if (__builtin_expect(is_default(host), 1)) {
    work();
  } else {
    run_switched(host, work);
  }
#endif
}

}  // namespace kalu7::float_env

#endif
