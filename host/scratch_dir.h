// A new, empty folder under the system's temporary folder that no other
// process or thread can be using. Several programs run at once (ctest's
// parallel jobs, the validator's child processes), so the name carries the
// process id, and the folder is taken only by the call that actually creates
// it: a name that already exists (another process's, or one left by a crashed
// run whose id came round again) is passed over.
#ifndef KALU7_HOST_SCRATCH_DIR_H
#define KALU7_HOST_SCRATCH_DIR_H

#include <atomic>
#include <filesystem>
#include <string>

#if defined(_WIN32)
#include <process.h>
#else
#include <unistd.h>
#endif

namespace kalu7::host {

// PREFIX<pid>_<n>, for the first n whose folder this call creates.
inline std::filesystem::path make_scratch_dir(const std::string &prefix) {
#if defined(_WIN32)
  const long pid = static_cast<long>(_getpid());
#else
  const long pid = static_cast<long>(getpid());
#endif
  static std::atomic<unsigned> counter{0};
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (;;) {
    const std::filesystem::path dir = base / (prefix + std::to_string(pid) + "_" + std::to_string(counter++));
    if (std::filesystem::create_directory(dir)) return dir;  // false: it already existed
  }
}

}  // namespace kalu7::host

#endif
