// The host side's PNG output, read back with libpng's own reader: what the
// module delivered comes back index for index, with its palette. On Windows
// this is the libpng and zlib built for the target, under Wine.
#include <png.h>

#include <cstdio>

#include "host/png_writer.h"
#include "tests/loader/loader_fixture.h"

namespace kalu7::testing {
namespace {

struct DecodedPng {
  bool ok = false;
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int bit_depth = 0;
  int colour_type = 0;
  std::vector<std::array<uint8_t, 3>> palette;
  std::vector<std::vector<uint8_t>> rows;
};

DecodedPng read_png(const std::string &path) {
  DecodedPng out;
  std::FILE *file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return out;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  // libpng reports errors by longjmp: nothing with a destructor is made
  // between here and the end of the reading.
  if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    out.ok = false;
    return out;
  }
  png_init_io(png, file);
  png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  out.width = png_get_image_width(png, info);
  out.height = png_get_image_height(png, info);
  out.bit_depth = png_get_bit_depth(png, info);
  out.colour_type = png_get_color_type(png, info);
  png_colorp colours = nullptr;
  int count = 0;
  if (png_get_PLTE(png, info, &colours, &count) != 0) {
    for (int i = 0; i < count; ++i) out.palette.push_back({colours[i].red, colours[i].green, colours[i].blue});
  }
  png_bytepp rows = png_get_rows(png, info);
  for (png_uint_32 y = 0; y < out.height; ++y) out.rows.emplace_back(rows[y], rows[y] + out.width);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  out.ok = true;
  return out;
}

class PngOutputTest : public LoaderTest {};

TEST_F(PngOutputTest, TheDeliveredImageReadsBackIndexForIndex) {
  // An interlaced last frame with a local map, after a plain first frame.
  gifwrite::GifDescription gif;
  gif.screen_width = 13;
  gif.screen_height = 9;
  gif.global_map = gifwrite::grey_ramp(4);
  gif.frames.push_back(gifwrite::pattern_frame(13, 9, 2));
  gifwrite::Frame last = gifwrite::pattern_frame(11, 7, 5);
  last.interlace = true;
  last.local_map = gifwrite::grey_ramp(16);
  gif.frames.push_back(last);
  const host::LoadRecord r = load(write("two.gif", gif));
  ASSERT_EQ(r.result, 0);

  const std::string png_path = path("two.png");
  std::string error;
  ASSERT_TRUE(host::write_palette_png(png_path, r, error)) << error;
  DecodedPng png = read_png(png_path);
  ASSERT_TRUE(png.ok);
  EXPECT_EQ(png.width, 11u);
  EXPECT_EQ(png.height, 7u);
  EXPECT_EQ(png.bit_depth, 8);
  EXPECT_EQ(png.colour_type, PNG_COLOR_TYPE_PALETTE);
  EXPECT_EQ(png.rows, r.rows);
  ASSERT_GE(png.palette.size(), r.palette.size());
  png.palette.resize(r.palette.size());
  EXPECT_EQ(png.palette, r.palette);
}

TEST_F(PngOutputTest, IndicesBeyondThePaletteSentAreBlack) {
  // Two palette entries were sent; the rows use index 7 as well.
  host::LoadRecord r;
  r.width = 3;
  r.height = 2;
  r.palette = {{10, 20, 30}, {40, 50, 60}};
  r.rows = {{0, 1, 7}, {7, 7, 1}};
  const std::string png_path = path("beyond.png");
  std::string error;
  ASSERT_TRUE(host::write_palette_png(png_path, r, error)) << error;
  const DecodedPng png = read_png(png_path);
  ASSERT_TRUE(png.ok);
  EXPECT_EQ(png.rows, r.rows);
  ASSERT_EQ(png.palette.size(), 8u);
  EXPECT_EQ(png.palette[0], (std::array<uint8_t, 3>{10, 20, 30}));
  EXPECT_EQ(png.palette[1], (std::array<uint8_t, 3>{40, 50, 60}));
  for (size_t i = 2; i < 8; ++i) EXPECT_EQ(png.palette[i], (std::array<uint8_t, 3>{0, 0, 0})) << i;
}

TEST_F(PngOutputTest, AnImageWithoutPixelsIsNotWritten) {
  host::LoadRecord empty;
  empty.width = 0;
  empty.height = 0;
  std::string error;
  EXPECT_FALSE(host::write_palette_png(path("empty.png"), empty, error));
  EXPECT_NE(error.find("at least one pixel"), std::string::npos) << error;
}

}  // namespace
}  // namespace kalu7::testing
