// Windows: one load measured in a process of its own, started by the
// hostile-size test (Windows has no fork, and a process's peak counters cannot
// be reset). It loads the module, notes the process's memory counters, loads
// the file with a sink that keeps nothing, and writes what it saw, one
// "name value" pair a line, to the output file.
//
//   measure_child MODULE FILE.gif OUT.txt
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <psapi.h>

#include <chrono>
#include <cstdio>

#include "host/module_handle.h"
#include "host/recording_sink.h"

namespace {

struct Counters {
  unsigned long long working_set = 0;       // resident now
  unsigned long long peak_working_set = 0;  // resident at most, since the start
  unsigned long long commit = 0;            // private memory committed now
  unsigned long long peak_commit = 0;       // committed at most, since the start
};

Counters counters() {
  PROCESS_MEMORY_COUNTERS pmc{};
  pmc.cb = sizeof pmc;
  Counters c;
  if (GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc)) {
    c.working_set = pmc.WorkingSetSize;
    c.peak_working_set = pmc.PeakWorkingSetSize;
    c.commit = pmc.PagefileUsage;
    c.peak_commit = pmc.PeakPagefileUsage;
  }
  return c;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: measure_child MODULE FILE.gif OUT.txt\n");
    return 2;
  }
  kalu7::host::ModuleHandle module;
  if (!module.open(argv[1])) {
    std::fprintf(stderr, "%s\n", module.error().c_str());
    return 2;
  }
  const server_record *server = module.find_server(HOST_CLASS_IMAGE_LOADER, "kalu7_gif");
  if (server == nullptr) return 2;

  const Counters before = counters();
  const auto start = std::chrono::steady_clock::now();
  const kalu7::host::LoadRecord r = kalu7::host::load_discarding(*server, argv[2]);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const Counters after = counters();

  std::FILE *out = std::fopen(argv[3], "w");
  if (out == nullptr) return 2;
  std::fprintf(out, "result %d\nwidth %d\nheight %d\nrows %zu\nok %d\nseconds %.6f\n", static_cast<int>(r.result),
               static_cast<int>(r.width), static_cast<int>(r.height), r.rows.size(),
               r.violations.empty() && r.activate_return == 0 ? 1 : 0, seconds);
  std::fprintf(out, "baseline_kib %llu\npeak_kib %llu\nbaseline_commit_kib %llu\npeak_commit_kib %llu\n",
               before.working_set / 1024, after.peak_working_set / 1024, before.commit / 1024,
               after.peak_commit / 1024);
  return std::fclose(out) == 0 ? 0 : 2;
}
