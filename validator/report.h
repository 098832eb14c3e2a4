// The report of `kalu7_host validate`: one line per check as it ends, then
// the counts; or, with --json, one object at the end.
#ifndef KALU7_VALIDATOR_REPORT_H
#define KALU7_VALIDATOR_REPORT_H

#include <nlohmann/json.hpp>

#include <string>

#include "validator/checks.h"

namespace kalu7::validator {

enum class Status { kPassed, kFailed, kSkipped };

class Report {
 public:
  Report(const std::string &module, bool json);
  // Records a check's end (printing its line at once in text).
  void add(const std::string &check, Status status, const Outcome &outcome, double seconds);
  // Prints the counts, or the whole JSON object.
  void finish();
  int failed() const { return failed_; }

 private:
  std::string module_;
  bool json_;
  nlohmann::ordered_json checks_ = nlohmann::ordered_json::array();
  int passed_ = 0;
  int failed_ = 0;
  int skipped_ = 0;
};

}  // namespace kalu7::validator

#endif
