// Running one check in a child process with a time limit, so that a module
// that crashes or hangs fails that check and the run goes on. The child tells
// its parent, through memory they share, which file the module is loading and
// how many loads have started and ended: a crash or a hang then names the
// file, and a module already seen hanging in a load is stopped as soon as its
// loads stop moving, instead of after the whole time limit again.
#ifndef KALU7_VALIDATOR_CHILD_PROCESS_H
#define KALU7_VALIDATOR_CHILD_PROCESS_H

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include "validator/checks.h"

namespace kalu7::validator {

struct ChildLimits {
  double timeout = 10;  // seconds for the whole check
  // When above 0: seconds a load may go on with no other load starting or
  // ending before the check is stopped as hung; `stall_cause` says why the
  // module is suspected (the check in which it hung before).
  double stall = 0;
  std::string stall_cause;
};

struct ChildResult {
  Outcome outcome;
  bool timed_out = false;  // stopped by the time limit or as stalled
  std::string loading;     // the file being loaded when it crashed or was stopped
};

// Runs `check` on `module` (an absolute path) in a child process whose
// current folder is `work`, or a new scratch folder when `work` is empty.
ChildResult run_in_child(const Check &check, const std::string &module, const std::filesystem::path &work,
                         const ChildLimits &limits);

// The hidden mode the Windows child is started in ("validate --case ...");
// returns the process's exit status.
int child_main(int argc, char **argv);

// Runs the check in the current process, in the current folder.
Outcome run_here(const Check &check, const std::string &module);

// ---- Shared by the two systems' halves --------------------------------------

// The memory the child and its parent share.
struct LoadProgress {
  static constexpr size_t kNameBytes = 4096;
  std::atomic<uint32_t> started{0};
  std::atomic<uint32_t> ended{0};
  // The file of the latest load started and not yet ended ("" for none).
  char loading[kNameBytes] = {};
};

// In the child: reports every load to `progress` from now on.
void report_loads_to(LoadProgress *progress);
// In the parent: the file a stopped or crashed child was loading.
std::string loading_file(const LoadProgress *progress);

// The parent's watch on a running child: the time limit, and the stall rule
// once a hang has been seen.
class ChildWatch {
 public:
  enum class Verdict { kRunning, kTimedOut, kStalled };
  ChildWatch(const ChildLimits &limits, const LoadProgress *progress);
  Verdict poll();

 private:
  using Clock = std::chrono::steady_clock;
  ChildLimits limits_;
  const LoadProgress *progress_;
  Clock::time_point deadline_;
  Clock::time_point last_move_;
  uint32_t last_started_ = 0;
  uint32_t last_ended_ = 0;
};

// The outcome of a stopped child, in words, naming the file it was loading.
Outcome stopped_outcome(ChildWatch::Verdict verdict, const ChildLimits &limits, const std::string &loading);
// " while loading "NAME"", or "" when no load was going on.
std::string loading_clause(const std::string &loading);

// The child's outcome travels in a small JSON file.
void write_report(const std::filesystem::path &report, const Outcome &o);
bool read_report(const std::filesystem::path &report, Outcome &o);
void remove_scratch_dir(const std::filesystem::path &dir);

}  // namespace kalu7::validator

#endif
