// The parts of running a check in a child process that do not depend on the
// system: the shared progress of loads, the watch on the time limit, and the
// report file.
#include "validator/child_process.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>

#include "host/recording_sink.h"

namespace kalu7::validator {
namespace {

namespace fs = std::filesystem;

LoadProgress *shared_progress = nullptr;
// The loads of the thread check run at once: the name kept is that of the
// latest one started, and the lock keeps its bytes whole.
std::mutex loading_mutex;

void note_load(const char *file_name, bool starting) {
  std::lock_guard<std::mutex> lock(loading_mutex);
  LoadProgress &p = *shared_progress;
  if (starting) {
    std::strncpy(p.loading, file_name, LoadProgress::kNameBytes - 1);
    p.started.fetch_add(1);
  } else {
    if (std::strncmp(p.loading, file_name, LoadProgress::kNameBytes - 1) == 0) {
      p.loading[0] = '\0';  // that load is over: the check is elsewhere
    }
    p.ended.fetch_add(1);
  }
}

std::string seconds_text(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", seconds);
  return text;
}

std::optional<std::string> optional_text(const nlohmann::json &j, const char *key) {
  if (!j.contains(key) || !j[key].is_string()) return std::nullopt;
  return j[key].get<std::string>();
}

}  // namespace

void report_loads_to(LoadProgress *progress) {
  shared_progress = progress;
  host::set_load_observer(progress != nullptr ? note_load : nullptr);
}

std::string loading_file(const LoadProgress *progress) {
  if (progress == nullptr) return "";
  return std::string(progress->loading, strnlen(progress->loading, LoadProgress::kNameBytes - 1));
}

std::string loading_clause(const std::string &loading) {
  return loading.empty() ? "" : " while loading \"" + loading + "\"";
}

ChildWatch::ChildWatch(const ChildLimits &limits, const LoadProgress *progress)
    : limits_(limits), progress_(progress) {
  const Clock::time_point now = Clock::now();
  deadline_ = now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(limits.timeout));
  last_move_ = now;
}

ChildWatch::Verdict ChildWatch::poll() {
  const Clock::time_point now = Clock::now();
  if (now >= deadline_) return Verdict::kTimedOut;
  if (limits_.stall > 0 && progress_ != nullptr) {
    const uint32_t started = progress_->started.load();
    const uint32_t ended = progress_->ended.load();
    if (started != last_started_ || ended != last_ended_) {
      last_started_ = started;
      last_ended_ = ended;
      last_move_ = now;
    } else if (started != ended && std::chrono::duration<double>(now - last_move_).count() >= limits_.stall) {
      return Verdict::kStalled;
    }
  }
  return Verdict::kRunning;
}

Outcome stopped_outcome(ChildWatch::Verdict verdict, const ChildLimits &limits, const std::string &loading) {
  Outcome o;
  if (verdict == ChildWatch::Verdict::kStalled) {
    o = fail("hung: no load ended within " + seconds_text(limits.stall) + " s" + loading_clause(loading) + " (" +
             limits.stall_cause + "), and its process was stopped");
  } else {
    o = fail("timed out: the check did not end within " + seconds_text(limits.timeout) + " s" +
             loading_clause(loading) + ", and its process was stopped");
  }
  if (!loading.empty()) o.file = loading;
  return o;
}

Outcome run_here(const Check &check, const std::string &module) {
  try {
    return check.run(module);
  } catch (const std::exception &e) {
    return fail(std::string("the check could not run: ") + e.what());
  }
}

void write_report(const fs::path &report, const Outcome &o) {
  nlohmann::json j;
  j["passed"] = o.passed;
  j["detail"] = o.detail;
  if (o.file) j["file"] = *o.file;
  if (o.expected) j["expected"] = *o.expected;
  if (o.got) j["got"] = *o.got;
  const fs::path partial = report.string() + ".partial";
  {
    std::ofstream out(partial, std::ios::binary);
    out << j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
  }
  std::error_code ec;
  fs::rename(partial, report, ec);
}

bool read_report(const fs::path &report, Outcome &o) {
  std::ifstream in(report, std::ios::binary);
  const nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
  if (j.is_discarded() || !j.is_object() || !j.contains("passed") || !j["passed"].is_boolean()) return false;
  o.passed = j["passed"].get<bool>();
  o.detail = j.value("detail", "");
  o.file = optional_text(j, "file");
  o.expected = optional_text(j, "expected");
  o.got = optional_text(j, "got");
  return true;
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

}  // namespace kalu7::validator
