#include "validator/module_exports.h"

#include <cstdio>
#include <set>

namespace kalu7::validator {
namespace {

// Little-endian fields of a file image, every read checked against its end.
class Bytes {
 public:
  explicit Bytes(const std::vector<uint8_t> &b) : b_(b) {}
  bool has(uint64_t at, uint64_t n) const { return at <= b_.size() && n <= b_.size() - at; }
  uint64_t u(uint64_t at, int n) const {
    uint64_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = (v << 8) | b_[static_cast<size_t>(at) + static_cast<size_t>(i)];
    return v;
  }
  // A NUL-terminated text at `at`, or false when it runs past the end.
  bool text(uint64_t at, std::string &out) const {
    out.clear();
    for (uint64_t i = at; i < b_.size(); ++i) {
      if (b_[static_cast<size_t>(i)] == 0) return true;
      out += static_cast<char>(b_[static_cast<size_t>(i)]);
    }
    return false;
  }

 private:
  const std::vector<uint8_t> &b_;
};

// ELF64, little-endian: the dynamic symbol table (.dynsym) and its strings.
bool elf_exports(const Bytes &f, std::vector<std::string> &names, std::string &error) {
  constexpr uint32_t kDynSym = 11;          // SHT_DYNSYM
  constexpr uint16_t kUndefined = 0;        // SHN_UNDEF
  constexpr uint16_t kAbsolute = 0xFFF1;    // SHN_ABS
  if (!f.has(0, 64) || f.u(4, 1) != 2 || f.u(5, 1) != 1) {
    error = "not a 64-bit little-endian ELF file";
    return false;
  }
  const uint64_t shoff = f.u(0x28, 8);
  const uint64_t shentsize = f.u(0x3A, 2);
  const uint64_t shnum = f.u(0x3C, 2);
  if (shoff == 0 || shentsize < 64 || !f.has(shoff, shnum * shentsize)) {
    error = "the ELF file has no readable section headers";
    return false;
  }
  bool found = false;
  for (uint64_t i = 0; i < shnum; ++i) {
    const uint64_t sh = shoff + i * shentsize;
    if (f.u(sh + 4, 4) != kDynSym) continue;
    found = true;
    const uint64_t off = f.u(sh + 24, 8), size = f.u(sh + 32, 8), link = f.u(sh + 40, 4);
    uint64_t entsize = f.u(sh + 56, 8);
    if (entsize < 24) entsize = 24;
    if (link >= shnum || !f.has(off, size)) {
      error = "the ELF dynamic symbol table is damaged";
      return false;
    }
    const uint64_t str_sh = shoff + link * shentsize;
    const uint64_t str_off = f.u(str_sh + 24, 8), str_size = f.u(str_sh + 32, 8);
    if (!f.has(str_off, str_size)) {
      error = "the ELF dynamic string table is damaged";
      return false;
    }
    for (uint64_t s = off; s + 24 <= off + size; s += entsize) {
      const uint64_t name_at = f.u(s, 4);
      const unsigned info = static_cast<unsigned>(f.u(s + 4, 1));
      const unsigned other = static_cast<unsigned>(f.u(s + 5, 1));
      const auto shndx = static_cast<uint16_t>(f.u(s + 6, 2));
      const unsigned binding = info >> 4;   // 1 global, 2 weak, 10 unique
      const unsigned visibility = other & 3;  // 0 default, 3 protected
      if (shndx == kUndefined || (binding != 1 && binding != 2 && binding != 10)) continue;
      if (visibility != 0 && visibility != 3) continue;
      // A version node of the object's own version script is an absolute
      // symbol of value and size 0, not something a host can look up.
      if (shndx == kAbsolute && f.u(s + 8, 8) == 0 && f.u(s + 16, 8) == 0) continue;
      std::string name;
      if (name_at >= str_size || !f.text(str_off + name_at, name) || name.empty()) continue;
      names.push_back(name);
    }
  }
  if (!found) {
    error = "the ELF file has no dynamic symbol table";
    return false;
  }
  return true;
}

// PE32 or PE32+: the export directory, its name table and its address table.
bool pe_exports(const Bytes &f, std::vector<std::string> &names, std::string &error) {
  if (!f.has(0, 64)) {
    error = "the file is too short for a PE file";
    return false;
  }
  const uint64_t pe = f.u(0x3C, 4);
  if (!f.has(pe, 24) || f.u(pe, 4) != 0x00004550) {
    error = "no PE signature";
    return false;
  }
  const uint64_t sections = f.u(pe + 6, 2);
  const uint64_t opt_size = f.u(pe + 20, 2);
  const uint64_t opt = pe + 24;
  if (!f.has(opt, opt_size) || opt_size < 2) {
    error = "the PE optional header is damaged";
    return false;
  }
  const uint64_t magic = f.u(opt, 2);
  const uint64_t dirs_at = magic == 0x20B ? 112 : magic == 0x10B ? 96 : 0;
  if (dirs_at == 0 || opt_size < dirs_at + 8) {
    error = "the PE file has no data directories";
    return false;
  }
  const uint64_t count_at = dirs_at - 4;
  if (f.u(opt + count_at, 4) == 0) return true;  // no directories at all: nothing exported
  const uint64_t export_rva = f.u(opt + dirs_at, 4);
  if (export_rva == 0) return true;  // no export table
  const uint64_t table = opt + opt_size;
  if (!f.has(table, sections * 40)) {
    error = "the PE section table is damaged";
    return false;
  }
  auto to_offset = [&](uint64_t rva, uint64_t &out) {
    for (uint64_t i = 0; i < sections; ++i) {
      const uint64_t s = table + i * 40;
      const uint64_t vsize = f.u(s + 8, 4), va = f.u(s + 12, 4), raw_size = f.u(s + 16, 4), raw = f.u(s + 20, 4);
      const uint64_t span = vsize > raw_size ? vsize : raw_size;
      if (rva >= va && rva < va + span) {
        out = rva - va + raw;
        return true;
      }
    }
    return false;
  };
  uint64_t dir = 0;
  if (!to_offset(export_rva, dir) || !f.has(dir, 40)) {
    error = "the PE export directory is damaged";
    return false;
  }
  const uint64_t base = f.u(dir + 16, 4);
  const uint64_t functions = f.u(dir + 20, 4), name_count = f.u(dir + 24, 4);
  uint64_t functions_at = 0, names_at = 0, ordinals_at = 0;
  if ((functions > 0 && (!to_offset(f.u(dir + 28, 4), functions_at) || !f.has(functions_at, functions * 4))) ||
      (name_count > 0 && (!to_offset(f.u(dir + 32, 4), names_at) || !f.has(names_at, name_count * 4) ||
                          !to_offset(f.u(dir + 36, 4), ordinals_at) || !f.has(ordinals_at, name_count * 2)))) {
    error = "the PE export tables are damaged";
    return false;
  }
  std::set<uint64_t> named;
  for (uint64_t i = 0; i < name_count; ++i) {
    uint64_t at = 0;
    std::string name;
    if (!to_offset(f.u(names_at + i * 4, 4), at) || !f.text(at, name)) {
      error = "a PE export name is damaged";
      return false;
    }
    names.push_back(name);
    named.insert(f.u(ordinals_at + i * 2, 2));
  }
  // Entries of the address table that no name points to are exported by
  // ordinal alone.
  for (uint64_t i = 0; i < functions; ++i) {
    if (f.u(functions_at + i * 4, 4) != 0 && named.count(i) == 0) {
      names.push_back("ordinal " + std::to_string(base + i));
    }
  }
  return true;
}

}  // namespace

bool read_exports(const std::vector<uint8_t> &file, std::vector<std::string> &names, std::string &error) {
  names.clear();
  const Bytes f(file);
  if (f.has(0, 4) && file[0] == 0x7F && file[1] == 'E' && file[2] == 'L' && file[3] == 'F') {
    return elf_exports(f, names, error);
  }
  if (f.has(0, 2) && file[0] == 'M' && file[1] == 'Z') return pe_exports(f, names, error);
  error = "neither an ELF nor a PE file";
  return false;
}

bool read_exports(const std::string &path, std::vector<std::string> &names, std::string &error) {
  std::FILE *in = std::fopen(path.c_str(), "rb");
  if (in == nullptr) {
    error = "cannot open " + path;
    return false;
  }
  std::vector<uint8_t> bytes;
  uint8_t buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
  std::fclose(in);
  return read_exports(bytes, names, error);
}

}  // namespace kalu7::validator
