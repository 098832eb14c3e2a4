// The cases of the conformance set whose files must load, and the table of
// every case.
#include <cstdio>

#include "validator/conformance_inputs.h"

namespace kalu7::validator::conformance {
namespace inputs {

using gifwrite::Frame;
using gifwrite::GifDescription;
using gifwrite::LastImage;

void write(const std::string &name, const std::vector<uint8_t> &bytes) { gifwrite::write_file(name, bytes); }
void write(const std::string &name, const GifDescription &gif) { write(name, gifwrite::encode(gif)); }

Load load_of(const std::string &file, Outcome outcome, SinkOptions options) {
  Load l;
  l.file = file;
  l.options = options;
  l.accepted.push_back(std::move(outcome));
  return l;
}

Load load_of(const std::string &file, std::vector<Outcome> outcomes) {
  Load l;
  l.file = file;
  l.accepted = std::move(outcomes);
  return l;
}

// A screen with a four-entry global map and one frame whose pixels count
// (x + y) mod 4.
GifDescription striped(int width, int height) {
  GifDescription gif;
  gif.screen_width = width;
  gif.screen_height = height;
  gif.global_map = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
  Frame f = gifwrite::solid_frame(width, height, 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) f.pixels[static_cast<size_t>(y * width + x)] = static_cast<uint8_t>((x + y) % 4);
  }
  gif.frames.push_back(f);
  return gif;
}

namespace {

// Every row holds its own row number, so that a row delivered in the wrong
// place shows as a wrong value.
Frame numbered_rows(int width, int height) {
  Frame f = gifwrite::solid_frame(width, height, 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) f.pixels[static_cast<size_t>(y * width + x)] = static_cast<uint8_t>(y);
  }
  return f;
}

// Three frames: a full-screen one, an interlaced one with its own map, and
// a small last frame away from the corner that uses the screen's map.
GifDescription animation() {
  GifDescription gif;
  gif.screen_width = 40;
  gif.screen_height = 30;
  gif.global_map = gifwrite::grey_ramp(16);
  gif.frames.push_back(gifwrite::pattern_frame(40, 30, 1));
  Frame middle = gifwrite::pattern_frame(10, 20, 2);
  middle.interlace = true;
  middle.local_map = gifwrite::grey_ramp(4);
  gif.frames.push_back(middle);
  Frame last = gifwrite::pattern_frame(3, 2, 5);
  last.left = 30;
  last.top = 25;
  gif.frames.push_back(last);
  return gif;
}

}  // namespace

std::vector<Load> name_rules() {
  const std::vector<uint8_t> good = gifwrite::encode(striped(2, 2));
  const Outcome loads = delivered(striped(2, 2));
  std::vector<Load> loads_list;
  // Every file below holds the same valid GIF: only the name decides. The
  // test is exact and case-sensitive; ".gif" alone (four bytes) passes it.
  for (const char *name : {"a.gif", "name.with.dots.gif", ".gif"}) {
    write(name, good);
    loads_list.push_back(load_of(name, loads));
  }
  for (const char *name : {"a.GIF", "b.Gif", "c.gIF", "d.gif.bak", "egif", "f.gifx", "g.gi"}) {
    write(name, good);
    loads_list.push_back(load_of(name, refused()));
  }
  for (const char *name : {"", "gif", "x"}) loads_list.push_back(load_of(name, refused()));
  return loads_list;
}

std::vector<Load> last_image() {
  std::vector<Load> loads;
  write("animation.gif", animation());
  loads.push_back(load_of("animation.gif", delivered(animation())));
  // The sample's shape: the last frame interlaced, with a map of its own.
  GifDescription gif = animation();
  gif.frames.back() = gifwrite::pattern_frame(7, 11, 3);
  gif.frames.back().interlace = true;
  gif.frames.back().local_map = gifwrite::grey_ramp(64);
  gif.frames.back().extensions_before = {gifwrite::graphic_control(40, -1)};
  gif.extensions_before_trailer = {gifwrite::comment("the end")};
  write("interlaced-last.gif", gif);
  loads.push_back(load_of("interlaced-last.gif", delivered(gif)));
  // A single frame smaller than the screen.
  GifDescription small = striped(5, 3);
  small.screen_width = 50;
  small.screen_height = 60;
  small.frames[0].left = 9;
  small.frames[0].top = 4;
  write("small-frame.gif", small);
  loads.push_back(load_of("small-frame.gif", delivered(small)));
  return loads;
}

std::vector<Load> interlaced_rows() {
  std::vector<Load> loads;
  for (int height : {1, 2, 3, 4, 5, 8, 9, 10, 17, 33}) {
    GifDescription gif;
    gif.screen_width = 4;
    gif.screen_height = height;
    gif.global_map = gifwrite::grey_ramp(64);
    gif.frames.push_back(numbered_rows(4, height));
    gif.frames.back().interlace = true;
    const std::string name = "interlaced-" + std::to_string(height) + ".gif";
    write(name, gif);
    loads.push_back(load_of(name, delivered(gif)));
  }
  return loads;
}

std::vector<Load> colour_maps() {
  std::vector<Load> loads;
  auto add = [&](const std::string &name, const GifDescription &gif) {
    write(name, gif);
    loads.push_back(load_of(name, delivered(gif)));
  };
  add("global.gif", striped(3, 2));
  GifDescription local = striped(2, 1);
  local.frames[0].local_map = {{1, 2, 3}, {4, 5, 6}};
  add("local.gif", local);
  // 256 entries, all sent (256, not 255).
  GifDescription full;
  full.screen_width = 16;
  full.screen_height = 16;
  full.global_map = gifwrite::grey_ramp(256);
  full.frames.push_back(gifwrite::pattern_frame(16, 16, 0));
  add("global-256.gif", full);
  GifDescription full_local = striped(16, 16);
  full_local.frames[0] = gifwrite::pattern_frame(16, 16, 9);
  full_local.frames[0].local_map = gifwrite::grey_ramp(256);
  add("local-256.gif", full_local);
  // An earlier frame's local map does not carry over to a later frame.
  GifDescription carry = striped(4, 4);
  carry.frames[0].local_map = gifwrite::grey_ramp(8);
  carry.frames.push_back(gifwrite::pattern_frame(4, 4, 7));
  add("earlier-local.gif", carry);
  // Map sizes between: five entries are written as eight.
  GifDescription odd = striped(3, 3);
  odd.global_map = {{9, 8, 7}, {6, 5, 4}, {3, 2, 1}, {0, 0, 0}, {200, 100, 50}};
  add("five-colours.gif", odd);
  return loads;
}

std::vector<Load> indices_unchanged() {
  // 8-bit indices under a screen map cut down to two entries: the bytes go
  // out as they are, beyond the palette or not.
  GifDescription gif;
  gif.screen_width = 16;
  gif.screen_height = 16;
  gif.global_map = gifwrite::grey_ramp(256);
  Frame f = gifwrite::solid_frame(16, 16, 0);
  for (size_t i = 0; i < f.pixels.size(); ++i) f.pixels[i] = static_cast<uint8_t>(255 - i);
  gif.frames.push_back(f);
  std::vector<uint8_t> bytes = gifwrite::encode(gif);
  gifwrite::cut_global_map(bytes, 2);
  write("beyond-palette.gif", bytes);
  LastImage image = gifwrite::last_image(gif);
  image.map.resize(2);
  return {load_of("beyond-palette.gif", delivered(image))};
}

std::vector<Load> parameter_texts() {
  std::vector<Load> loads;
  struct Aspect {
    int width, height;
    const char *text;
  };
  // 109 / 13 and 27 / 29 print differently in single and double precision.
  const Aspect aspects[] = {{3, 2, "1.5"},      {1, 3, "0.333333"},     {2, 3, "0.666667"}, {7, 1, "7"},
                            {640, 480, "1.33333"}, {1, 1000, "0.001"},  {65535, 1, "65535"}, {109, 13, "8.38461"},
                            {27, 29, "0.931035"}};
  for (const Aspect &a : aspects) {
    GifDescription gif = striped(1, 1);
    gif.frames[0] = gifwrite::solid_frame(a.width, a.height, 1);
    const std::string name = "aspect-" + std::to_string(a.width) + "x" + std::to_string(a.height) + ".gif";
    write(name, gif);
    loads.push_back(load_of(name, delivered(gifwrite::last_image(gif), 0, a.text)));
  }
  for (int entries = 2; entries <= 256; entries *= 2) {
    GifDescription gif = striped(2, 2);
    gif.global_map = gifwrite::grey_ramp(entries);
    const std::string name = "palette-" + std::to_string(entries) + ".gif";
    write(name, gif);
    loads.push_back(load_of(name, delivered(gif)));
  }
  return loads;
}

std::vector<Load> finish_result() {
  std::vector<Load> loads;
  write("striped.gif", striped(3, 2));
  for (int32_t result : {0, 1, 7, -3}) {
    SinkOptions options;
    options.finish_result = result;
    loads.push_back(load_of("striped.gif", delivered(striped(3, 2), result), options));
  }
  return loads;
}

}  // namespace inputs

const std::vector<Case> &cases() {
  static const std::vector<Case> all = {
      {"name-rules", "names ending in exactly \".gif\" are taken, all others refused", inputs::name_rules},
      {"last-image", "the last image of the file, at its own size", inputs::last_image},
      {"interlaced-rows", "interlaced rows arrive top to bottom", inputs::interlaced_rows},
      {"colour-maps", "local and global maps, all 256 entries", inputs::colour_maps},
      {"indices-unchanged", "index bytes beyond the palette arrive unchanged", inputs::indices_unchanged},
      {"parameter-texts", "the exact aspect and palette-size texts", inputs::parameter_texts},
      {"finish-result", "finish's result becomes the request's result", inputs::finish_result},
      {"refusal-without-sink", "files that are not GIFs are refused without a sink", inputs::refusal_without_sink},
      {"truncated-files", "every cut-off file is refused without a sink", inputs::truncated_files},
      {"no-colour-map", "a file without a colour map is refused or delivered whole", inputs::no_colour_map},
      {"null-sink", "no sink from the host: nothing delivered, a non-zero result", inputs::null_sink},
      {"extensions", "extensions of every kind are stepped over", inputs::extensions},
      {"empty-images", "a file without images gives 0 x 0; empty frames", inputs::empty_images},
  };
  return all;
}

const Case *find_case(const std::string &name) {
  for (const Case &c : cases()) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

}  // namespace kalu7::validator::conformance
