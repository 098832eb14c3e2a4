/*
 * Counts each check by its status and shows it in one of two ways. In text mode a line is printed
 * as each check ends, and the counts are printed at the end. In JSON mode each check's entry is
 * collected in `checks_`, and the whole object is printed once by `finish`, which must follow
 * every `add`.
 */
#include "validator/report.h"

#include <cstdio>

namespace kalu7::validator {
namespace {

using Json = nlohmann::ordered_json;

Json text_or_null(const std::optional<std::string> &text) { return text ? Json(*text) : Json(nullptr); }

const char *status_name(Status status) {
  switch (status) {
    case Status::kPassed:
      return "passed";
    case Status::kFailed:
      return "failed";
    case Status::kSkipped:
      return "skipped";
  }
  // Reached only for a value outside the three statuses.
  return "";
}

}  // namespace

Report::Report(const std::string &module, bool json) : module_(module), json_(json) {}

void Report::add(const std::string &check, Status status, const Outcome &outcome, double seconds) {
  (status == Status::kPassed ? passed_ : status == Status::kFailed ? failed_ : skipped_) += 1;
  if (json_) {
    // Every field in every entry, null where it does not apply, so that a
    // reader need not test for their presence.
    Json entry;
    entry["check"] = check;
    entry["status"] = status_name(status);
    entry["file"] = text_or_null(outcome.file);
    entry["expected"] = text_or_null(outcome.expected);
    entry["got"] = text_or_null(outcome.got);
    // Truncates toward zero to whole milliseconds, e.g. 1.23456 s becomes 1234 and then 1.234.
    entry["seconds"] = static_cast<double>(static_cast<long long>(seconds * 1000)) / 1000;
    entry["detail"] = outcome.detail;
    checks_.push_back(entry);
    return;
  }
  if (status == Status::kPassed) {
    std::printf("PASS %s\n", check.c_str());
  } else {
    std::printf("%s %s: %s\n", status == Status::kFailed ? "FAIL" : "SKIP", check.c_str(), outcome.detail.c_str());
  }
  std::fflush(stdout);
}

void Report::finish() {
  if (json_) {
    Json report;
    report["module"] = module_;
    report["checks"] = checks_;
    report["passed"] = passed_;
    report["failed"] = failed_;
    report["skipped"] = skipped_;
    // Invalid UTF-8 in any text is replaced in the output rather than throwing.
    std::printf("%s\n", report.dump(2, ' ', false, Json::error_handler_t::replace).c_str());
  } else {
    std::printf("%d passed, %d failed, %d skipped\n", passed_, failed_, skipped_);
  }
  std::fflush(stdout);
}

}  // namespace kalu7::validator
