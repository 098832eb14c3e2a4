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
#ifndef KALU7_HOST_CONFORMANCE_H
#define KALU7_HOST_CONFORMANCE_H

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "gifloader/host_api.h"
#include "host/recording_sink.h"
#include "tools/gif_builder.h"

namespace kalu7::host::conformance {

// One answer a correct module may give to a load. `mismatch` tells in one
// line why a load's record is not this answer, or returns "" when it is.
struct Outcome {
  std::string label;
  std::function<std::string(const LoadRecord &)> mismatch;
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

// Loads `load.file` through `server` with a recording sink and checks the
// record against the accepted answers; "" when one matches, else why not.
std::string check_load(const server_record &server, const Load &load);

// Prepares `c` in the current folder and checks each of its loads; "" when
// all match, else the first failure, naming the file. `loads_checked`, when
// given, receives the number of loads that matched.
std::string run_case(const server_record &server, const Case &c, size_t *loads_checked = nullptr);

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

}  // namespace kalu7::host::conformance

#endif
