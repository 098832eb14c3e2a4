#include "cr_cases.h"

#include <mpfr.h>

#include <cmath>
#include <cstring>
#include <set>
#include <utility>

#include "cr_tables.h"

namespace kalu7_cr {

namespace {

double from_bits(std::uint64_t u) {
  double x;
  std::memcpy(&x, &u, sizeof x);
  return x;
}

double with_sign(Rng& r, double x) { return r.coin() ? -x : x; }

// A double with a random 52-bit fraction and a biased exponent drawn
// uniformly from [lo, hi] (0 gives a subnormal): log-uniform magnitudes.
double magnitude(Rng& r, int lo, int hi) {
  const std::uint64_t e = static_cast<std::uint64_t>(r.between(lo, hi));
  return from_bits(e << 52 | (r.next() >> 12));
}

// Biased exponents of the binades [2^p, 2^(p+1)).
constexpr int B(int p) { return p + 1023; }

// A double in [2^p, 2^(p+1)) with p uniform in [lo, hi] (lo >= -1074) and a
// random fraction: log-uniform magnitudes that go on below 2^-1022 into the
// subnormals, which keep the fraction's leading p + 1074 bits. (magnitude()
// gives subnormals of every size the same chance, so nearly all of its
// subnormals lie in the top binades.)
double log_tiny(Rng& r, int lo, int hi) {
  const int p = static_cast<int>(r.between(lo, hi));
  if (p >= -1022) return from_bits(static_cast<std::uint64_t>(p + 1023) << 52 | (r.next() >> 12));
  const int k = p + 1074;  // bits below the leading one
  const std::uint64_t low = k == 0 ? 0 : r.next() >> (64 - k);
  return from_bits(std::uint64_t{1} << k | low);
}

double any_bits(Rng& r) { return from_bits(r.next()); }

// The double nearest k * pi / 2 plus an offset: a few units in the last
// place, or a small absolute offset (for small k, where the nearest double is
// still far from the multiple in units of the result).
double near_half_pi_multiple(Rng& r, double k) {
  mpfr_t t;
  mpfr_init2(t, 2200);
  mpfr_const_pi(t, MPFR_RNDN);
  mpfr_mul_d(t, t, k, MPFR_RNDN);
  mpfr_div_2ui(t, t, 1, MPFR_RNDN);
  if (r.below(4) == 0) {
    // absolute offset of 2^-30 .. 2^-1000
    const double d = magnitude(r, B(-1000), B(-30));
    mpfr_add_d(t, t, r.coin() ? d : -d, MPFR_RNDN);
  }
  double x = mpfr_get_d(t, MPFR_RNDN);
  mpfr_clear(t);
  const std::int64_t steps = r.between(-3, 3);
  std::uint64_t u;
  std::memcpy(&u, &x, sizeof u);
  if (x != 0) u = static_cast<std::uint64_t>(static_cast<std::int64_t>(u) + steps);
  return from_bits(u);
}

// x moved by a random number of units in the last place in [-n, n] (within
// its sign: never across zero).
double ulps_away(Rng& r, double x, std::int64_t n) {
  std::uint64_t u;
  std::memcpy(&u, &x, sizeof u);
  const std::int64_t steps = r.between(-n, n);
  const std::uint64_t mag = u & 0x7fffffffffffffffu;
  if (steps < 0 && mag < static_cast<std::uint64_t>(-steps)) return x;
  return from_bits(u + static_cast<std::uint64_t>(steps));
}

// A log-uniform integer in [1, 2^bits).
double log_uniform_int(Rng& r, int bits) {
  const int b = static_cast<int>(r.between(0, bits - 1));
  return static_cast<double>((r.next() >> (63 - b)) | 1);
}

// The double nearest j * pi / 256.
double pi_multiple_256(double j) {
  mpfr_t t;
  mpfr_init2(t, 200);
  mpfr_const_pi(t, MPFR_RNDN);
  mpfr_mul_d(t, t, j, MPFR_RNDN);
  mpfr_div_2ui(t, t, 8, MPFR_RNDN);
  const double x = mpfr_get_d(t, MPFR_RNDN);
  mpfr_clear(t);
  return x;
}

// ---- sin, cos, sincos -------------------------------------------------------

Case trig_tiny(Rng& r, std::size_t) { return {with_sign(r, magnitude(r, 1, B(-27))), 0}; }
Case trig_subnormal(Rng& r, std::size_t) { return {with_sign(r, magnitude(r, 0, 0)), 0}; }
Case trig_small(Rng& r, std::size_t) { return {with_sign(r, magnitude(r, B(-27), B(2))), 0}; }
Case trig_moderate(Rng& r, std::size_t) { return {with_sign(r, 16 * r.unit()), 0}; }
Case trig_medium(Rng& r, std::size_t) { return {with_sign(r, magnitude(r, B(3), B(30))), 0}; }
Case trig_near_half_pi(Rng& r, std::size_t) {
  // k from 1 to 2^52, log-uniform; mostly small k.
  const int bits_k = static_cast<int>(r.between(0, 52));
  const double k = static_cast<double>((r.next() >> (63 - bits_k)) | 1);
  return {with_sign(r, near_half_pi_multiple(r, k)), 0};
}
// Where an evaluation by tables switches: next to multiples of pi/256 (table
// points and the midpoints between them, where the reduction's quotient
// rounds one way or the other) up to 2^18 pi/256, and next to the limits
// between argument ranges (pi/4, and the magnitudes where reductions change).
Case trig_edges(Rng& r, std::size_t) {
  static const double limits[] = {0x1.921fb54442d18p-1, 0x1p-26, 0x1p-27, 1600.0, 0x1p16, 0x1p20, 0x1p26, 0x1p53};
  double x;
  if (r.below(8) == 0)
    x = ulps_away(r, limits[r.below(sizeof limits / sizeof limits[0])], 1 << 12);
  else
    x = ulps_away(r, pi_multiple_256(log_uniform_int(r, 18)), 8);
  return {with_sign(r, x), 0};
}
Case trig_huge(Rng& r, std::size_t) { return {with_sign(r, magnitude(r, B(31), 2046)), 0}; }
Case trig_bits(Rng& r, std::size_t) { return {any_bits(r), 0}; }

// ---- atan -------------------------------------------------------------------

Case atan_tiny(Rng& r, std::size_t) { return {with_sign(r, magnitude(r, 0, B(-27))), 0}; }
Case atan_unit(Rng& r, std::size_t) { return {with_sign(r, r.unit()), 0}; }
Case atan_moderate(Rng& r, std::size_t) { return {with_sign(r, 16 * r.unit()), 0}; }
Case atan_exponents(Rng& r, std::size_t) { return {with_sign(r, magnitude(r, B(-27), B(60))), 0}; }
Case atan_huge(Rng& r, std::size_t) { return {with_sign(r, magnitude(r, B(60), 2046)), 0}; }
// Next to multiples of 1/128 in (0, 2] and their reciprocals, and next to
// 2^-27, 1 and 2^53.
Case atan_edges(Rng& r, std::size_t) {
  static const double limits[] = {0x1p-27, 0x1p-26, 1.0, 0x1p53, 0x1p52};
  double x;
  const auto pick = r.below(8);
  if (pick == 0) {
    x = ulps_away(r, limits[r.below(sizeof limits / sizeof limits[0])], 1 << 12);
  } else {
    x = ulps_away(r, static_cast<double>(r.between(1, 256)) / 128.0, 8);
    if (pick >= 5) x = 1.0 / x;
  }
  return {with_sign(r, x), 0};
}
Case atan_bits(Rng& r, std::size_t) { return {any_bits(r), 0}; }

// ---- acos -------------------------------------------------------------------

Case acos_uniform(Rng& r, std::size_t) { return {2 * r.unit() - 1, 0}; }
// 1 - j * 2^-53 (and -1 + j * 2^-53), j log-uniform up to 2^52 and of
// either parity (so the doubles next to +-1 with an even last bit as well):
// results near 0 (or pi) that behave like sqrt(2 j 2^-53).
Case acos_near_one(Rng& r, std::size_t) {
  const int bits_j = static_cast<int>(r.between(0, 51));
  const double j = static_cast<double>((r.next() >> (63 - bits_j)) | std::uint64_t{1} << bits_j);
  return {1 - j * 0x1p-53, 0};
}
Case acos_near_minus_one(Rng& r, std::size_t) { return {-acos_near_one(r, 0).a, 0}; }
Case acos_small(Rng& r, std::size_t) { return {with_sign(r, magnitude(r, 0, B(-1))), 0}; }
// Next to +-1/2 and the other limits between argument ranges.
Case acos_edges(Rng& r, std::size_t) {
  static const double limits[] = {0.5, 0x1p-55, 0x1p-54, 0x1p-27, 0x1p-26, 0x1.fffffffffffffp-1};
  const double x = ulps_away(r, limits[r.below(sizeof limits / sizeof limits[0])], 1 << 16);
  return {with_sign(r, x > 1.0 ? 1.0 : x), 0};
}
// Where the tables of 64ths switch, next to multiples of 1/128: |x| itself,
// and |x| = 1 - 2 t^2 for the t = sqrt((1 - |x|)/2) of arguments above 1/2.
Case acos_table_edges(Rng& r, std::size_t) {
  const double k = static_cast<double>(r.between(1, 128)) / 128.0;
  const double x = r.coin() ? ulps_away(r, k, 8) : ulps_away(r, 1.0 - 2.0 * (k * 0.5) * (k * 0.5), 8);
  return {with_sign(r, x > 1.0 ? 1.0 : x), 0};
}
Case acos_bits(Rng& r, std::size_t) {
  // Random patterns, half of them folded into [-1, 1].
  double x = any_bits(r);
  if (r.coin()) x = with_sign(r, magnitude(r, 0, B(-1)));
  return {x, 0};
}

// ---- atan2 ------------------------------------------------------------------

// Both over all exponents and signs: every quadrant, ratios from 2^-2100 to 2^2100.
Case atan2_exponents(Rng& r, std::size_t) {
  const double y = with_sign(r, magnitude(r, 0, 2046));
  return {y, with_sign(r, magnitude(r, 0, 2046))};
}
Case atan2_moderate(Rng& r, std::size_t) { return {8 * r.unit() - 4, 8 * r.unit() - 4}; }
// Exponents within 40 of each other, anywhere in the range.
Case atan2_near_ratio(Rng& r, std::size_t) {
  const int e = static_cast<int>(r.between(1, 2045));
  const int lo = e - 40 < 0 ? 0 : e - 40;
  const int hi = e + 40 > 2046 ? 2046 : e + 40;
  const double y = with_sign(r, magnitude(r, lo, hi));
  return {y, with_sign(r, magnitude(r, e, e))};
}
// |y / x| below 2^-1022: subnormal results for x > 0, results next to +-pi
// for x < 0.
Case atan2_subnormal_result(Rng& r, std::size_t) {
  const double x = magnitude(r, B(0), B(60));
  const int ey = static_cast<int>(r.between(0, 60));
  const double y = with_sign(r, magnitude(r, 0, ey));
  return {y, r.below(4) == 0 ? -x : x};
}
// Huge y against small x and the reverse: results next to +-pi/2.
Case atan2_steep(Rng& r, std::size_t) {
  double y = magnitude(r, B(500), 2046);
  double x = magnitude(r, 0, B(0));
  if (r.coin()) {
    const double t = y;
    y = x;
    x = t;
  }
  return {with_sign(r, y), with_sign(r, x)};
}
// Exponent gaps next to where y / x stops mattering against 1 (about 2^56 in
// either direction), and quotients next to 2^-1022, where subnormal results
// begin.
Case atan2_edges(Rng& r, std::size_t) {
  const int ex = static_cast<int>(r.between(60, 1986));
  const double x = with_sign(r, magnitude(r, ex, ex));
  double y;
  if (r.coin()) {
    const int gap = static_cast<int>(r.between(50, 62));
    const int ey = r.coin() ? ex + gap : ex - gap;
    y = magnitude(r, ey, ey);
  } else {
    const double xa = magnitude(r, B(0), B(0));  // [1, 2)
    const int e = static_cast<int>(r.between(0, 3));
    y = ulps_away(r, xa * 0x1p-1022 * (e == 0 ? 1.0 : 0.5 * e), 4);
    return {with_sign(r, y), r.below(4) == 0 ? -xa : xa};
  }
  return {with_sign(r, y), x};
}
// Quotients next to multiples of 1/128, where the table of 64ths switches,
// in every quadrant and both ways round (|y| < |x| and |y| > |x|).
Case atan2_table_edges(Rng& r, std::size_t) {
  const double x = magnitude(r, B(-20), B(20));
  const double y = ulps_away(r, x * (static_cast<double>(r.between(1, 128)) / 128.0), 8);
  if (r.coin()) return {with_sign(r, x), with_sign(r, y)};
  return {with_sign(r, y), with_sign(r, x)};
}
Case atan2_bits(Rng& r, std::size_t) {
  const double y = any_bits(r);
  return {y, any_bits(r)};
}
// Both arguments subnormal (or just above), log-uniform: quotients from
// about 2^-53 to 2^53 of arguments that carry few bits, which must be scaled
// before they are divided.
Case atan2_subnormal_args(Rng& r, std::size_t) {
  const double y = with_sign(r, log_tiny(r, -1074, -1022));
  return {y, with_sign(r, log_tiny(r, -1074, -1022))};
}
// A tiny y, log-uniform from 2^-1074 to 2^-1000, over x from 2^-5 to 2^6:
// results next to +-0 with few significant bits (or next to +-pi).
Case atan2_tiny_y(Rng& r, std::size_t) {
  const double y = with_sign(r, log_tiny(r, -1074, -1000));
  return {y, with_sign(r, magnitude(r, B(-5), B(5)))};
}

// ---- grids of chosen values ------------------------------------------------

const std::vector<double>& grid_values() {
  static const std::vector<double> v = [] {
    const double pos[] = {0.0, 0x1p-1074, 0x1p-1073, 0x0.fffffffffffffp-1022, 0x1p-1022, 0x1p-600, 0x1p-27, 0x1p-26,
                          0.5, 0x1.fffffffffffffp-1, 1.0, 0x1.0000000000001p+0, 2.0,
                          0x1.921fb54442d18p+0, 0x1.921fb54442d18p+1, 0x1.2d97c7f3321d2p+2, 0x1p26, 0x1p53,
                          0x1p600, 0x1p1023, 0x1.fffffffffffffp+1023, HUGE_VAL};
    std::vector<double> all;
    for (double x : pos) {
      all.push_back(x);
      all.push_back(-x);
    }
    all.push_back(std::nan(""));
    all.push_back(-std::nan(""));
    return all;
  }();
  return v;
}

Case grid_one(Rng&, std::size_t i) { return {grid_values()[i], 0}; }
Case grid_pair(Rng&, std::size_t i) {
  const std::size_t n = grid_values().size();
  return {grid_values()[i / n], grid_values()[i % n]};
}

// Every argument of the committed tables (cr_tables.h) in both signs, for
// atan2 each sign of y and of x in both orders, with every function of its
// group: the cosine of a sine's hard case, acos(-x) beside acos(x), and so on.
// The tables pin one function at one argument; these take MPFR's results.
std::vector<Case> table_args_of(Group g) {
  std::vector<Case> out;
  std::set<std::pair<std::uint64_t, std::uint64_t>> seen;
  auto add = [&](double a, double b) {
    std::uint64_t ua, ub;
    std::memcpy(&ua, &a, sizeof ua);
    std::memcpy(&ub, &b, sizeof ub);
    if (seen.insert({ua, ub}).second) out.push_back({a, b});
  };
  auto add_args = [&](Fn f, double a, double b) {
    if (fn_group(f) != g) return;
    if (g != Group::atan2) {
      add(a, 0);
      add(-a, 0);
      return;
    }
    for (double sa : {1.0, -1.0}) {
      for (double sb : {1.0, -1.0}) {
        add(sa * a, sb * b);
        add(sb * b, sa * a);
      }
    }
  };
  for (const BoundaryCase& c : boundary_cases()) add_args(c.fn, c.a, c.b);
  for (const HardCase& c : hard_cases()) add_args(c.fn, from_bits(c.a), from_bits(c.b));
  return out;
}

const std::vector<Case>& table_args(Group g) {
  static const std::vector<Case> trig = table_args_of(Group::trig), atan = table_args_of(Group::atan),
                                  atan2 = table_args_of(Group::atan2), acos = table_args_of(Group::acos);
  switch (g) {
    case Group::trig: return trig;
    case Group::atan: return atan;
    case Group::atan2: return atan2;
    case Group::acos: return acos;
  }
  return trig;
}
Case trig_table_args(Rng&, std::size_t i) { return table_args(Group::trig)[i]; }
Case atan_table_args(Rng&, std::size_t i) { return table_args(Group::atan)[i]; }
Case atan2_table_args(Rng&, std::size_t i) { return table_args(Group::atan2)[i]; }
Case acos_table_args(Rng&, std::size_t i) { return table_args(Group::acos)[i]; }

// acos next to its ends and to +-1/2, where the evaluation changes: for
// k = 1 .. 2000, the k-th double below 1 and above -1, 1/2 + k 2^-53 and
// 1/2 - k 2^-53 (k and 2k doubles away) of either sign, and the tiny
// arguments k 2^-93 and -k 2^-53.
const std::vector<Case>& acos_sweep_cases() {
  static const std::vector<Case> v = [] {
    std::vector<Case> out;
    for (int k = 1; k <= 2000; ++k) {
      const double e = k * 0x1p-53;
      for (double x : {1.0 - e, -1.0 + e, 0.5 + e, 0.5 - e, -0.5 + e, -0.5 - e, e * 0x1p-40, -e}) out.push_back({x, 0});
    }
    return out;
  }();
  return v;
}
Case acos_sweep(Rng&, std::size_t i) { return acos_sweep_cases()[i]; }

// 1.37 * 2^e for every seventh exponent from -1074 to 1019 (rounded to the
// subnormal grid below 2^-1022): atan of each in both signs, and atan2 of it
// against arguments from 2^-1074 to DBL_MAX, both ways round, so that the
// quotients span the whole range and beyond.
std::vector<double> sweep_exponents() {
  std::vector<double> v;
  for (int e = -1074; e <= 1023; e += 7)
    v.push_back(e < -1022 ? std::ldexp(1.37, -1022) * std::ldexp(1.0, e + 1022) : std::ldexp(1.37, e));
  return v;
}
const std::vector<Case>& atan_sweep_cases() {
  static const std::vector<Case> v = [] {
    std::vector<Case> out;
    for (double x : sweep_exponents()) {
      out.push_back({x, 0});
      out.push_back({-x, 0});
    }
    return out;
  }();
  return v;
}
const std::vector<Case>& atan2_sweep_cases() {
  static const std::vector<Case> v = [] {
    std::vector<Case> out;
    for (double y : sweep_exponents()) {
      for (double x : {1.0, -1.0, 3.0, -0x1.8p-1000, 0x1.1p1000, 0x1p-1074, -0x1.fffffffffffffp+1023}) {
        out.push_back({y, x});
        out.push_back({-y, x});
        out.push_back({x, y});
      }
    }
    return out;
  }();
  return v;
}
Case atan_sweep(Rng&, std::size_t i) { return atan_sweep_cases()[i]; }
Case atan2_sweep(Rng&, std::size_t i) { return atan2_sweep_cases()[i]; }

}  // namespace

std::size_t family_size(const Family& f, double scale) {
  if (f.fixed) return f.count;
  return static_cast<std::size_t>(static_cast<double>(f.count) * scale);
}

const std::vector<Family>& families() {
  static const std::vector<Family> all = {
      {Group::trig, "grid", grid_values().size(), 0, grid_one, true},
      {Group::atan, "grid", grid_values().size(), 0, grid_one, true},
      {Group::acos, "grid", grid_values().size(), 0, grid_one, true},
      {Group::atan2, "grid", grid_values().size() * grid_values().size(), 0, grid_pair, true},
      {Group::trig, "table_args", table_args(Group::trig).size(), 0, trig_table_args, true},
      {Group::atan, "table_args", table_args(Group::atan).size(), 0, atan_table_args, true},
      {Group::acos, "table_args", table_args(Group::acos).size(), 0, acos_table_args, true},
      {Group::atan2, "table_args", table_args(Group::atan2).size(), 0, atan2_table_args, true},
      {Group::atan, "exponent_sweep", atan_sweep_cases().size(), 0, atan_sweep, true},
      {Group::atan2, "exponent_sweep", atan2_sweep_cases().size(), 0, atan2_sweep, true},
      {Group::acos, "ends_sweep", acos_sweep_cases().size(), 0, acos_sweep, true},
      {Group::trig, "tiny", 300000, 0x5117001, trig_tiny},
      {Group::trig, "subnormal", 100000, 0x5117002, trig_subnormal},
      {Group::trig, "small", 600000, 0x5117003, trig_small},
      {Group::trig, "moderate", 1000000, 0x5117004, trig_moderate},
      {Group::trig, "medium", 500000, 0x5117005, trig_medium},
      {Group::trig, "near_half_pi_multiples", 800000, 0x5117006, trig_near_half_pi},
      {Group::trig, "edges", 400000, 0x5117009, trig_edges},
      {Group::trig, "huge", 500000, 0x5117007, trig_huge},
      {Group::trig, "bits", 400000, 0x5117008, trig_bits},
      {Group::atan, "tiny", 300000, 0xa7a9001, atan_tiny},
      {Group::atan, "unit", 600000, 0xa7a9002, atan_unit},
      {Group::atan, "moderate", 800000, 0xa7a9003, atan_moderate},
      {Group::atan, "exponents", 1000000, 0xa7a9004, atan_exponents},
      {Group::atan, "huge", 300000, 0xa7a9005, atan_huge},
      {Group::atan, "edges", 300000, 0xa7a9007, atan_edges},
      {Group::atan, "bits", 400000, 0xa7a9006, atan_bits},
      {Group::acos, "uniform", 1400000, 0xac05001, acos_uniform},
      {Group::acos, "near_one", 600000, 0xac05002, acos_near_one},
      {Group::acos, "near_minus_one", 600000, 0xac05003, acos_near_minus_one},
      {Group::acos, "small", 400000, 0xac05004, acos_small},
      {Group::acos, "edges", 300000, 0xac05006, acos_edges},
      {Group::acos, "table_edges", 200000, 0xac05007, acos_table_edges},
      {Group::acos, "bits", 200000, 0xac05005, acos_bits},
      {Group::atan2, "exponents", 1000000, 0xa7a2001, atan2_exponents},
      {Group::atan2, "moderate", 800000, 0xa7a2002, atan2_moderate},
      {Group::atan2, "near_ratio", 800000, 0xa7a2003, atan2_near_ratio},
      {Group::atan2, "subnormal_result", 500000, 0xa7a2004, atan2_subnormal_result},
      {Group::atan2, "steep", 200000, 0xa7a2005, atan2_steep},
      {Group::atan2, "edges", 300000, 0xa7a2007, atan2_edges},
      {Group::atan2, "table_edges", 300000, 0xa7a2008, atan2_table_edges},
      {Group::atan2, "bits", 400000, 0xa7a2006, atan2_bits},
      {Group::atan2, "subnormal_args", 200000, 0xa7a2009, atan2_subnormal_args},
      {Group::atan2, "tiny_y", 200000, 0xa7a200a, atan2_tiny_y},
  };
  return all;
}

std::vector<Case> draw_cases(const Family& f, std::size_t n) {
  Rng rng(f.seed);
  std::vector<Case> out;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) out.push_back(f.draw(rng, i));
  return out;
}

}  // namespace kalu7_cr
