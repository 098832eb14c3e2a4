// The cases of the correctly rounded elementary functions as data: which
// functions a case exercises, how the public functions are called on it, and
// the file in which the Linux side hands arguments with MPFR's results to
// the Windows build (which has no MPFR).
//
// A case belongs to one of four groups: trig (kalu7_cr_sin, kalu7_cr_cos and kalu7_cr_sincos of
// one argument: two results, sine then cosine), atan, atan2 (two arguments,
// y then x) and acos.
#ifndef KALU7_TESTS_MATH_ELEMENTARY_CR_EXPECTED_H
#define KALU7_TESTS_MATH_ELEMENTARY_CR_EXPECTED_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kalu7_cr {

enum class Group : std::uint32_t { trig = 1, atan = 2, atan2 = 3, acos = 4 };
const char* group_name(Group g);
int group_args(Group g);     // 2 for atan2 (y, x), else 1
int group_results(Group g);  // 2 for trig (sin, cos), else 1

// The functions one by one: the group trig holds sin and cos (kalu7_cr_sincos is
// checked wherever they are).
enum class Fn { sin, cos, atan, atan2, acos };
const char* fn_name(Fn f);
Group fn_group(Fn f);

// The bits the functions promise for a case whose result is NaN (a, b the
// arguments as for the group): the first NaN argument (atan2: y before x)
// made quiet, its sign and payload kept; without a NaN argument (sin or cos of
// an infinity, acos beyond 1) the quiet NaN 0x7ff8000000000000.
std::uint64_t nan_result_bits(Group g, double a, double b);

// One family of cases in the file: its group, its name, and per case the
// argument bits followed by the result bits.
struct Section {
  Group group = Group::trig;
  std::string family;
  std::vector<std::uint64_t> words;  // count() * (group_args + group_results)
  std::size_t width() const { return static_cast<std::size_t>(group_args(group) + group_results(group)); }
  std::size_t count() const { return words.size() / width(); }
};

// Format: the 8 bytes "KALU7CR1", then per section little-endian 64-bit
// words: group, length of the family name, count; the name padded with
// zeros to a multiple of 8 bytes; then the case words.
bool write_expected(const std::string& path, const std::vector<Section>& sections);
bool read_expected(const std::string& path, std::vector<Section>& sections, std::string& error);

}  // namespace kalu7_cr

#endif
