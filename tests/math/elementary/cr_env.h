// Floating-point environments other than the default one, for the tests of
// the elementary functions: every rounding direction, flush-to-zero and
// denormals-are-zero alone and together, and (for functions that promise to
// set the default environment themselves) every exception unmasked.
//
//   x86 (SSE)     MXCSR: rounding control (bits 13-14), FTZ (15), DAZ (6),
//                 the exception masks (7-12)
//   aarch64       FPCR: rounding mode (22-23), FZ (24), DN (25), the trap
//                 enables (8-12, 15)
//   32-bit Arm    FPSCR: the same bits
//   elsewhere     the rounding direction of <cfenv>
//
//   for (const FpEnv& e : fp_envs(true)) {
//     double r;
//     const ControlSeen c = run_in(e, [&] { r = kalu7_cr_sin(x); });
//     EXPECT_EQ(c.before, c.after);     // the function gave the control back
//   }
//
// run_in sets the environment, reads the control register as the processor
// took it (Arm processors without trapping ignore the trap enables), runs
// the function and reads the register again before it sets the default
// again; nothing else of the test runs in the other environment. The
// function should only call and store.
#ifndef KALU7_TESTS_MATH_ELEMENTARY_CR_ENV_H
#define KALU7_TESTS_MATH_ELEMENTARY_CR_ENV_H

#include <cstdint>
#include <string>
#include <vector>

#if defined(__SSE2__) || defined(__x86_64__) || defined(_M_X64)
#define KALU7_TEST_ENV_MXCSR 1
#include <xmmintrin.h>
#elif defined(__aarch64__) || (defined(__arm__) && defined(__ARM_FP))
#define KALU7_TEST_ENV_ARM 1
#else
#define KALU7_TEST_ENV_FENV 1
#include <cfenv>
#endif

namespace kalu7_cr {

#if KALU7_TEST_ENV_MXCSR
using fp_word = std::uint32_t;
constexpr fp_word kDefaultControl = 0x1f80;
// The control bits; bits 0-5 are the sticky status flags.
inline fp_word control_now() { return _mm_getcsr() & ~fp_word{0x3f}; }
inline void set_control(fp_word w) { _mm_setcsr(w); }
#elif KALU7_TEST_ENV_ARM
#if defined(__aarch64__)
using fp_word = std::uint64_t;
inline fp_word register_now() {
  fp_word w;
  __asm__ __volatile__("mrs %0, fpcr" : "=r"(w));
  return w;
}
inline void set_register(fp_word w) { __asm__ __volatile__("msr fpcr, %0" : : "r"(w) : "memory"); }
#else
using fp_word = std::uint32_t;
inline fp_word register_now() {
  fp_word w;
  __asm__ __volatile__("vmrs %0, fpscr" : "=r"(w));
  return w;
}
inline void set_register(fp_word w) { __asm__ __volatile__("vmsr fpscr, %0" : : "r"(w) : "memory"); }
#endif
// The trap enables, the rounding mode, FZ and DN (FPSCR's flags share the
// register and are left out).
constexpr fp_word kControlMask = (0x1fu << 8) | (1u << 15) | (3u << 22) | (1u << 24) | (1u << 25);
constexpr fp_word kDefaultControl = 0;
inline fp_word control_now() { return register_now() & kControlMask; }
inline void set_control(fp_word w) { set_register((register_now() & ~kControlMask) | w); }
#else
using fp_word = int;
constexpr fp_word kDefaultControl = FE_TONEAREST;
inline fp_word control_now() { return std::fegetround(); }
inline void set_control(fp_word w) { std::fesetround(w); }
#endif

struct FpEnv {
  std::string name;
  fp_word control;
};

// Every environment this platform offers but the default one. traps: with
// exceptions unmasked as well (only for functions that mask them before
// they compute).
inline std::vector<FpEnv> fp_envs(bool traps) {
  std::vector<FpEnv> v;
#if KALU7_TEST_ENV_MXCSR
  const struct {
    const char* name;
    fp_word bits;
  } rc[] = {{"nearest", 0}, {"down", 0x2000}, {"up", 0x4000}, {"zero", 0x6000}},
    flush[] = {{"", 0}, {"+FTZ", 0x8000}, {"+DAZ", 0x40}, {"+FTZ+DAZ", 0x8040}},
    masks[] = {{"", 0x1f80}, {"+traps", 0}};
  for (const auto& m : masks) {
    if (!traps && m.bits != 0x1f80) continue;
    for (const auto& r : rc) {
      for (const auto& f : flush) {
        const fp_word w = r.bits | f.bits | m.bits;
        if (w != kDefaultControl) v.push_back({std::string(r.name) + f.name + m.name, w});
      }
    }
  }
#elif KALU7_TEST_ENV_ARM
  const struct {
    const char* name;
    fp_word bits;
  } rc[] = {{"nearest", 0}, {"up", 1u << 22}, {"down", 2u << 22}, {"zero", 3u << 22}},
    flush[] = {{"", 0}, {"+FZ", 1u << 24}, {"+DN", 1u << 25}, {"+FZ+DN", 3u << 24}},
    masks[] = {{"", 0}, {"+traps", (0x1fu << 8) | (1u << 15)}};
  for (const auto& m : masks) {
    if (!traps && m.bits != 0) continue;
    for (const auto& r : rc) {
      for (const auto& f : flush) {
        const fp_word w = r.bits | f.bits | m.bits;
        if (w != kDefaultControl) v.push_back({std::string(r.name) + f.name + m.name, w});
      }
    }
  }
#else
  (void)traps;
#ifdef FE_UPWARD
  v.push_back({"up", FE_UPWARD});
#endif
#ifdef FE_DOWNWARD
  v.push_back({"down", FE_DOWNWARD});
#endif
#ifdef FE_TOWARDZERO
  v.push_back({"zero", FE_TOWARDZERO});
#endif
#endif
  return v;
}

struct ControlSeen {
  fp_word before, after;
};

// Runs f in the environment e and returns the control settings f found and
// those it left behind; the default environment is set again before it
// returns.
template <typename F>
ControlSeen run_in(const FpEnv& e, F&& f) {
  set_control(e.control);
  const fp_word before = control_now();
  f();
  const fp_word after = control_now();
  set_control(kDefaultControl);
  return {before, after};
}

}  // namespace kalu7_cr

#endif
