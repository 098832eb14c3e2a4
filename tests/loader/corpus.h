// The shared corpus of GIF files that nobody here wrote: where it is, and why
// the tests that need it skip when it is not there.
#ifndef KALU7_TESTS_LOADER_CORPUS_H
#define KALU7_TESTS_LOADER_CORPUS_H

#include <cstdlib>
#include <filesystem>
#include <string>

namespace kalu7::testing {

// The KALU7_GIF_CORPUS environment variable when it is set, else the folder
// the build was configured with (the CMake variable of the same name).
inline std::filesystem::path corpus_dir() {
  const char *env = std::getenv("KALU7_GIF_CORPUS");
  return std::filesystem::path(env != nullptr && *env != '\0' ? env : KALU7_CORPUS_DIR);
}

// Empty when the corpus is there; else the reason to skip, naming the folder
// tried and how to name another.
inline std::string corpus_missing() {
  const std::filesystem::path dir = corpus_dir();
  std::error_code ec;
  if (std::filesystem::is_directory(dir, ec)) return "";
  return "no GIF corpus at " + dir.string() +
         " (set KALU7_GIF_CORPUS to a folder of GIF files, in the environment or when configuring)";
}

}  // namespace kalu7::testing

#endif
