#include "host/conformance.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

namespace kalu7::host::conformance {
namespace {

using gifwrite::Colour;
using gifwrite::Frame;
using gifwrite::GifDescription;
using gifwrite::LastImage;

std::string quoted(const std::string &s) { return "\"" + s + "\""; }

// "%g" of width / height in single precision, as a loader computes it.
std::string aspect_text(int width, int height) {
  char text[64];
  const float aspect = static_cast<float>(width) / static_cast<float>(height);
  std::snprintf(text, sizeof text, "%g", static_cast<double>(aspect));
  return text;
}

std::string lower(std::string s) {
  for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Texts C libraries print for an infinity and for a not-a-number.
bool is_infinity_text(const std::string &s) { return lower(s) == "inf" || lower(s) == "infinity" || s == "1.#INF"; }
bool is_nan_text(const std::string &s) {
  const std::string l = lower(s);
  return l.find("nan") != std::string::npos || l.find("#ind") != std::string::npos;
}

// Compares a transcript with the expected lines. The line at `aspect_at`
// (when not npos) is checked by `aspect_ok` instead of by equality.
std::string compare_lines(const std::vector<std::string> &expected, const std::vector<std::string> &got,
                          size_t aspect_at = std::string::npos,
                          const std::function<bool(const std::string &)> &aspect_ok = nullptr) {
  const std::string aspect_prefix = "set_parameter 1 ";
  const size_t n = std::min(expected.size(), got.size());
  for (size_t i = 0; i < n; ++i) {
    bool same = expected[i] == got[i];
    if (i == aspect_at && aspect_ok) {
      same = got[i].compare(0, aspect_prefix.size(), aspect_prefix) == 0 && aspect_ok(got[i].substr(aspect_prefix.size()));
    }
    if (!same) {
      return "sink call " + std::to_string(i + 1) + ": expected " + quoted(expected[i]) + ", got " + quoted(got[i]);
    }
  }
  if (got.size() < expected.size()) {
    return std::to_string(got.size()) + " sink calls where " + std::to_string(expected.size()) +
           " were expected; the first missing is " + quoted(expected[got.size()]);
  }
  if (got.size() > expected.size()) {
    return std::to_string(got.size()) + " sink calls where " + std::to_string(expected.size()) +
           " were expected; the first extra one is " + quoted(got[expected.size()]);
  }
  return "";
}

// What must hold after any load, whatever the outcome.
std::string basic_mismatch(const LoadRecord &r) {
  if (r.activate_return != 0) return "the activation returned " + std::to_string(r.activate_return) + ", not 0";
  if (!r.violations.empty()) return "sink calls out of order: " + r.violations.front();
  return "";
}

std::string count_text(size_t n, const char *what) { return std::to_string(n) + " " + what + (n == 1 ? "" : "s"); }

// The transcript lines of a delivered image, up to the rows.
std::vector<std::string> head_lines(const LastImage &image, const std::string &aspect, bool with_palette) {
  std::vector<std::string> lines = {"begin_image " + std::to_string(IMAGE_TYPE_PALETTE_8),
                                    "set_dimensions " + std::to_string(image.width) + " " + std::to_string(image.height),
                                    "set_parameter 1 " + aspect};
  const size_t entries = std::min<size_t>(image.map.size(), 256);
  if (with_palette) {
    lines.push_back("set_parameter 2 " + std::to_string(entries));
    for (size_t i = 0; i < entries; ++i) {
      const uint8_t rgb[3] = {image.map[i].r, image.map[i].g, image.map[i].b};
      lines.push_back(palette_line(static_cast<int32_t>(i), rgb));
    }
  }
  return lines;
}

std::vector<std::string> tail_lines(const LastImage &image) {
  std::vector<std::string> lines;
  for (size_t y = 0; y < image.rows.size(); ++y) {
    lines.push_back(row_line(static_cast<int32_t>(y), image.rows[y].data(), image.rows[y].size()));
  }
  lines.push_back("finish " + std::to_string(IMAGE_FINISH_OK));
  lines.push_back("end_image");
  return lines;
}

std::function<bool(const std::string &)> aspect_rule(const LastImage &image) {
  if (image.height != 0) return nullptr;
  if (image.width == 0) return is_nan_text;
  return is_infinity_text;
}

std::string rows_mismatch(const LastImage &image, const LoadRecord &r) {
  if (r.rows.size() != image.rows.size()) return "";  // the transcript comparison says it better
  for (size_t y = 0; y < image.rows.size(); ++y) {
    if (r.rows[y] != image.rows[y]) {
      size_t x = 0;
      while (x < r.rows[y].size() && x < image.rows[y].size() && r.rows[y][x] == image.rows[y][x]) ++x;
      return "row " + std::to_string(y) + " differs at byte " + std::to_string(x);
    }
  }
  return "";
}

}  // namespace

Outcome delivered(const LastImage &image, int32_t finish_result, const std::string &aspect) {
  Outcome o;
  o.label = "delivered " + std::to_string(image.width) + " x " + std::to_string(image.height);
  o.mismatch = [image, finish_result, aspect](const LoadRecord &r) -> std::string {
    if (std::string why = basic_mismatch(r); !why.empty()) return why;
    if (!r.sink_requested) return "refused (result " + std::to_string(r.result) + ") a file that must load";
    const bool exact_aspect = !aspect.empty() || image.height != 0;
    std::vector<std::string> expected =
        head_lines(image, exact_aspect ? (aspect.empty() ? aspect_text(image.width, image.height) : aspect) : "?", true);
    const std::vector<std::string> tail = tail_lines(image);
    expected.insert(expected.end(), tail.begin(), tail.end());
    if (std::string why = compare_lines(expected, r.transcript, 2, exact_aspect ? nullptr : aspect_rule(image));
        !why.empty()) {
      return why;
    }
    if (std::string why = rows_mismatch(image, r); !why.empty()) return why;
    if (r.result != finish_result) {
      return "result " + std::to_string(r.result) + " where finish returned " + std::to_string(finish_result);
    }
    return "";
  };
  return o;
}

Outcome delivered(const GifDescription &gif, int32_t finish_result) {
  return delivered(gifwrite::last_image(gif), finish_result);
}

Outcome delivered_with_any_palette(const LastImage &image) {
  Outcome o;
  o.label = "delivered with a palette of its own";
  o.mismatch = [image](const LoadRecord &r) -> std::string {
    if (std::string why = basic_mismatch(r); !why.empty()) return why;
    if (!r.sink_requested) return "refused";
    // Take the palette out and check it on its own: as many entries as the
    // palette-size text says.
    std::vector<std::string> rest;
    size_t entries = 0;
    for (const std::string &line : r.transcript) {
      if (line.rfind("set_palette_entry ", 0) == 0) {
        ++entries;
      } else if (line.rfind("set_parameter 2 ", 0) != 0) {
        rest.push_back(line);
      }
    }
    if (r.palette_size != std::to_string(entries)) {
      return "palette size text " + quoted(r.palette_size) + " with " + count_text(entries, "palette entry call");
    }
    std::vector<std::string> expected = head_lines(image, aspect_text(image.width, image.height), false);
    const std::vector<std::string> tail = tail_lines(image);
    expected.insert(expected.end(), tail.begin(), tail.end());
    if (std::string why = compare_lines(expected, rest, 2, aspect_rule(image)); !why.empty()) return why;
    if (std::string why = rows_mismatch(image, r); !why.empty()) return why;
    if (r.result != 0) return "result " + std::to_string(r.result) + " where finish returned 0";
    return "";
  };
  return o;
}

Outcome refused() {
  Outcome o;
  o.label = "refused";
  o.mismatch = [](const LoadRecord &r) -> std::string {
    if (std::string why = basic_mismatch(r); !why.empty()) return why;
    if (r.sink_requested) {
      return "a sink was asked for (result " + std::to_string(r.result) + ", " +
             count_text(r.transcript.size(), "sink call") + ") where the file must be refused";
    }
    if (r.result != LOADER_RESULT_REFUSED) return "result " + std::to_string(r.result) + " for a refused file, not 1";
    return "";
  };
  return o;
}

Outcome no_sink_delivered() {
  Outcome o;
  o.label = "nothing delivered without a sink";
  o.mismatch = [](const LoadRecord &r) -> std::string {
    if (std::string why = basic_mismatch(r); !why.empty()) return why;
    const std::string begin = "begin_image " + std::to_string(IMAGE_TYPE_PALETTE_8);
    const bool ok = r.transcript == std::vector<std::string>{begin} ||
                    r.transcript == std::vector<std::string>{begin, "end_image <null>"};
    if (!ok) {
      return r.transcript.size() > 1 ? "after a null sink the module went on with " + quoted(r.transcript[1])
                                     : "no sink was asked for";
    }
    if (r.result == 0) return "result 0 (loaded) although nothing could be delivered";
    return "";
  };
  return o;
}

std::string check_load(const server_record &server, const Load &load) {
  const LoadRecord r = load_with_recording(server, load.file, load.options);
  std::string why;
  for (const Outcome &o : load.accepted) {
    const std::string m = o.mismatch(r);
    if (m.empty()) return "";
    if (load.accepted.size() == 1) {
      why = m;
    } else {
      why += (why.empty() ? "" : "; ") + ("not " + o.label + ": " + m);
    }
  }
  std::string what = quoted(load.file);
  if (load.options.refuse_sink) what += " (the host gives no sink)";
  if (load.options.finish_result != 0) what += " (finish returns " + std::to_string(load.options.finish_result) + ")";
  return what + ": " + why;
}

std::string run_case(const server_record &server, const Case &c, size_t *loads_checked) {
  size_t matched = 0;
  std::string why;
  for (const Load &load : c.prepare()) {
    why = check_load(server, load);
    if (!why.empty()) break;
    ++matched;
  }
  if (loads_checked != nullptr) *loads_checked = matched;
  return why;
}

namespace {

void write(const std::string &name, const std::vector<uint8_t> &bytes) { gifwrite::write_file(name, bytes); }
void write(const std::string &name, const GifDescription &gif) { write(name, gifwrite::encode(gif)); }

Load load_of(const std::string &file, Outcome outcome, SinkOptions options = {}) {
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

std::vector<Load> refusal_without_sink() {
  std::vector<Load> loads;
  write("text.gif", std::vector<uint8_t>{'G', 'I', 'F', '8', '9', 'a', '!'});
  write("hello.gif", std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o'});
  write("zeros.gif", std::vector<uint8_t>(100, 0));
  write("empty.gif", std::vector<uint8_t>{});
  std::vector<uint8_t> png_signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  png_signature.resize(64, 0);
  write("picture.gif", png_signature);
  std::filesystem::create_directory("folder.gif");
  for (const char *name : {"text.gif", "hello.gif", "zeros.gif", "empty.gif", "picture.gif", "folder.gif", "missing.gif"}) {
    loads.push_back(load_of(name, refused()));
  }
  return loads;
}

std::vector<Load> truncated_files() {
  // Every prefix of two files: one plain image, and an animation with
  // extensions, an interlaced frame with its own map and a comment at the
  // end. Each is refused; the whole files load.
  GifDescription anim = striped(6, 5);
  anim.frames[0].extensions_before = {gifwrite::graphic_control(5, -1)};
  Frame second = gifwrite::pattern_frame(6, 5, 9);
  second.interlace = true;
  second.local_map = gifwrite::grey_ramp(8);
  anim.frames.push_back(second);
  anim.extensions_before_trailer = {gifwrite::comment("end")};
  std::vector<Load> loads;
  int k = 0;
  for (const GifDescription &gif : {striped(6, 5), anim}) {
    const std::vector<uint8_t> bytes = gifwrite::encode(gif);
    const std::string whole = "whole-" + std::to_string(k) + ".gif";
    write(whole, bytes);
    loads.push_back(load_of(whole, delivered(gif)));
    for (size_t n = 0; n < bytes.size(); ++n) {
      const std::string name = "cut-" + std::to_string(k) + "-" + std::to_string(n) + ".gif";
      write(name, std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(n)));
      loads.push_back(load_of(name, refused()));
    }
    ++k;
  }
  return loads;
}

std::vector<Load> no_colour_map() {
  std::vector<Load> loads;
  // Neither the image nor the screen has a map: refusing is one answer,
  // delivering with a palette of the module's own (or none) another.
  std::vector<uint8_t> bytes = gifwrite::encode(striped(2, 2));
  gifwrite::drop_global_map(bytes);
  write("no-map.gif", bytes);
  LastImage image = gifwrite::last_image(striped(2, 2));
  image.map.clear();
  loads.push_back(load_of("no-map.gif", {refused(), delivered_with_any_palette(image)}));
  // A map on the image alone is enough.
  GifDescription local = striped(2, 2);
  local.frames[0].local_map = gifwrite::grey_ramp(4);
  bytes = gifwrite::encode(local);
  gifwrite::drop_global_map(bytes);
  write("local-only.gif", bytes);
  loads.push_back(load_of("local-only.gif", delivered(local)));
  return loads;
}

std::vector<Load> null_sink() {
  write("striped.gif", striped(3, 2));
  SinkOptions options;
  options.refuse_sink = true;
  return {load_of("striped.gif", no_sink_delivered(), options)};
}

std::vector<Load> extensions() {
  // Extensions of every kind, before frames and before the trailer, change
  // nothing of what is delivered.
  GifDescription gif = striped(5, 3);
  gif.frames[0].extensions_before = {gifwrite::netscape_loop(3),
                                     gifwrite::comment(std::string(600, 'c')),
                                     gifwrite::graphic_control(10, 2),
                                     gifwrite::plain_text("hi"),
                                     gifwrite::raw_extension(0x42, {{1, 2, 3}})};
  gif.frames.push_back(gifwrite::pattern_frame(5, 3, 4));
  gif.frames.back().extensions_before = {gifwrite::graphic_control(20, -1), gifwrite::comment("second")};
  gif.extensions_before_trailer = {gifwrite::comment("after"), gifwrite::plain_text(std::string(300, 't'))};
  write("decorated.gif", gif);
  // An extension of no data blocks at all is read to its end by a loader
  // that follows the blocks; giflib's whole-file reader (DGifSlurp) reads
  // one block too many there and fails the file, so refusing is accepted.
  GifDescription empty_block = striped(4, 2);
  empty_block.frames[0].extensions_before = {gifwrite::raw_extension(0xFE, {})};
  write("empty-extension.gif", empty_block);
  return {load_of("decorated.gif", delivered(gif)),
          load_of("empty-extension.gif", {delivered(empty_block), refused()})};
}

std::vector<Load> empty_images() {
  std::vector<Load> loads;
  // A trailer before any image: a 0 x 0 image with the screen's palette.
  GifDescription none = striped(4, 4);
  none.frames.clear();
  none.extensions_before_trailer = {gifwrite::comment("no pictures here")};
  write("no-image.gif", none);
  loads.push_back(load_of("no-image.gif", delivered(none)));
  // Images of no pixels are degenerate: a module may deliver them as they
  // are or refuse the file.
  GifDescription zero_width = striped(4, 3);
  zero_width.frames[0] = gifwrite::solid_frame(0, 3, 0);
  write("zero-width.gif", zero_width);
  loads.push_back(load_of("zero-width.gif", {delivered(zero_width), refused()}));
  // The encoder cannot write an image without rows: write one row, then
  // declare the image zero rows high and leave its data where it is.
  std::vector<uint8_t> bytes = gifwrite::encode(striped(3, 1));
  gifwrite::set_image_size(bytes, 0, 3, 0);
  write("zero-height.gif", bytes);
  LastImage flat = gifwrite::last_image(striped(3, 1));
  flat.height = 0;
  flat.rows.clear();
  loads.push_back(load_of("zero-height.gif", {delivered(flat), refused()}));
  // An empty frame before a real one: stepping over its data is one answer.
  GifDescription two = striped(3, 1);
  two.frames.push_back(gifwrite::solid_frame(2, 2, 3));
  bytes = gifwrite::encode(two);
  gifwrite::set_image_size(bytes, 0, 3, 0);
  write("empty-first.gif", bytes);
  loads.push_back(load_of("empty-first.gif", {delivered(two), refused()}));
  return loads;
}

}  // namespace

const std::vector<Case> &cases() {
  static const std::vector<Case> all = {
      {"name-rules", "names ending in exactly \".gif\" are taken, all others refused", name_rules},
      {"last-image", "the last image of the file, at its own size", last_image},
      {"interlaced-rows", "interlaced rows arrive top to bottom", interlaced_rows},
      {"colour-maps", "local and global maps, all 256 entries", colour_maps},
      {"indices-unchanged", "index bytes beyond the palette arrive unchanged", indices_unchanged},
      {"parameter-texts", "the exact aspect and palette-size texts", parameter_texts},
      {"finish-result", "finish's result becomes the request's result", finish_result},
      {"refusal-without-sink", "files that are not GIFs are refused without a sink", refusal_without_sink},
      {"truncated-files", "every cut-off file is refused without a sink", truncated_files},
      {"no-colour-map", "a file without a colour map is refused or delivered whole", no_colour_map},
      {"null-sink", "no sink from the host: nothing delivered, a non-zero result", null_sink},
      {"extensions", "extensions of every kind are stepped over", extensions},
      {"empty-images", "a file without images gives 0 x 0; empty frames", empty_images},
  };
  return all;
}

const Case *find_case(const std::string &name) {
  for (const Case &c : cases()) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> workload() {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
  for (int i = 0; i < 10; ++i) {
    GifDescription gif;
    const int w = 8 + (i * 37) % 90;
    const int h = 1 + (i * 53) % 70;
    gif.screen_width = w;
    gif.screen_height = h;
    gif.global_map = gifwrite::grey_ramp(2 << (i % 8));
    for (int f = 0; f <= i % 4; ++f) {
      Frame frame = gifwrite::pattern_frame(w - f % w, h - f % h, static_cast<unsigned>(i * 10 + f));
      frame.interlace = (i + f) % 2 == 1;
      if (f % 2 == 1) frame.local_map = gifwrite::grey_ramp(4 << (f % 3));
      frame.extensions_before = {gifwrite::graphic_control(f, f % 2 ? f : -1)};
      if (i % 3 == 0) frame.extensions_before.push_back(gifwrite::comment(std::string(static_cast<size_t>(40 * i + 1), 'x')));
      gif.frames.push_back(frame);
    }
    files.emplace_back("file" + std::to_string(i) + ".gif", gifwrite::encode(gif));
  }
  const std::vector<uint8_t> whole = files[3].second;
  files.emplace_back("cut-pixels.gif",
                     std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(whole.size() / 2)));
  files.emplace_back("cut-trailer.gif", std::vector<uint8_t>(whole.begin(), whole.end() - 1));
  files.emplace_back("text.gif", std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o'});
  files.emplace_back("upper.GIF", files[0].second);
  return files;
}

}  // namespace kalu7::host::conformance
