// The 4x4 products, determinants, adjugates and inverses on x86-64 run
// packed SSE2 (and AVX for doubles where the processor has it); every other
// processor runs the portable bodies. The packed paths promise the portable
// bodies' bits, so each is compared here with the portable body, bit for
// bit, over a few million matrices: random values, rows built to be nearly
// singular (the refusal threshold), mixes of special values (signed zeros,
// infinities, NaNs with payloads, subnormals, the largest finite values) and
// plain random bit patterns. The public functions are compared too, since
// they are what callers get. Where no packed path exists the tests skip.
//
// When two NaNs meet in one operation, x86 returns the first operand's; the
// compilers treat the operation as commutative and may swap the operands
// in either body (neither GCC nor clang promises which NaN a sum or product
// returns). The comparison therefore takes any NaN for any NaN when both
// bodies give a NaN; all other bits, the sign of zero among them, must
// match. A separate count checks that those NaN choices stay rare.
#include <gtest/gtest.h>

#include <kalu7/math/inverse.h>
#include <kalu7/math/matrix.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "bits.h"
#include "mat4_simd.h"

namespace {

using namespace kalu7_test;
namespace km = kalu7_math;

#if defined(KALU7_SANITIZED_BUILD)
constexpr int SCALE = 8;  // the instrumented build runs an eighth of the cases
#else
constexpr int SCALE = 1;
#endif

template <typename T>
struct Bits;
template <>
struct Bits<float> {
  using U = std::uint32_t;
};
template <>
struct Bits<double> {
  using U = std::uint64_t;
};

template <typename T>
typename Bits<T>::U raw(T x) {
  typename Bits<T>::U u;
  std::memcpy(&u, &x, sizeof u);
  return u;
}

template <typename T>
T from_raw(typename Bits<T>::U u) {
  T x;
  std::memcpy(&x, &u, sizeof x);
  return x;
}

// The operations of one precision, each as the portable body, and as each
// packed path this build and processor have (null where a path lacks one).
template <typename M>
struct Ops {
  using T = std::remove_reference_t<decltype(std::declval<M>().m[0])>;
  std::string name;
  void (*mul)(const M *, const M *, M *);
  T (*det)(const M *);
  void (*adj)(const M *, M *);
  void (*inv)(const M *, M *);
};

#if KALU7_MAT4_EVEX
// The AVX-512 paths promise the default environment's bits without looking
// at it, so the tests run them in a hostile one: rounding upward (or toward
// zero), every exception unmasked, so that any instruction that rounds by
// MXCSR gives other bits and any that could raise traps. MXCSR is set
// right around the call, with nothing else computed in between.
constexpr unsigned HOSTILE_UP = 0x4000, HOSTILE_TOWARD_ZERO = 0x6000;

template <unsigned Csr>
struct Hostile {
  template <typename F, typename... A>
  static auto run(F f, A... args) {
    const unsigned saved = _mm_getcsr();
    _mm_setcsr(Csr);
    if constexpr (std::is_void_v<decltype(f(args...))>) {
      f(args...);
      _mm_setcsr(saved);
    } else {
      const auto r = f(args...);
      _mm_setcsr(saved);
      return r;
    }
  }
  static void mul_f(const mat4f *a, const mat4f *b, mat4f *o) { run(km::mat4f_mul_evex, a, b, o); }
  static void mul_d(const mat4d *a, const mat4d *b, mat4d *o) { run(km::mat4d_mul_evex, a, b, o); }
  static float det_f(const mat4f *m) { return run(km::mat4f_determinant_evex, m); }
  static double det_d(const mat4d *m) { return run(km::mat4d_determinant_evex, m); }
  static void adj_f(const mat4f *s, mat4f *d) { run(km::mat4f_adjugate_evex, s, d); }
  static void adj_d(const mat4d *s, mat4d *d) { run(km::mat4d_adjugate_evex, s, d); }
  static void inv_f(const mat4f *s, mat4f *d) { run(km::mat4f_invert_evex, s, d); }
  static void inv_d(const mat4d *s, mat4d *d) { run(km::mat4d_invert_evex, s, d); }
};
using Up = Hostile<HOSTILE_UP>;
using TowardZero = Hostile<HOSTILE_TOWARD_ZERO>;
#endif

template <typename M>
std::vector<Ops<M>> packed_paths();

template <>
std::vector<Ops<mat4f>> packed_paths<mat4f>() {
  std::vector<Ops<mat4f>> v;
#if KALU7_MAT4_SSE2
  v.push_back({"sse2", km::mat4f_mul_sse2, km::mat4f_determinant_sse2, km::mat4f_adjugate_sse2,
               km::mat4f_invert_sse2});
#endif
#if KALU7_MAT4_AVX
  if (km::mat4_avx_available()) v.push_back({"avx", km::mat4f_mul_avx, km::mat4f_determinant_avx, km::mat4f_adjugate_avx, km::mat4f_invert_avx});
#endif
#if KALU7_MAT4_EVEX
  if (km::fp_env::evex_available()) {
    v.push_back({"avx512 up", Up::mul_f, Up::det_f, Up::adj_f, Up::inv_f});
    v.push_back({"avx512 toward zero", TowardZero::mul_f, TowardZero::det_f, TowardZero::adj_f, TowardZero::inv_f});
  }
#endif
  if (!v.empty()) v.push_back({"public", mat4f_mul, mat4f_determinant, mat4f_adjugate, mat4f_invert});
  return v;
}

template <>
std::vector<Ops<mat4d>> packed_paths<mat4d>() {
  std::vector<Ops<mat4d>> v;
#if KALU7_MAT4_SSE2
  v.push_back({"sse2", km::mat4d_mul_sse2, km::mat4d_determinant_sse2, km::mat4d_adjugate_sse2,
               km::mat4d_invert_sse2});
#endif
#if KALU7_MAT4_AVX
  if (km::mat4_avx_available())
    v.push_back({"avx", km::mat4d_mul_avx, km::mat4d_determinant_avx, km::mat4d_adjugate_avx,
                 km::mat4d_invert_avx});
#endif
#if KALU7_MAT4_EVEX
  if (km::fp_env::evex_available()) {
    v.push_back({"avx512 up", Up::mul_d, Up::det_d, Up::adj_d, Up::inv_d});
    v.push_back({"avx512 toward zero", TowardZero::mul_d, TowardZero::det_d, TowardZero::adj_d, TowardZero::inv_d});
  }
#endif
  if (!v.empty()) v.push_back({"public", mat4d_mul, mat4d_determinant, mat4d_adjugate, mat4d_invert});
  return v;
}

Ops<mat4f> portable(mat4f *) {
  return {"portable", km::mat4f_mul_scalar, km::mat4f_determinant_scalar, km::mat4f_adjugate_scalar,
          km::mat4f_invert_scalar};
}
Ops<mat4d> portable(mat4d *) {
  return {"portable", km::mat4d_mul_scalar, km::mat4d_determinant_scalar, km::mat4d_adjugate_scalar,
          km::mat4d_invert_scalar};
}

// Special values, NaNs with payloads and both signs among them.
template <typename T>
std::vector<T> specials() {
  using L = std::numeric_limits<T>;
  using U = typename Bits<T>::U;
  const U sign = U(1) << (sizeof(T) * 8 - 1);
  const U quiet = raw(L::quiet_NaN());
  return {T(0),
          -T(0),
          L::infinity(),
          -L::infinity(),
          L::quiet_NaN(),
          from_raw<T>(quiet | sign),
          from_raw<T>(quiet | 0x2a),
          from_raw<T>(quiet | sign | 0x155),
          from_raw<T>(raw(L::infinity()) | 1),  // signalling, payload 1
          L::denorm_min(),
          -L::denorm_min(),
          L::min() / 3,
          L::min(),
          L::max(),
          -L::max(),
          std::sqrt(L::max()),
          -std::sqrt(L::max()) * 3,
          T(1),
          T(-1),
          T(0.5),
          T(3)};
}

enum class Kind { uniform, near_singular, specials, bit_patterns };

template <typename T, typename M>
class Gen {
 public:
  explicit Gen(std::uint64_t seed) : rng_(seed), specials_(specials<T>()) {}

  M make(Kind kind) {
    M m;
    switch (kind) {
      case Kind::uniform: {
        // Magnitudes over several binades, so that sums cancel and round.
        std::uniform_real_distribution<T> d(T(-4), T(4));
        std::uniform_int_distribution<int> e(-20, 20);
        for (T &x : m.m) x = std::ldexp(d(rng_), e(rng_) / 4);
        break;
      }
      case Kind::near_singular: {
        // Row 3 a combination of rows 0 and 1 moved by a few units, the
        // whole scaled so that the determinant lands near the threshold.
        std::uniform_real_distribution<T> d(T(-1), T(1));
        for (int k = 0; k < 12; ++k) m.m[k] = d(rng_);
        const T p = d(rng_), q = d(rng_);
        for (int j = 0; j < 4; ++j) {
          T x = p * m.m[j] + q * m.m[4 + j];
          const int ulps = std::uniform_int_distribution<int>(-3, 3)(rng_);
          for (int u = 0; u < (ulps < 0 ? -ulps : ulps); ++u)
            x = std::nextafter(x, ulps < 0 ? -std::numeric_limits<T>::infinity() : std::numeric_limits<T>::infinity());
          m.m[12 + j] = x;
        }
        const T s = std::ldexp(T(1), std::uniform_int_distribution<int>(-8, 2)(rng_));
        for (T &x : m.m) x = x * s;
        break;
      }
      case Kind::specials: {
        // Each element a special value with probability 1/4, else a
        // random value, so that specials meet ordinary arithmetic.
        std::uniform_int_distribution<std::size_t> pick(0, specials_.size() - 1);
        std::uniform_real_distribution<T> d(T(-2), T(2));
        for (T &x : m.m) x = (rng_() & 3) == 0 ? specials_[pick(rng_)] : d(rng_);
        break;
      }
      case Kind::bit_patterns:
        for (T &x : m.m) x = from_raw<T>(static_cast<typename Bits<T>::U>(rng_()));
        break;
    }
    return m;
  }

 private:
  std::mt19937_64 rng_;
  std::vector<T> specials_;
};

// Bitwise equality, except that a NaN matches any NaN (see the top).
template <typename T>
struct Compare {
  long long values = 0, nan_choices = 0, mismatches = 0;
  std::string first;

  void operator()(T expected, T actual, const char *what, const std::string &path, long long n) {
    ++values;
    if (raw(expected) == raw(actual)) return;
    if (std::isnan(expected) && std::isnan(actual)) {
      ++nan_choices;
      return;
    }
    if (mismatches++ == 0)
      first = path + " " + what + " case " + std::to_string(n) + ": expected " + hex_of(expected) +
              ", got " + hex_of(actual);
  }
};

template <typename T>
void fill_sentinel(T (&m)[16], std::uint64_t salt) {
  for (int k = 0; k < 16; ++k) m[k] = from_raw<T>(static_cast<typename Bits<T>::U>(0x5a5a5a5a5a5a5a5aull ^ (salt + k)));
}

template <typename M>
class Mat4Paths : public ::testing::Test {};

struct MatrixNames {
  template <typename M>
  static std::string GetName(int) {
    return std::is_same<M, mat4f>::value ? "mat4f" : "mat4d";
  }
};

using Types = ::testing::Types<mat4f, mat4d>;
TYPED_TEST_SUITE(Mat4Paths, Types, MatrixNames);

TYPED_TEST(Mat4Paths, PackedPathsGiveThePortableBits) {
  using M = TypeParam;
  using T = typename Ops<M>::T;
  const auto paths = packed_paths<M>();
  if (paths.empty()) GTEST_SKIP() << "no packed path in this build";
  const Ops<M> ref = portable(static_cast<M *>(nullptr));

  const struct {
    Kind kind;
    const char *name;
    int cases;
  } kinds[] = {{Kind::uniform, "uniform", 400000},
               {Kind::near_singular, "near-singular", 200000},
               {Kind::specials, "specials", 400000},
               {Kind::bit_patterns, "bit patterns", 200000}};

  for (const auto &path : paths) {
    long long refused = 0, inverted = 0;
    for (const auto &k : kinds) {
      Gen<T, M> gen(0x6d617434 + static_cast<std::uint64_t>(k.kind));
      Compare<T> cmp;
      const int n = k.cases / SCALE;
      for (int i = 0; i < n; ++i) {
        const M a = gen.make(k.kind), b = gen.make(k.kind);
        M e, r;
        ref.mul(&a, &b, &e);
        path.mul(&a, &b, &r);
        for (int j = 0; j < 16; ++j) cmp(e.m[j], r.m[j], "mul", path.name, i);

        if (!path.det) continue;
        cmp(ref.det(&a), path.det(&a), "determinant", path.name, i);

        ref.adj(&a, &e);
        path.adj(&a, &r);
        for (int j = 0; j < 16; ++j) cmp(e.m[j], r.m[j], "adjugate", path.name, i);

        // dst starts as a sentinel: a refused inverse must leave it.
        fill_sentinel(e.m, i);
        fill_sentinel(r.m, i);
        ref.inv(&a, &e);
        path.inv(&a, &r);
        for (int j = 0; j < 16; ++j) cmp(e.m[j], r.m[j], "invert", path.name, i);
        M s;
        fill_sentinel(s.m, i);
        (std::memcmp(&s, &e, sizeof s) == 0 ? refused : inverted) += 1;
      }
      EXPECT_EQ(cmp.mismatches, 0) << path.name << ", " << k.name << ": " << cmp.first;
      // NaN choices arise only where two different NaNs meet; ordinary
      // and nearly singular matrices have none.
      if (k.kind == Kind::uniform || k.kind == Kind::near_singular) {
        EXPECT_EQ(cmp.nan_choices, 0) << k.name;
      }
      std::printf("  %-18s %-14s %9lld values, %lld of them NaNs with another payload or sign\n",
                  path.name.c_str(), k.name, cmp.values, cmp.nan_choices);
    }
    // The inputs reach both sides of the threshold.
    if (path.inv) {
      EXPECT_GT(refused, 1000) << path.name;
      EXPECT_GT(inverted, 1000) << path.name;
    }
  }
}

// The products accept out == a, out == b and out == a == b; the adjugates
// and inverses read the whole source before writing, so they give the same
// result in place too, although callers may not rely on it.
TYPED_TEST(Mat4Paths, AliasedOutputs) {
  using M = TypeParam;
  using T = typename Ops<M>::T;
  const auto paths = packed_paths<M>();
  if (paths.empty()) GTEST_SKIP() << "no packed path in this build";
  const Ops<M> ref = portable(static_cast<M *>(nullptr));
  for (const auto &path : paths) {
    Gen<T, M> gen(0xa11a5);
    Compare<T> cmp;
    for (int i = 0; i < 20000 / SCALE; ++i) {
      const Kind kind = i % 2 ? Kind::uniform : Kind::specials;
      const M a = gen.make(kind), b = gen.make(kind);
      M e, r;
      ref.mul(&a, &b, &e);
      r = a;
      path.mul(&r, &b, &r);  // out == a
      for (int j = 0; j < 16; ++j) cmp(e.m[j], r.m[j], "mul out=a", path.name, i);
      r = b;
      path.mul(&a, &r, &r);  // out == b
      for (int j = 0; j < 16; ++j) cmp(e.m[j], r.m[j], "mul out=b", path.name, i);
      ref.mul(&a, &a, &e);
      r = a;
      path.mul(&r, &r, &r);  // out == a == b
      for (int j = 0; j < 16; ++j) cmp(e.m[j], r.m[j], "mul out=a=b", path.name, i);
      if (!path.adj) continue;
      ref.adj(&a, &e);
      r = a;
      path.adj(&r, &r);
      for (int j = 0; j < 16; ++j) cmp(e.m[j], r.m[j], "adjugate in place", path.name, i);
      e = a;
      ref.inv(&a, &e);
      r = a;
      path.inv(&r, &r);
      for (int j = 0; j < 16; ++j) cmp(e.m[j], r.m[j], "invert in place", path.name, i);
    }
    EXPECT_EQ(cmp.mismatches, 0) << cmp.first;
  }
}

// A few results written out, so that a path that agreed with a broken
// portable body would still be caught; the same on every path.
TYPED_TEST(Mat4Paths, KnownResults) {
  using M = TypeParam;
  using T = typename Ops<M>::T;
  auto paths = packed_paths<M>();
  paths.push_back(portable(static_cast<M *>(nullptr)));
  const T rows[16] = {2, 3, 1, 5, 1, 0, 3, 1, 0, 2, -3, 2, 0, 2, 3, 1};
  M m;
  std::memcpy(m.m, rows, sizeof rows);
  const T z = 0;
  for (const auto &path : paths) {
    SCOPED_TRACE(path.name);
    if (!path.inv) continue;
    EXPECT_BITS_EQ(T(1), path.det(&m));
    // det 1 and small integers: the inverse is exact, and so is m times it.
    M inv, back;
    path.inv(&m, &inv);
    path.mul(&m, &inv, &back);
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) EXPECT_BITS_EQ(i == j ? T(1) : z, back.m[4 * i + j]) << i << "," << j;
    // The identity's inverse: -0 where i + j is odd.
    M one;
    for (int k = 0; k < 16; ++k) one.m[k] = k % 5 == 0 ? T(1) : z;
    path.inv(&one, &inv);
    for (int k = 0; k < 16; ++k) EXPECT_BITS_EQ((k / 4 + k % 4) % 2 ? -one.m[k] : one.m[k], inv.m[k]) << k;
  }
}

#if KALU7_MAT4_EVEX
// Flush-to-zero and denormals-are-zero act on AVX-512's instructions too:
// under either, the AVX-512 entry points must notice and take the
// environment test's way, giving the portable bits (subnormal inputs and
// results kept) and the caller's MXCSR back.
TEST(Mat4EvexPaths, FlushModesTakeTheEnvironmentTestsWay) {
  if (!km::fp_env::evex_available()) GTEST_SKIP() << "the processor has no AVX-512F";
  // Subnormal elements, and products that underflow to subnormals.
  mat4f a;
  mat4d ad;
  for (int k = 0; k < 16; ++k) {
    a.m[k] = k % 3 == 0 ? 0x1p-140f * static_cast<float>(k + 1) : 0x1p-70f * static_cast<float>(k + 2);
    ad.m[k] = k % 3 == 0 ? 0x1p-1060 * (k + 1) : 0x1p-530 * (k + 2);
  }
  a.m[0] = 1.0f;
  ad.m[0] = 1.0;
  mat4f ef, rf;
  mat4d ed, rd;
  for (const unsigned csr : {0x1f80u | 0x8000u, 0x1f80u | 0x0040u, 0x8040u | 0x4000u}) {
    SCOPED_TRACE(csr);
    const unsigned saved = _mm_getcsr();
    _mm_setcsr(csr);
    km::mat4f_mul_evex(&a, &a, &rf);
    km::mat4d_mul_evex(&ad, &ad, &rd);
    const float detf = km::mat4f_determinant_evex(&a);
    const double detd = km::mat4d_determinant_evex(&ad);
    const unsigned after = _mm_getcsr();
    _mm_setcsr(saved);
    EXPECT_EQ(csr, after & ~0x3fu);
    km::mat4f_mul_scalar(&a, &a, &ef);
    km::mat4d_mul_scalar(&ad, &ad, &ed);
    EXPECT_EQ(0, std::memcmp(&ef, &rf, sizeof ef));
    EXPECT_EQ(0, std::memcmp(&ed, &rd, sizeof ed));
    EXPECT_BITS_EQ(km::mat4f_determinant_scalar(&a), detf);
    EXPECT_BITS_EQ(km::mat4d_determinant_scalar(&ad), detd);
  }
  // The fixture does reach subnormals: flushed, the product differs.
  const unsigned saved = _mm_getcsr();
  _mm_setcsr(0x1f80u | 0x8000u);
  km::mat4f_mul_sse2(&a, &a, &rf);
  _mm_setcsr(saved);
  EXPECT_NE(0, std::memcmp(&ef, &rf, sizeof ef));
}
#endif

}  // namespace
