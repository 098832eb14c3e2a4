// The EVEX fast paths of the correctly rounded functions, called directly
// (the public functions take them first on processors with AVX-512F; the
// environment tests in test_cr_env.cpp see them only through those).
//
// Each path either answers or declines. Where it answers, its bits must be
// the correctly rounded result in every floating-point environment, as it
// never reads the rounding control; it must raise no status flag and trap on
// nothing with every exception unmasked; and with flush-to-zero or
// denormals-are-zero set it must decline every call, but for atan and acos,
// whose paths have no subnormal operand or result for those modes to act
// on: they must answer there as in the default environment. sincos answers both
// results or neither. Cases: the committed tables and MPFR's results of the
// expected-results file, in the default environment and in every other one
// (cr_env.h).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "../../../math/elementary/elementary_evex.h"
#include "cr_check.h"
#include "cr_env.h"
#include "cr_tables.h"

namespace kalu7_cr {
namespace {

#if KALU7_ELEM_HAVE_EVEX_PATH
// One call: sin, cos, atan, atan2 or acos. For sin and cos, want2 is the
// other one's result, so that sincos is checked on the case too.
struct EvexCase {
  Fn fn;
  double a, b;  // y, x for atan2
  std::uint64_t want;
  bool has2;
  std::uint64_t want2;  // cos for a sin case, sin for a cos case
};

// The tables' cases first (*n_tables of them), then the file's.
std::vector<EvexCase> evex_cases(std::size_t* n_tables) {
  std::vector<EvexCase> v;
  for (const BoundaryCase& c : boundary_cases()) v.push_back({c.fn, c.a, c.b, bits(c.expected), false, 0});
  for (const HardCase& c : hard_cases()) {
    v.push_back({c.fn, double_from_bits(c.a), double_from_bits(c.b), c.expected, false, 0});
  }
  *n_tables = v.size();
  const char* env = std::getenv("KALU7_CR_EXPECTED");
  const std::string path = env && *env ? env : KALU7_CR_EXPECTED_FILE;
  std::vector<Section> sections;
  std::string error;
  if (read_expected(path, sections, error)) {
    for (const Section& s : sections) {
      const int na = group_args(s.group);
      for (std::size_t i = 0; i < s.count(); ++i) {
        const std::uint64_t* w = &s.words[i * s.width()];
        const double a = double_from_bits(w[0]);
        if (s.group == Group::trig) {
          v.push_back({Fn::sin, a, 0.0, w[1], true, w[2]});
          v.push_back({Fn::cos, a, 0.0, w[2], true, w[1]});
          continue;
        }
        const Fn f = s.group == Group::atan ? Fn::atan : s.group == Group::atan2 ? Fn::atan2 : Fn::acos;
        v.push_back({f, a, na == 2 ? double_from_bits(w[1]) : 0.0, w[na], false, 0});
      }
    }
  } else {
    std::printf("expected-results file not read (%s): the tables only\n", error.c_str());
  }
  return v;
}

kalu7_elem::evex_result call_evex(Fn f, double a, double b) {
  switch (f) {
    case Fn::sin: return kalu7_elem::sin_evex(a);
    case Fn::cos: return kalu7_elem::cos_evex(a);
    case Fn::atan: return kalu7_elem::atan_evex(a);
    case Fn::atan2: return kalu7_elem::atan2_evex(a, b);
    case Fn::acos: return kalu7_elem::acos_evex(a);
  }
  return {0.0, false};
}
#endif

TEST(CrEvexPaths, AnswerWithTheCorrectBitsInEveryEnvironmentOrDecline) {
#if !KALU7_ELEM_HAVE_EVEX_PATH
  GTEST_SKIP() << "this build has no EVEX paths (x86-64 GCC or clang outside Windows only)";
#else
  if (!kalu7_math::fp_env::evex_available()) GTEST_SKIP() << "this processor lacks AVX-512F";
  std::size_t n_tables = 0;
  const std::vector<EvexCase> cases = evex_cases(&n_tables);
  std::vector<FpEnv> envs = fp_envs(true);
  envs.insert(envs.begin(), FpEnv{"default", kDefaultControl});
  std::size_t misses = 0, answered_default = 0, atan_answered_flushing = 0, acos_answered_flushing = 0;
  std::ostringstream log;
  auto miss = [&](const FpEnv& e, const EvexCase& c, const std::string& what) {
    if (++misses > 20) return;
    log << "\n  [" << e.name << "] " << fn_name(c.fn) << "(" << hex_of(c.a);
    if (c.fn == Fn::atan2) log << ", " << hex_of(c.b);
    log << "): " << what;
  };
  for (const FpEnv& e : envs) {
    // Flush-to-zero (bit 15) or denormals-are-zero (bit 6): every call but
    // atan's and acos's declines.
    const bool flushing = (e.control & 0x8040u) != 0;
    // Every case in the default environment and with rounding upwards and
    // every exception unmasked; every eighth in the others (the tables are
    // the first cases: all of them everywhere).
    const bool all = e.control == kDefaultControl || e.control == 0x4000u;
    for (std::size_t i = 0; i < cases.size(); ++i) {
      if (!all && i >= n_tables && i % 8 != 0) continue;
      const EvexCase& c = cases[i];
      kalu7_elem::evex_result r{};
      fp_word flags = 0;
      double s = 0, co = 0;
      bool both = false;
      const bool trig = c.fn == Fn::sin || c.fn == Fn::cos;
      run_in(e, [&] {
        r = call_evex(c.fn, c.a, c.b);
        if (trig) both = kalu7_elem::sincos_evex(c.a, &s, &co);
        flags = _mm_getcsr() & 0x3fu;
      });
      if (flags != 0) miss(e, c, "raised status flags " + std::to_string(flags));
      if (both) {
        const double mine = c.fn == Fn::sin ? s : co, other = c.fn == Fn::sin ? co : s;
        if (flushing) miss(e, c, "sincos answered with flush-to-zero or denormals-are-zero set");
        if (bits(mine) != c.want || (c.has2 && bits(other) != c.want2)) {
          miss(e, c, "sincos " + hex_of(s) + ", " + hex_of(co));
        }
      }
      if (!r.ok) continue;
      const bool keeps_answering = c.fn == Fn::atan || c.fn == Fn::acos;
      if (flushing && c.fn == Fn::atan) ++atan_answered_flushing;
      if (flushing && c.fn == Fn::acos) ++acos_answered_flushing;
      if (flushing && !keeps_answering) {
        miss(e, c, "answered with flush-to-zero or denormals-are-zero set");
      } else if (bits(r.y) != c.want) {
        miss(e, c, hex_of(r.y) + ", want " + hex_of(double_from_bits(c.want)));
      }
      if (e.control == kDefaultControl) ++answered_default;
    }
  }
  EXPECT_EQ(misses, 0u) << misses << " misses:" << log.str();
  // The paths exist to answer: most of the cases are ordinary arguments.
  EXPECT_GT(answered_default, cases.size() / 2);
  EXPECT_GT(atan_answered_flushing, 0u) << "atan's path declined every call with flush-to-zero or "
                                           "denormals-are-zero set";
  EXPECT_GT(acos_answered_flushing, 0u) << "acos's path declined every call with flush-to-zero or "
                                           "denormals-are-zero set";
  std::printf("%zu cases in %zu environments; %zu answered in the default one\n", cases.size(), envs.size(),
              answered_default);
#endif
}

}  // namespace
}  // namespace kalu7_cr
