// The cases of the conformance set whose files must be refused, or that a
// module may answer in more than one way, and the workload of the resource
// and thread checks.
#include <filesystem>

#include "validator/conformance_inputs.h"

namespace kalu7::validator::conformance {
namespace inputs {

using gifwrite::Frame;
using gifwrite::GifDescription;
using gifwrite::LastImage;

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

}  // namespace inputs

std::vector<std::pair<std::string, std::vector<uint8_t>>> workload() {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
  for (int i = 0; i < 10; ++i) {
    gifwrite::GifDescription gif;
    const int w = 8 + (i * 37) % 90;
    const int h = 1 + (i * 53) % 70;
    gif.screen_width = w;
    gif.screen_height = h;
    gif.global_map = gifwrite::grey_ramp(2 << (i % 8));
    for (int f = 0; f <= i % 4; ++f) {
      gifwrite::Frame frame = gifwrite::pattern_frame(w - f % w, h - f % h, static_cast<unsigned>(i * 10 + f));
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

}  // namespace kalu7::validator::conformance
