// The Euler conversions evaluate the sines and cosines of their three angles
// together, in SIMD lanes where the processor has them
// (kalu7_elem::sincos3_float, math/elementary/elementary_float.h). Each lane
// must behave exactly as the scalar shortcut sincos_float_fast does for its
// angle alone: the same decision of the rounding test, the same floats where
// it decides, and, through sincos3_float, the correctly rounded path for a
// lane that fails, without disturbing the others.
//
//   - every float of the band where the shortcut evaluates anything,
//     2^-27 <= |x| < 1600, against the scalar shortcut, for each way of
//     evaluating the lanes that the build and the processor offer (a dense
//     stride of it in sanitizer builds, with every float next to the
//     multiples of pi/2), and a sample of all the other floats;
//   - arguments where the shortcut declines, placed in each lane beside
//     easy ones;
//   - euler_to_mat4f, euler_to_quatf and vec3f_rotate_hpb against a scalar
//     rendering of their formulas, over seeded angles in all 32 order codes,
//     with zeros, subnormals, huge values, infinities and NaN among them,
//     and with the axis variables set otherwise than as initialised.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#if defined(__SSE2__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

#include <kalu7/math/elementary.h>
#include <kalu7/math/euler.h>
#include <kalu7/math/rotation.h>

#include "../../math/elementary/elementary_float.h"
#include "bits.h"
#include "elementary/cr_cases.h"

#if defined(__SANITIZE_ADDRESS__)
#define KALU7_LANES_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KALU7_LANES_SANITIZED 1
#endif
#endif

namespace {

using namespace kalu7_test;
namespace ef = kalu7_elem;
using ef::sincos_lanes;

constexpr sincos_lanes KINDS[] = {sincos_lanes::scalar, sincos_lanes::sse2, sincos_lanes::avx, sincos_lanes::evex};

const char *name_of(sincos_lanes k) {
  switch (k) {
    case sincos_lanes::scalar:
      return "scalar";
    case sincos_lanes::sse2:
      return "sse2";
    case sincos_lanes::avx:
      return "avx";
    case sincos_lanes::evex:
      return "evex";
  }
  return "?";
}

std::vector<sincos_lanes> available_kinds() {
  std::vector<sincos_lanes> v;
  for (sincos_lanes k : KINDS) {
    if (ef::sincos3_lanes_available(k)) v.push_back(k);
  }
  return v;
}

// Lane l of sincos3_float_fast_on(kind, x) against sincos_float_fast(x[l]):
// the two decision bits, and the floats wherever they are set; for each kind
// of lanes in turn, the scalar results computed once. Returns an empty
// string when every lane of every kind agrees.
std::string lane_mismatch(const std::vector<sincos_lanes> &kinds, const float x[3]) {
  float ws[3] = {0, 0, 0}, wc[3] = {0, 0, 0};
  unsigned want[3];
  for (int l = 0; l < 3; ++l) {
    want[l] = ef::sincos_float_fast(x[l], &ws[l], &wc[l]);
    // The shortcut is odd in the sine and even in the cosine, decisions
    // included, to the bit (the AVX-512 Euler path negates sines rather
    // than angles and relies on it).
    float ns = 0, nc = 0;
    const unsigned neg = ef::sincos_float_fast(-x[l], &ns, &nc);
    if (neg != want[l] || ((want[l] & 1) && bits_of(ns) != bits_of(-ws[l])) ||
        ((want[l] & 2) && bits_of(nc) != bits_of(wc[l]))) {
      return "the shortcut at " + hex_of(x[l]) + " and its negation: decided " + std::to_string(want[l]) + ", " +
             hex_of(ws[l]) + ", " + hex_of(wc[l]) + " and " + std::to_string(neg) + ", " + hex_of(ns) + ", " +
             hex_of(nc);
    }
  }
  for (sincos_lanes kind : kinds) {
    float s[3], c[3];
    const unsigned done = ef::sincos3_float_fast_on(kind, x[0], x[1], x[2], s, c);
    for (int l = 0; l < 3; ++l) {
      const unsigned got = (done >> (2 * l)) & 3u;
      const bool same = got == want[l] && (!(want[l] & 1) || bits_of(s[l]) == bits_of(ws[l])) &&
                        (!(want[l] & 2) || bits_of(c[l]) == bits_of(wc[l]));
      if (!same) {
        return std::string(name_of(kind)) + " lane " + std::to_string(l) + " of (" + hex_of(x[0]) + ", " +
               hex_of(x[1]) + ", " + hex_of(x[2]) + "): decided " + std::to_string(got) + ", sine " +
               hex_of(s[l]) + ", cosine " + hex_of(c[l]) + "; alone decided " + std::to_string(want[l]) + ", " +
               hex_of(ws[l]) + ", " + hex_of(wc[l]);
      }
    }
  }
  return {};
}

struct Counts {
  long long checked = 0, mismatches = 0;
  std::string first;
};

// Runs the given kinds of lanes over the floats with bit patterns first,
// first + stride, ... below last (and their negatives), three at a time, on
// two threads.
Counts over_floats(std::uint32_t first, std::uint32_t last, std::uint32_t stride,
                   const std::vector<sincos_lanes> &kinds = available_kinds()) {
  constexpr unsigned THREADS = 2;
  std::vector<Counts> parts(THREADS);
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < THREADS; ++t) {
    threads.emplace_back([&, t] {
      Counts &p = parts[t];
      for (std::uint64_t u = first + std::uint64_t{stride} * 3 * t; u < last; u += std::uint64_t{stride} * 3 * THREADS) {
        for (std::uint32_t sign : {0u, 0x80000000u}) {
          float x[3];
          for (int l = 0; l < 3; ++l) {
            const std::uint64_t v = std::min<std::uint64_t>(u + std::uint64_t{stride} * l, last - 1);
            x[l] = float_from_bits(static_cast<std::uint32_t>(v) | sign);
          }
          p.checked += 3;
          const std::string m = lane_mismatch(kinds, x);
          if (!m.empty() && p.mismatches++ == 0) p.first = m;
        }
      }
    });
  }
  for (std::thread &th : threads) th.join();
  Counts all;
  for (const Counts &p : parts) {
    all.checked += p.checked;
    all.mismatches += p.mismatches;
    if (all.first.empty()) all.first = p.first;
  }
  return all;
}

constexpr std::uint32_t BAND_FIRST = 0x32000000u;  // 2^-27
constexpr std::uint32_t BAND_LAST = 0x44c80000u;   // 1600

TEST(SincosLanes, BuildHasTheLanesItShould) {
#if defined(__SSE2__)
  EXPECT_TRUE(ef::sincos3_lanes_available(sincos_lanes::sse2));
#endif
  std::printf("  lanes here:");
  for (sincos_lanes k : available_kinds()) std::printf(" %s", name_of(k));
  std::printf("\n");
}

TEST(SincosLanes, EveryFloatOfTheBandAsTheScalarShortcut) {
#if defined(KALU7_LANES_SANITIZED)
  const std::uint32_t stride = 97;  // instrumented code is many times slower
#else
  const std::uint32_t stride = 1;
#endif
  // The scalar kind is the shortcut itself, three times; the band is for
  // the SIMD lanes.
  std::vector<sincos_lanes> kinds = available_kinds();
  kinds.erase(std::remove(kinds.begin(), kinds.end(), sincos_lanes::scalar), kinds.end());
  if (kinds.empty()) GTEST_SKIP() << "no SIMD lanes in this build";
  const Counts c = over_floats(BAND_FIRST, BAND_LAST, stride, kinds);
  std::printf("  %lld floats (stride %u) through %zu kinds of lanes, %lld differ\n", c.checked, stride, kinds.size(),
              c.mismatches);
  EXPECT_EQ(c.mismatches, 0) << c.first;
}

TEST(SincosLanes, OtherFloatsAsTheScalarShortcut) {
  // Tiny and subnormal (float(x) and 1), huge, infinities and NaN (left to
  // the correctly rounded path), zeros: a stride through each.
  Counts c = over_floats(0, BAND_FIRST, 4099);
  const Counts big = over_floats(BAND_LAST, 0x80000000u, 4099);
  c.checked += big.checked;
  c.mismatches += big.mismatches;
  if (c.first.empty()) c.first = big.first;
  for (std::uint32_t u : {0u, 1u, 0x007fffffu, 0x00800000u, 0x31ffffffu, 0x44c7ffffu, 0x7f7fffffu, 0x7f800000u,
                          0x7f800001u, 0x7fc00000u, 0x7fffffffu}) {
    const Counts e = over_floats(u, u + 1, 1);
    c.checked += e.checked;
    c.mismatches += e.mismatches;
    if (c.first.empty()) c.first = e.first;
  }
  EXPECT_EQ(c.mismatches, 0) << c.first;
}

TEST(SincosLanes, EveryFloatNextToMultiplesOfHalfPi) {
  // Where the sine or the cosine comes near zero the result's exponent
  // drops and the rounding test is tightest. 2^12 floats on either side of
  // every multiple of pi/2 in the band.
  Counts c;
  for (int k = 1; k * 1.5707963267948966 < 1600.0; ++k) {
    const std::uint32_t mid = bits_of(static_cast<float>(k * 1.5707963267948966));
    const Counts p = over_floats(mid - 4096, mid + 4096, 1);
    c.checked += p.checked;
    c.mismatches += p.mismatches;
    if (c.first.empty()) c.first = p.first;
  }
  EXPECT_EQ(c.mismatches, 0) << c.first;
}

// Floats whose sine or cosine the scalar shortcut cannot decide (found by
// running it over the band), with the result bits it leaves undone.
struct Hard {
  float x;
  unsigned done;
};
constexpr Hard HARD[] = {
    {0x1p-12f, 1},        {0x1.1e377ap-11f, 1}, {0x1.250bfep-11f, 2}, {0x1.869c24p-9f, 1},
    {0x1.20ffccp-7f, 1},  {0x1.589f8p-4f, 1},   {0x1.9eab2ep-4f, 2},  {0x1.bf4e1cp-3f, 1},
    {0x1.e64002p-2f, 2},  {0x1.0c4d4ap+0f, 1},  {0x1.41f49cp+0f, 2},  {0x1.21497ep+1f, 1},
    {0x1.3e42p+1f, 2},    {0x1.6f1b7p+5f, 1},   {0x1.a88a5p+6f, 2},   {0x1.e35bc6p+7f, 2},
};

TEST(SincosLanes, ALaneThatFailsItsTestTakesTheSlowPathAlone) {
  for (const Hard &h : HARD) {
    for (float x : {h.x, -h.x}) {
      float s1, c1;
      const unsigned alone = ef::sincos_float_fast(x, &s1, &c1);
      if (x > 0) {
        ASSERT_EQ(alone, h.done) << hex_of(x);
      }
      const float ws = static_cast<float>(kalu7_cr_sin(x)), wc = static_cast<float>(kalu7_cr_cos(x));
      for (int lane = 0; lane < 3; ++lane) {
        float in[3] = {0.5f, -2.75f, 1000.0f};  // easy: decided by the shortcut
        in[lane] = x;
        EXPECT_EQ(lane_mismatch(available_kinds(), in), "");
        float s[3], c[3];
        ef::sincos3_float(in[0], in[1], in[2], s, c);
        for (int l = 0; l < 3; ++l) {
          EXPECT_BITS_EQ(static_cast<float>(kalu7_cr_sin(in[l])), s[l]) << hex_of(x) << " in lane " << lane;
          EXPECT_BITS_EQ(static_cast<float>(kalu7_cr_cos(in[l])), c[l]) << hex_of(x) << " in lane " << lane;
        }
        EXPECT_BITS_EQ(ws, s[lane]);
        EXPECT_BITS_EQ(wc, c[lane]);
      }
    }
  }
}

TEST(SincosLanes, ThreeAnglesAsThreeScalarCalls) {
  // sincos3_float, fallbacks included, against sincos_float lane by lane,
  // over seeded triples drawn from every kind of float.
  kalu7_cr::Rng rng(0x5e1a3);
  const float special[] = {0.0f, -0.0f, 0x1p-149f, -0x1p-149f, 0x1p-127f, 0x1p-27f, 1600.0f, 0x1.8f4p10f,
                           1e30f, -INFf, INFf, NaNf, -NaNf, float_from_bits(0x7fa00001u)};
  for (int n = 0; n < 300000; ++n) {
    float x[3];
    for (float &v : x) {
      switch (rng.below(4)) {
        case 0:
          v = static_cast<float>(rng.unit() * 8.0 - 4.0);
          break;
        case 1:
          v = std::ldexp(static_cast<float>(1.0 + rng.unit()), static_cast<int>(rng.between(-40, 12))) *
              (rng.coin() ? -1.0f : 1.0f);
          break;
        case 2:
          v = special[rng.below(sizeof special / sizeof special[0])];
          break;
        default:
          v = float_from_bits(static_cast<std::uint32_t>(rng.next() >> 32));
      }
    }
    float s[3], c[3];
    ef::sincos3_float(x[0], x[1], x[2], s, c);
    for (int l = 0; l < 3; ++l) {
      float ws, wc;
      ef::sincos_float(x[l], &ws, &wc);
      ASSERT_BITS_EQ(ws, s[l]) << "lane " << l << " of " << hex_of(x[0]) << ", " << hex_of(x[1]) << ", " << hex_of(x[2]);
      ASSERT_BITS_EQ(wc, c[l]) << "lane " << l << " of " << hex_of(x[0]) << ", " << hex_of(x[1]) << ", " << hex_of(x[2]);
    }
  }
}

// ---------------------------------------------------------------------------
// The public conversions against their formulas, evaluated one sine and one
// cosine at a time through the public correctly rounded functions.

float sin_ref(float x) { return static_cast<float>(kalu7_cr_sin(static_cast<double>(x))); }
float cos_ref(float x) { return static_cast<float>(kalu7_cr_cos(static_cast<double>(x))); }

struct RefOrder {
  int f, s, n, i, j, k;
};

RefOrder ref_decode(float w) {
  long long code = 0;
  if (w >= -0x1p63f && w < 0x1p63f) code = static_cast<long long>(w);
  const unsigned bits = static_cast<unsigned>(static_cast<unsigned long long>(code) & 31u);
  RefOrder o;
  o.f = bits & 1;
  o.s = (bits >> 1) & 1;
  o.n = (bits >> 2) & 1;
  o.i = EULER_INNER_AXIS[(bits >> 3) & 3];
  o.j = EULER_NEXT_AXIS[o.i + o.n];
  o.k = EULER_NEXT_AXIS[o.i + 1 - o.n];
  return o;
}

mat4f ref_euler_to_mat4f(const euler_angles &e) {
  const RefOrder o = ref_decode(e.v[AXIS_W]);
  float a = e.v[AXIS_X], b = e.v[AXIS_Y], c = e.v[AXIS_Z];
  if (o.f) std::swap(a, c);
  if (o.n) {
    a = -a;
    b = -b;
    c = -c;
  }
  const float ci = cos_ref(a), cj = cos_ref(b), ch = cos_ref(c);
  const float si = sin_ref(a), sj = sin_ref(b), sh = sin_ref(c);
  const float cc = ci * ch, cs = ci * sh, sc = si * ch, ss = si * sh;
  mat4f r = {};
  auto el = [&r](int row, int col) -> float & { return r.m[4 * row + col]; };
  const int i = o.i, j = o.j, k = o.k;
  if (o.s) {
    el(i, i) = cj;
    el(i, j) = sj * si;
    el(i, k) = sj * ci;
    el(j, i) = sj * sh;
    el(j, j) = (-cj) * ss + cc;
    el(j, k) = (-cj) * cs - sc;
    el(k, i) = (-sj) * ch;
    el(k, j) = cj * sc + cs;
    el(k, k) = cj * cc - ss;
  } else {
    el(i, i) = cj * ch;
    el(i, j) = sj * sc - cs;
    el(i, k) = sj * cc + ss;
    el(j, i) = cj * sh;
    el(j, j) = sj * ss + cc;
    el(j, k) = sj * cs - sc;
    el(k, i) = -sj;
    el(k, j) = cj * si;
    el(k, k) = cj * ci;
  }
  el(AXIS_X, AXIS_W) = 0.0f;
  el(AXIS_Y, AXIS_W) = 0.0f;
  el(AXIS_Z, AXIS_W) = 0.0f;
  el(AXIS_W, AXIS_X) = 0.0f;
  el(AXIS_W, AXIS_Y) = 0.0f;
  el(AXIS_W, AXIS_Z) = 0.0f;
  el(AXIS_W, AXIS_W) = 1.0f;
  return r;
}

quatf ref_euler_to_quatf(const euler_angles &e) {
  const RefOrder o = ref_decode(e.v[AXIS_W]);
  float a = e.v[AXIS_X], b = e.v[AXIS_Y], c = e.v[AXIS_Z];
  if (o.f) std::swap(a, c);
  if (o.n) b = -b;
  const float ti = a * 0.5f, tj = b * 0.5f, th = c * 0.5f;
  const float ci = cos_ref(ti), cj = cos_ref(tj), ch = cos_ref(th);
  const float si = sin_ref(ti), sj = sin_ref(tj), sh = sin_ref(th);
  const float cc = ci * ch, cs = ci * sh, sc = si * ch, ss = si * sh;
  float v[4] = {0, 0, 0, 0};
  float w;
  if (o.s) {
    v[o.i] = cj * (cs + sc);
    v[o.j] = sj * (cc + ss);
    v[o.k] = sj * (cs - sc);
    w = cj * (cc - ss);
  } else {
    v[o.i] = cj * sc - sj * cs;
    v[o.j] = cj * ss + sj * cc;
    v[o.k] = cj * cs - sj * sc;
    w = cj * cc + sj * ss;
  }
  if (o.n) v[o.j] = -v[o.j];
  // A position that no axis variable names keeps what it held before.
  quatf q = Q(SENTINEL, SENTINEL, SENTINEL, SENTINEL);
  q.v[AXIS_W] = w;
  q.v[AXIS_X] = v[AXIS_X];
  q.v[AXIS_Y] = v[AXIS_Y];
  q.v[AXIS_Z] = v[AXIS_Z];
  return q;
}

// Bits, except that a NaN matches any NaN: which NaN comes out of a product
// of two NaNs depends on the order of its operands, which the compiler may
// swap, and no result defines it.
bool same_value(float a, float b) { return bits_of(a) == bits_of(b) || (std::isnan(a) && std::isnan(b)); }

template <std::size_t N>
std::string record_mismatch(const float (&want)[N], const float (&got)[N]) {
  for (std::size_t t = 0; t < N; ++t) {
    if (!same_value(want[t], got[t])) {
      return "element " + std::to_string(t) + ": " + hex_of(got[t]) + ", want " + hex_of(want[t]);
    }
  }
  return {};
}

float draw_angle(kalu7_cr::Rng &rng) {
  static const float special[] = {0.0f,    -0.0f,   0x1p-149f, -0x1.fffffcp-127f, 0x1p-30f, FLOAT_HALF_PI,
                                  -FLOAT_PI, 1600.0f, 1e6f,      -3e38f,            INFf,     -INFf,
                                  NaNf};
  switch (rng.below(8)) {
    case 0:
      return special[rng.below(sizeof special / sizeof special[0])];
    case 1:
      return float_from_bits(static_cast<std::uint32_t>(rng.next() >> 32));
    case 2:
      return std::ldexp(static_cast<float>(1.0 + rng.unit()), static_cast<int>(rng.between(-149, 20))) *
             (rng.coin() ? -1.0f : 1.0f);
    default:
      return static_cast<float>(rng.unit() * 13.0 - 6.5);
  }
}

// Runs the three conversions over seeded angles and every order code (and a
// few codes beyond 31, fractional and not finite) against the references.
void check_conversions(std::uint64_t seed, int rounds) {
  kalu7_cr::Rng rng(seed);
  const float odd_codes[] = {-1.0f, 17.9f, 25.0f, 1e10f, -1e30f, NaNf, INFf};
  for (int n = 0; n < rounds; ++n) {
    for (int code = 0; code < 32 + 7; ++code) {
      euler_angles e;
      e.v[AXIS_X] = draw_angle(rng);
      e.v[AXIS_Y] = draw_angle(rng);
      e.v[AXIS_Z] = draw_angle(rng);
      e.v[AXIS_W] = code < 32 ? static_cast<float>(code) : odd_codes[code - 32];
      const euler_angles before = e;
      const std::string what = "(" + hex_of(e.v[AXIS_X]) + ", " + hex_of(e.v[AXIS_Y]) + ", " + hex_of(e.v[AXIS_Z]) +
                               ") code " + hex_of(e.v[AXIS_W]) + ": ";
      mat4f m;
      euler_to_mat4f(&e, &m);
      ASSERT_EQ(record_mismatch(ref_euler_to_mat4f(e).m, m.m), "") << "euler_to_mat4f " << what;
      quatf q = Q(SENTINEL, SENTINEL, SENTINEL, SENTINEL);
      euler_to_quatf(&e, &q);
      ASSERT_EQ(record_mismatch(ref_euler_to_quatf(e).v, q.v), "") << "euler_to_quatf " << what;
      EXPECT_RECORD_BITS_EQ(before, e);
    }
  }
}

TEST(EulerLanes, ConversionsAsTheirScalarFormulas) { check_conversions(0xe1e1, 3000); }

#if defined(__SSE2__) || defined(__x86_64__)
// The conversions under control settings a host may leave behind, against
// their formulas evaluated in the default environment: rounding upward,
// downward and toward zero (some with every exception unmasked, where a
// stray instruction of a path that relies on rounding of its own would
// trap), flush-to-zero and denormals-are-zero. Where the processor has
// AVX-512 the public functions take a path that does not set the
// environment at all; this is where it must still give the default bits.
struct Mxcsr {
  const char *name;
  unsigned control;
};
constexpr Mxcsr HOSTILE[] = {
    {"upward, exceptions unmasked", 0x4000u},
    {"toward zero, exceptions unmasked", 0x6000u},
    {"downward", 0x1f80u | 0x2000u},
    {"ftz daz", 0x1f80u | 0x8040u},
    {"daz, upward, exceptions unmasked", 0x0040u | 0x4000u},
    {"ftz, toward zero, exceptions unmasked", 0x8000u | 0x6000u},
};

// Only the calls run under the setting (no arithmetic of the test's own).
[[gnu::noinline]] void convert_under(unsigned control, const std::vector<euler_angles> &in, std::vector<mat4f> *m,
                                     std::vector<quatf> *q) {
  const unsigned saved = _mm_getcsr();
  _mm_setcsr(control);
  for (std::size_t n = 0; n < in.size(); ++n) {
    euler_to_mat4f(&in[n], &(*m)[n]);
    euler_to_quatf(&in[n], &(*q)[n]);
  }
  _mm_setcsr(saved);
}

TEST(EulerLanes, ConversionsInEveryEnvironmentAsInTheDefaultOne) {
  kalu7_cr::Rng rng(0xe7e7);
  const float odd_codes[] = {-1.0f, 17.9f, -0.0f, 1e10f, 0x1p63f, -1e30f, NaNf, INFf, 3e-42f};
  std::vector<euler_angles> in;
  for (int n = 0; n < 1500; ++n) {
    for (int code = 0; code < 32 + 9; ++code) {
      euler_angles e;
      e.v[AXIS_X] = draw_angle(rng);
      e.v[AXIS_Y] = draw_angle(rng);
      e.v[AXIS_Z] = draw_angle(rng);
      e.v[AXIS_W] = code < 32 ? static_cast<float>(code) : odd_codes[code - 32];
      in.push_back(e);
    }
  }
  for (const Hard &h : HARD) in.push_back(euler_angles_make(h.x, 0.5f, -h.x, 6));
  std::vector<mat4f> m(in.size());
  std::vector<quatf> q(in.size());
  for (const Mxcsr &env : HOSTILE) {
    convert_under(env.control, in, &m, &q);
    for (std::size_t n = 0; n < in.size(); ++n) {
      const std::string what = std::string(env.name) + ": (" + hex_of(in[n].v[0]) + ", " + hex_of(in[n].v[1]) +
                                ", " + hex_of(in[n].v[2]) + ") code " + hex_of(in[n].v[3]);
      ASSERT_EQ(record_mismatch(ref_euler_to_mat4f(in[n]).m, m[n].m), "") << "euler_to_mat4f " << what;
      ASSERT_EQ(record_mismatch(ref_euler_to_quatf(in[n]).v, q[n].v), "") << "euler_to_quatf " << what;
    }
  }
}
#endif

TEST(EulerLanes, AnglesTheShortcutLeavesUndecided) {
  // One angle the rounding test cannot decide, in each position, beside
  // easy ones: the conversion falls back for it and keeps the others' bits.
  for (const Hard &h : HARD) {
    for (int code : {0, 1, 6, 17, 23}) {
      for (int pos = 0; pos < 3; ++pos) {
        euler_angles e = euler_angles_make(0.25f, -1.5f, 2.0f, code);
        e.v[pos] = (code & 4) ? -h.x : h.x;  // odd parity negates the angles
        mat4f m;
        euler_to_mat4f(&e, &m);
        EXPECT_EQ(record_mismatch(ref_euler_to_mat4f(e).m, m.m), "") << hex_of(h.x) << " code " << code;
        quatf q;
        euler_to_quatf(&e, &q);
        EXPECT_EQ(record_mismatch(ref_euler_to_quatf(e).v, q.v), "") << hex_of(h.x) << " code " << code;
      }
    }
  }
}

TEST(EulerLanes, ConversionsWithTheAxisVariablesSetOtherwise) {
  // The library reads its records through the axis variables; set to
  // another permutation (and to one with a repeated position, where a later
  // write of the matrix must win), the conversions still follow the
  // formulas in their written order.
  const int saved[4] = {AXIS_X, AXIS_Y, AXIS_Z, AXIS_W};
  const int settings[][4] = {{3, 0, 1, 2}, {1, 2, 3, 0}, {0, 1, 2, 2}};
  for (const auto &a : settings) {
    AXIS_X = a[0];
    AXIS_Y = a[1];
    AXIS_Z = a[2];
    AXIS_W = a[3];
    check_conversions(0xa715 + static_cast<std::uint64_t>(a[0]), 200);
  }
  AXIS_X = saved[0];
  AXIS_Y = saved[1];
  AXIS_Z = saved[2];
  AXIS_W = saved[3];
}

TEST(EulerLanes, RotateByHeadingPitchBankAsItsFormula) {
  // vec3f_rotate_hpb: the order-17 matrix of the angles rounded to float,
  // applied to the point as a column vector, row by row from +0.
  kalu7_cr::Rng rng(0x4eb);
  for (int n = 0; n < 20000; ++n) {
    const vec3d hpb = VD(rng.unit() * 12.0 - 6.0, rng.unit() * 4.0 - 2.0, n % 7 == 0 ? 0.0 : rng.unit() * 12.0 - 6.0);
    const vec3f p = V(static_cast<float>(rng.unit() * 20.0 - 10.0), static_cast<float>(rng.unit() * 20.0 - 10.0),
                      static_cast<float>(rng.unit() * 20.0 - 10.0));
    euler_angles e;
    e.v[AXIS_X] = static_cast<float>(hpb.v[0]);
    e.v[AXIS_Y] = static_cast<float>(hpb.v[1]);
    e.v[AXIS_Z] = static_cast<float>(hpb.v[2]);
    e.v[AXIS_W] = 17.0f;
    const mat4f m = ref_euler_to_mat4f(e);
    vec4f v, want;
    v.v[AXIS_X] = p.v[0];
    v.v[AXIS_Y] = p.v[1];
    v.v[AXIS_Z] = p.v[2];
    v.v[AXIS_W] = 0.0f;
    mat4f_mul_vec4f(&m, &v, &want);
    vec3f got = p;
    vec3f_rotate_hpb(&hpb, &got);
    ASSERT_BITS_EQ(want.v[AXIS_X], got.v[0]) << n;
    ASSERT_BITS_EQ(want.v[AXIS_Y], got.v[1]) << n;
    ASSERT_BITS_EQ(want.v[AXIS_Z], got.v[2]) << n;
  }
}

}  // namespace
