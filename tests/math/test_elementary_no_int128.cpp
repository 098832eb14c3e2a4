// The elementary functions built as on a target without a 128-bit integer
// type (i686, 32-bit Arm): their multi-word arithmetic then forms every
// 64 x 64-bit product from four 32-bit ones (mul_add_halves in
// elementary_impl.h). The sources are compiled a second time that way
// (KALU7_MATH_NO_INT128, namespace kalu7_elem_no_int128) and must give the
// same bits as the library on this machine:
//   - the product itself against the 128-bit one, on edge and random words;
//   - both paths of every function on the committed tables (whose hard cases
//     go through the 192- and 256-bit arithmetic) and on millions of seeded
//     arguments, huge ones (the Payne-Hanek reduction) among them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "../../math/elementary/elementary_impl.h"
#include "cr_cases.h"
#include "cr_check.h"
#include "cr_tables.h"

namespace kalu7_elem_no_int128 {
double sin_portable(double x);
double cos_portable(double x);
void sincos_portable(double x, double* s, double* c);
double atan_portable(double x);
double atan2_portable(double y, double x);
double acos_portable(double x);
double sin_fma(double x);
double cos_fma(double x);
void sincos_fma(double x, double* s, double* c);
double atan_fma(double x);
double atan2_fma(double y, double x);
double acos_fma(double x);
}  // namespace kalu7_elem_no_int128

namespace {

using kalu7_cr::Fn;
using kalu7_cr::Rng;
using kalu7_cr::bits;
using kalu7_cr::double_from_bits;
using kalu7_cr::hex_of;

// The share of the seeded arguments run (less under the sanitizers, as for
// the other path tests); KALU7_CR_SCALE from the environment multiplies it.
#ifndef KALU7_PATHS_SCALE
#define KALU7_PATHS_SCALE 0.25
#endif
std::size_t scaled(std::size_t n) {
  double s = KALU7_PATHS_SCALE * 4;
  if (const char* env = std::getenv("KALU7_CR_SCALE")) {
    const double v = std::atof(env);
    if (v > 0) s *= v;
  }
  return static_cast<std::size_t>(static_cast<double>(n) * s);
}

#if defined(__SIZEOF_INT128__)
TEST(ElementaryNoInt128, HalvesProductEqualsThe128BitOne) {
  __extension__ typedef unsigned __int128 u128;
  const std::uint64_t edge[] = {0, 1, 2, 0xffffffffu, 0x100000000u, 0x1ffffffffu, 0x8000000000000000u,
                                0x7fffffffffffffffu, 0xffffffff00000000u, 0xfffffffffffffffeu, ~std::uint64_t{0}};
  long bad = 0, count = 0;
  std::ostringstream first;
  auto check = [&](std::uint64_t a, std::uint64_t b, std::uint64_t c, std::uint64_t d) {
    ++count;
    const u128 t = static_cast<u128>(a) * b + c + d;
    const kalu7_elem::u64x2 h = kalu7_elem::mul_add_halves(a, b, c, d);
    if (h.hi == static_cast<std::uint64_t>(t >> 64) && h.lo == static_cast<std::uint64_t>(t)) return;
    if (bad++ < 8) first << "\n  " << std::hex << a << " * " << b << " + " << c << " + " << d;
  };
  for (auto a : edge) {
    for (auto b : edge) {
      for (auto c : edge) {
        for (auto d : edge) check(a, b, c, d);
      }
    }
  }
  Rng r(0x128);
  for (std::size_t i = 0; i < scaled(1000000); ++i) {
    // Random words, some with long runs of ones or zeros in either half.
    auto word = [&] {
      std::uint64_t w = r.next();
      switch (r.below(4)) {
        case 0: w |= 0xffffffffu; break;
        case 1: w |= ~std::uint64_t{0xffffffffu}; break;
        case 2: w >>= r.below(64); break;
        default: break;
      }
      return w;
    };
    check(word(), word(), word(), word());
  }
  EXPECT_EQ(0, bad) << bad << " of " << count << " differ:" << first.str();
}
#endif

using kalu7_cr::Paths;

// Each path of the library beside the same path without __int128.
std::vector<std::pair<Paths, Paths>> path_pairs() {
  namespace a = kalu7_elem;
  namespace b = kalu7_elem_no_int128;
  std::vector<std::pair<Paths, Paths>> v = {
      {{"portable", a::sin_portable, a::cos_portable, a::sincos_portable, a::atan_portable, a::atan2_portable,
        a::acos_portable},
       {"portable", b::sin_portable, b::cos_portable, b::sincos_portable, b::atan_portable, b::atan2_portable,
        b::acos_portable}}};
  if (a::fma_available()) {
    v.push_back({{"fma", a::sin_fma, a::cos_fma, a::sincos_fma, a::atan_fma, a::atan2_fma, a::acos_fma},
                 {"fma", b::sin_fma, b::cos_fma, b::sincos_fma, b::atan_fma, b::atan2_fma, b::acos_fma}});
  }
  return v;
}

class Compare {
 public:
  void check(const char* path, const char* fn, double a, double b, double lib, double other) {
    ++count_;
    if (bits(lib) == bits(other)) return;
    if (++bad_ <= 10) {
      log_ << "\n  " << path << " " << fn << "(" << hex_of(a) << ", " << hex_of(b) << "): " << hex_of(lib)
           << " with __int128, " << hex_of(other) << " without";
    }
  }
  // Every function of both builds on one argument (pair).
  void all(const Paths& p, const Paths& q, double a, double b) {
    check(p.name, "sin", a, 0, p.sin(a), q.sin(a));
    check(p.name, "cos", a, 0, p.cos(a), q.cos(a));
    double s1, c1, s2, c2;
    p.sincos(a, &s1, &c1);
    q.sincos(a, &s2, &c2);
    check(p.name, "sincos(sin)", a, 0, s1, s2);
    check(p.name, "sincos(cos)", a, 0, c1, c2);
    check(p.name, "atan", a, 0, p.atan(a), q.atan(a));
    check(p.name, "acos", a, 0, p.acos(a), q.acos(a));
    check(p.name, "atan2", a, b, p.atan2(a, b), q.atan2(a, b));
  }
  long count() const { return count_; }
  ::testing::AssertionResult result() const {
    if (bad_ == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << bad_ << " of " << count_ << " differ:" << log_.str();
  }

 private:
  long count_ = 0, bad_ = 0;
  std::ostringstream log_;
};

TEST(ElementaryNoInt128, SameBitsOnTheTables) {
  Compare c;
  for (const auto& pq : path_pairs()) {
    for (const kalu7_cr::BoundaryCase& k : kalu7_cr::boundary_cases()) c.all(pq.first, pq.second, k.a, k.b);
    for (const kalu7_cr::HardCase& k : kalu7_cr::hard_cases()) {
      const double a = double_from_bits(k.a), b = double_from_bits(k.b);
      c.all(pq.first, pq.second, a, b);
      c.all(pq.first, pq.second, b, a);
    }
  }
  EXPECT_TRUE(c.result());
}

// 2^e (1 + f) with e in [lo, hi], random f and sign.
double log_uniform(Rng& r, int lo, int hi) {
  const std::uint64_t e = static_cast<std::uint64_t>(r.between(lo, hi) + 1023);
  return double_from_bits((e << 52) | (r.next() >> 12) | (r.coin() ? std::uint64_t{1} << 63 : 0));
}

TEST(ElementaryNoInt128, SameBitsOnSeededArguments) {
  Compare c;
  Rng r(0x1287);
  const std::size_t n = scaled(500000);
  for (const auto& pq : path_pairs()) {
    const Paths &p = pq.first, &q = pq.second;
    for (std::size_t i = 0; i < n; ++i) {
      // huge (Payne-Hanek, then the 192-bit reduction when the fast path
      // cannot decide), moderate, any bits; ratios of every size for atan2
      const double huge = log_uniform(r, 11, 1023), mid = log_uniform(r, -30, 11);
      const double any = double_from_bits(r.next()), any2 = double_from_bits(r.next());
      c.check(p.name, "sin", huge, 0, p.sin(huge), q.sin(huge));
      c.check(p.name, "cos", huge, 0, p.cos(huge), q.cos(huge));
      c.check(p.name, "sin", mid, 0, p.sin(mid), q.sin(mid));
      c.check(p.name, "cos", mid, 0, p.cos(mid), q.cos(mid));
      c.all(p, q, any, any2);
      const double y = log_uniform(r, -60, 60), x = log_uniform(r, -3, 3);
      c.check(p.name, "atan2", y, x, p.atan2(y, x), q.atan2(y, x));
      c.check(p.name, "atan", y, 0, p.atan(y), q.atan(y));
      const double u = r.unit() * (r.coin() ? 1 : -1);
      c.check(p.name, "acos", u, 0, p.acos(u), q.acos(u));
    }
  }
  EXPECT_TRUE(c.result());
  std::printf("%ld results compared\n", c.count());
}

}  // namespace
