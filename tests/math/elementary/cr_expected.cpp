/*
 * Names the groups and functions, gives the bits expected when an argument is a NaN, and writes
 * and reads the binary expected-results file. The file is an eight-byte magic followed by
 * sections. Each section holds three little-endian words (group, name length, case count), then
 * the name padded with zeros to a multiple of eight bytes, then the result words. read_expected
 * checks each header's ranges and fails on any truncated part.
 */
#include "cr_expected.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace kalu7_cr {

const char* group_name(Group g) {
  switch (g) {
    case Group::trig: return "trig";
    case Group::atan: return "atan";
    case Group::atan2: return "atan2";
    case Group::acos: return "acos";
  }
  return "?";
}

int group_args(Group g) { return g == Group::atan2 ? 2 : 1; }
int group_results(Group g) { return g == Group::trig ? 2 : 1; }

const char* fn_name(Fn f) {
  switch (f) {
    case Fn::sin: return "sin";
    case Fn::cos: return "cos";
    case Fn::atan: return "atan";
    case Fn::atan2: return "atan2";
    case Fn::acos: return "acos";
  }
  return "?";
}

Group fn_group(Fn f) {
  switch (f) {
    case Fn::sin:
    case Fn::cos: return Group::trig;
    case Fn::atan: return Group::atan;
    case Fn::atan2: return Group::atan2;
    case Fn::acos: return Group::acos;
  }
  return Group::trig;
}

// A NaN argument comes back quieted, keeping its sign and payload. a is checked first in every
// group, then b for atan2 only; any other case gives the default quiet NaN. Example: a with bits
// 0x7ff0000000000001 gives 0x7ff8000000000001.
std::uint64_t nan_result_bits(Group g, double a, double b) {
  constexpr std::uint64_t kQuiet = std::uint64_t{1} << 51, kMag = ~(std::uint64_t{1} << 63);
  constexpr std::uint64_t kInfBits = 0x7ff0000000000000u;
  std::uint64_t ua, ub;
  std::memcpy(&ua, &a, sizeof ua);
  std::memcpy(&ub, &b, sizeof ub);
  // A magnitude above the infinity bits means a NaN, and OR-ing bit 51 sets its quiet bit.
  if ((ua & kMag) > kInfBits) return ua | kQuiet;
  if (g == Group::atan2 && (ub & kMag) > kInfBits) return ub | kQuiet;
  return 0x7ff8000000000000u;
}

namespace {

constexpr char kMagic[8] = {'K', 'A', 'L', 'U', '7', 'C', 'R', '1'};

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Words are stored little-endian whatever the host's order.
bool put_words(std::FILE* f, const std::uint64_t* w, std::size_t n) {
  std::vector<unsigned char> bytes(n * 8);
  for (std::size_t i = 0; i < n; ++i)
    for (int b = 0; b < 8; ++b) bytes[8 * i + b] = static_cast<unsigned char>(w[i] >> (8 * b));
  return std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
}

bool get_words(std::FILE* f, std::uint64_t* w, std::size_t n) {
  std::vector<unsigned char> bytes(n * 8);
  if (std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) return false;
  for (std::size_t i = 0; i < n; ++i) {
    std::uint64_t v = 0;
    // Walking from the last byte down to the first rebuilds the word from little-endian order. For
    // example, bytes 01 00 00 00 00 00 00 00 give 1.
    for (int b = 7; b >= 0; --b) v = (v << 8) | bytes[8 * i + b];
    w[i] = v;
  }
  return true;
}

}  // namespace

bool write_expected(const std::string& path, const std::vector<Section>& sections) {
  File f(std::fopen(path.c_str(), "wb"));
  if (!f) return false;
  if (std::fwrite(kMagic, 1, sizeof kMagic, f.get()) != sizeof kMagic) return false;
  for (const Section& s : sections) {
    const std::uint64_t head[3] = {static_cast<std::uint64_t>(s.group), s.family.size(), s.count()};
    if (!put_words(f.get(), head, 3)) return false;
    std::string name = s.family;
    // Pads the name with zeros to the next multiple of eight, so a length of 5 becomes 8 and 8
    // stays 8. The header keeps the true length so the reader can cut the padding off.
    name.resize((name.size() + 7) / 8 * 8, '\0');
    if (std::fwrite(name.data(), 1, name.size(), f.get()) != name.size()) return false;
    if (!put_words(f.get(), s.words.data(), s.words.size())) return false;
  }
  // Success requires the buffered bytes to flush; the file is closed by File's deleter.
  return std::fflush(f.get()) == 0;
}

bool read_expected(const std::string& path, std::vector<Section>& sections, std::string& error) {
  sections.clear();
  File f(std::fopen(path.c_str(), "rb"));
  if (!f) {
    error = "cannot open " + path;
    return false;
  }
  char magic[8];
  if (std::fread(magic, 1, sizeof magic, f.get()) != sizeof magic || std::memcmp(magic, kMagic, 8) != 0) {
    error = path + " is not an expected-results file";
    return false;
  }
  for (;;) {
    std::uint64_t head[3];
    // Peeking one byte lets an end of file exactly at a section boundary end the loop normally,
    // while a partial header fails below.
    const int c = std::fgetc(f.get());
    if (c == EOF) break;
    std::ungetc(c, f.get());
    // These bounds reject a damaged header before its sizes are used to allocate: the group must
    // be 1 to 4, the name at most 256 bytes and the count at most 2^28 cases.
    if (!get_words(f.get(), head, 3) || head[0] < 1 || head[0] > 4 || head[1] > 256 || head[2] > (1u << 28)) {
      error = path + ": damaged section header";
      return false;
    }
    Section s;
    s.group = static_cast<Group>(head[0]);
    std::string name((head[1] + 7) / 8 * 8, '\0');
    if (std::fread(&name[0], 1, name.size(), f.get()) != name.size()) {
      error = path + ": truncated section name";
      return false;
    }
    name.resize(head[1]);
    s.family = name;
    s.words.resize(head[2] * s.width());
    if (!get_words(f.get(), s.words.data(), s.words.size())) {
      error = path + ": truncated section " + s.family;
      return false;
    }
    sections.push_back(std::move(s));
  }
  // A file with a valid magic but no sections is still an error.
  if (sections.empty()) {
    error = path + " holds no cases";
    return false;
  }
  return true;
}

}  // namespace kalu7_cr
