// Windows: the counting heap lives inside the test build of the module, so
// its controls are called through the module's exports. The module file is
// the one the test loads (KALU7_MODULE_PATH); it stays loaded for the whole
// test program.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "tests/alloc/failing_alloc.h"

namespace {

FARPROC control(const char *name) {
  static HMODULE module = LoadLibraryA(KALU7_MODULE_PATH);
  FARPROC f = module != nullptr ? GetProcAddress(module, name) : nullptr;
  if (f == nullptr) {
    std::fprintf(stderr, "%s exports no %s: not the counting-heap build of the module\n", KALU7_MODULE_PATH, name);
    std::abort();
  }
  return f;
}

template <typename F>
F *lookup(const char *name) {
  return reinterpret_cast<F *>(reinterpret_cast<void (*)()>(control(name)));
}

}  // namespace

extern "C" {

void failing_alloc_arm(long fail_at) {
  static auto *f = lookup<void(long)>("failing_alloc_arm");
  f(fail_at);
}

long failing_alloc_disarm(void) {
  static auto *f = lookup<long()>("failing_alloc_disarm");
  return f();
}

long failing_alloc_live(void) {
  static auto *f = lookup<long()>("failing_alloc_live");
  return f();
}

int failing_alloc_overflowed(void) {
  static auto *f = lookup<int()>("failing_alloc_overflowed");
  return f();
}

}  // extern "C"
