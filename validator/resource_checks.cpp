// The checks of what a module holds on to across many loads (open files,
// heap) and of loads on many threads at once.
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#elif defined(__GLIBC__)
#include <malloc.h>
#endif

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KALU7_SANITIZER_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KALU7_SANITIZER_HEAP 1
#endif
#endif
#if defined(KALU7_SANITIZER_HEAP)
// The sanitizers' heap statistics (their runtimes define it; GCC ships no
// header for it).
extern "C" size_t __sanitizer_get_current_allocated_bytes(void);
#endif

#include "host/module_handle.h"
#include "host/recording_sink.h"
#include "tools/gif_builder.h"
#include "validator/checks.h"
#include "validator/conformance.h"

namespace kalu7::validator {
namespace {

namespace fs = std::filesystem;
using host::load_discarding;
using host::load_with_recording;
using host::LoadRecord;

using Workload = std::vector<std::pair<std::string, std::vector<uint8_t>>>;

// Writes the workload's files, and a note of what the check does with them
// for whoever keeps its folder.
void write_workload(const Workload &files, const std::string &check, const std::string &what) {
  std::string note = "# " + check + ": " + what + "\n# Files:";
  for (const auto &[name, bytes] : files) {
    gifwrite::write_file(name, bytes);
    note += " " + name;
  }
  write_text(kExpectedFileName, note + "\n");
}

#if defined(_WIN32)
// The number of handles the process holds; 0 where the system does not
// count them (Wine).
unsigned long handle_count() {
  DWORD n = 0;
  return GetProcessHandleCount(GetCurrentProcess(), &n) ? n : 0;
}
#else
// The open file descriptors of this process and what each refers to.
std::map<int, std::string> open_descriptors() {
  std::map<int, std::string> fds;
  std::error_code ec;
  for (const auto &entry : fs::directory_iterator("/proc/self/fd", ec)) {
    const std::string name = entry.path().filename().string();
    std::error_code link_ec;
    const fs::path target = fs::read_symlink(entry.path(), link_ec);
    fds[std::atoi(name.c_str())] = link_ec ? "?" : target.string();
  }
  return fds;
}
#endif

}  // namespace

Outcome check_open_files(const std::string &path) {
  const Module m = open_module(path, true);
  if (!m.error.empty()) return fail(m.error);
  const auto files = conformance::workload();
  write_workload(files, "resources.open-files",
                 "after three more loads of each file, no more files are open than before them");
  for (const auto &file : files) load_discarding(*m.server, file.first);  // anything opened once, lazily
  constexpr int kRounds = 3;
#if defined(_WIN32)
  const unsigned long handles_before = handle_count();
  for (const auto &file : files) {
    for (int i = 0; i < kRounds; ++i) load_discarding(*m.server, file.first);
    // A file still open cannot be renamed (its handle does not share the
    // right to delete it, which renaming needs).
    const std::string moved = file.first + ".moved";
    if (!MoveFileExA(file.first.c_str(), moved.c_str(), 0)) {
      const DWORD code = GetLastError();
      Outcome o = fail(in_quotes(file.first) + " is still open after its loads: it cannot be renamed (" +
                       host::windows_error_text(code, file.first) + ")");
      o.file = file.first;
      return o;
    }
    MoveFileExA(moved.c_str(), file.first.c_str(), 0);
  }
  const unsigned long handles_after = handle_count();
  if (handles_before != 0 && handles_after > handles_before) {
    return fail("the process holds " + std::to_string(handles_after - handles_before) + " more handles after " +
                std::to_string(kRounds * files.size()) + " loads");
  }
#else
  const std::map<int, std::string> before = open_descriptors();
  for (const auto &file : files) {
    for (int i = 0; i < kRounds; ++i) load_discarding(*m.server, file.first);
    const std::map<int, std::string> now = open_descriptors();
    std::vector<std::string> extra;
    for (const auto &[fd, target] : now) {
      if (before.count(fd) == 0) extra.push_back(target);
    }
    if (!extra.empty()) {
      Outcome o = fail("after " + plural(kRounds, "load") + " of " + in_quotes(file.first) + ", " +
                       plural(extra.size(), "more file") + " open (" + extra.front() + ")");
      o.file = file.first;
      o.expected = "no more open files";
      o.got = plural(extra.size(), "more file") + " open";
      return o;
    }
  }
#endif
  return pass(std::to_string(kRounds * files.size()) + " loads of " + plural(files.size(), "file"));
}

namespace {

// Bytes of heap in use by the process.
long long heap_in_use() {
#if defined(KALU7_SANITIZER_HEAP)
  return static_cast<long long>(__sanitizer_get_current_allocated_bytes());
#elif defined(_WIN32)
  // Every heap of the process, whichever C runtime the module uses.
  std::vector<HANDLE> heaps(64);
  DWORD n = GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data());
  if (n > heaps.size()) {
    heaps.resize(n + 16);
    n = GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data());
  }
  long long total = 0;
  for (DWORD i = 0; i < n && i < heaps.size(); ++i) {
    if (!HeapLock(heaps[i])) continue;
    PROCESS_HEAP_ENTRY entry;
    entry.lpData = nullptr;
    while (HeapWalk(heaps[i], &entry)) {
      if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) total += static_cast<long long>(entry.cbData);
    }
    HeapUnlock(heaps[i]);
  }
  return total;
#elif defined(__GLIBC__)
  const struct mallinfo2 info = mallinfo2();
  return static_cast<long long>(info.uordblks + info.hblkhd);
#else
  return 0;
#endif
}

// Growth of the heap in use over this many loads that fails the check: far
// above what a correct load leaves behind (nothing), far below what a load
// that loses even a few bytes each time does.
constexpr int kMemoryLoads = 300;
constexpr long long kMemoryGrowthAllowed = 1024;

// Runs `work` on a thread of its own and waits for it. A C library keeps
// freed blocks in a cache per thread (glibc's tcache), which counts as in use
// until the thread ends; a thread per measured stretch leaves only what the
// loads really kept.
void on_own_thread(const std::function<void()> &work) { std::thread(work).join(); }

}  // namespace

Outcome check_memory(const std::string &path) {
  const Module m = open_module(path, true);
  if (!m.error.empty()) return fail(m.error);
  const auto files = conformance::workload();
  write_workload(files, "resources.memory", "the heap in use does not grow over many loads of these files");
  auto loads = [&](int n) {
    for (int i = 0; i < n; ++i) load_discarding(*m.server, files[static_cast<size_t>(i) % files.size()].first);
  };
  // The first stretch takes whatever is allocated once and kept (buffers of
  // the C library, a module's first-use tables).
  on_own_thread([&] { loads(2 * static_cast<int>(files.size())); });
  const long long before = heap_in_use();
  on_own_thread([&] { loads(kMemoryLoads); });
  const long long growth = heap_in_use() - before;
  const std::string measured =
      "heap in use changed by " + std::to_string(growth) + " bytes over " + std::to_string(kMemoryLoads) + " loads";
  if (growth > kMemoryGrowthAllowed) {
    Outcome o = fail("heap in use grew by " + std::to_string(growth) + " bytes over " + std::to_string(kMemoryLoads) +
                     " loads (about " + std::to_string(growth / kMemoryLoads) + " bytes a load)");
    o.expected = "at most " + std::to_string(kMemoryGrowthAllowed) + " bytes more";
    o.got = std::to_string(growth) + " bytes more";
    return o;
  }
  return pass(measured);
}

namespace {

// What a load gave, as one comparable text: result, transcript, whole rows.
std::string load_signature(const LoadRecord &r) {
  std::string s = std::to_string(r.activate_return) + " " + std::to_string(r.result) + "\n" + transcript_text(r);
  for (const auto &row : r.rows) s.append(row.begin(), row.end());
  for (const std::string &v : r.violations) s += "\nviolation: " + v;
  return s;
}

}  // namespace

Outcome check_threads(const std::string &path) {
  const Module m = open_module(path, true);
  if (!m.error.empty()) return fail(m.error);
  const auto files = conformance::workload();
  write_workload(files, "threads.concurrent-loads",
                 "each file loaded on eight threads at once gives what it gives loaded alone");
  std::vector<std::string> serial;
  for (const auto &file : files) serial.push_back(load_signature(load_with_recording(*m.server, file.first)));

  constexpr int kThreads = 8;
  constexpr int kLoadsPerThread = 40;
  std::atomic<int> differing{0};
  std::mutex first_mutex;
  std::string first;
  std::string first_file;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kLoadsPerThread; ++i) {
        // Each thread walks the files from its own place, so that the
        // threads load different files at any moment.
        const size_t k = static_cast<size_t>(t * 3 + i) % files.size();
        const std::string got = load_signature(load_with_recording(*m.server, files[k].first));
        if (got != serial[k]) {
          ++differing;
          std::lock_guard<std::mutex> lock(first_mutex);
          if (first.empty()) {
            first_file = files[k].first;
            size_t line = 1;
            for (size_t c = 0; c < got.size() && c < serial[k].size() && got[c] == serial[k][c]; ++c) line += got[c] == '\n';
            first = "thread " + std::to_string(t + 1) + ", " + in_quotes(files[k].first) + ", from line " +
                    std::to_string(line) + " of its transcript";
          }
        }
      }
    });
  }
  for (std::thread &t : threads) t.join();
  const int total = kThreads * kLoadsPerThread;
  if (differing > 0) {
    Outcome o = fail(std::to_string(differing.load()) + " of " + std::to_string(total) +
                     " concurrent loads differ from the same file loaded alone; the first: " + first);
    o.file = first_file;
    return o;
  }
  return pass(std::to_string(total) + " loads on " + std::to_string(kThreads) + " threads");
}


}  // namespace kalu7::validator
