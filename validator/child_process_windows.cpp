// A check in a child process on Windows: the validator started again in its
// hidden mode ("validate --case ..."), sharing a named file mapping with its
// parent.
#include "validator/child_process.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "host/module_handle.h"
#include "host/scratch_dir.h"

namespace kalu7::validator {
namespace {

namespace fs = std::filesystem;

// GetModuleFileNameA with a null module gives the running executable's path; when the path does
// not fit, the returned count equals the buffer size, so the loop doubles the buffer (260, then
// 520, and so on) until the count is smaller.
std::string self_path() {
  std::vector<char> buffer(MAX_PATH);
  for (;;) {
    const DWORD n = GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n < buffer.size()) return std::string(buffer.data(), n);
    buffer.resize(buffer.size() * 2);
  }
}

// The suffix added to a crash message after the hex code; any other code gives "", so the message
// shows the hex code alone.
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

// Ends the process at once with the exception's code as its exit status, which the parent's check
// for codes at or above 0xC0000000 turns into "crashed: exception …".
LONG WINAPI end_on_exception(EXCEPTION_POINTERS *info) {
  TerminateProcess(GetCurrentProcess(), info->ExceptionRecord->ExceptionCode);
  return EXCEPTION_EXECUTE_HANDLER;
}

// A file mapping of the progress, named so that the child can open it: the
// name carries this process's id and a counter, like the scratch folders.
struct SharedProgress {
  // Closed in the destructor, after the view is unmapped.
  HANDLE mapping = nullptr;
  // Points into the mapped view, not at heap memory, so it is released with UnmapViewOfFile.
  LoadProgress *progress = nullptr;
  // Passed to the child on its command line so that it can open the same mapping.
  std::string name;

  // The atomic counter keeps names apart when one process starts several children, even from
  // several threads. The mapping is backed by the paging file and sized to one LoadProgress, which
  // only the creator constructs.
  bool create() {
    static std::atomic<unsigned> counter{0};
    name = "Local\\kalu7_validate_" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(counter++);
    mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(LoadProgress), name.c_str());
    return map(true);
  }
  // The child opens the parent's mapping by name and uses the object the parent constructed.
  bool open(const std::string &mapping_name) {
    name = mapping_name;
    mapping = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name.c_str());
    return map(false);
  }
  // Fails when creating or opening the mapping failed; `construct` is true only for the creating
  // side.
  bool map(bool construct) {
    if (mapping == nullptr) return false;
    void *view = MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(LoadProgress));
    if (view == nullptr) return false;
    progress = construct ? new (view) LoadProgress : static_cast<LoadProgress *>(view);
    return true;
  }
  ~SharedProgress() {
    if (progress != nullptr) UnmapViewOfFile(progress);
    if (mapping != nullptr) CloseHandle(mapping);
  }
};

}  // namespace

ChildResult run_in_child(const Check &check, const std::string &module, const fs::path &work,
                         const ChildLimits &limits) {
  // The scratch folder holds the report, and the work folder when none is given; it is removed
  // after the inner block has released the mapping.
  const fs::path dir = host::make_scratch_dir("kalu7_validate_");
  const fs::path folder = work.empty() ? dir / "work" : work;
  const fs::path report = dir / "report";
  // Only the scratch work folder is created here; a given one is used as it is.
  if (work.empty()) fs::create_directory(folder);
  ChildResult result;
  {
    SharedProgress shared;
    const bool sharing = shared.create();
    const std::string self = self_path();
    std::string command = host::quote_windows_argument(self) + " validate --case " +
                          host::quote_windows_argument(check.name) + " " + host::quote_windows_argument(module) + " " +
                          host::quote_windows_argument(report.string()) + " " +
                          host::quote_windows_argument(folder.string());
    // Without a mapping the child gets five arguments and runs without reporting its loads.
    if (sharing) command += " " + host::quote_windows_argument(shared.name);
    // CreateProcessA may write into its command line, so it gets a writable, NUL-terminated copy.
    std::vector<char> line(command.begin(), command.end());
    line.push_back('\0');
    STARTUPINFOA startup;
    std::memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    std::memset(&process, 0, sizeof process);
    // Handles are not inherited; the child finds the mapping by name. The check's folder becomes
    // its starting folder.
    if (!CreateProcessA(self.c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                        folder.string().c_str(), &startup, &process)) {
      result.outcome = fail("cannot start a child process: " + host::windows_error_text(GetLastError(), self));
    } else {
      const LoadProgress *progress = sharing ? shared.progress : nullptr;
      ChildWatch watch(limits, progress);
      ChildWatch::Verdict verdict = ChildWatch::Verdict::kRunning;
      // Polls the watch every 10 ms until the child ends or the watch stops it.
      while (WaitForSingleObject(process.hProcess, 10) == WAIT_TIMEOUT) {
        verdict = watch.poll();
        if (verdict != ChildWatch::Verdict::kRunning) {
          TerminateProcess(process.hProcess, 1);
          // Waiting after TerminateProcess makes the exit code and the shared progress final
          // before they are read.
          WaitForSingleObject(process.hProcess, INFINITE);
          break;
        }
      }
      DWORD code = 0;
      GetExitCodeProcess(process.hProcess, &code);
      CloseHandle(process.hThread);
      CloseHandle(process.hProcess);
      result.loading = loading_file(progress);
      char hex[16];
      // For example, an access violation gives "0xc0000005", and the message reads "crashed:
      // exception 0xc0000005 (access violation)".
      std::snprintf(hex, sizeof hex, "0x%08lx", static_cast<unsigned long>(code));
      if (verdict != ChildWatch::Verdict::kRunning) {
        result.timed_out = true;
        result.outcome = stopped_outcome(verdict, limits, result.loading);
      } else if (code >= 0xC0000000u) {
        result.outcome = fail(std::string("crashed: exception ") + hex + exception_name(code) +
                              loading_clause(result.loading));
      } else if (code != 0 || !read_report(report, result.outcome)) {
        result.outcome = fail("crashed: its process ended with status " + std::to_string(code) + " before reporting" +
                              loading_clause(result.loading));
      }
      // A failure that names no file takes the file the child was loading when it ended.
      if (!result.outcome.passed && !result.outcome.file && !result.loading.empty()) {
        result.outcome.file = result.loading;
      }
    }
  }
  remove_scratch_dir(dir);
  return result;
}

// "validate --case NAME MODULE REPORT FOLDER [PROGRESS]".
int child_main(int argc, char **argv) {
  // Returns 2 for a wrong argument count or an unknown check; the parent then finds no report.
  if (argc != 5 && argc != 6) return 2;
  const Check *check = find_check(argv[1]);
  if (check == nullptr) return 2;
  // A crash ends this process with the exception's code, without a dialog
  // and without a debugger being started.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  SetUnhandledExceptionFilter(end_on_exception);
  SharedProgress shared;
  // When the mapping cannot be opened, the check runs without reporting its loads.
  if (argc == 6 && shared.open(argv[5])) report_loads_to(shared.progress);
  // The folder is also the process's starting one; entering it here as well
  // makes sure, whatever the process was started in.
  std::error_code ec;
  // The error_code form reports a failure in `ec` instead of throwing.
  fs::current_path(argv[4], ec);
  // The report is written in both cases, and 0 is returned, so the parent reads the outcome from
  // the report.
  write_report(argv[3], ec ? fail("cannot enter the check's folder " + std::string(argv[4]) + ": " + ec.message())
                           : run_here(*check, argv[2]));
  // Detaches the progress before `shared` unmaps the view at return.
  report_loads_to(nullptr);
  return 0;
}

}  // namespace kalu7::validator
