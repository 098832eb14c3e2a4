// Loads through the real module: what this module does where the interface
// leaves a choice, and whole deliveries checked against hand-written numbers.
#include <sys/stat.h>
#if !defined(_WIN32)
#include <unistd.h>
#endif

#include "tests/loader/loader_fixture.h"

namespace kalu7::testing {
namespace {

using gifwrite::Frame;
using gifwrite::GifDescription;

std::vector<std::string> lines(std::initializer_list<std::string> l) { return l; }

// A screen with a four-entry global map and one frame whose rows are 0..H-1.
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

class LoadTest : public LoaderTest {};

// Most of what a load delivers is checked by the conformance set
// (conformance_test.cpp); the two tests below pin whole deliveries written
// out by hand, so that the set's model of a delivery is itself checked
// against plain numbers.
TEST_F(LoadTest, DeliversSizeTextsPaletteAndRowsInOrder) {
  const host::LoadRecord r = load(write("striped.gif", striped(3, 2)));
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.transcript, lines({"begin_image 2", "set_dimensions 3 2", "set_parameter 1 1.5", "set_parameter 2 4",
                                 "set_palette_entry 0 ff0000", "set_palette_entry 1 00ff00",
                                 "set_palette_entry 2 0000ff", "set_palette_entry 3 ffffff", "put_row 0 000102",
                                 "put_row 1 010203", "finish 0", "end_image"}));
}

TEST_F(LoadTest, OnlyTheLastImageIsDeliveredAtItsOwnSize) {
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
  const host::LoadRecord r = load(write("anim.gif", gif));
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.width, 3);
  EXPECT_EQ(r.height, 2);
  EXPECT_EQ(r.aspect, "1.5");
  EXPECT_EQ(r.palette_size, "16");  // the last frame has no local map: the screen's
  ASSERT_EQ(r.rows.size(), 2u);
  // pattern_frame: index = (7x + 31y + seed) mod 256, masked to the map's 4 bits by the encoder.
  EXPECT_EQ(r.rows[0], (std::vector<uint8_t>{5, 12, 19 & 15}));
  EXPECT_EQ(r.rows[1], (std::vector<uint8_t>{36 & 15, 43 & 15, 50 & 15}));
}

// Frames of one size and row order share the module's row buffers, and
// rows are decoded in runs of consecutive rows of one pass (several runs a
// frame once a frame passes 64 KiB): the last frame's rows must be its own,
// whether the frames before it were read in order or interlaced, as if it
// were the file's only image.
TEST_F(LoadTest, EqualFramesDeliverTheLastFramesOwnRows) {
  const struct {
    int width, height;
  } sizes[] = {{9, 7}, {1000, 150}};
  for (const auto &size : sizes) {
    GifDescription last_alone;
    last_alone.screen_width = size.width;
    last_alone.screen_height = size.height;
    last_alone.global_map = gifwrite::grey_ramp(256);
    last_alone.frames.push_back(gifwrite::pattern_frame(size.width, size.height, 11));

    for (const bool interlaced_last : {false, true}) {
      SCOPED_TRACE(::testing::Message() << size.width << "x" << size.height
                                        << (interlaced_last ? ", interlaced last frame" : ", last frame in order"));
      GifDescription gif = last_alone;
      gif.frames[0].interlace = interlaced_last;
      GifDescription one = gif;
      // In order or interlaced, then the other order, then the last frame's
      // own order twice: buffers made anew, and then kept.
      Frame first = gifwrite::pattern_frame(size.width, size.height, 1);
      Frame second = gifwrite::pattern_frame(size.width, size.height, 3);
      Frame third = gifwrite::pattern_frame(size.width, size.height, 5);
      first.interlace = interlaced_last;
      second.interlace = !interlaced_last;
      third.interlace = interlaced_last;
      gif.frames.insert(gif.frames.begin(), {first, second, third});
      const host::LoadRecord all = load(write("equal.gif", gif));
      const host::LoadRecord alone = load(write("alone.gif", one));
      EXPECT_EQ(all.result, 0);
      ASSERT_EQ(all.rows.size(), static_cast<size_t>(size.height));
      EXPECT_TRUE(all.transcript == alone.transcript);
    }
  }
}

// The module's own choice for a file without any colour map (the interface
// leaves it open): refuse it before asking for a sink.
TEST_F(LoadTest, NoColourMapAnywhereIsRefusedBeforeAskingForASink) {
  std::vector<uint8_t> bytes = gifwrite::encode(striped(2, 2));
  gifwrite::drop_global_map(bytes);
  expect_refused(write("nomap.gif", bytes));
}

// A zero-height image leaves its data in the file; the module steps over it
// (where reading the next record there would fail the file) and delivers a
// later image, or the empty image itself when it is the last.
TEST_F(LoadTest, ZeroHeightImagesAreSkippedOrDeliveredEmpty) {
  GifDescription gif = striped(3, 1);
  gif.frames.push_back(gifwrite::solid_frame(2, 2, 3));
  std::vector<uint8_t> bytes = gifwrite::encode(gif);
  gifwrite::set_image_size(bytes, 0, 3, 0);
  const host::LoadRecord r = load(write("empty-first.gif", bytes));
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.width, 2);
  EXPECT_EQ(r.rows, (std::vector<std::vector<uint8_t>>{{3, 3}, {3, 3}}));

  std::vector<uint8_t> last = gifwrite::encode(striped(3, 1));
  gifwrite::set_image_size(last, 0, 3, 0);
  const host::LoadRecord e = load(write("empty-last.gif", last));
  EXPECT_EQ(e.result, 0);
  EXPECT_EQ(e.width, 3);
  EXPECT_EQ(e.height, 0);
  EXPECT_EQ(e.aspect, "inf");
  EXPECT_TRUE(e.rows.empty());
}

// Zero-width images are delivered as they are: rows of no bytes, aspect 0.
TEST_F(LoadTest, ZeroWidthImageDeliversEmptyRows) {
  GifDescription gif = striped(4, 3);
  gif.frames[0] = gifwrite::solid_frame(0, 3, 0);
  const host::LoadRecord r = load(write("zerowidth.gif", gif));
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.transcript, lines({"begin_image 2", "set_dimensions 0 3", "set_parameter 1 0", "set_parameter 2 4",
                                 "set_palette_entry 0 ff0000", "set_palette_entry 1 00ff00",
                                 "set_palette_entry 2 0000ff", "set_palette_entry 3 ffffff", "put_row 0 ",
                                 "put_row 1 ", "put_row 2 ", "finish 0", "end_image"}));
}

// The module's own answer when the host gives no sink: result 1 and no
// further call, not even end_image.
TEST_F(LoadTest, NoSinkFromTheHostEndsTheLoad) {
  host::SinkOptions options;
  options.refuse_sink = true;
  const host::LoadRecord r = load(write("striped.gif", striped(3, 2)), options);
  EXPECT_EQ(r.result, 1);
  EXPECT_EQ(r.transcript, lines({"begin_image 2"}));
  EXPECT_FALSE(r.sink_ended);
}

// Only regular files are opened: a FIFO or a device could block a read for
// ever (the conformance set covers directories and files that are no GIFs).
TEST_F(LoadTest, NonRegularFilesAreRefused) {
#if !defined(_WIN32)
  // A named pipe with no writer would block a plain open for ever.
  ASSERT_EQ(mkfifo(path("pipe.gif").c_str(), 0600), 0);
  expect_refused(path("pipe.gif"));
#else
  // Windows' device names mean the device whatever their extension, in any
  // folder; reading CON would wait for the console.
  expect_refused("NUL.gif");
  expect_refused(path("CON.gif"));
#endif
}

}  // namespace
}  // namespace kalu7::testing
