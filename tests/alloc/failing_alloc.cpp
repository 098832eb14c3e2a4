#include "tests/alloc/failing_alloc.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstddef>
#include <cstdint>

// Where the real heap is reached and under which names the stand-in is
// called. With glibc the stand-in replaces malloc and friends for the whole
// process and passes on to glibc's own entry points. On Windows each DLL
// binds its heap calls at link time, so the stand-in is linked into a test
// build of the module itself, whose calls the linker's --wrap routes to the
// __wrap_ names (giflib's and the C++ runtime's included, as they are linked
// into the same DLL); __real_ names reach the C runtime's heap. The controls
// are exported from that module for the test program.
#if defined(_WIN32)
#define KALU7_REAL(name) __real_##name
#define KALU7_STAND_IN(name) __wrap_##name
#define KALU7_CONTROL __declspec(dllexport)
#else
#define KALU7_REAL(name) __libc_##name
#define KALU7_STAND_IN(name) name
#define KALU7_CONTROL
#endif

extern "C" {
void *KALU7_REAL(malloc)(size_t);
void *KALU7_REAL(calloc)(size_t, size_t);
void *KALU7_REAL(realloc)(void *, size_t);
void KALU7_REAL(free)(void *);
}

namespace {

// Open addressing over the addresses of blocks allocated while armed; no
// allocation of its own.
constexpr size_t kSlots = size_t{1} << 18;
uintptr_t g_slots[kSlots];
const uintptr_t kTombstone = 1;

std::atomic_flag g_lock = ATOMIC_FLAG_INIT;
bool g_armed = false;
long g_fail_at = 0;
long g_count = 0;
long g_live = 0;
bool g_overflow = false;

struct Guard {
  Guard() {
    while (g_lock.test_and_set(std::memory_order_acquire)) {
    }
  }
  ~Guard() { g_lock.clear(std::memory_order_release); }
};

size_t slot_of(uintptr_t p) { return (p >> 4) * 0x9E3779B97F4A7C15ull % kSlots; }

void remember(void *block) {
  const auto p = reinterpret_cast<uintptr_t>(block);
  for (size_t i = slot_of(p), n = 0; n < kSlots; i = (i + 1) % kSlots, ++n) {
    if (g_slots[i] == 0 || g_slots[i] == kTombstone) {
      g_slots[i] = p;
      ++g_live;
      return;
    }
  }
  g_overflow = true;
}

void forget(void *block) {
  const auto p = reinterpret_cast<uintptr_t>(block);
  for (size_t i = slot_of(p), n = 0; n < kSlots && g_slots[i] != 0; i = (i + 1) % kSlots, ++n) {
    if (g_slots[i] == p) {
      g_slots[i] = kTombstone;
      --g_live;
      return;
    }
  }
}

// True when this allocation is to fail.
bool next_fails() {
  if (!g_armed) return false;
  ++g_count;
  const bool fail = g_fail_at != 0 && g_count == g_fail_at;
  // For a debugger: KALU7_ALLOC_TRAP set stops at the failing allocation.
  if (fail && std::getenv("KALU7_ALLOC_TRAP") != nullptr) {
#if defined(SIGTRAP)
    std::raise(SIGTRAP);
#else
    __builtin_trap();
#endif
  }
  return fail;
}

// A failed allocation says why, as the C library's does: code that reports
// errno (fopen's callers, for one) then gives the true reason.
void *out_of_memory() {
  errno = ENOMEM;
  return nullptr;
}

}  // namespace

extern "C" {

KALU7_CONTROL void failing_alloc_arm(long fail_at) {
  Guard g;
  for (uintptr_t &s : g_slots) s = 0;
  g_fail_at = fail_at;
  g_count = 0;
  g_live = 0;
  g_overflow = false;
  g_armed = true;
}

KALU7_CONTROL long failing_alloc_disarm(void) {
  Guard g;
  g_armed = false;
  return g_count;
}

KALU7_CONTROL long failing_alloc_live(void) {
  Guard g;
  return g_live;
}

KALU7_CONTROL int failing_alloc_overflowed(void) {
  Guard g;
  return g_overflow ? 1 : 0;
}

void *KALU7_STAND_IN(malloc)(size_t n) {
  Guard g;
  if (next_fails()) return out_of_memory();
  void *p = KALU7_REAL(malloc)(n);
  if (p != nullptr && g_armed) remember(p);
  return p;
}

void *KALU7_STAND_IN(calloc)(size_t count, size_t size) {
  Guard g;
  if (next_fails()) return out_of_memory();
  void *p = KALU7_REAL(calloc)(count, size);
  if (p != nullptr && g_armed) remember(p);
  return p;
}

void *KALU7_STAND_IN(realloc)(void *old, size_t n) {
  Guard g;
  if (old == nullptr || n != 0) {
    if (next_fails()) return out_of_memory();
  }
  void *p = KALU7_REAL(realloc)(old, n);
  if (g_armed && (p != nullptr || n == 0)) {
    if (old != nullptr) forget(old);
    if (p != nullptr) remember(p);
  }
  return p;
}

#if !defined(_WIN32)
// glibc's own reallocarray would reach its realloc directly, unseen. (The
// Windows giflib brings its own, which calls realloc.)
void *reallocarray(void *old, size_t count, size_t size) {
  if (size != 0 && count > SIZE_MAX / size) return nullptr;
  return realloc(old, count * size);
}
#endif

void KALU7_STAND_IN(free)(void *p) {
  if (p == nullptr) return;
  Guard g;
  if (g_armed) forget(p);
  KALU7_REAL(free)(p);
}

}  // extern "C"
