// A check in a child process on POSIX systems: a fork of the validator,
// which shares an anonymous mapping with its parent.
#include "validator/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <thread>

#include "host/scratch_dir.h"

namespace kalu7::validator {

namespace fs = std::filesystem;

ChildResult run_in_child(const Check &check, const std::string &module, const fs::path &work,
                         const ChildLimits &limits) {
  const fs::path dir = host::make_scratch_dir("kalu7_validate_");
  const fs::path folder = work.empty() ? dir / "work" : work;
  const fs::path report = dir / "report";
  if (work.empty()) fs::create_directory(folder);
  void *shared = mmap(nullptr, sizeof(LoadProgress), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  LoadProgress *progress = shared == MAP_FAILED ? nullptr : new (shared) LoadProgress;
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = fork();
  if (pid == 0) {
    // The child: whatever the module prints stays off the report's stdout.
    const int null_fd = open("/dev/null", O_WRONLY);
    if (null_fd >= 0) dup2(null_fd, STDOUT_FILENO);
    if (progress != nullptr) report_loads_to(progress);
    const Outcome o = chdir(folder.c_str()) == 0 ? run_here(check, module) : fail("cannot enter the check's folder");
    write_report(report, o);
    _exit(0);  // no exit handlers: the parent's, not the child's
  }
  ChildResult result;
  if (pid < 0) {
    result.outcome = fail(std::string("cannot start a child process: ") + std::strerror(errno));
  } else {
    ChildWatch watch(limits, progress);
    ChildWatch::Verdict verdict = ChildWatch::Verdict::kRunning;
    int status = 0;
    for (;;) {
      const pid_t done = waitpid(pid, &status, WNOHANG);
      if (done == pid || (done < 0 && errno != EINTR)) break;
      verdict = watch.poll();
      if (verdict != ChildWatch::Verdict::kRunning) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    result.loading = loading_file(progress);
    if (verdict != ChildWatch::Verdict::kRunning) {
      result.timed_out = true;
      result.outcome = stopped_outcome(verdict, limits, result.loading);
    } else if (WIFSIGNALED(status)) {
      const int sig = WTERMSIG(status);
      result.outcome = fail("crashed: killed by signal " + std::to_string(sig) + " (" + strsignal(sig) + ")" +
                            loading_clause(result.loading));
    } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !read_report(report, result.outcome)) {
      result.outcome = fail("crashed: its process ended with status " +
                            std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + " before reporting" +
                            loading_clause(result.loading));
    }
    if (!result.outcome.passed && !result.outcome.file && !result.loading.empty()) result.outcome.file = result.loading;
  }
  if (progress != nullptr) {
    progress->~LoadProgress();
    munmap(shared, sizeof(LoadProgress));
  }
  remove_scratch_dir(dir);
  return result;
}

int child_main(int, char **) { return 2; }  // the POSIX child is a fork, never started by name

}  // namespace kalu7::validator
