// The GIF load: name test, open, record loop, delivery, failure path.
//
// Memory comes from the C heap (malloc/free) so that nothing can throw across
// the host's C boundary, and every path releases what it took before it
// returns. giflib's error codes are received but never examined: every
// failure ends the same way, as result 1.
#include "gifloader/gif_load.h"

#include <gif_lib.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gifloader/float_env.h"

namespace kalu7 {
namespace {

// The four passes of an interlaced image: first row and step of each.
constexpr int kPassFirstRow[4] = {0, 4, 2, 1};
constexpr int kPassStep[4] = {8, 8, 4, 2};

// The palette sent to the host holds at most this many entries.
constexpr int kMaxPaletteEntries = 256;

// The host learns of a failed delivery through finish's error code.
constexpr int32_t kFinishLineBufferFailed = 1;

// A heap block for one row of W index bytes. A zero-width image still gets a
// real (one-byte) block, so that a null result always means the heap is out.
uint8_t *allocate_row_bytes(int width) {
  return static_cast<uint8_t *>(std::malloc(width > 0 ? static_cast<size_t>(width) : 1u));
}

// Rows are decoded a run at a time. giflib's DGifGetLine decodes any number
// of pixels per call, and its work per call (about a hundred instructions)
// was most of what decoding row by row cost over giflib's own whole-image
// reader. A run is up to kRunBytes of consecutive rows of one pass (of the
// image, when it is not interlaced), decoded with one call into one heap
// block; so what a load holds still grows with the pixel data decoded, at
// most one block ahead of it.
constexpr size_t kRunBytes = 64 * 1024;

// The rows of the image read last. The table has one slot per image row,
// each pointing into the block of its run; a run's block is allocated only
// when the run is about to be read, so what a load holds grows with the
// pixel data actually decoded, never with the size an image descriptor
// merely claims.
struct RowTable {
  uint8_t **rows = nullptr;
  // run[y]: the first row of row y's run, whose slot holds the run's block
  // (rows[run[y]] == rows[y] there); left[y], at a run's first row, how many
  // of its rows the host has yet to receive.
  int *run = nullptr;
  int *left = nullptr;
  int width = 0;
  int height = 0;
  bool interlaced = false;

  void release() {
    if (rows != nullptr && run != nullptr) {
      for (int y = 0; y < height; ++y) {
        if (run[y] == y) std::free(rows[y]);
      }
    }
    std::free(rows);
    std::free(run);
    std::free(left);
    rows = nullptr;
    run = nullptr;
    left = nullptr;
    width = 0;
    height = 0;
    interlaced = false;
  }

  // Starts a new image of the given size and row order; false when the
  // heap is out. A frame of the previous frame's size and order keeps its
  // slots and whatever blocks that frame read (its runs fall the same way):
  // every row of the new image is decoded into them again before it counts,
  // and an animation of equal frames then allocates its rows once instead of
  // once per frame.
  bool reset(int w, int h, bool interlace) {
    if (rows != nullptr && w == width && h == height && interlace == interlaced) return true;
    release();
    // calloc: every slot starts null, so release() is safe at any point
    // (a row whose slot is null owns nothing, whatever run[] says).
    const size_t slots = h > 0 ? static_cast<size_t>(h) : 1u;
    rows = static_cast<uint8_t **>(std::calloc(slots, sizeof(uint8_t *)));
    run = static_cast<int *>(std::calloc(slots, sizeof(int)));
    left = static_cast<int *>(std::calloc(slots, sizeof(int)));
    if (rows == nullptr || run == nullptr || left == nullptr) return false;
    width = w;
    height = h;
    interlaced = interlace;
    return true;
  }

  // Row y has been handed to the host: its run's block goes back to the
  // heap with the run's last row, so that what is held shrinks as the rows
  // go out.
  void delivered(int y) {
    const int first = run[y];
    if (--left[first] == 0) {
      std::free(rows[first]);
      rows[first] = nullptr;
    }
  }

  // How many rows one run holds: as many as fit in kRunBytes, at least one.
  // Rows of no pixels are read one call each, as giflib expects of an image
  // with no width.
  int rows_per_run() const {
    if (width <= 0) return 1;
    const size_t n = kRunBytes / static_cast<size_t>(width);
    return n > 0 ? static_cast<int>(n) : 1;
  }

  // Reads the rows first, first + step, ... below the image's height, a run
  // at a time.
  bool read_rows(GifFileType *gif, int first, int step) {
    const int per_run = rows_per_run();
    for (int y = first; y < height;) {
      int n = 0;
      // The run's length: rows y, y + step, ..., at most per_run of them.
      for (int r = y; r < height && n < per_run; r += step) ++n;
      if (!read_run(gif, y, step, n)) return false;
      y += n * step;
    }
    return true;
  }

  // Decodes the n rows y, y + step, ... with one call, into one block that
  // holds them one after another, allocating it first if no earlier frame of
  // this size and order left one.
  bool read_run(GifFileType *gif, int y, int step, int n) {
    const size_t row_bytes = static_cast<size_t>(width > 0 ? width : 0);
    const size_t bytes = row_bytes * static_cast<size_t>(n);
    if (rows[y] == nullptr) {
      uint8_t *block = static_cast<uint8_t *>(std::malloc(bytes > 0 ? bytes : 1u));
      if (block == nullptr) return false;
      for (int i = 0; i < n; ++i) {
        rows[y + i * step] = block + static_cast<size_t>(i) * row_bytes;
        run[y + i * step] = y;
      }
      left[y] = n;
    }
    return DGifGetLine(gif, rows[y], static_cast<int>(bytes)) == GIF_OK;
  }
};

bool name_is_gif(const char *name) {
  if (name == nullptr) return false;
  const size_t n = std::strlen(name);
  if (n <= 3) return false;
  return std::memcmp(name + n - 4, ".gif", 4) == 0;  // exact and case-sensitive
}

// Only regular files are offered to giflib: opening a FIFO or a terminal
// device for reading can block for ever, and no such thing is an image file.
bool is_regular_file(const char *name) {
  struct stat st;
  if (stat(name, &st) != 0) return false;
  return (st.st_mode & S_IFMT) == S_IFREG;
}

// giflib reads through this function from the file the loader opened.
int read_from_file(GifFileType *gif, GifByteType *buffer, int length) {
  if (length <= 0) return 0;
  return static_cast<int>(std::fread(buffer, 1, static_cast<size_t>(length), static_cast<std::FILE *>(gif->UserData)));
}

// giflib asks for a few bytes at a time (a block's length, then the block),
// so the stream's buffer decides how often the file is read: a large image
// through stdio's default of one page makes thousands of read calls. A
// bigger buffer of our own is only a speed-up; without one (the heap is
// out, or the stream refuses it) the default buffering reads the same bytes.
constexpr size_t kReadBufferBytes = 64 * 1024;

// The decoder and the file it reads. The loader opens the file itself and
// hands giflib a read function, rather than letting giflib open it by name:
// giflib's own open does not check that its stream could be created, and
// reads through a null stream when the heap is out at that moment.
struct Decoder {
  std::FILE *file = nullptr;
  GifFileType *gif = nullptr;
  char *read_buffer = nullptr;  // outlives the stream that uses it

  bool open(const char *name) {
    file = std::fopen(name, "rb");
    if (file == nullptr) return false;
    read_buffer = static_cast<char *>(std::malloc(kReadBufferBytes));
    if (read_buffer != nullptr && std::setvbuf(file, read_buffer, _IOFBF, kReadBufferBytes) != 0) {
      std::free(read_buffer);
      read_buffer = nullptr;
    }
    int error = 0;
    gif = DGifOpen(file, read_from_file, &error);
    return gif != nullptr;
  }

  void close() {
    if (gif != nullptr) {
      int error = 0;
      DGifCloseFile(gif, &error);  // frees the decoder even when it reports an error
      gif = nullptr;
    }
    if (file != nullptr) {
      std::fclose(file);
      file = nullptr;
    }
    std::free(read_buffer);
    read_buffer = nullptr;
  }
};

bool skip_image_data(GifFileType *gif) {
  int code_size = 0;
  GifByteType *block = nullptr;
  if (DGifGetCode(gif, &code_size, &block) != GIF_OK) return false;
  while (block != nullptr) {
    if (DGifGetCodeNext(gif, &block) != GIF_OK) return false;
  }
  return true;
}

bool read_image(GifFileType *gif, RowTable &table) {
  if (DGifGetImageDesc(gif) != GIF_OK) return false;
  const int width = gif->Image.Width;
  const int height = gif->Image.Height;
  if (width < 0 || height < 0) return false;
  // giflib keeps a record of every image descriptor it has read (for its
  // whole-file reader, which this loader does not use). Dropping it at once
  // keeps a file of many thousands of frames from growing the decoder
  // without bound; the current image's fields stay in gif->Image. The count
  // is not reset by giflib itself and indexes the next record.
  GifFreeSavedImages(gif);
  gif->ImageCount = 0;
  const bool interlaced = gif->Image.Interlace;
  if (!table.reset(width, height, interlaced)) return false;
  if (interlaced) {
    for (int pass = 0; pass < 4; ++pass) {
      if (!table.read_rows(gif, kPassFirstRow[pass], kPassStep[pass])) return false;
    }
  } else if (!table.read_rows(gif, 0, 1)) {
    return false;
  }
  // giflib steps over an image's remaining data blocks once its last row has
  // been read. An image of no rows never gets there, and its data would be
  // taken for the next record: step over it here, so that an empty frame is
  // skipped like any other instead of failing the file.
  if (height == 0 && !skip_image_data(gif)) return false;
  return true;
}

bool skip_extension(GifFileType *gif) {
  int code = 0;
  GifByteType *block = nullptr;
  if (DGifGetExtension(gif, &code, &block) != GIF_OK) return false;
  while (block != nullptr) {
    if (DGifGetExtensionNext(gif, &block) != GIF_OK) return false;
  }
  return true;
}

// Reads records up to the trailer. False on any failed read, including a
// file that ends before its trailer.
bool read_records(GifFileType *gif, RowTable &table) {
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif, &type) != GIF_OK) return false;
    switch (type) {
      case IMAGE_DESC_RECORD_TYPE:
        if (!read_image(gif, table)) return false;
        break;
      case EXTENSION_RECORD_TYPE:
        if (!skip_extension(gif)) return false;
        break;
      case TERMINATE_RECORD_TYPE:
        return true;
      default:
        return false;  // giflib reports unknown bytes itself; nothing else is valid here
    }
  }
}

// The two parameter texts, formatted before the sink is asked for.
struct ParameterTexts {
  char aspect[256];
  char palette_size[256];
};

// The aspect (width / height in single precision, widened to double, "%g")
// and the palette size ("%d"). Run in the default floating-point environment:
// the quotient and printf's rounding of its digits would otherwise follow the
// host thread's rounding direction.
void format_parameters(int width, int height, int palette_size, ParameterTexts &texts) {
  float_env::opaque(width);
  float_env::opaque(height);
  const float aspect = static_cast<float>(width) / static_cast<float>(height);
  std::snprintf(texts.aspect, sizeof texts.aspect, "%g", static_cast<double>(aspect));
  std::snprintf(texts.palette_size, sizeof texts.palette_size, "%d", palette_size);
}

bool refuse(loader_request *request, Decoder &decoder, RowTable &table) {
  request->result = LOADER_RESULT_REFUSED;
  table.release();
  decoder.close();
  return false;
}

}  // namespace

bool gif_load(loader_request *request) {
  Decoder decoder;
  RowTable table;

  if (!name_is_gif(request->file_name) || !is_regular_file(request->file_name)) {
    return refuse(request, decoder, table);
  }
  if (!decoder.open(request->file_name)) return refuse(request, decoder, table);
  GifFileType *const gif = decoder.gif;

  if (!read_records(gif, table)) return refuse(request, decoder, table);

  // The last image's own map, else the screen's. Without either there is no
  // palette to send, so the file is refused before a sink is asked for.
  const ColorMapObject *map = gif->Image.ColorMap != nullptr ? gif->Image.ColorMap : gif->SColorMap;
  if (map == nullptr || map->Colors == nullptr) return refuse(request, decoder, table);
  int palette_size = map->ColorCount;
  if (palette_size > kMaxPaletteEntries) palette_size = kMaxPaletteEntries;
  if (palette_size < 0) palette_size = 0;

  const int width = table.width;
  const int height = table.height;

  ParameterTexts texts;
  float_env::in_default_env([&] { format_parameters(width, height, palette_size, texts); });

  image_sink *sink = request->begin_image(request->host_context, IMAGE_TYPE_PALETTE_8);
  if (sink == nullptr) return refuse(request, decoder, table);
  void *const ctx = sink->sink_context;

  sink->set_dimensions(ctx, width, height);
  sink->set_parameter(ctx, IMAGE_PARAM_ASPECT, texts.aspect);
  sink->set_parameter(ctx, IMAGE_PARAM_PALETTE_SIZE, texts.palette_size);

  uint8_t rgb[3];
  for (int i = 0; i < palette_size; ++i) {
    rgb[0] = map->Colors[i].Red;
    rgb[1] = map->Colors[i].Green;
    rgb[2] = map->Colors[i].Blue;
    sink->set_palette_entry(ctx, i, rgb);
  }

  uint8_t *line = allocate_row_bytes(width);
  if (line == nullptr) {
    // The sink exists but the rows cannot be handed over: end the image as
    // failed, so the host does not take a partial image for a whole one.
    table.release();
    decoder.close();
    sink->finish(ctx, kFinishLineBufferFailed);
    request->result = LOADER_RESULT_REFUSED;
    request->end_image(request->host_context, sink);
    return false;
  }
  for (int y = 0; y < height; ++y) {
    if (width > 0) std::memcpy(line, table.rows[y], static_cast<size_t>(width));
    sink->put_row(ctx, y, line);
    table.delivered(y);
  }
  std::free(line);
  table.release();
  decoder.close();

  request->result = sink->finish(ctx, IMAGE_FINISH_OK);
  request->end_image(request->host_context, sink);
  return true;
}

}  // namespace kalu7
