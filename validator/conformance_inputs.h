// Inside the conformance set: the helpers its cases build files with, and
// the cases themselves, split over two files (the files that must load, and
// those that must be refused or are degenerate).
#ifndef KALU7_VALIDATOR_CONFORMANCE_INPUTS_H
#define KALU7_VALIDATOR_CONFORMANCE_INPUTS_H

#include <string>
#include <vector>

#include "validator/conformance.h"

namespace kalu7::validator::conformance::inputs {

void write(const std::string &name, const std::vector<uint8_t> &bytes);
void write(const std::string &name, const gifwrite::GifDescription &gif);
Load load_of(const std::string &file, Outcome outcome, SinkOptions options = {});
Load load_of(const std::string &file, std::vector<Outcome> outcomes);

// A screen with a four-entry global map and one frame whose pixels count
// (x + y) mod 4.
gifwrite::GifDescription striped(int width, int height);

// conformance_cases.cpp
std::vector<Load> name_rules();
std::vector<Load> last_image();
std::vector<Load> interlaced_rows();
std::vector<Load> colour_maps();
std::vector<Load> indices_unchanged();
std::vector<Load> parameter_texts();
std::vector<Load> finish_result();

// conformance_refusals.cpp
std::vector<Load> refusal_without_sink();
std::vector<Load> truncated_files();
std::vector<Load> no_colour_map();
std::vector<Load> null_sink();
std::vector<Load> extensions();
std::vector<Load> empty_images();

}  // namespace kalu7::validator::conformance::inputs

#endif
