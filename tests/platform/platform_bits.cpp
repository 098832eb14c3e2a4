// The platform check: every public operation of the geometry library and
// every correctly rounded elementary function run on one seeded workload,
// each reduced to one hash of its results, so that builds for different
// processors, compilers and floating-point environments can be compared
// with a plain diff (scripts/test-platforms.sh compares every build with the
// x86-64 GCC one). Plain C++17 with no test framework and no MPFR, so that it
// cross-builds for any target and runs under an emulator.
//
//   1. The committed tables of the elementary functions (boundary values and
//      hard-to-round arguments) against their expected bits.
//   2. The workload in the environment the program starts in (the default:
//      round to nearest, subnormals kept, exceptions masked): one line per
//      operation on standard output, "name hash records".
//   3. The same workload again under every other rounding direction and,
//      where the processor has them, flush-to-zero, denormals-are-zero, both,
//      default NaN and unmasked exceptions: each operation must give the
//      default environment's hash, and must leave the control register as the
//      caller set it. These results go to standard error ("env ..." lines),
//      since the environments that exist differ from processor to processor.
//
// Exit status 0 when the tables match and every environment gives the
// default's hashes with its control settings kept, 1 otherwise; standard
// output is complete either way. `--default-only` skips step 3.
//
// While an environment other than the default is set, this program does no
// floating-point arithmetic of its own: inputs are made from integer bit
// fields, results are hashed through their bits, and only the library
// computes. So every difference is the library's, and a run with unmasked
// exceptions traps only in the library.
#include <kalu7/math/channel.h>
#include <kalu7/math/elementary.h>
#include <kalu7/math/euler.h>
#include <kalu7/math/inverse.h>
#include <kalu7/math/matrix.h>
#include <kalu7/math/quaternion.h>
#include <kalu7/math/rotation.h>
#include <kalu7/math/types.h>

#include <cfenv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "cr_tables.h"

#if defined(__wasm__)
#define PLAT_WASM 1
#elif defined(__SSE2__) || defined(__x86_64__)
#define PLAT_X86 1
#include <xmmintrin.h>
#elif defined(__aarch64__)
#define PLAT_AARCH64 1
#elif defined(__arm__) && defined(__ARM_FP)
#define PLAT_ARM 1
#endif

#if !PLAT_WASM
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#endif

namespace {

using std::uint32_t;
using std::uint64_t;

// ---------------------------------------------------------------------------
// Bits and the hash.

uint32_t bits_of(float x) {
  uint32_t u;
  std::memcpy(&u, &x, sizeof u);
  return u;
}
uint64_t bits_of(double x) {
  uint64_t u;
  std::memcpy(&u, &x, sizeof u);
  return u;
}
float float_from(uint32_t u) {
  float x;
  std::memcpy(&x, &u, sizeof x);
  return x;
}
double double_from(uint64_t u) {
  double x;
  std::memcpy(&x, &u, sizeof x);
  return x;
}

// FNV-1a, 64 bits, over the results' bytes in little-endian order whatever
// the processor's byte order, so that a big-endian build hashes the same
// values to the same number.
//
// Geometry results (g): any NaN counts as the one pattern 0x7fc00000 (float)
// or 0x7ff8000000000000 (double). The geometry's plain arithmetic produces
// the processor's NaN, and processors differ there: x86 makes a negative
// quiet NaN (0xffc00000), Arm and RISC-V a positive one, RISC-V drops the
// payload of a NaN operand, x86 keeps it. That a result is NaN is defined;
// which NaN is not. Elementary results (e) are hashed exactly, NaN bits
// included: those functions define their NaNs.
class Hash {
 public:
  void byte(unsigned b) { h_ = (h_ ^ (b & 0xffu)) * 0x100000001b3ull; }
  void u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) byte(static_cast<unsigned>(v >> (8 * i)));
  }
  void u64(uint64_t v) {
    for (int i = 0; i < 8; ++i) byte(static_cast<unsigned>(v >> (8 * i)));
  }
  void g(float x) {
    uint32_t u = bits_of(x);
    if ((u & 0x7fffffffu) > 0x7f800000u) u = 0x7fc00000u;
    u32(u);
  }
  void g(double x) {
    uint64_t u = bits_of(x);
    if ((u & 0x7fffffffffffffffull) > 0x7ff0000000000000ull) u = 0x7ff8000000000000ull;
    u64(u);
  }
  template <typename T, std::size_t N>
  void g(const T (&a)[N]) {
    for (const T &x : a) g(x);
  }
  void e(double x) { u64(bits_of(x)); }
  void i(uint32_t v) { u32(v); }
  uint64_t value() const { return h_; }

 private:
  uint64_t h_ = 0xcbf29ce484222325ull;
};

// ---------------------------------------------------------------------------
// Inputs: a seeded generator and values built from bit fields.

// splitmix64: small, and the same numbers on every platform.
class Rng {
 public:
  explicit Rng(uint64_t seed) : s_(seed) {}
  uint64_t next() {
    uint64_t z = (s_ += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }
  uint32_t below(uint32_t n) { return static_cast<uint32_t>(next() % n); }
  int in(int lo, int hi) { return lo + static_cast<int>(below(static_cast<uint32_t>(hi - lo + 1))); }

 private:
  uint64_t s_;
};

template <typename T>
struct Format;
template <>
struct Format<float> {
  using U = uint32_t;
  static constexpr int MANT = 23;
  static constexpr int BIAS = 127;
  static constexpr int EMAX = 254;  // the largest biased exponent of a finite value
  static float make(U u) { return float_from(u); }
};
template <>
struct Format<double> {
  using U = uint64_t;
  static constexpr int MANT = 52;
  static constexpr int BIAS = 1023;
  static constexpr int EMAX = 2046;
  static double make(U u) { return double_from(u); }
};

// Where the ordinary values of an argument lie (|x| in [2^lo, 2^(hi+1)))
// and the exact values worth hitting on purpose.
template <typename T>
struct Dist {
  int lo, hi;
  std::vector<T> special;
};

// A value of one of these classes, in the proportions given: ordinary (62%),
// special (10%), any normal exponent (8%), subnormal (5%), among the two
// largest binades (3%), signed zero (4%), infinity (4%), NaN with a random
// payload, quiet or signalling, of either sign (4%).
template <typename T>
T draw(Rng &r, const Dist<T> &d) {
  using F = Format<T>;
  using U = typename F::U;
  constexpr int BITS = static_cast<int>(sizeof(U) * 8);
  const U sign = static_cast<U>(r.next() & 1u) << (BITS - 1);
  const U mant_mask = (static_cast<U>(1) << F::MANT) - 1;
  const U mant = static_cast<U>(r.next()) & mant_mask;
  const U inf = static_cast<U>(2 * F::BIAS + 1) << F::MANT;
  const auto with_exp = [&](int biased) { return F::make(sign | (static_cast<U>(biased) << F::MANT) | mant); };
  const uint32_t c = r.below(100);
  if (c < 62) return with_exp(F::BIAS + r.in(d.lo, d.hi));
  if (c < 72) {
    if (d.special.empty()) return with_exp(F::BIAS + r.in(d.lo, d.hi));
    return d.special[r.below(static_cast<uint32_t>(d.special.size()))];
  }
  if (c < 80) return with_exp(r.in(1, F::EMAX));
  if (c < 85) return F::make(sign | (mant == 0 ? 1 : mant));
  if (c < 88) return with_exp(r.in(F::EMAX - 1, F::EMAX));
  if (c < 92) return F::make(sign);
  if (c < 96) return F::make(sign | inf);
  return F::make(sign | inf | (mant == 0 ? 1 : mant));
}

// The bits of x moved by up to 2^k units (k drawn in [0, 24]): values from
// x itself to far away, for the tolerance comparisons.
template <typename T>
T nudge(Rng &r, T x) {
  using U = typename Format<T>::U;
  U u;
  std::memcpy(&u, &x, sizeof u);
  const U step = static_cast<U>(r.next() & ((static_cast<U>(1) << r.in(0, 24)) - 1));
  u = (r.next() & 1u) ? u + step : u - step;
  return Format<T>::make(u);
}

// Exact special values, as literals (no arithmetic at run time).
const Dist<float> UNIT_F{-12, 0, {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, -0.5f, 0x1.6a09e6p-1f, -0x1.6a09e6p-1f}};
const Dist<double> UNIT_D{-12, 0, {0.0, -0.0, 1.0, -1.0, 0.5, -0.5, 0x1.6a09e667f3bcdp-1, -0x1.6a09e667f3bcdp-1}};
const Dist<float> MODERATE_F{-6, 6, {0.0f, -0.0f, 1.0f, -1.0f, 2.0f, 3.0f, -4.0f}};
const Dist<double> MODERATE_D{-6, 6, {0.0, -0.0, 1.0, -1.0, 2.0, 3.0, -4.0}};
// Radians: pi/4, pi/2, 3pi/4, pi, 2pi rounded to float, both signs.
const Dist<float> ANGLE_F{-8, 3, {0.0f, -0.0f, 0x1.921fb6p-1f, -0x1.921fb6p-1f, 0x1.921fb6p+0f, -0x1.921fb6p+0f,
                                  0x1.2d97c8p+1f, -0x1.2d97c8p+1f, 0x1.921fb6p+1f, -0x1.921fb6p+1f,
                                  0x1.921fb6p+2f, -0x1.921fb6p+2f}};
const Dist<double> ANGLE_D{-8, 3, {0.0, -0.0, 0x1.921fb54442d18p-1, -0x1.921fb54442d18p-1,
                                   0x1.921fb54442d18p+0, -0x1.921fb54442d18p+0, 0x1.2d97c7f3321d2p+1,
                                   0x1.921fb54442d18p+1, -0x1.921fb54442d18p+1, 0x1.921fb54442d18p+2}};
const Dist<float> DEGREES_F{-4, 10, {0.0f, -0.0f, 45.0f, 90.0f, -90.0f, 180.0f, -180.0f, 270.0f, 360.0f, 720.0f}};
const Dist<double> DEGREES_D{-4, 10, {0.0, -0.0, 45.0, 90.0, -90.0, 180.0, -180.0, 270.0, 360.0, -720.0}};
const Dist<float> CHANNEL_F{-12, 0, {0.0f, -0.0f, 1.0f, 0.5f, 0x1.010102p-8f, 0x1.000100p-16f, 0x1.fffffep-1f,
                                     0x1.000002p+0f, 127.5f / 255.0f, 2.0f}};
// Elementary arguments: sines and cosines from tiny to beyond the reduction's
// switch (the wide class goes up to DBL_MAX); acos mostly within [-1, 1].
const Dist<double> TRIG_D{-30, 12, {0.0, -0.0, 0x1.921fb54442d18p+0, 0x1.921fb54442d18p+1, 1e22, 0x1p+1023,
                                    0x1.fffffffffffffp+1023, 0x1p-27, 0x1.6ac5b262ca1ffp+849}};
const Dist<double> ATAN_D{-30, 30, {0.0, -0.0, 1.0, -1.0, 0x1p-27, 0x1p+27, 0x1.fffffffffffffp+1023}};
const Dist<double> ACOS_D{-30, 0, {0.0, -0.0, 1.0, -1.0, 0.5, -0.5, 0x1.fffffffffffffp-1, -0x1.fffffffffffffp-1}};

template <typename T, std::size_t N>
void fill(Rng &r, T (&a)[N], const Dist<T> &d) {
  for (T &x : a) x = draw(r, d);
}

// Outputs start out holding this pattern, so that an output an operation
// leaves alone (a refused inverse, an axis that is not defined) hashes the
// same everywhere, and one written by mistake shows.
template <typename T, std::size_t N>
void sentinel(T (&a)[N]) {
  for (T &x : a) x = static_cast<T>(-12345.25f);
}

// A matrix of order N: mostly ordinary elements; sometimes one row a copy of
// another, moved by a few units (nearly singular: determinants near the
// inverses' thresholds), tiny elements (refused by the inverses), or zeros
// off the diagonal (signed zeros through every cofactor).
template <typename T, int N>
void matrix(Rng &r, T *m, const Dist<T> &d) {
  for (int k = 0; k < N * N; ++k) m[k] = draw(r, d);
  const uint32_t c = r.below(10);
  if (c < 2) {
    const int from = r.in(0, N - 1), to = (from + r.in(1, N - 1)) % N;
    for (int j = 0; j < N; ++j) m[N * to + j] = nudge(r, m[N * from + j]);
  } else if (c < 3) {
    static const Dist<T> tiny{-30, -8, {}};
    for (int k = 0; k < N * N; ++k) m[k] = draw(r, tiny);
  } else if (c < 4) {
    for (int i = 0; i < N; ++i)
      for (int j = 0; j < N; ++j)
        if (i != j) m[N * i + j] = (r.next() & 1u) ? T(0) : -T(0);
  }
}

// An order code: usually one of the 32 the low five bits can hold, a few
// beyond that either way, and now and then any int.
int order_code(Rng &r) {
  const uint32_t c = r.below(8);
  if (c < 6) return r.in(0, 31);
  if (c < 7) return r.in(-64, 64);
  return static_cast<int>(static_cast<uint32_t>(r.next()));
}

// An angle record: three angles and an order code as a float (an integral
// value, exactly converted) or, now and then, any float in position W.
euler_angles angle_record(Rng &r) {
  euler_angles e;
  for (int k = 0; k < 3; ++k) e.v[k] = draw(r, ANGLE_F);
  static const Dist<float> odd_w{0, 40, {31.5f, -1.0f, -0.0f, 1e30f, 2147483648.0f, 0x1p63f}};
  e.v[3] = r.below(5) == 0 ? draw(r, odd_w) : static_cast<float>(r.in(-40, 40));
  return e;
}

// Aliasing mode of operations whose output may be an input: 0 separate,
// 1 the first input, 2 the second, 3 all three the same record.
uint32_t alias_mode(Rng &r) { return r.below(4); }

// ---------------------------------------------------------------------------
// The operations. Each runs one record: draws its inputs, calls the library,
// hashes what came out (and what the call may have changed).

struct Op {
  const char *name;
  int records;
  void (*run)(Rng &, Hash &, int index);
};

constexpr int R = 4096;  // records per operation

const Op OPS[] = {
    // ---- matrix.h
    {"mat3f_set", R,
     [](Rng &r, Hash &h, int) {
       float a[9];
       fill(r, a, MODERATE_F);
       mat3f m;
       sentinel(m.m);
       mat3f_set(&m, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8]);
       h.g(m.m);
     }},
    {"mat3d_set", R,
     [](Rng &r, Hash &h, int) {
       double a[9];
       fill(r, a, MODERATE_D);
       mat3d m;
       sentinel(m.m);
       mat3d_set(&m, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8]);
       h.g(m.m);
     }},
    {"mat4f_set", R,
     [](Rng &r, Hash &h, int) {
       float a[16];
       fill(r, a, MODERATE_F);
       mat4f m;
       sentinel(m.m);
       mat4f_set(&m, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10], a[11], a[12], a[13], a[14],
                 a[15]);
       h.g(m.m);
     }},
    {"mat4d_set", R,
     [](Rng &r, Hash &h, int) {
       double a[16];
       fill(r, a, MODERATE_D);
       mat4d m;
       sentinel(m.m);
       mat4d_set(&m, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10], a[11], a[12], a[13], a[14],
                 a[15]);
       h.g(m.m);
     }},
    {"mat3f_identity", 4,
     [](Rng &r, Hash &h, int) {
       mat3f m;
       fill(r, m.m, MODERATE_F);
       mat3f_identity(&m);
       h.g(m.m);
     }},
    {"mat3d_identity", 4,
     [](Rng &r, Hash &h, int) {
       mat3d m;
       fill(r, m.m, MODERATE_D);
       mat3d_identity(&m);
       h.g(m.m);
     }},
    {"mat4f_identity", 4,
     [](Rng &r, Hash &h, int) {
       mat4f m;
       fill(r, m.m, MODERATE_F);
       mat4f_identity(&m);
       h.g(m.m);
     }},
    {"mat4d_identity", 4,
     [](Rng &r, Hash &h, int) {
       mat4d m;
       fill(r, m.m, MODERATE_D);
       mat4d_identity(&m);
       h.g(m.m);
     }},
    {"mat3f_approx_equal", R,
     [](Rng &r, Hash &h, int) {
       mat3f a, b;
       matrix<float, 3>(r, a.m, UNIT_F);
       for (int k = 0; k < 9; ++k) b.m[k] = r.below(4) ? nudge(r, a.m[k]) : a.m[k];
       h.i(static_cast<uint32_t>(mat3f_approx_equal(&a, &b)));
       h.i(static_cast<uint32_t>(mat3f_approx_equal(&a, &a)));
     }},
    {"mat4f_approx_equal", R,
     [](Rng &r, Hash &h, int) {
       mat4f a, b;
       matrix<float, 4>(r, a.m, UNIT_F);
       for (int k = 0; k < 16; ++k) b.m[k] = r.below(4) ? nudge(r, a.m[k]) : a.m[k];
       h.i(static_cast<uint32_t>(mat4f_approx_equal(&a, &b)));
       h.i(static_cast<uint32_t>(mat4f_approx_equal(&a, &a)));
     }},
    {"mat3d_approx_equal", R,
     [](Rng &r, Hash &h, int) {
       mat3d a, b;
       matrix<double, 3>(r, a.m, UNIT_D);
       for (int k = 0; k < 9; ++k) b.m[k] = r.below(4) ? nudge(r, a.m[k]) : a.m[k];
       h.i(static_cast<uint32_t>(mat3d_approx_equal(&a, &b)));
       h.i(static_cast<uint32_t>(mat3d_approx_equal(&a, &a)));
     }},
    {"mat4d_approx_equal", R,
     [](Rng &r, Hash &h, int) {
       mat4d a, b;
       matrix<double, 4>(r, a.m, UNIT_D);
       for (int k = 0; k < 16; ++k) b.m[k] = r.below(4) ? nudge(r, a.m[k]) : a.m[k];
       h.i(static_cast<uint32_t>(mat4d_approx_equal(&a, &b)));
       h.i(static_cast<uint32_t>(mat4d_approx_equal(&a, &a)));
     }},
    {"mat3f_copy", R,
     [](Rng &r, Hash &h, int) {
       mat3f a, b;
       fill(r, a.m, MODERATE_F);
       sentinel(b.m);
       mat3f_copy(&b, &a);
       h.g(b.m);
     }},
    {"mat3d_copy", R,
     [](Rng &r, Hash &h, int) {
       mat3d a, b;
       fill(r, a.m, MODERATE_D);
       sentinel(b.m);
       mat3d_copy(&b, &a);
       h.g(b.m);
     }},
    {"mat4f_copy", R,
     [](Rng &r, Hash &h, int) {
       mat4f a, b;
       fill(r, a.m, MODERATE_F);
       sentinel(b.m);
       mat4f_copy(&b, &a);
       h.g(b.m);
     }},
    {"mat4d_copy", R,
     [](Rng &r, Hash &h, int) {
       mat4d a, b;
       fill(r, a.m, MODERATE_D);
       sentinel(b.m);
       mat4d_copy(&b, &a);
       h.g(b.m);
     }},
    {"vec3f_mul_mat3f", R,
     [](Rng &r, Hash &h, int) {
       vec3f v, out;
       mat3f m;
       fill(r, v.v, MODERATE_F);
       matrix<float, 3>(r, m.m, UNIT_F);
       sentinel(out.v);
       vec3f_mul_mat3f(&v, &m, &out);
       h.g(out.v);
     }},
    {"vec3d_mul_mat3d", R,
     [](Rng &r, Hash &h, int) {
       vec3d v, out;
       mat3d m;
       fill(r, v.v, MODERATE_D);
       matrix<double, 3>(r, m.m, UNIT_D);
       sentinel(out.v);
       vec3d_mul_mat3d(&v, &m, &out);
       h.g(out.v);
     }},
    {"mat4f_transform_point", R,
     [](Rng &r, Hash &h, int) {
       vec3f p, out;
       mat4f m;
       fill(r, p.v, MODERATE_F);
       matrix<float, 4>(r, m.m, UNIT_F);
       // An affine transform (w = 1) or a w of zero now and then.
       const uint32_t c = r.below(6);
       if (c < 3) m.m[3] = m.m[7] = m.m[11] = 0.0f, m.m[15] = c < 2 ? 1.0f : 0.0f;
       sentinel(out.v);
       mat4f_transform_point(&p, &m, &out);
       h.g(out.v);
     }},
    {"mat4d_transform_point", R,
     [](Rng &r, Hash &h, int) {
       vec3d p, out;
       mat4d m;
       fill(r, p.v, MODERATE_D);
       matrix<double, 4>(r, m.m, UNIT_D);
       const uint32_t c = r.below(6);
       if (c < 3) m.m[3] = m.m[7] = m.m[11] = 0.0, m.m[15] = c < 2 ? 1.0 : 0.0;
       sentinel(out.v);
       mat4d_transform_point(&p, &m, &out);
       h.g(out.v);
     }},
    {"mat3f_mul", R,
     [](Rng &r, Hash &h, int) {
       mat3f a, b, out;
       matrix<float, 3>(r, a.m, UNIT_F);
       matrix<float, 3>(r, b.m, MODERATE_F);
       sentinel(out.m);
       switch (alias_mode(r)) {
         case 0: mat3f_mul(&a, &b, &out); h.g(out.m); break;
         case 1: mat3f_mul(&a, &b, &a); h.g(a.m); break;
         case 2: mat3f_mul(&a, &b, &b); h.g(b.m); break;
         default: mat3f_mul(&a, &a, &a); h.g(a.m); break;
       }
     }},
    {"mat4f_mul", R,
     [](Rng &r, Hash &h, int) {
       mat4f a, b, out;
       matrix<float, 4>(r, a.m, UNIT_F);
       matrix<float, 4>(r, b.m, MODERATE_F);
       sentinel(out.m);
       switch (alias_mode(r)) {
         case 0: mat4f_mul(&a, &b, &out); h.g(out.m); break;
         case 1: mat4f_mul(&a, &b, &a); h.g(a.m); break;
         case 2: mat4f_mul(&a, &b, &b); h.g(b.m); break;
         default: mat4f_mul(&a, &a, &a); h.g(a.m); break;
       }
     }},
    {"mat3d_mul", R,
     [](Rng &r, Hash &h, int) {
       mat3d a, b, out;
       matrix<double, 3>(r, a.m, UNIT_D);
       matrix<double, 3>(r, b.m, MODERATE_D);
       sentinel(out.m);
       switch (alias_mode(r)) {
         case 0: mat3d_mul(&a, &b, &out); h.g(out.m); break;
         case 1: mat3d_mul(&a, &b, &a); h.g(a.m); break;
         case 2: mat3d_mul(&a, &b, &b); h.g(b.m); break;
         default: mat3d_mul(&a, &a, &a); h.g(a.m); break;
       }
     }},
    {"mat4d_mul", R,
     [](Rng &r, Hash &h, int) {
       mat4d a, b, out;
       matrix<double, 4>(r, a.m, UNIT_D);
       matrix<double, 4>(r, b.m, MODERATE_D);
       sentinel(out.m);
       switch (alias_mode(r)) {
         case 0: mat4d_mul(&a, &b, &out); h.g(out.m); break;
         case 1: mat4d_mul(&a, &b, &a); h.g(a.m); break;
         case 2: mat4d_mul(&a, &b, &b); h.g(b.m); break;
         default: mat4d_mul(&a, &a, &a); h.g(a.m); break;
       }
     }},
    {"mat3f_scale", R,
     [](Rng &r, Hash &h, int) {
       mat3f m;
       matrix<float, 3>(r, m.m, MODERATE_F);
       mat3f_scale(&m, draw(r, MODERATE_F));
       h.g(m.m);
     }},
    {"mat3d_scale", R,
     [](Rng &r, Hash &h, int) {
       mat3d m;
       matrix<double, 3>(r, m.m, MODERATE_D);
       mat3d_scale(&m, draw(r, MODERATE_D));
       h.g(m.m);
     }},
    {"mat4f_scale", R,
     [](Rng &r, Hash &h, int) {
       mat4f m;
       matrix<float, 4>(r, m.m, MODERATE_F);
       mat4f_scale(&m, draw(r, MODERATE_F));
       h.g(m.m);
     }},
    {"mat4d_scale", R,
     [](Rng &r, Hash &h, int) {
       mat4d m;
       matrix<double, 4>(r, m.m, MODERATE_D);
       mat4d_scale(&m, draw(r, MODERATE_D));
       h.g(m.m);
     }},
    {"mat4f_mul_vec4f", R,
     [](Rng &r, Hash &h, int) {
       mat4f m;
       vec4f v, out;
       matrix<float, 4>(r, m.m, UNIT_F);
       fill(r, v.v, MODERATE_F);
       sentinel(out.v);
       mat4f_mul_vec4f(&m, &v, &out);
       h.g(out.v);
     }},

    // ---- inverse.h
    {"mat2f_determinant", R,
     [](Rng &r, Hash &h, int) {
       float a[4];
       fill(r, a, MODERATE_F);
       if (r.below(4) == 0) a[3] = nudge(r, a[1]), a[2] = a[0];  // nearly singular
       h.g(mat2f_determinant(a[0], a[1], a[2], a[3]));
     }},
    {"mat2d_determinant", R,
     [](Rng &r, Hash &h, int) {
       double a[4];
       fill(r, a, MODERATE_D);
       if (r.below(4) == 0) a[3] = nudge(r, a[1]), a[2] = a[0];
       h.g(mat2d_determinant(a[0], a[1], a[2], a[3]));
     }},
    {"mat3f_determinant", R,
     [](Rng &r, Hash &h, int) {
       mat3f m;
       matrix<float, 3>(r, m.m, UNIT_F);
       h.g(mat3f_determinant(&m));
     }},
    {"mat3d_determinant", R,
     [](Rng &r, Hash &h, int) {
       mat3d m;
       matrix<double, 3>(r, m.m, UNIT_D);
       h.g(mat3d_determinant(&m));
     }},
    {"mat4f_determinant", R,
     [](Rng &r, Hash &h, int) {
       mat4f m;
       matrix<float, 4>(r, m.m, UNIT_F);
       h.g(mat4f_determinant(&m));
     }},
    {"mat4d_determinant", R,
     [](Rng &r, Hash &h, int) {
       mat4d m;
       matrix<double, 4>(r, m.m, UNIT_D);
       h.g(mat4d_determinant(&m));
     }},
    {"mat3f_adjugate", R,
     [](Rng &r, Hash &h, int) {
       mat3f m, out;
       matrix<float, 3>(r, m.m, UNIT_F);
       sentinel(out.m);
       mat3f_adjugate(&m, &out);
       h.g(out.m);
     }},
    {"mat3d_adjugate", R,
     [](Rng &r, Hash &h, int) {
       mat3d m, out;
       matrix<double, 3>(r, m.m, UNIT_D);
       sentinel(out.m);
       mat3d_adjugate(&m, &out);
       h.g(out.m);
     }},
    {"mat4f_adjugate", R,
     [](Rng &r, Hash &h, int) {
       mat4f m, out;
       matrix<float, 4>(r, m.m, UNIT_F);
       sentinel(out.m);
       mat4f_adjugate(&m, &out);
       h.g(out.m);
     }},
    {"mat4d_adjugate", R,
     [](Rng &r, Hash &h, int) {
       mat4d m, out;
       matrix<double, 4>(r, m.m, UNIT_D);
       sentinel(out.m);
       mat4d_adjugate(&m, &out);
       h.g(out.m);
     }},
    {"mat3f_invert", R,
     [](Rng &r, Hash &h, int) {
       mat3f m, out;
       matrix<float, 3>(r, m.m, UNIT_F);
       sentinel(out.m);
       mat3f_invert(&m, &out);
       h.g(out.m);
     }},
    {"mat3d_invert", R,
     [](Rng &r, Hash &h, int) {
       mat3d m, out;
       matrix<double, 3>(r, m.m, UNIT_D);
       sentinel(out.m);
       mat3d_invert(&m, &out);
       h.g(out.m);
     }},
    {"mat4f_invert", R,
     [](Rng &r, Hash &h, int) {
       mat4f m, out;
       matrix<float, 4>(r, m.m, UNIT_F);
       sentinel(out.m);
       mat4f_invert(&m, &out);
       h.g(out.m);
     }},
    {"mat4d_invert", R,
     [](Rng &r, Hash &h, int) {
       mat4d m, out;
       matrix<double, 4>(r, m.m, UNIT_D);
       sentinel(out.m);
       mat4d_invert(&m, &out);
       h.g(out.m);
     }},

    // ---- quaternion.h
    {"quatf_normalize", R,
     [](Rng &r, Hash &h, int) {
       quatf q, out;
       fill(r, q.v, UNIT_F);
       sentinel(out.v);
       if (r.below(2)) {
         quatf_normalize(&q, &out);
         h.g(out.v);
       } else {
         quatf_normalize(&q, &q);
         h.g(q.v);
       }
     }},
    {"quatd_normalize", R,
     [](Rng &r, Hash &h, int) {
       quatd q, out;
       fill(r, q.v, UNIT_D);
       sentinel(out.v);
       if (r.below(2)) {
         quatd_normalize(&q, &out);
         h.g(out.v);
       } else {
         quatd_normalize(&q, &q);
         h.g(q.v);
       }
     }},
    {"quatf_mul", R,
     [](Rng &r, Hash &h, int) {
       quatf a, b, out;
       fill(r, a.v, UNIT_F);
       fill(r, b.v, UNIT_F);
       sentinel(out.v);
       switch (alias_mode(r)) {
         case 0: quatf_mul(&a, &b, &out); h.g(out.v); break;
         case 1: quatf_mul(&a, &b, &a); h.g(a.v); break;
         case 2: quatf_mul(&a, &b, &b); h.g(b.v); break;
         default: quatf_mul(&a, &a, &a); h.g(a.v); break;
       }
     }},
    {"quatf_inverse", R,
     [](Rng &r, Hash &h, int) {
       quatf q, out;
       fill(r, q.v, UNIT_F);
       sentinel(out.v);
       quatf_inverse(&q, &out);
       h.g(out.v);
     }},
    {"quatf_to_mat3f", R,
     [](Rng &r, Hash &h, int) {
       quatf q;
       mat3f m;
       fill(r, q.v, UNIT_F);
       sentinel(m.m);
       quatf_to_mat3f(&q, &m);
       h.g(m.m);
     }},
    {"mat3f_to_quatf", R,
     [](Rng &r, Hash &h, int) {
       // Half rotation matrices (made by the library from a quaternion), half
       // any matrix.
       mat3f m;
       if (r.below(2)) {
         quatf q;
         fill(r, q.v, UNIT_F);
         quatf_to_mat3f(&q, &m);
       } else {
         matrix<float, 3>(r, m.m, UNIT_F);
       }
       quatf out;
       sentinel(out.v);
       mat3f_to_quatf(&m, &out);
       h.g(out.v);
     }},
    {"quatf_from_angle_axis", R,
     [](Rng &r, Hash &h, int) {
       vec3f axis;
       fill(r, axis.v, UNIT_F);
       quatf q;
       sentinel(q.v);
       quatf_from_angle_axis(draw(r, ANGLE_F), &axis, &q);
       h.g(q.v);
     }},
    {"quatf_to_angle_axis", R,
     [](Rng &r, Hash &h, int) {
       quatf q;
       fill(r, q.v, UNIT_F);
       float angle = -1.0f;
       vec3f axis;
       sentinel(axis.v);
       quatf_to_angle_axis(&q, &angle, &axis);
       h.g(angle);
       h.g(axis.v);
     }},
    {"quatd_to_angle_axis", R,
     [](Rng &r, Hash &h, int) {
       quatd q;
       fill(r, q.v, UNIT_D);
       double angle = -1.0;
       vec3d axis;
       sentinel(axis.v);
       quatd_to_angle_axis(&q, &angle, &axis);
       h.g(angle);
       h.g(axis.v);
     }},
    {"quatf_angle_between", R,
     [](Rng &r, Hash &h, int) {
       quatf a, b;
       fill(r, a.v, UNIT_F);
       fill(r, b.v, UNIT_F);
       vec3f axis;
       sentinel(axis.v);
       h.g(quatf_angle_between(&a, &b, &axis));
       h.g(axis.v);
     }},

    // ---- euler.h
    {"euler_angles_make", R,
     [](Rng &r, Hash &h, int) {
       float a[3];
       fill(r, a, ANGLE_F);
       const euler_angles e = euler_angles_make(a[0], a[1], a[2], order_code(r));
       h.g(e.v);
     }},
    {"euler_to_quatf", R,
     [](Rng &r, Hash &h, int) {
       const euler_angles e = angle_record(r);
       quatf q;
       sentinel(q.v);
       euler_to_quatf(&e, &q);
       h.g(q.v);
     }},
    {"euler_to_mat4f", R,
     [](Rng &r, Hash &h, int) {
       const euler_angles e = angle_record(r);
       mat4f m;
       sentinel(m.m);
       euler_to_mat4f(&e, &m);
       h.g(m.m);
     }},
    {"mat4f_to_euler", R,
     [](Rng &r, Hash &h, int) {
       // Half rotation matrices made by the library from angles (the special
       // angles put some at gimbal lock), half any matrix.
       mat4f m;
       if (r.below(2)) {
         const euler_angles e = angle_record(r);
         euler_to_mat4f(&e, &m);
       } else {
         matrix<float, 4>(r, m.m, UNIT_F);
       }
       euler_angles out;
       sentinel(out.v);
       mat4f_to_euler(&m, order_code(r), &out);
       h.g(out.v);
     }},
    {"quatf_to_euler", R,
     [](Rng &r, Hash &h, int) {
       quatf q;
       if (r.below(2)) {
         const euler_angles e = angle_record(r);
         euler_to_quatf(&e, &q);
       } else {
         fill(r, q.v, UNIT_F);
       }
       euler_angles out;
       sentinel(out.v);
       quatf_to_euler(&q, order_code(r), &out);
       h.g(out.v);
     }},

    // ---- rotation.h
    {"vec3f_rotate_axis_angle_deg", R,
     [](Rng &r, Hash &h, int) {
       vec3f axis, p;
       fill(r, axis.v, UNIT_F);
       fill(r, p.v, MODERATE_F);
       vec3f_rotate_axis_angle_deg(draw(r, DEGREES_F), &axis, &p);
       h.g(p.v);
     }},
    {"vec3f_rotate_hpb", R,
     [](Rng &r, Hash &h, int) {
       vec3d hpb;
       vec3f p;
       fill(r, hpb.v, ANGLE_D);
       fill(r, p.v, MODERATE_F);
       vec3f_rotate_hpb(&hpb, &p);
       h.g(p.v);
     }},
    {"vec3f_rotate_by_hpb", R,
     [](Rng &r, Hash &h, int) {
       vec3d hpb;
       vec3f p;
       fill(r, hpb.v, ANGLE_D);
       fill(r, p.v, MODERATE_F);
       vec3f_rotate_by_hpb(&hpb, &p);
       h.g(p.v);
     }},
    {"vec3f_unrotate_hpb", R,
     [](Rng &r, Hash &h, int) {
       vec3d hpb;
       vec3f p;
       fill(r, hpb.v, ANGLE_D);
       fill(r, p.v, MODERATE_F);
       vec3f_unrotate_hpb(&hpb, &p);
       h.g(p.v);
     }},
    {"hpb_to_quatf", R,
     [](Rng &r, Hash &h, int) {
       vec3d hpb;
       fill(r, hpb.v, ANGLE_D);
       quatf q;
       sentinel(q.v);
       hpb_to_quatf(&hpb, &q);
       h.g(q.v);
     }},
    {"hpb_to_axis_angle", R,
     [](Rng &r, Hash &h, int) {
       vec3d hpb;
       fill(r, hpb.v, ANGLE_D);
       float angle = -1.0f;
       vec3f axis;
       sentinel(axis.v);
       hpb_to_axis_angle(&hpb, &angle, &axis);
       h.g(angle);
       h.g(axis.v);
     }},
    {"hpb_deg_to_xyz_deg", R,
     [](Rng &r, Hash &h, int) {
       vec3d a, out;
       fill(r, a.v, DEGREES_D);
       sentinel(out.v);
       if (r.below(2)) {
         hpb_deg_to_xyz_deg(&a, &out);
         h.g(out.v);
       } else {
         hpb_deg_to_xyz_deg(&a, &a);
         h.g(a.v);
       }
     }},
    {"hpb_deg_to_zxy_deg", R,
     [](Rng &r, Hash &h, int) {
       vec3d a, out;
       fill(r, a.v, DEGREES_D);
       sentinel(out.v);
       if (r.below(2)) {
         hpb_deg_to_zxy_deg(&a, &out);
         h.g(out.v);
       } else {
         hpb_deg_to_zxy_deg(&a, &a);
         h.g(a.v);
       }
     }},
    {"zxy_deg_to_hpb_deg", R,
     [](Rng &r, Hash &h, int) {
       vec3d a, out;
       fill(r, a.v, DEGREES_D);
       sentinel(out.v);
       if (r.below(2)) {
         zxy_deg_to_hpb_deg(&a, &out);
         h.g(out.v);
       } else {
         zxy_deg_to_hpb_deg(&a, &a);
         h.g(a.v);
       }
     }},
    {"axis_angle_deg_to_xyz_deg", R,
     [](Rng &r, Hash &h, int) {
       vec3f axis;
       fill(r, axis.v, UNIT_F);
       vec3d out;
       sentinel(out.v);
       axis_angle_deg_to_xyz_deg(draw(r, DEGREES_F), &axis, &out);
       h.g(out.v);
     }},
    {"vec3f_to_heading_pitch", R,
     [](Rng &r, Hash &h, int) {
       vec3f v;
       fill(r, v.v, MODERATE_F);
       double out[2];
       sentinel(out);
       vec3f_to_heading_pitch(&v, out);
       h.g(out);
     }},

    // ---- channel.h
    {"channel_to_u8", R, [](Rng &r, Hash &h, int) { h.i(channel_to_u8(draw(r, CHANNEL_F))); }},
    {"channel_to_u16", R, [](Rng &r, Hash &h, int) { h.i(channel_to_u16(draw(r, CHANNEL_F))); }},
    {"channel_to_u31", R, [](Rng &r, Hash &h, int) { h.i(channel_to_u31(draw(r, CHANNEL_F))); }},
    {"u8_to_channel", 256, [](Rng &, Hash &h, int i) { h.g(u8_to_channel(static_cast<uint8_t>(i))); }},
    {"u16_to_channel", R,
     [](Rng &r, Hash &h, int) { h.g(u16_to_channel(static_cast<std::uint16_t>(r.next()))); }},
    {"u31_to_channel", R, [](Rng &r, Hash &h, int) { h.g(u31_to_channel(static_cast<uint32_t>(r.next()))); }},

    // ---- elementary.h: NaN bits included
    {"kalu7_cr_sin", R, [](Rng &r, Hash &h, int) { h.e(kalu7_cr_sin(draw(r, TRIG_D))); }},
    {"kalu7_cr_cos", R, [](Rng &r, Hash &h, int) { h.e(kalu7_cr_cos(draw(r, TRIG_D))); }},
    {"kalu7_cr_sincos", R,
     [](Rng &r, Hash &h, int) {
       double s = -1.0, c = -1.0;
       kalu7_cr_sincos(draw(r, TRIG_D), &s, &c);
       h.e(s);
       h.e(c);
     }},
    {"kalu7_cr_atan", R, [](Rng &r, Hash &h, int) { h.e(kalu7_cr_atan(draw(r, ATAN_D))); }},
    {"kalu7_cr_atan2", R,
     [](Rng &r, Hash &h, int) {
       const double y = draw(r, ATAN_D);
       h.e(kalu7_cr_atan2(y, draw(r, ATAN_D)));
     }},
    {"kalu7_cr_acos", R, [](Rng &r, Hash &h, int) { h.e(kalu7_cr_acos(draw(r, ACOS_D))); }},
};

constexpr std::size_t OP_COUNT = sizeof OPS / sizeof OPS[0];

// Each operation's inputs come from a generator seeded by its name, so that
// adding an operation changes no other's inputs.
uint64_t seed_of(const char *name) {
  Hash h;
  for (const char *p = name; *p; ++p) h.byte(static_cast<unsigned char>(*p));
  return h.value() ^ 0x6b616c7537706c74ull;
}

// ---------------------------------------------------------------------------
// The floating-point environments: the control register as this program
// sees it, and how to set each environment.

// The control settings only (the sticky status flags left out), in one word.
uint64_t control_word() {
#if PLAT_X86
  // MXCSR and the x87 rounding (fesetround sets both units).
  return (static_cast<uint64_t>(_mm_getcsr() & ~0x3fu) << 32) | static_cast<uint32_t>(std::fegetround());
#elif PLAT_AARCH64
  uint64_t w;
  __asm__ __volatile__("mrs %0, fpcr" : "=r"(w));
  return w;
#elif PLAT_ARM
  uint32_t w;
  __asm__ __volatile__("vmrs %0, fpscr" : "=r"(w));
  return w & 0x07ffff00u;  // bits 8-26; the rest are flags
#elif PLAT_WASM
  return 0;
#else
  return static_cast<uint32_t>(std::fegetround());
#endif
}

#if PLAT_X86
bool mxcsr_or(uint32_t set, uint32_t clear) {
  const uint32_t want = ((_mm_getcsr() & ~0x3fu) | set) & ~clear;
  _mm_setcsr(want);
  return (_mm_getcsr() & ~0x3fu) == want;
}
#elif PLAT_AARCH64
bool fpcr_or(uint64_t set) {
  uint64_t w;
  __asm__ __volatile__("mrs %0, fpcr" : "=r"(w));
  w |= set;
  __asm__ __volatile__("msr fpcr, %0" : : "r"(w) : "memory");
  return (control_word() & set) == set;  // bits the processor lacks read as zero
}
#elif PLAT_ARM
bool fpscr_or(uint32_t set) {
  uint32_t w;
  __asm__ __volatile__("vmrs %0, fpscr" : "=r"(w));
  w |= set;
  __asm__ __volatile__("vmsr fpscr, %0" : : "r"(w) : "memory");
  return (control_word() & set) == set;
}
#endif

uint64_t g_default_control = 0;
#if PLAT_X86
uint32_t g_default_mxcsr = 0;
#elif PLAT_AARCH64
uint64_t g_default_fpcr = 0;
#elif PLAT_ARM
uint32_t g_default_fpscr = 0;
#endif

void save_default() {
  g_default_control = control_word();
#if PLAT_X86
  g_default_mxcsr = _mm_getcsr() & ~0x3fu;
#elif PLAT_AARCH64
  __asm__ __volatile__("mrs %0, fpcr" : "=r"(g_default_fpcr));
#elif PLAT_ARM
  __asm__ __volatile__("vmrs %0, fpscr" : "=r"(g_default_fpscr));
#endif
}

void restore_default() {
#if PLAT_X86
  _mm_setcsr(g_default_mxcsr);
#elif PLAT_AARCH64
  __asm__ __volatile__("msr fpcr, %0" : : "r"(g_default_fpcr) : "memory");
#elif PLAT_ARM
  __asm__ __volatile__("vmsr fpscr, %0" : : "r"(g_default_fpscr) : "memory");
#endif
#if !PLAT_WASM
  std::fesetround(FE_TONEAREST);
#endif
}

struct Env {
  const char *name;
  bool (*enter)();  // false: this processor does not have the setting
};

// Empty on WebAssembly, which has one environment only.
const std::vector<Env> ENVS = {
#if !PLAT_WASM && defined(FE_DOWNWARD)
    {"round-downward", [] { return std::fesetround(FE_DOWNWARD) == 0; }},
#endif
#if !PLAT_WASM && defined(FE_UPWARD)
    {"round-upward", [] { return std::fesetround(FE_UPWARD) == 0; }},
#endif
#if !PLAT_WASM && defined(FE_TOWARDZERO)
    {"round-toward-zero", [] { return std::fesetround(FE_TOWARDZERO) == 0; }},
#endif
#if PLAT_X86
    // MXCSR: FTZ is bit 15, DAZ bit 6, the exception masks bits 7-12.
    {"FTZ", [] { return mxcsr_or(0x8000u, 0); }},
    {"DAZ", [] { return mxcsr_or(0x0040u, 0); }},
    {"FTZ+DAZ", [] { return mxcsr_or(0x8040u, 0); }},
    {"FTZ+DAZ+round-toward-zero", [] { return std::fesetround(FE_TOWARDZERO) == 0 && mxcsr_or(0x8040u, 0); }},
    {"exceptions-unmasked", [] { return mxcsr_or(0, 0x1f80u); }},
#elif PLAT_AARCH64
    // FPCR: FZ (bit 24) flushes subnormal operands and results alike, so it
    // is what x86 calls FTZ+DAZ. Processors with the alternate handling
    // (FEAT_AFP) also have FIZ (bit 0, operands only: DAZ) and AH (bit 1),
    // under which FZ flushes results only (FTZ). DN (bit 25) gives the
    // default NaN; IOE..IXE and IDE (bits 8-12, 15) trap.
    {"FTZ+DAZ (FZ)", [] { return fpcr_or(1u << 24); }},
    {"FTZ+DAZ+round-toward-zero (FZ)", [] { return std::fesetround(FE_TOWARDZERO) == 0 && fpcr_or(1u << 24); }},
    {"DAZ (FIZ)", [] { return fpcr_or(1u << 0); }},
    {"FTZ (AH+FZ)", [] { return fpcr_or((1u << 1) | (1u << 24)); }},
    {"default-NaN (DN)", [] { return fpcr_or(1u << 25); }},
    {"exceptions-unmasked", [] { return fpcr_or((0x1fu << 8) | (1u << 15)); }},
#elif PLAT_ARM
    // FPSCR: FZ (bit 24, operands and results: FTZ+DAZ), DN (bit 25), the
    // trap enables (bits 8-12, 15).
    {"FTZ+DAZ (FZ)", [] { return fpscr_or(1u << 24); }},
    {"FTZ+DAZ+round-toward-zero (FZ)", [] { return std::fesetround(FE_TOWARDZERO) == 0 && fpscr_or(1u << 24); }},
    {"default-NaN (DN)", [] { return fpscr_or(1u << 25); }},
    {"exceptions-unmasked", [] { return fpscr_or((0x1fu << 8) | (1u << 15)); }},
#endif
};

// The environment and operation running, for the message of a trap or a
// crash.
const char *volatile g_env = "default";
const char *volatile g_current = "";

#if !PLAT_WASM
extern "C" void on_signal(int sig) {
  const char *what = sig == SIGFPE ? "a trapped floating-point exception" : "a crash (SIGSEGV, SIGBUS or SIGILL)";
  const char *parts[] = {"platform_bits: ", what, " in ", g_current, ", environment ", g_env, "\n"};
  for (const char *p : parts) {
    if (write(2, p, std::strlen(p)) < 0) break;
  }
  _exit(3);
}
#endif

// Runs every operation in the current environment. control[k] is the
// control word after operation k, to be compared with the one set.
void run_all(std::vector<uint64_t> &hashes, std::vector<uint64_t> &control) {
  hashes.assign(OP_COUNT, 0);
  control.assign(OP_COUNT, 0);
  for (std::size_t k = 0; k < OP_COUNT; ++k) {
    const Op &op = OPS[k];
    g_current = op.name;
    Rng r(seed_of(op.name));
    Hash h;
    for (int i = 0; i < op.records; ++i) op.run(r, h, i);
    hashes[k] = h.value();
    control[k] = control_word();
  }
  g_current = "";
}

// ---------------------------------------------------------------------------
// The elementary functions' tables.

using kalu7_cr::Fn;

double call(Fn fn, double a, double b) {
  switch (fn) {
    case Fn::sin: return kalu7_cr_sin(a);
    case Fn::cos: return kalu7_cr_cos(a);
    case Fn::atan: return kalu7_cr_atan(a);
    case Fn::atan2: return kalu7_cr_atan2(a, b);
    case Fn::acos: return kalu7_cr_acos(a);
  }
  return 0.0;
}

// Checks one table; prints its line (the hash of every result, and how many
// differ from the expected bits) and each difference on standard error.
// Expected results are compared by their bits, NaNs included: the tables
// give the very NaN the functions define (a NaN argument back quiet with its
// sign and payload, y before x for atan2; a NaN made from numbers
// +0x7ff8000000000000).
int check_case(Hash &h, Fn fn, double a, double b, double expected, const char *what) {
  const uint64_t want = bits_of(expected);
  uint64_t got[2] = {bits_of(call(fn, a, b)), want};
  int n = 1;
  if (fn == Fn::sin || fn == Fn::cos) {
    double s = 0.0, c = 0.0;
    kalu7_cr_sincos(a, &s, &c);
    got[1] = bits_of(fn == Fn::sin ? s : c);
    n = 2;
  }
  int bad = 0;
  for (int k = 0; k < n; ++k) {
    h.u64(got[k]);
    if (got[k] != want) {
      std::fprintf(stderr, "table: %s%s(%016llx, %016llx) gave %016llx, expected %016llx (%s)\n",
                   k == 1 ? "kalu7_cr_sincos/" : "cr_", kalu7_cr::fn_name(fn),
                   static_cast<unsigned long long>(bits_of(a)), static_cast<unsigned long long>(bits_of(b)),
                   static_cast<unsigned long long>(got[k]), static_cast<unsigned long long>(want), what);
      bad = 1;
    }
  }
  return bad;
}

int check_tables() {
  int failures = 0;
  {
    Hash h;
    int bad = 0;
    const auto &t = kalu7_cr::boundary_cases();
    for (const auto &c : t) bad += check_case(h, c.fn, c.a, c.b, c.expected, c.what);
    std::printf("table:cr_boundary_cases %016llx %zu cases, %d differ\n", static_cast<unsigned long long>(h.value()),
                t.size(), bad);
    failures += bad;
  }
  {
    Hash h;
    int bad = 0;
    const auto &t = kalu7_cr::hard_cases();
    for (const auto &c : t)
      bad += check_case(h, c.fn, double_from(c.a), double_from(c.b), double_from(c.expected), c.source);
    std::printf("table:cr_hard_cases %016llx %zu cases, %d differ\n", static_cast<unsigned long long>(h.value()),
                t.size(), bad);
    failures += bad;
  }
  return failures;
}

// Exit statuses of an environment's run (a trap or crash exits with 3 from
// on_signal).
constexpr int ENV_SAME = 0;
constexpr int ENV_DIFFERENT = 1;
constexpr int ENV_UNAVAILABLE = 2;

// Runs the workload in one environment and compares every operation's hash
// and the control word after it with the default run's.
int run_env(const Env &env, const std::vector<uint64_t> &reference) {
  if (!env.enter()) {
    restore_default();
    std::fprintf(stderr, "env %s: not available on this processor\n", env.name);
    return ENV_UNAVAILABLE;
  }
  const uint64_t set = control_word();
  std::vector<uint64_t> hashes, control;
  g_env = env.name;
  run_all(hashes, control);
  restore_default();
  g_env = "default";
  std::size_t differ = 0, changed = 0;
  for (std::size_t k = 0; k < OP_COUNT; ++k) {
    differ += hashes[k] != reference[k];
    changed += control[k] != set;
  }
  std::fprintf(stderr, "env %s: %s (%zu of %zu operations differ, %zu changed the control register)\n", env.name,
               differ == 0 && changed == 0 ? "same bits, control kept" : "FAILED", differ, OP_COUNT, changed);
  for (std::size_t k = 0; k < OP_COUNT; ++k) {
    if (hashes[k] != reference[k]) std::fprintf(stderr, "env %s:   %s gives other bits\n", env.name, OPS[k].name);
    if (control[k] != set)
      std::fprintf(stderr, "env %s:   %s left control %016llx (set: %016llx)\n", env.name, OPS[k].name,
                   static_cast<unsigned long long>(control[k]), static_cast<unsigned long long>(set));
  }
  std::fflush(stderr);
  return differ == 0 && changed == 0 ? ENV_SAME : ENV_DIFFERENT;
}

}  // namespace

int main(int argc, char **argv) {
  bool default_only = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--default-only") == 0) {
      default_only = true;
    } else {
      std::fprintf(stderr, "usage: %s [--default-only]\n", argv[0]);
      return 2;
    }
  }
  save_default();
#if !PLAT_WASM
  for (int sig : {SIGFPE, SIGSEGV, SIGBUS, SIGILL}) std::signal(sig, on_signal);
#endif
  int status = check_tables() == 0 ? 0 : 1;

  std::vector<uint64_t> reference, control;
  run_all(reference, control);
  for (std::size_t k = 0; k < OP_COUNT; ++k) {
    if (control[k] != g_default_control) {
      std::fprintf(stderr, "default environment: %s changed the control register\n", OPS[k].name);
      status = 1;
    }
  }
  for (std::size_t k = 0; k < OP_COUNT; ++k)
    std::printf("%s %016llx %d\n", OPS[k].name, static_cast<unsigned long long>(reference[k]), OPS[k].records);
  std::fflush(stdout);
  if (default_only) return status;

  for (const Env &env : ENVS) {
    int result;
#if PLAT_WASM
    result = run_env(env, reference);
#else
    // Each environment in a process of its own, so that one that traps or
    // crashes does not hide the others' results.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid == 0) _exit(run_env(env, reference));
    int ws = 0;
    result = pid > 0 && waitpid(pid, &ws, 0) == pid && WIFEXITED(ws) ? WEXITSTATUS(ws) : 4;
    if (result == 4) std::fprintf(stderr, "env %s: FAILED (the run did not finish)\n", env.name);
#endif
    if (result != ENV_SAME && result != ENV_UNAVAILABLE) status = 1;
  }
  if (control_word() != g_default_control) {
    std::fprintf(stderr, "env: the default environment did not come back\n");
    status = 1;
  }
  return status;
}
