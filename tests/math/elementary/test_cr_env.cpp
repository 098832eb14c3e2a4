// The correctly rounded functions in floating-point environments other than
// the default one (cr_env.h: every rounding direction, flush-to-zero and
// denormals-are-zero alone and together, exceptions unmasked).
//
//   - The public kalu7_cr_* functions give the default environment's bits in every
//     one of them, on the committed tables, on arguments that once came out
//     wrong or crashed in another environment, and on a seeded sample; and
//     each call leaves the control register as it found it.
//   - Their bodies, which the geometry library calls directly (both paths
//     and the dispatch), and the float shortcuts, run in those environments
//     themselves on seeded, subnormal, huge, infinite and NaN arguments: the
//     bits may be wrong there, but no table is read outside its rows, no
//     conversion goes out of range and every call ends. Under the
//     sanitizers (the asan preset) any of that would stop the test.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "../../../math/elementary/elementary_float.h"
#include "../../../math/elementary/elementary_paths.h"
#include "cr_cases.h"
#include "cr_check.h"
#include "cr_env.h"
#include "cr_tables.h"

namespace kalu7_cr {
namespace {

// One call of a public function, with the bits it must give.
struct Call {
  Fn fn;
  double a, b;  // y, x for atan2
  std::uint64_t want;
  std::string what;
};

double call_public(Fn f, double a, double b) {
  switch (f) {
    case Fn::sin: return kalu7_cr_sin(a);
    case Fn::cos: return kalu7_cr_cos(a);
    case Fn::atan: return kalu7_cr_atan(a);
    case Fn::atan2: return kalu7_cr_atan2(a, b);
    case Fn::acos: return kalu7_cr_acos(a);
  }
  return 0;
}

double with_sign(Rng& r, double v) { return r.coin() ? -v : v; }
double any_bits(Rng& r) { return double_from_bits(r.next()); }
// 2^e (1 + f), e in [lo, hi], f random.
double log_uniform(Rng& r, int lo, int hi) {
  const std::uint64_t e = static_cast<std::uint64_t>(r.between(lo, hi) + 1023);
  return with_sign(r, double_from_bits((e << 52) | (r.next() >> 12)));
}
double subnormal(Rng& r) { return with_sign(r, double_from_bits(1 + r.below((std::uint64_t{1} << 52) - 1))); }

// Seeded arguments of each function, from every range it has.
std::vector<Call> seeded_calls(std::size_t n) {
  Rng r(0x5eed0e11);
  std::vector<Call> v;
  auto add = [&](Fn f, double a, double b) { v.push_back({f, a, b, 0, "seeded"}); };
  for (std::size_t i = 0; i < n; ++i) {
    for (Fn f : {Fn::sin, Fn::cos}) {
      add(f, with_sign(r, 8 * r.unit()), 0);  // the angles the geometry uses
      add(f, log_uniform(r, -30, 12), 0);     // tiny to Cody-Waite's end
      add(f, log_uniform(r, 11, 1023), 0);    // huge: Payne-Hanek
      add(f, subnormal(r), 0);
      add(f, any_bits(r), 0);
    }
    add(Fn::atan, with_sign(r, 10 * r.unit()), 0);
    add(Fn::atan, log_uniform(r, -60, 60), 0);
    add(Fn::atan, subnormal(r), 0);
    add(Fn::atan, any_bits(r), 0);
    add(Fn::acos, with_sign(r, r.unit()), 0);
    add(Fn::acos, with_sign(r, 1.0 - std::ldexp(static_cast<double>(r.below(1 << 20)), -53)), 0);  // near +-1
    add(Fn::acos, log_uniform(r, -60, -1), 0);
    add(Fn::acos, subnormal(r), 0);
    add(Fn::acos, any_bits(r), 0);
    add(Fn::atan2, with_sign(r, r.unit()), with_sign(r, r.unit()));
    add(Fn::atan2, log_uniform(r, -1022, 1023), log_uniform(r, -1022, 1023));
    const int e = static_cast<int>(r.between(-1000, 1000));
    add(Fn::atan2, log_uniform(r, e - 60, e + 60), log_uniform(r, e - 2, e + 2));  // ratios up to 2^+-62
    add(Fn::atan2, subnormal(r), log_uniform(r, -5, 5));                            // subnormal results
    add(Fn::atan2, subnormal(r), subnormal(r));
    add(Fn::atan2, any_bits(r), any_bits(r));
  }
  return v;
}

// The committed tables, the cases that went wrong in other environments
// before the functions set the default one, and the seeded sample (its bits
// from the same functions in the default environment).
std::vector<Call> public_calls() {
  std::vector<Call> v;
  for (const BoundaryCase& c : boundary_cases()) v.push_back({c.fn, c.a, c.b, bits(c.expected), c.what});
  for (const HardCase& c : hard_cases()) {
    v.push_back({c.fn, double_from_bits(c.a), double_from_bits(c.b), c.expected, c.source});
  }
  // Pinned: the correctly rounded results.
  v.push_back({Fn::atan2, 3.0, 3.0, bits(0x1.921fb54442d18p-1), "upwards: the quotient 1 + 2^-52 led past the tables"});
  v.push_back({Fn::atan2, 0x1p-1022, 1.0, bits(0x1p-1022), "DAZ: a normal result came out as 0"});
  v.push_back({Fn::sin, HUGE_VAL, 0, 0x7ff8000000000000u, "sin(inf): the one NaN on every processor"});
  v.push_back({Fn::sin, 0x1.0000000000001p-26, 0, 0, "upwards: 2^20 ulps off"});
  v.push_back({Fn::atan, -0x1.a89b9711000d2p-27, 0, 0, "upwards: 1056236 ulps off"});
  v.push_back({Fn::acos, 0x1.ffffffffffff2p-1, 0, 0, "upwards: 507276 ulps off"});
  v.push_back({Fn::cos, -0x1.6c6cbc45dc8dep+5, 0, 0, "downwards: 13674 ulps off"});
  v.push_back({Fn::atan2, -3e-42, 1e-40, 0, "DAZ: the float shortcut's 0/0 (as doubles)"});
  const std::size_t from_default = v.size() - 5;  // the last five above, and the sample
  for (Call& c : seeded_calls(600)) v.push_back(c);
  for (std::size_t i = from_default; i < v.size(); ++i) v[i].want = bits(call_public(v[i].fn, v[i].a, v[i].b));
  return v;
}

class Misses {
 public:
  void add(const std::string& text) {
    if (++count_ <= 20) log_ << "\n  " << text;
  }
  ::testing::AssertionResult result(std::size_t calls) const {
    if (count_ == 0) return ::testing::AssertionSuccess();
    ::testing::AssertionResult r = ::testing::AssertionFailure();
    r << count_ << " of " << calls << " calls differ" << log_.str();
    if (count_ > 20) r << "\n  ...";
    return r;
  }

 private:
  std::size_t count_ = 0;
  std::ostringstream log_;
};

std::string describe(const FpEnv& e, const char* fn, const Call& c) {
  std::ostringstream s;
  s << "[" << e.name << "] " << fn << "(" << hex_of(c.a);
  if (c.fn == Fn::atan2) s << ", " << hex_of(c.b);
  s << ")";
  return s.str();
}

TEST(CrEnvironment, PublicFunctionsGiveTheDefaultBitsInEveryEnvironment) {
  const std::vector<Call> calls = public_calls();
  const std::vector<FpEnv> envs = fp_envs(true);
  if (envs.empty()) GTEST_SKIP() << "this platform offers no other floating-point environment";
  Misses miss;
  std::size_t n = 0;
  for (const FpEnv& e : envs) {
    for (const Call& c : calls) {
      double r = 0, s = 0, co = 0;
      const bool trig = c.fn == Fn::sin || c.fn == Fn::cos;
      const ControlSeen seen = run_in(e, [&] {
        r = call_public(c.fn, c.a, c.b);
        if (trig) kalu7_cr_sincos(c.a, &s, &co);
      });
      ++n;
      auto check = [&](const char* fn, double got) {
        if (bits(got) != c.want) {
          miss.add(describe(e, fn, c) + " = " + hex_of(got) + ", want " + hex_of(double_from_bits(c.want)) +
                   "  (" + c.what + ")");
        }
      };
      check(fn_name(c.fn), r);
      if (c.fn == Fn::sin) check("sincos(sin)", s);
      if (c.fn == Fn::cos) check("sincos(cos)", co);
      if (seen.before != seen.after) {
        std::ostringstream t;
        t << std::hex << "control " << seen.before << " became " << seen.after;
        miss.add(describe(e, fn_name(c.fn), c) + ": " + t.str());
      }
    }
  }
  EXPECT_TRUE(miss.result(n));
  std::printf("%zu calls in %zu environments\n", n, envs.size());
}

// ---------------------------------------------------------------------------
// The bodies and the float shortcuts in the caller's environment.

std::vector<double> body_arguments() {
  Rng r(0xb0d1e5);
  std::vector<double> v = {0.0, -0.0, HUGE_VAL, -HUGE_VAL, double_from_bits(0x7ff8000000000000u),
                           double_from_bits(0xfff8000000000000u), double_from_bits(0x7ff0000000000001u),
                           double_from_bits(0xfff400000000abcdu), 0x1p-1074, -0x1p-1074, 0x0.fffffffffffffp-1022,
                           0x1p-1022, 0x1.fffffffffffffp+1023, -0x1.fffffffffffffp+1023, 1.0, -1.0,
                           0x1.0000000000001p+0, 0x1.fffffffffffffp-1, 0.5, 0x1p-27, 0x1p-26, 1600.0, 0x1p53,
                           0x1.921fb54442d18p+0, 0x1.0000000000001p-26, -0x1.a89b9711000d2p-27,
                           0x1.ffffffffffff2p-1, -0x1.6c6cbc45dc8dep+5};
  for (int i = 0; i < 300; ++i) {
    v.push_back(with_sign(r, 8 * r.unit()));
    v.push_back(with_sign(r, r.unit()));
    v.push_back(with_sign(r, 1.0 - std::ldexp(static_cast<double>(r.below(1 << 20)), -53)));
    v.push_back(log_uniform(r, -60, 60));
    v.push_back(log_uniform(r, 11, 1023));
    v.push_back(subnormal(r));
    v.push_back(any_bits(r));
  }
  return v;
}

std::vector<float> float_arguments() {
  Rng r(0xf10a7);
  std::vector<float> v = {0.0f, -0.0f, 1e-40f, -3e-42f, 0x1p-149f, -0x1p-149f, 0x1p-126f, 0x1.fffffep+127f,
                          HUGE_VALF, -HUGE_VALF, 1.0f, -1.0f, 0.5f, 0x1.fffffep-1f, 3.0f};
  for (int i = 0; i < 300; ++i) {
    v.push_back(static_cast<float>(with_sign(r, 8 * r.unit())));
    v.push_back(static_cast<float>(with_sign(r, r.unit())));
    std::uint32_t u = static_cast<std::uint32_t>(r.next() >> 32);
    float f;
    std::memcpy(&f, &u, sizeof f);
    v.push_back(f);  // any bits: NaNs, infinities, subnormals and huge ones among them
    u = static_cast<std::uint32_t>(r.below(0x800000)) | (r.coin() ? 0x80000000u : 0u);
    std::memcpy(&f, &u, sizeof f);
    v.push_back(f);  // subnormal
  }
  return v;
}

// Mixes a result into a checksum, so that no call is optimised away.
inline void mix(std::uint64_t& sum, double x) { sum = (sum ^ bits(x)) * 0x100000001b3u; }
inline void mix(std::uint64_t& sum, float x) {
  std::uint32_t u;
  std::memcpy(&u, &x, sizeof u);
  sum = (sum ^ u) * 0x100000001b3u;
}

volatile std::uint64_t sink;

using kalu7_cr::Paths;

TEST(CrEnvironment, BodiesAndFloatShortcutsStaySafeInEveryEnvironment) {
  namespace el = kalu7_elem;
  std::vector<Paths> paths = {
      {"unguarded", el::sin_unguarded, el::cos_unguarded, el::sincos_unguarded, el::atan_unguarded,
       el::atan2_unguarded, el::acos_unguarded},
      {"portable", el::sin_portable, el::cos_portable, el::sincos_portable, el::atan_portable, el::atan2_portable,
       el::acos_portable}};
  if (el::fma_available()) {
    paths.push_back({"fma", el::sin_fma, el::cos_fma, el::sincos_fma, el::atan_fma, el::atan2_fma, el::acos_fma});
  }
  const std::vector<double> xs = body_arguments();
  const std::vector<float> fs = float_arguments();
  const std::vector<FpEnv> envs = fp_envs(false);
  if (envs.empty()) GTEST_SKIP() << "this platform offers no other floating-point environment";
  std::size_t calls = 0;
  for (const FpEnv& e : envs) {
    SCOPED_TRACE(e.name);
    std::uint64_t sum = 0;
    const ControlSeen seen = run_in(e, [&] {
      for (const Paths& p : paths) {
        for (double x : xs) {
          double s, c;
          mix(sum, p.sin(x));
          mix(sum, p.cos(x));
          p.sincos(x, &s, &c);
          mix(sum, s);
          mix(sum, c);
          mix(sum, p.atan(x));
          mix(sum, p.acos(x));
          mix(sum, p.atan2(x, 1.0));
          mix(sum, p.atan2(1.0, x));
          mix(sum, p.atan2(x, -x));
          // Equal and nearly equal magnitudes: rounded upwards, their
          // quotient passes 1 (3/3 gives 1 + 2^-52).
          mix(sum, p.atan2(x, x));
          mix(sum, p.atan2(-x, x * 0x1.0000000000001p+0));
          mix(sum, p.atan2(x * 0x1.fffffffffffffp-1, -x));
          calls += 12;
        }
        for (std::size_t i = 0; i + 1 < xs.size(); i += 2) {
          mix(sum, p.atan2(xs[i], xs[i + 1]));
          ++calls;
        }
      }
      for (double x : xs) {
        float s, c, f;
        mix(sum, el::sin_float(x));
        mix(sum, el::cos_float(x));
        el::sincos_float(x, &s, &c);
        mix(sum, s);
        mix(sum, c);
        s = c = f = 0;
        if (el::sin_float_fast(x, &f)) mix(sum, f);
        if (el::cos_float_fast(x, &f)) mix(sum, f);
        mix(sum, static_cast<double>(el::sincos_float_fast(x, &s, &c)));
        calls += 6;
      }
      for (float y : fs) {
        float f = 0;
        mix(sum, el::acos_clamped_float(y));
        if (el::acos_clamped_float_fast(y, &f)) mix(sum, f);
        mix(sum, el::sin_float(static_cast<double>(y)));
        for (float x : {1e-40f, -3e-42f, 1.0f, -2.5f, y}) {
          mix(sum, el::atan2_float(y, x));
          mix(sum, el::atan2_float(x, y));
          if (el::atan2_float_fast(y, x, &f)) mix(sum, f);
          if (el::atan2_float_fast(x, y, &f)) mix(sum, f);
          calls += 4;
        }
        calls += 3;
      }
    });
    EXPECT_EQ(seen.before, seen.after) << "the bodies changed the control register";
    sink = sum;
  }
  std::printf("%zu calls in %zu environments\n", calls, envs.size());
}

}  // namespace
}  // namespace kalu7_cr
