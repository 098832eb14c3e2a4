// `kalu7_host validate`: its options, the order the checks run in, what a
// failed or hung check means for those after it, and the folder the inputs
// are kept in.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "validator/checks.h"
#include "validator/child_process.h"
#include "validator/report.h"
#include "validator/validator.h"

namespace kalu7::validator {
namespace {

namespace fs = std::filesystem;

// Once a module has hung in a load, a later load that makes no progress for
// this long (or the time limit, when shorter) is taken for the same hang.
constexpr double kStallSeconds = 2;

void usage() {
  std::printf(
      "usage: kalu7_host validate [--json] [--timeout SECONDS] [--only NAME[,NAME...]] [--keep DIR]\n"
      "                           MODULE_FILE\n"
      "\n"
      "Checks any module of this interface: its file and exports, its descriptor, a conformance\n"
      "set of GIFs, open files, memory and concurrent loads. Each check that touches the module\n"
      "runs in a child process with a time limit, so that a crash or a hang fails that check\n"
      "and the run goes on; the failure names the file the module was loading. Prints one line\n"
      "per check, PASS, FAIL or SKIP (a check that needs one that failed, named on its line),\n"
      "then \"N passed, M failed, K skipped\".\n"
      "  --json             print one JSON object instead: for each check \"check\", \"status\"\n"
      "                     (passed, failed or skipped), \"file\" (the input the module was given),\n"
      "                     \"expected\" and \"got\" (the values where the module's answer departs),\n"
      "                     \"seconds\" and \"detail\" (the line's text), null where they do not\n"
      "                     apply; then \"passed\", \"failed\" and \"skipped\"\n"
      "  --timeout SECONDS  the time limit of each check (default 10, at most 3600). Once a\n"
      "                     check has timed out in a load, the module is known to hang: a later\n"
      "                     check whose loads stop for %g s is stopped then, as hung, naming\n"
      "                     the check and file it first hung on\n"
      "  --only NAME[,NAME...]\n"
      "                     run only the named checks, and those they need first: file.loads\n"
      "                     always, descriptor.header and descriptor.servers for a check that\n"
      "                     loads files (a named check is skipped when one of these fails).\n"
      "                     A name that is no check is an error that lists them all\n"
      "  --keep DIR         write the files each check feeds the module into DIR/CHECK/, with\n"
      "                     %s saying what the module must deliver from each (in the sink\n"
      "                     calls `kalu7_host --module MODULE_FILE --trace FILE` prints); DIR is\n"
      "                     made when missing, and files of the same names are replaced\n"
      "  --help             print this help\n"
      "Exit status: 0 when no check failed, 1 when any failed, 2 for a usage error, a folder\n"
      "--keep cannot write into, or a file that does not load as a module (one line on stderr,\n"
      "as for a load).\n",
      kStallSeconds, kExpectedFileName);
}

void error_line(const std::string &message) {
  std::fflush(stdout);
  std::fprintf(stderr, "kalu7_host: %s\n", message.c_str());
  std::fflush(stderr);
}

int usage_error(const std::string &why) {
  error_line("validate: " + why);
  std::fprintf(stderr, "Try 'kalu7_host validate --help' for more information.\n");
  std::fflush(stderr);
  return 2;
}

// The module path as the children see it: absolute, since they run in
// folders of their own; a name without a directory part is the file in the
// current directory, as for the host program.
std::string absolute_module_path(const std::string &module) {
  std::error_code ec;
  const fs::path p = fs::absolute(fs::path(module), ec);
  return ec ? module : p.string();
}

// Makes the keep folder and makes sure files can be written into it; the
// reason, in the system's words, when not.
std::string prepare_keep_dir(const fs::path &dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return "cannot make the folder: " + ec.message();
  if (!fs::is_directory(dir, ec)) return "not a folder";
  const fs::path probe = dir / ".kalu7_validate_probe";
  if (!std::ofstream(probe, std::ios::binary)) {
    return std::string("cannot write into the folder: ") + std::strerror(errno);
  }
  fs::remove(probe, ec);
  return "";
}

// Removes a folder a check left empty. A child just ended may still hold it
// (as its current folder) for a moment on Windows.
void remove_if_empty(const fs::path &dir) {
  for (int attempt = 0; attempt < 20; ++attempt) {
    std::error_code ec;
    if (!fs::is_empty(dir, ec) || ec) return;
    if (fs::remove(dir, ec) && !ec) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

struct Options {
  bool json = false;
  double timeout = 10;
  std::string module;
  std::string keep;
  std::set<std::string> only;  // empty: every check
};

// The checks --only chose and those they need; every check without it.
std::set<std::string> selected_checks(const Options &options) {
  std::set<std::string> run;
  for (const Check &c : checks()) {
    if (!options.only.empty() && options.only.count(c.name) == 0) continue;
    run.insert(c.name);
    run.insert("file.loads");
    for (const std::string &before : prerequisites(c.needs)) run.insert(before);
  }
  return run;
}

// Parses the arguments; returns -1 to go on, else the exit status.
int parse(int argc, char **argv, Options &o) {
  for (int i = 0; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--help" || arg == "-h") {
      usage();
      return 0;
    } else if (arg == "--json") {
      o.json = true;
    } else if (arg == "--timeout") {
      char *end = nullptr;
      o.timeout = has_value ? std::strtod(argv[i + 1], &end) : 0;
      if (!has_value || end == argv[i + 1] || *end != '\0' || !(o.timeout > 0 && o.timeout <= 3600)) {
        return usage_error("--timeout needs a number of seconds (up to 3600)");
      }
      ++i;
    } else if (arg == "--keep") {
      if (!has_value || argv[i + 1][0] == '\0') return usage_error("--keep needs a folder");
      o.keep = argv[++i];
    } else if (arg == "--only") {
      if (!has_value) return usage_error("--only needs the names of checks");
      const std::string list = argv[++i];
      for (size_t from = 0; from <= list.size();) {
        const size_t comma = std::min(list.find(',', from), list.size());
        const std::string name = list.substr(from, comma - from);
        if (find_check(name) == nullptr) {
          std::string names;
          for (const Check &c : checks()) names += (names.empty() ? "" : ", ") + c.name;
          return usage_error("--only: no check is named '" + name + "'; the checks are: " + names);
        }
        o.only.insert(name);
        from = comma + 1;
      }
    } else if (arg.size() > 1 && arg[0] == '-') {
      return usage_error("unknown option '" + arg + "'");
    } else if (o.module.empty()) {
      o.module = arg;
    } else {
      return usage_error("one module file at a time");
    }
  }
  if (o.module.empty()) {
    return usage_error("which module file? (kalu7_host validate [--json] [--timeout SECONDS] MODULE_FILE)");
  }
  return -1;
}

}  // namespace

int validate_main(int argc, char **argv, const char * /*program*/) {
  if (argc >= 1 && std::strcmp(argv[0], "--case") == 0) return child_main(argc, argv);
  Options options;
  if (const int status = parse(argc, argv, options); status >= 0) return status;
  if (!options.keep.empty()) {
    if (const std::string why = prepare_keep_dir(options.keep); !why.empty()) {
      error_line(options.keep + ": " + why);
      return 2;
    }
  }
  const std::string child_module = absolute_module_path(options.module);
  const std::set<std::string> selected = selected_checks(options);

  Report report(options.module, options.json);
  std::set<std::string> failed_checks;
  // The first hang in a load, in words, once there has been one.
  std::string hang;
  for (const Check &check : checks()) {
    if (selected.count(check.name) == 0) continue;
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
      fs::path work;
      if (!options.keep.empty()) {
        work = fs::path(options.keep) / check.name;
        std::error_code ec;
        fs::create_directories(work, ec);
        if (ec) {
          error_line(work.string() + ": cannot make the folder: " + ec.message());
          return 2;
        }
      }
      ChildLimits limits;
      limits.timeout = options.timeout;
      if (!hang.empty()) {
        limits.stall = std::min(kStallSeconds, options.timeout);
        limits.stall_cause = hang;
      }
      const ChildResult ran = run_in_child(check, child_module, work, limits);
      o = ran.outcome;
      if (ran.timed_out && hang.empty() && !ran.loading.empty()) {
        hang = "the module hung before, in " + check.name + "," + loading_clause(ran.loading);
      }
      if (!work.empty()) remove_if_empty(work);  // a check that feeds the module no files
    } else {
      o = run_here(check, options.module);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (check.name == "file.loads" && !o.passed) {
      // Nothing else can be checked in a file that is no module: one line in
      // the load mode's words, and its exit status.
      error_line(o.detail == kNoDescriptor ? "module " + options.module + " " + o.detail
                                           : "cannot load module " + options.module + ": " + o.detail);
      return 2;
    }
    Status status = Status::kPassed;
    if (!blocked_by.empty()) {
      status = Status::kSkipped;
    } else if (!o.passed) {
      status = Status::kFailed;
      failed_checks.insert(check.name);
    }
    report.add(check.name, status, o, seconds);
  }
  report.finish();
  return report.failed() == 0 ? 0 : 1;
}

}  // namespace kalu7::validator
