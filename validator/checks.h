// The checks of `kalu7_host validate`: what each needs before it can run,
// and what one run of it found. A check runs in whatever process and folder
// it is started in (child_process.h gives it a child process of its own and a
// time limit); it writes the files it loads into the current folder.
#ifndef KALU7_VALIDATOR_CHECKS_H
#define KALU7_VALIDATOR_CHECKS_H

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gifloader/host_api.h"

namespace kalu7::validator {

// What a check found. A failure names, where it applies, the input file the
// module was given and the expected and actual values where they part.
struct Outcome {
  bool passed = false;
  std::string detail;  // one line: what passed, or why it failed
  std::optional<std::string> file;
  std::optional<std::string> expected;
  std::optional<std::string> got;
};

inline Outcome pass(std::string detail = "") { return {true, std::move(detail), {}, {}, {}}; }
inline Outcome fail(std::string detail) { return {false, std::move(detail), {}, {}, {}}; }

// What a check needs before it can run.
enum class Needs { kNothing, kLoadedModule, kServer };

struct Check {
  std::string name;
  Needs needs;
  bool isolated;  // runs in a child process
  std::function<Outcome(const std::string &module)> run;
};

// Every check, in the order they are run; file.loads comes first.
const std::vector<Check> &checks();
const Check *find_check(const std::string &name);

// The checks that must have passed for a check of these needs to have
// anything to run on, in the order they run.
std::vector<std::string> prerequisites(Needs needs);

// The file, beside the files a check loads, that says what the module must
// deliver from each (read by whoever reproduces a load from a kept folder).
inline const char kExpectedFileName[] = "expected.txt";

// The detail of file.loads when the file loads but has no descriptor; any
// other detail is the system's reason for not loading it.
inline const char kNoDescriptor[] = "has no " HOST_MODULE_DESCRIPTOR_SYMBOL " descriptor";

// ---- Shared by the checks ---------------------------------------------------

// The module, as a check in a child process sees it.
struct Module {
  void *library = nullptr;
  const module_descriptor *descriptor = nullptr;
  const server_record *server = nullptr;  // the first ImageLoader server
  std::string error;
};

// Opens the module and finds its descriptor; with `need_server`, also checks
// the header words and finds the first ImageLoader server. The library stays
// loaded for the rest of the process.
Module open_module(const std::string &path, bool need_server);

std::string in_quotes(const std::string &s);
std::string plural(size_t n, const std::string &word);
// Writes `text` to `name` in the current folder (the check's expectations,
// for a reader of a kept folder).
void write_text(const std::string &name, const std::string &text);

// resource_checks.cpp
Outcome check_open_files(const std::string &path);
Outcome check_memory(const std::string &path);
Outcome check_threads(const std::string &path);

}  // namespace kalu7::validator

#endif
