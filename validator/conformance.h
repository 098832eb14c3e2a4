// The conformance set of the image loader interface: GIF files built at run
// time with giflib's encoder, each load with every outcome a correct module
// may give. The loader tests run it in-process against this project's module;
// `kalu7_host validate` runs it, case by case in child processes, against any
// module. One table for both, so that the two cannot drift apart.
//
// A case checks what the interface and the documented loader behaviour
// require, and nothing a module may choose for itself: where the behaviour
// leaves a choice (a zero-sized image, a file without any colour map, no sink
// from the host, the text of a not-a-number), every reasonable answer is
// accepted.
#ifndef KALU7_VALIDATOR_CONFORMANCE_H
#define KALU7_VALIDATOR_CONFORMANCE_H

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "gifloader/host_api.h"
#include "host/recording_sink.h"
#include "tools/gif_builder.h"

namespace kalu7::validator::conformance {

using host::LoadRecord;
using host::SinkOptions;

// Where a load first departs from an answer: the expected and the actual
// value there, each empty when there is none (a sink call that is missing
// has no actual one, an extra one no expected one).
struct Difference {
  std::string expected;
  std::string got;
};

// One answer a correct module may give to a load. `mismatch` tells in one
// line why a load's record is not this answer, or returns "" when it is;
// `difference`, when given, receives the two values where they part.
struct Outcome {
  std::string label;   // "delivered 3 x 2"
  std::string result;  // the request's result it gives: "result 0"
  // The sink calls of this answer in the recording sink's words, as
  // `kalu7_host --trace` prints them; a line in angle brackets stands for
  // any value the interface leaves open. Empty for a refusal.
  std::vector<std::string> transcript;
  std::function<std::string(const LoadRecord &, Difference *)> test;
  std::string mismatch(const LoadRecord &r, Difference *difference = nullptr) const;
};

// One load of a case: a file named relative to the case's folder, how the
// host's sink behaves, and the answers that are accepted (any one of them).
struct Load {
  std::string file;
  SinkOptions options;
  std::vector<Outcome> accepted;
};

struct Case {
  std::string name;     // "interlaced-rows"
  std::string summary;  // what it checks, one line
  // Writes the case's files into the current folder; returns its loads.
  std::function<std::vector<Load>()> prepare;
};

// Every case, in the order they are run.
const std::vector<Case> &cases();
const Case *find_case(const std::string &name);

// A load that matched no accepted answer: its file, and where it departs
// from the answer (with several answers, their labels against a summary of
// what the module did).
struct LoadFailure {
  std::string file;
  Difference difference;
};

// Loads `load.file` through `server` with a recording sink and checks the
// record against the accepted answers; "" when one matches, else why not.
std::string check_load(const server_record &server, const Load &load, LoadFailure *failure = nullptr);

// Prepares `c` in the current folder and checks each of its loads; "" when
// all match, else the first failure, naming the file. `loads_checked`, when
// given, receives the number of loads that matched.
std::string run_case(const server_record &server, const Case &c, size_t *loads_checked = nullptr,
                     LoadFailure *failure = nullptr);

// The loads of a check as a text to read beside its files: each file, how the
// host treats it, and the sink calls of every accepted answer.
std::string expected_text(const std::string &check, const std::string &summary, const std::vector<Load> &loads);

// ---- Answers ---------------------------------------------------------------

// The last image delivered whole: the whole transcript from begin_image to
// end_image, the full rows, and finish's result as the request's result. An
// empty `aspect` means the text "%g" gives for width / height in single
// precision (any text of an infinity or a not-a-number when the height is 0).
Outcome delivered(const gifwrite::LastImage &image, int32_t finish_result = 0, const std::string &aspect = "");
Outcome delivered(const gifwrite::GifDescription &gif, int32_t finish_result = 0);
// As delivered, with any palette of any size (the file has no colour map).
Outcome delivered_with_any_palette(const gifwrite::LastImage &image);
// Refused: result 1, and no sink asked for.
Outcome refused();
// The host gave no sink: nothing delivered, no sink ended (ending the null
// one is harmless) and a non-zero result.
Outcome no_sink_delivered();

// ---- Files for the resource and thread checks ------------------------------

// A mix of files unlike each other (sizes, interlacing, maps, frames,
// extensions) and a few that are refused: name and bytes.
std::vector<std::pair<std::string, std::vector<uint8_t>>> workload();

}  // namespace kalu7::validator::conformance

#endif
