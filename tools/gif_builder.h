// Builds GIF files in memory with giflib's encoder, for the sample, the tests,
// the fuzzer's seeds and the benchmarks.
#ifndef KALU7_TOOLS_GIF_BUILDER_H
#define KALU7_TOOLS_GIF_BUILDER_H

#include <cstdint>
#include <string>
#include <vector>

namespace kalu7::gifwrite {

struct Colour {
  uint8_t r, g, b;
};

// An extension record: its function code (0xF9 graphic control, 0xFE comment,
// 0xFF application, 0x01 plain text) and its data blocks, each 1..255 bytes.
struct Extension {
  int code = 0xFE;
  std::vector<std::vector<uint8_t>> blocks;
};

struct Frame {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool interlace = false;
  std::vector<Colour> local_map;   // empty: the frame has no local colour map
  std::vector<uint8_t> pixels;     // width * height indices, top row first
  std::vector<Extension> extensions_before;
};

struct GifDescription {
  int screen_width = 0;
  int screen_height = 0;
  int background = 0;
  std::vector<Colour> global_map;  // empty: no global colour map
  std::vector<Frame> frames;
  std::vector<Extension> extensions_before_trailer;
};

// Colour maps are padded with black to the next power of two (2..256), as the
// format requires. Throws std::runtime_error when giflib refuses something.
std::vector<uint8_t> encode(const GifDescription &gif);

// Writes bytes to a file; throws std::runtime_error on failure.
void write_file(const std::string &path, const std::vector<uint8_t> &bytes);
std::vector<uint8_t> read_file(const std::string &path);

// Helpers for building descriptions.
std::vector<Colour> grey_ramp(int entries);
Frame solid_frame(int width, int height, uint8_t index);
Frame pattern_frame(int width, int height, unsigned seed);  // indices vary by row and column
Extension comment(const std::string &text);
Extension graphic_control(int delay_cs, int transparent_index);  // transparent_index < 0: none
Extension netscape_loop(int count);
// A plain-text extension: its 12-byte header block (text grid position and
// size, cell size, colours), then the text in blocks of up to 255 bytes.
Extension plain_text(const std::string &text);
// An extension of any function code with the given data blocks.
Extension raw_extension(int code, std::vector<std::vector<uint8_t>> blocks);

// ---- What a decoder finds ---------------------------------------------------

// The last image of an encoded description as any correct decoder sees it:
// its own size, the colour map it uses (its local map, else the screen's) as
// the encoder wrote it (padded to a power of two), and its rows top to bottom
// with each index masked to the map's bits as the encoder stores them.
struct LastImage {
  int width = 0;
  int height = 0;
  std::vector<Colour> map;                  // empty: no map at all
  std::vector<std::vector<uint8_t>> rows;
};
LastImage last_image(const GifDescription &gif);

// ---- Changes to encoded bytes ----------------------------------------------
// The encoder writes only well-formed files with a colour map; these helpers
// make the unusual and damaged ones. Each throws std::runtime_error when the
// bytes do not have the expected shape.

// Where the records of an encoded file lie, found by walking its blocks.
struct FileLayout {
  size_t global_map = 0;               // offset of the screen's map; 0 when it has none
  size_t global_map_bytes = 0;
  std::vector<size_t> images;          // each image descriptor's ',' byte
  std::vector<size_t> image_data;      // each image's LZW code size byte
  std::vector<size_t> extensions;      // each extension's '!' byte
  size_t trailer = 0;                  // the ';' byte
};
FileLayout layout(const std::vector<uint8_t> &bytes);

// Removes the screen's colour map: clears its flag and drops its entries.
void drop_global_map(std::vector<uint8_t> &bytes);
// Shortens the screen's colour map to its first `entries` (a power of two,
// 2..256) entries; image data keeps the indices it had.
void cut_global_map(std::vector<uint8_t> &bytes, int entries);
// Rewrites the width and height fields of image `index` (0 is the first
// image) and leaves its data as it is.
void set_image_size(std::vector<uint8_t> &bytes, size_t index, int width, int height);

}  // namespace kalu7::gifwrite

#endif
