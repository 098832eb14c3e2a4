// The names a module file exports, read from the file itself without loading
// it: the defined dynamic symbols of an ELF shared object, or the export
// table of a PE DLL (names, and ordinals exported without a name).
#ifndef KALU7_VALIDATOR_MODULE_EXPORTS_H
#define KALU7_VALIDATOR_MODULE_EXPORTS_H

#include <cstdint>
#include <string>
#include <vector>

namespace kalu7::validator {

// Fills `names` from the file's bytes; false with a one-line reason when the
// file is neither a 64-bit ELF nor a PE file, or its tables are damaged.
bool read_exports(const std::vector<uint8_t> &file, std::vector<std::string> &names, std::string &error);

// As above, reading the file at `path` first.
bool read_exports(const std::string &path, std::vector<std::string> &names, std::string &error);

}  // namespace kalu7::validator

#endif
