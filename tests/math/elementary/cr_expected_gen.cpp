// Writes the expected-results file for builds without MPFR (the Windows
// build under Wine): the first cases of every random family and all of every
// fixed family of cr_cases.h, each with MPFR's correctly rounded results.
//
//   cr_expected_gen OUTPUT [SCALE]    SCALE: share of each family (default 0.125)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cr_cases.h"
#include "cr_expected.h"
#include "cr_mpfr.h"

int main(int argc, char** argv) {
  using namespace kalu7_cr;
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: %s OUTPUT [SCALE]\n", argv[0]);
    return 2;
  }
  const double scale = argc == 3 ? std::atof(argv[2]) : 0.125;
  std::vector<Section> sections;
  for (const Family& f : families()) {
    Section s;
    s.group = f.group;
    s.family = f.name;
    double ref[2];
    for (const Case& c : draw_cases(f, family_size(f, scale))) {
      std::uint64_t a, b;
      std::memcpy(&a, &c.a, 8);
      std::memcpy(&b, &c.b, 8);
      s.words.push_back(a);
      if (group_args(f.group) == 2) s.words.push_back(b);
      reference(f.group, c.a, c.b, ref);
      for (int i = 0; i < group_results(f.group); ++i) {
        std::uint64_t r;
        std::memcpy(&r, &ref[i], 8);
        s.words.push_back(r);
      }
    }
    sections.push_back(std::move(s));
  }
  if (!write_expected(argv[1], sections)) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
    return 1;
  }
  return 0;
}
