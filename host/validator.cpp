#include "host/validator.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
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

#include "gifloader/host_api.h"
#include "host/conformance.h"
#include "host/module_exports.h"
#include "host/module_handle.h"
#include "host/recording_sink.h"
#include "host/scratch_dir.h"
#include "tools/gif_builder.h"

namespace kalu7::host {
namespace {

namespace fs = std::filesystem;

struct Outcome {
  bool passed = false;
  std::string detail;
};

Outcome pass(std::string detail = "") { return {true, std::move(detail)}; }
Outcome fail(std::string detail) { return {false, std::move(detail)}; }

std::string in_quotes(const std::string &s) { return "\"" + s + "\""; }

std::string plural(size_t n, const std::string &word) { return std::to_string(n) + " " + word + (n == 1 ? "" : "s"); }

// ---- The module, as a check in a child process sees it ----------------------

struct Module {
  void *library = nullptr;
  const module_descriptor *descriptor = nullptr;
  const server_record *server = nullptr;  // the first ImageLoader server
  std::string error;
};

bool is_terminator(const server_record &s) {
  return s.class_name == nullptr && s.server_name == nullptr && s.activate == nullptr && s.aux_info == nullptr;
}

constexpr int kMaxServers = 4096;

// Opens the module and finds its descriptor; with `need_server`, also checks
// the header words and finds the first ImageLoader server. The library stays
// loaded for the rest of the child process.
Module open_module(const std::string &path, bool need_server) {
  Module m;
  std::string why;
  m.library = open_library(path, why);
  if (m.library == nullptr) {
    m.error = "the module does not load: " + why;
    return m;
  }
  m.descriptor = static_cast<const module_descriptor *>(library_symbol(m.library, HOST_MODULE_DESCRIPTOR_SYMBOL));
  if (m.descriptor == nullptr) {
    m.error = "the module has no " HOST_MODULE_DESCRIPTOR_SYMBOL " symbol";
    return m;
  }
  if (!need_server) return m;
  const module_descriptor *d = m.descriptor;
  if (d->header_1 != HOST_MODULE_HEADER_1 || d->header_2 != HOST_MODULE_HEADER_2 || d->header_3 != HOST_MODULE_HEADER_3 ||
      d->servers == nullptr) {
    m.error = "the descriptor is not usable";
    return m;
  }
  for (int i = 0; i < kMaxServers && !is_terminator(d->servers[i]); ++i) {
    const server_record &s = d->servers[i];
    if (s.class_name != nullptr && std::strcmp(s.class_name, HOST_CLASS_IMAGE_LOADER) == 0 && s.activate != nullptr) {
      m.server = &s;
      return m;
    }
  }
  m.error = "the module has no ImageLoader server";
  return m;
}

// A name a host can show and compare: 1 to 255 printable ASCII characters.
std::string text_problem(const char *text) {
  size_t n = 0;
  for (; text[n] != '\0'; ++n) {
    const auto c = static_cast<unsigned char>(text[n]);
    if (c < 0x20 || c > 0x7E) return "holds a byte 0x" + std::to_string(c) + " that is not printable ASCII";
    if (n >= 255) return "is longer than 255 characters";
  }
  return n == 0 ? "is empty" : "";
}

// A small GIF that every correct module loads.
void write_probe_gif(const std::string &name) {
  gifwrite::GifDescription gif;
  gif.screen_width = 5;
  gif.screen_height = 3;
  gif.global_map = gifwrite::grey_ramp(4);
  gif.frames.push_back(gifwrite::pattern_frame(5, 3, 1));
  gifwrite::write_file(name, gifwrite::encode(gif));
}

void write_workload(const std::vector<std::pair<std::string, std::vector<uint8_t>>> &files) {
  for (const auto &[name, bytes] : files) gifwrite::write_file(name, bytes);
}

// ---- The checks -----------------------------------------------------------

// The detail of file.loads when the file loads but has no descriptor; any
// other detail is the system's reason for not loading it.
const char kNoDescriptor[] = "has no " HOST_MODULE_DESCRIPTOR_SYMBOL " descriptor";

Outcome check_file_loads(const std::string &path) {
  std::string why;
  void *library = open_library(path, why);
  if (library == nullptr) return fail(why);
  if (library_symbol(library, HOST_MODULE_DESCRIPTOR_SYMBOL) == nullptr) return fail(kNoDescriptor);
  return pass();
}

Outcome check_only_export(const std::string &path) {
  std::vector<std::string> names;
  std::string why;
  if (!read_exports(path, names, why)) return fail("cannot read its export table: " + why);
  std::sort(names.begin(), names.end());
  if (names == std::vector<std::string>{HOST_MODULE_DESCRIPTOR_SYMBOL}) return pass();
  if (names.empty()) return fail("it exports nothing");
  std::string list;
  for (size_t i = 0; i < names.size() && i < 8; ++i) list += (i ? ", " : "") + names[i];
  if (names.size() > 8) list += " and " + std::to_string(names.size() - 8) + " more";
  return fail("it exports " + plural(names.size(), "symbol") + ": " + list + "; only " HOST_MODULE_DESCRIPTOR_SYMBOL
              " may be exported");
}

Outcome check_header(const std::string &path) {
  const Module m = open_module(path, false);
  if (!m.error.empty()) return fail(m.error);
  const module_descriptor *d = m.descriptor;
  if (d->header_1 == HOST_MODULE_HEADER_1 && d->header_2 == HOST_MODULE_HEADER_2 && d->header_3 == HOST_MODULE_HEADER_3) {
    return pass();
  }
  char text[160];
  std::snprintf(text, sizeof text, "header words 0x%08x %u 0x%x, expected 0x%08x %u 0x%x",
                static_cast<unsigned>(d->header_1), static_cast<unsigned>(d->header_2),
                static_cast<unsigned>(d->header_3), HOST_MODULE_HEADER_1, HOST_MODULE_HEADER_2, HOST_MODULE_HEADER_3);
  return fail(text);
}

Outcome check_servers(const std::string &path) {
  const Module m = open_module(path, false);
  if (!m.error.empty()) return fail(m.error);
  const server_record *list = m.descriptor->servers;
  if (list == nullptr) return fail("the server list pointer is null");
  std::vector<std::string> loaders;
  int n = 0;
  for (;; ++n) {
    if (n == kMaxServers) return fail("the server list does not end within " + std::to_string(kMaxServers) + " entries");
    const server_record &s = list[n];
    if (is_terminator(s)) break;
    const std::string entry = "server " + std::to_string(n + 1);
    if (s.class_name == nullptr || s.server_name == nullptr || s.activate == nullptr) {
      return fail(entry + " has a null class name, name or activation function, but is not the all-null end");
    }
    if (std::string why = text_problem(s.class_name); !why.empty()) return fail(entry + "'s class name " + why);
    if (std::string why = text_problem(s.server_name); !why.empty()) return fail(entry + "'s name " + why);
    if (std::strcmp(s.class_name, HOST_CLASS_IMAGE_LOADER) == 0) loaders.push_back(s.server_name);
  }
  if (loaders.empty()) {
    return fail("no server of class \"" HOST_CLASS_IMAGE_LOADER "\" among " + plural(static_cast<size_t>(n), "server"));
  }
  return pass(plural(static_cast<size_t>(n), "server") + "; " HOST_CLASS_IMAGE_LOADER " " + in_quotes(loaders.front()));
}

// The descriptor and its server list as plain values, to see that nothing
// changed them.
std::string descriptor_snapshot(const module_descriptor *d) {
  std::ostringstream s;
  s << d->header_1 << ' ' << d->header_2 << ' ' << d->header_3 << ' ' << reinterpret_cast<const void *>(d->make_token)
    << ' ' << reinterpret_cast<const void *>(d->drop_token) << ' ' << d->servers;
  for (int i = 0; i < kMaxServers && !is_terminator(d->servers[i]); ++i) {
    const server_record &r = d->servers[i];
    s << '|' << r.class_name << '|' << r.server_name << '|' << reinterpret_cast<const void *>(r.activate) << '|'
      << r.aux_info;
  }
  return s.str();
}

Outcome check_tokens(const std::string &path) {
  const Module m = open_module(path, true);
  if (!m.error.empty()) return fail(m.error);
  const module_descriptor *d = m.descriptor;
  if (d->make_token == nullptr || d->drop_token == nullptr) return fail("make_token or drop_token is a null pointer");
  write_probe_gif("probe.gif");
  const std::string before = descriptor_snapshot(d);
  const LoadRecord first = load_with_recording(*m.server, "probe.gif");
  void *token = d->make_token();
  void *second = d->make_token();
  if (token == nullptr || second == nullptr) return fail("make_token returned a null token");
  const LoadRecord with_tokens = load_with_recording(*m.server, "probe.gif");
  // A token, the same token twice, null and a value never issued: release
  // accepts any of them and changes nothing.
  d->drop_token(token);
  d->drop_token(second);
  d->drop_token(token);
  d->drop_token(nullptr);
  d->drop_token(reinterpret_cast<void *>(static_cast<uintptr_t>(0x5A5A5A50u)));
  const LoadRecord after = load_with_recording(*m.server, "probe.gif");
  if (descriptor_snapshot(d) != before) return fail("the token functions changed the descriptor or its server list");
  if (first.result != 0 || !first.sink_requested) return fail("a plain 5 x 3 GIF was not loaded");
  if (with_tokens.transcript != first.transcript || with_tokens.result != first.result) {
    return fail("a load after make_token gives another transcript than before it");
  }
  if (after.transcript != first.transcript || after.result != first.result) {
    return fail("a load after drop_token gives another transcript than before it");
  }
  return pass();
}

Outcome check_case(const std::string &path, const conformance::Case &c) {
  const Module m = open_module(path, true);
  if (!m.error.empty()) return fail(m.error);
  size_t loads = 0;
  const std::string why = conformance::run_case(*m.server, c, &loads);
  return why.empty() ? pass(plural(loads, "load") + ", each as accepted") : fail(why);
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

Outcome check_open_files(const std::string &path) {
  const Module m = open_module(path, true);
  if (!m.error.empty()) return fail(m.error);
  const auto files = conformance::workload();
  write_workload(files);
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
      return fail(in_quotes(file.first) + " is still open after its loads: it cannot be renamed (" +
                  windows_error_text(code, file.first) + ")");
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
      return fail("after " + plural(kRounds, "load") + " of " + in_quotes(file.first) + ", " +
                  plural(extra.size(), "more file") + " open (" + extra.front() + ")");
    }
  }
#endif
  return pass(std::to_string(kRounds * files.size()) + " loads of " + plural(files.size(), "file"));
}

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

Outcome check_memory(const std::string &path) {
  const Module m = open_module(path, true);
  if (!m.error.empty()) return fail(m.error);
  const auto files = conformance::workload();
  write_workload(files);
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
    return fail("heap in use grew by " + std::to_string(growth) + " bytes over " + std::to_string(kMemoryLoads) +
                " loads (about " + std::to_string(growth / kMemoryLoads) + " bytes a load)");
  }
  return pass(measured);
}

// What a load gave, as one comparable text: result, transcript, whole rows.
std::string load_signature(const LoadRecord &r) {
  std::string s = std::to_string(r.activate_return) + " " + std::to_string(r.result) + "\n" + transcript_text(r);
  for (const auto &row : r.rows) s.append(row.begin(), row.end());
  for (const std::string &v : r.violations) s += "\nviolation: " + v;
  return s;
}

Outcome check_threads(const std::string &path) {
  const Module m = open_module(path, true);
  if (!m.error.empty()) return fail(m.error);
  const auto files = conformance::workload();
  write_workload(files);
  std::vector<std::string> serial;
  for (const auto &file : files) serial.push_back(load_signature(load_with_recording(*m.server, file.first)));

  constexpr int kThreads = 8;
  constexpr int kLoadsPerThread = 40;
  std::atomic<int> differing{0};
  std::mutex first_mutex;
  std::string first;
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
    return fail(std::to_string(differing.load()) + " of " + std::to_string(total) +
                " concurrent loads differ from the same file loaded alone; the first: " + first);
  }
  return pass(std::to_string(total) + " loads on " + std::to_string(kThreads) + " threads");
}

// ---- The list of checks ---------------------------------------------------

// What a check needs before it can run.
enum class Needs { kNothing, kLoadedModule, kServer };

struct Check {
  std::string name;
  Needs needs;
  bool isolated;  // runs in a child process
  std::function<Outcome(const std::string &module)> run;
};

const std::vector<Check> &checks() {
  static const std::vector<Check> all = [] {
    std::vector<Check> list = {
        {"file.loads", Needs::kNothing, true, check_file_loads},
        {"file.only-export", Needs::kNothing, false, check_only_export},
        {"descriptor.header", Needs::kLoadedModule, true, check_header},
        {"descriptor.servers", Needs::kLoadedModule, true, check_servers},
        {"descriptor.tokens", Needs::kServer, true, check_tokens},
    };
    for (const conformance::Case &c : conformance::cases()) {
      list.push_back({"load." + c.name, Needs::kServer, true,
                      [&c](const std::string &module) { return check_case(module, c); }});
    }
    list.push_back({"resources.open-files", Needs::kServer, true, check_open_files});
    list.push_back({"resources.memory", Needs::kServer, true, check_memory});
    list.push_back({"threads.concurrent-loads", Needs::kServer, true, check_threads});
    return list;
  }();
  return all;
}

// The checks that must have passed for a check of these needs to have
// anything to run on.
std::vector<std::string> prerequisites(Needs needs) {
  switch (needs) {
    case Needs::kNothing:
      return {};
    case Needs::kLoadedModule:
      return {"file.loads"};
    case Needs::kServer:
      return {"file.loads", "descriptor.header", "descriptor.servers"};
  }
  return {};
}

const Check *find_check(const std::string &name) {
  for (const Check &c : checks()) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

// ---- Running a check in a child process -----------------------------------

// The child writes its outcome to a report file: "PASS" or "FAIL", then the
// detail on the next line.
void write_report(const fs::path &report, const Outcome &o) {
  const fs::path partial = report.string() + ".partial";
  {
    std::ofstream out(partial, std::ios::binary);
    out << (o.passed ? "PASS" : "FAIL") << '\n' << o.detail << '\n';
  }
  std::error_code ec;
  fs::rename(partial, report, ec);
}

bool read_report(const fs::path &report, Outcome &o) {
  std::ifstream in(report, std::ios::binary);
  std::string verdict;
  if (!std::getline(in, verdict) || (verdict != "PASS" && verdict != "FAIL")) return false;
  o.passed = verdict == "PASS";
  std::getline(in, o.detail);
  return true;
}

// Runs the check in the current process, in the current folder.
Outcome run_here(const Check &check, const std::string &module) {
  try {
    return check.run(module);
  } catch (const std::exception &e) {
    return fail(std::string("the check could not run: ") + e.what());
  }
}

void remove_scratch_dir(const fs::path &dir) {
  // A child just ended may still hold its files for a moment on Windows.
  for (int attempt = 0; attempt < 20; ++attempt) {
    std::error_code ec;
    fs::remove_all(dir, ec);
    if (!ec) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

std::string seconds_text(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", seconds);
  return text;
}

#if defined(_WIN32)
std::string self_path() {
  std::vector<char> buffer(MAX_PATH);
  for (;;) {
    const DWORD n = GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n < buffer.size()) return std::string(buffer.data(), n);
    buffer.resize(buffer.size() * 2);
  }
}

std::string exception_name(DWORD code) {
  switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
      return " (access violation)";
    case EXCEPTION_STACK_OVERFLOW:
      return " (stack overflow)";
    case EXCEPTION_ILLEGAL_INSTRUCTION:
      return " (illegal instruction)";
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
      return " (division by zero)";
    default:
      return "";
  }
}

Outcome run_in_child(const Check &check, const std::string &module, double timeout) {
  const fs::path dir = make_scratch_dir("kalu7_validate_");
  const fs::path work = dir / "work";
  const fs::path report = dir / "report";
  fs::create_directory(work);
  const std::string self = self_path();
  std::string command = quote_windows_argument(self) + " validate --case " + quote_windows_argument(check.name) + " " +
                        quote_windows_argument(module) + " " + quote_windows_argument(report.string()) + " " +
                        quote_windows_argument(work.string());
  std::vector<char> line(command.begin(), command.end());
  line.push_back('\0');
  STARTUPINFOA startup;
  std::memset(&startup, 0, sizeof startup);
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process;
  std::memset(&process, 0, sizeof process);
  Outcome o;
  if (!CreateProcessA(self.c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                      work.string().c_str(), &startup, &process)) {
    o = fail("cannot start a child process: " + windows_error_text(GetLastError(), self));
  } else {
    const DWORD wait = WaitForSingleObject(process.hProcess, static_cast<DWORD>(timeout * 1000));
    const bool timed_out = wait == WAIT_TIMEOUT;
    if (timed_out) {
      TerminateProcess(process.hProcess, 1);
      WaitForSingleObject(process.hProcess, INFINITE);
    }
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08lx", static_cast<unsigned long>(code));
    if (timed_out) {
      o = fail("timed out: the check did not end within " + seconds_text(timeout) + " s, and its process was stopped");
    } else if (code >= 0xC0000000u) {
      o = fail(std::string("crashed: exception ") + hex + exception_name(code));
    } else if (code != 0 || !read_report(report, o)) {
      o = fail("crashed: its process ended with status " + std::to_string(code) + " before reporting");
    }
  }
  remove_scratch_dir(dir);
  return o;
}

LONG WINAPI end_on_exception(EXCEPTION_POINTERS *info) {
  TerminateProcess(GetCurrentProcess(), info->ExceptionRecord->ExceptionCode);
  return EXCEPTION_EXECUTE_HANDLER;
}
#else
// The name of the file the child is loading, in memory shared with the
// parent, which reads it when the child crashed or was stopped. The loads of
// the thread check run at once: the name is then that of the latest started.
constexpr size_t kInputNameBytes = 4096;
char *shared_input_name = nullptr;
std::mutex input_name_mutex;

void note_input(const char *file_name, bool starting) {
  std::lock_guard<std::mutex> lock(input_name_mutex);
  if (starting) {
    std::strncpy(shared_input_name, file_name, kInputNameBytes - 1);
  } else if (std::strncmp(shared_input_name, file_name, kInputNameBytes - 1) == 0) {
    shared_input_name[0] = '\0';  // that load is over: the check is elsewhere
  }
}

// " while loading "NAME"" when the child was in a load, else nothing.
std::string input_clause(const char *name) {
  const std::string text(name, strnlen(name, kInputNameBytes - 1));
  return text.empty() ? "" : " while loading " + in_quotes(text);
}

Outcome run_in_child(const Check &check, const std::string &module, double timeout) {
  const fs::path dir = make_scratch_dir("kalu7_validate_");
  const fs::path work = dir / "work";
  const fs::path report = dir / "report";
  fs::create_directory(work);
  void *shared = mmap(nullptr, kInputNameBytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  char *input_name = shared == MAP_FAILED ? nullptr : static_cast<char *>(shared);
  if (input_name != nullptr) input_name[0] = '\0';
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = fork();
  if (pid == 0) {
    // The child: whatever the module prints stays off the report's stdout.
    const int null_fd = open("/dev/null", O_WRONLY);
    if (null_fd >= 0) dup2(null_fd, STDOUT_FILENO);
    if (input_name != nullptr) {
      shared_input_name = input_name;
      set_load_observer(note_input);
    }
    Outcome o = chdir(work.c_str()) == 0 ? run_here(check, module) : fail("cannot enter the scratch folder");
    write_report(report, o);
    _exit(0);  // no exit handlers: the parent's, not the child's
  }
  Outcome o;
  if (pid < 0) {
    o = fail(std::string("cannot start a child process: ") + std::strerror(errno));
  } else {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
    int status = 0;
    bool timed_out = false;
    for (;;) {
      const pid_t done = waitpid(pid, &status, WNOHANG);
      if (done == pid || (done < 0 && errno != EINTR)) break;
      if (std::chrono::steady_clock::now() >= deadline) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        timed_out = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const std::string loading = input_name != nullptr ? input_clause(input_name) : "";
    if (timed_out) {
      o = fail("timed out: the check did not end within " + seconds_text(timeout) + " s" + loading +
               ", and its process was stopped");
    } else if (WIFSIGNALED(status)) {
      const int sig = WTERMSIG(status);
      o = fail("crashed: killed by signal " + std::to_string(sig) + " (" + strsignal(sig) + ")" + loading);
    } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !read_report(report, o)) {
      o = fail("crashed: its process ended with status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) +
               " before reporting" + loading);
    }
  }
  if (input_name != nullptr) munmap(input_name, kInputNameBytes);
  remove_scratch_dir(dir);
  return o;
}
#endif

// The module path as the children see it: absolute, since they run in
// folders of their own; a name without a directory part is the file in the
// current directory, as for the host program.
std::string absolute_module_path(const std::string &module) {
  std::error_code ec;
  const fs::path p = fs::absolute(fs::path(module), ec);
  return ec ? module : p.string();
}

void usage() {
  std::printf(
      "usage: kalu7_host validate [--json] [--timeout SECONDS] MODULE_FILE\n"
      "\n"
      "Checks any module of this interface: its file and exports, its descriptor, a conformance\n"
      "set of GIFs, open files, memory and concurrent loads. Each check that touches the module\n"
      "runs in a child process with a time limit, so that a crash or a hang fails that check\n"
      "and the run goes on. Prints one line per check, PASS, FAIL or SKIP (a check that needs\n"
      "one that failed, named on its line), then \"N passed, M failed, K skipped\".\n"
      "  --json             print one JSON object instead: each check with its status, detail\n"
      "                     and time, then the counts\n"
      "  --timeout SECONDS  the time limit of each check (default 60, at most 3600)\n"
      "  --help             print this help\n"
      "Exit status: 0 when no check failed, 1 when any failed, 2 for a usage error or a file\n"
      "that does not load as a module (one line on stderr, as for a load).\n");
}

void usage_error(const std::string &why) {
  std::fflush(stdout);
  std::fprintf(stderr, "kalu7_host: validate: %s\n", why.c_str());
  std::fprintf(stderr, "Try 'kalu7_host validate --help' for more information.\n");
}

// The hidden child mode: "validate --case NAME MODULE REPORT FOLDER".
int run_case_mode(int argc, char **argv) {
  if (argc != 5) return 2;
  const Check *check = find_check(argv[1]);
  if (check == nullptr) return 2;
#if defined(_WIN32)
  // A crash ends this process with the exception's code, without a dialog
  // and without a debugger being started.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  SetUnhandledExceptionFilter(end_on_exception);
#endif
  // The folder is also the process's starting one; entering it here as well
  // makes sure, whatever the process was started in.
  std::error_code ec;
  fs::current_path(argv[4], ec);
  write_report(argv[3], ec ? fail("cannot enter the scratch folder " + std::string(argv[4]) + ": " + ec.message())
                           : run_here(*check, argv[2]));
  return 0;
}

}  // namespace

int validate_main(int argc, char **argv, const char * /*program*/) {
  if (argc >= 1 && std::strcmp(argv[0], "--case") == 0) return run_case_mode(argc, argv);
  bool json = false;
  double timeout = 60;
  std::string module;
  for (int i = 0; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      usage();
      return 0;
    } else if (arg == "--json") {
      json = true;
    } else if (arg == "--timeout") {
      char *end = nullptr;
      timeout = i + 1 < argc ? std::strtod(argv[i + 1], &end) : 0;
      if (i + 1 >= argc || end == argv[i + 1] || *end != '\0' || !(timeout > 0 && timeout <= 3600)) {
        usage_error("--timeout needs a number of seconds (up to 3600)");
        return 2;
      }
      ++i;
    } else if (arg.size() > 1 && arg[0] == '-') {
      usage_error("unknown option '" + arg + "'");
      return 2;
    } else if (module.empty()) {
      module = arg;
    } else {
      usage_error("one module file at a time");
      return 2;
    }
  }
  if (module.empty()) {
    usage_error("which module file? (kalu7_host validate [--json] [--timeout SECONDS] MODULE_FILE)");
    return 2;
  }
  const std::string child_module = absolute_module_path(module);

  nlohmann::ordered_json results = nlohmann::ordered_json::array();
  int passed = 0;
  int failed = 0;
  int skipped = 0;
  std::set<std::string> failed_checks;
  for (const Check &check : checks()) {
    const auto start = std::chrono::steady_clock::now();
    // A check whose module, descriptor or server an earlier check found
    // unusable has nothing to run on: it is skipped, naming that check, and
    // only the earlier failure counts.
    std::string blocked_by;
    for (const std::string &before : prerequisites(check.needs)) {
      if (failed_checks.count(before) != 0) {
        blocked_by = before;
        break;
      }
    }
    Outcome o;
    if (!blocked_by.empty()) {
      o = fail("needs " + blocked_by + ", which failed");
    } else if (check.isolated) {
      o = run_in_child(check, child_module, timeout);
    } else {
      o = run_here(check, module);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (check.name == "file.loads" && !o.passed) {
      // Nothing else can be checked in a file that is no module: one line in
      // the load mode's words, and its exit status.
      std::fflush(stdout);
      std::fprintf(stderr, "kalu7_host: %s\n",
                   (o.detail == kNoDescriptor ? "module " + module + " " + o.detail
                                              : "cannot load module " + module + ": " + o.detail)
                       .c_str());
      std::fflush(stderr);
      return 2;
    }
    const char *status = !blocked_by.empty() ? "skipped" : o.passed ? "passed" : "failed";
    if (!blocked_by.empty()) {
      ++skipped;
    } else if (o.passed) {
      ++passed;
    } else {
      ++failed;
      failed_checks.insert(check.name);
    }
    if (json) {
      nlohmann::ordered_json entry;
      entry["name"] = check.name;
      entry["status"] = status;
      entry["passed"] = o.passed;
      entry["detail"] = o.detail;
      entry["seconds"] = static_cast<double>(static_cast<long long>(seconds * 1000)) / 1000;
      results.push_back(entry);
    } else if (o.passed) {
      std::printf("PASS %s\n", check.name.c_str());
    } else {
      std::printf("%s %s: %s\n", blocked_by.empty() ? "FAIL" : "SKIP", check.name.c_str(), o.detail.c_str());
    }
    std::fflush(stdout);
  }
  if (json) {
    nlohmann::ordered_json report;
    report["module"] = module;
    report["checks"] = results;
    report["passed"] = passed;
    report["failed"] = failed;
    report["skipped"] = skipped;
    std::printf("%s\n", report.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace).c_str());
  } else {
    std::printf("%d passed, %d failed, %d skipped\n", passed, failed, skipped);
  }
  std::fflush(stdout);
  return failed == 0 ? 0 : 1;
}

}  // namespace kalu7::host
