// A small image loader module of the tests' own, written differently from
// the project's module: it reads the whole file with giflib's DGifSlurp and
// delivers the last saved image. It makes other choices where the interface
// leaves them (another server name, another token, zero-sized images refused)
// and so shows that the validator accepts any correct module.
//
// Built once as it is and once per planted fault, chosen by KALU7_FAULT; each
// fault is a mistake a module author could make, and `kalu7_host validate`
// must fail the check that covers it.
#include <gif_lib.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "gifloader/host_api.h"

namespace {

enum class Fault {
  none,
  interlace_file_order,  // rows of an interlaced image in the order the file stores them
  first_image,           // delivers the first image instead of the last
  ignore_finish,         // the request's result is 0 whatever finish returned
  second_export,         // its export list lets a helper function out too
  accept_upper_case,     // takes ".GIF" as well as ".gif"
  crash_without_sink,    // uses the sink without checking that the host gave one
  hang_on_short_file,    // reads until it has every byte it asked for, even past the end
  file_left_open,        // never closes the file it opened
  leak,                  // never frees its line buffer
  wrong_header_words,    // its descriptor's first header word is off by one
  // Not a fault: behaves as if its line buffer could not be allocated, and
  // ends the image with an error code, as a correct module does then.
  no_line_buffer,
};

#ifndef KALU7_FAULT
#define KALU7_FAULT none
#endif
constexpr Fault kFault = Fault::KALU7_FAULT;

void *make_token() {
  static int token_target;
  return &token_target;
}

void drop_token(void *) {}

bool takes_name(const char *name) {
  const size_t n = std::strlen(name);
  if (n < 4) return false;
  if (kFault == Fault::accept_upper_case) {
    const char *end = name + n - 4;
    return end[0] == '.' && (end[1] | 0x20) == 'g' && (end[2] | 0x20) == 'i' && (end[3] | 0x20) == 'f';
  }
  return std::strcmp(name + n - 4, ".gif") == 0;
}

int read_file(GifFileType *gif, GifByteType *buffer, int length) {
  auto *file = static_cast<std::FILE *>(gif->UserData);
  size_t got = std::fread(buffer, 1, static_cast<size_t>(length), file);
  if (kFault == Fault::hang_on_short_file) {
    // Waits for the rest of a short read, which never comes at the end.
    while (got < static_cast<size_t>(length)) got += std::fread(buffer + got, 1, static_cast<size_t>(length) - got, file);
  }
  return static_cast<int>(got);
}

// The row of the saved image that the file stores at position `i`.
int stored_row(int i, int height) {
  static const int first[4] = {0, 4, 2, 1};
  static const int step[4] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass) {
    for (int y = first[pass]; y < height; y += step[pass]) {
      if (i-- == 0) return y;
    }
  }
  return 0;
}

void load(loader_request *request) {
  request->result = LOADER_RESULT_REFUSED;
  struct stat st;
  if (request->file_name == nullptr || !takes_name(request->file_name) || stat(request->file_name, &st) != 0 ||
      (st.st_mode & S_IFMT) != S_IFREG) {
    return;
  }
  std::FILE *file = std::fopen(request->file_name, "rb");
  if (file == nullptr) return;
  int error = 0;
  GifFileType *gif = DGifOpen(file, read_file, &error);
  if (gif == nullptr) {
    std::fclose(file);
    return;
  }
  // DGifSlurp refuses a file without images, which the interface delivers as
  // a 0 x 0 image with the screen's colours: tell that apart by its error.
  const bool slurped = DGifSlurp(gif) == GIF_OK;
  const bool no_image = !slurped && gif->Error == D_GIF_ERR_NO_IMAG_DSCR && gif->ImageCount == 0;
  const SavedImage *image = nullptr;
  if (slurped) image = &gif->SavedImages[kFault == Fault::first_image ? 0 : gif->ImageCount - 1];
  const ColorMapObject *map = image != nullptr && image->ImageDesc.ColorMap != nullptr ? image->ImageDesc.ColorMap
                                                                                        : gif->SColorMap;
  if (!(slurped || no_image) || map == nullptr) {
    DGifCloseFile(gif, &error);
    std::fclose(file);
    return;
  }
  image_sink *sink = request->begin_image(request->host_context, IMAGE_TYPE_PALETTE_8);
  if (sink == nullptr && kFault != Fault::crash_without_sink) {
    DGifCloseFile(gif, &error);
    std::fclose(file);
    return;
  }
  const int width = image != nullptr ? image->ImageDesc.Width : 0;
  const int height = image != nullptr ? image->ImageDesc.Height : 0;
  void *ctx = sink->sink_context;
  sink->set_dimensions(ctx, width, height);
  char text[64];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(static_cast<float>(width) / static_cast<float>(height)));
  sink->set_parameter(ctx, IMAGE_PARAM_ASPECT, text);
  const int entries = map->ColorCount < 256 ? map->ColorCount : 256;
  std::snprintf(text, sizeof text, "%d", entries);
  sink->set_parameter(ctx, IMAGE_PARAM_PALETTE_SIZE, text);
  for (int i = 0; i < entries; ++i) {
    const uint8_t rgb[3] = {map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue};
    sink->set_palette_entry(ctx, i, rgb);
  }
  auto *line = kFault == Fault::no_line_buffer
                   ? nullptr
                   : static_cast<uint8_t *>(std::malloc(width > 0 ? static_cast<size_t>(width) : 1));
  if (line == nullptr) {
    // The rows cannot be handed over: the image ends as failed, so that the
    // host does not take part of it for the whole.
    DGifCloseFile(gif, &error);
    std::fclose(file);
    sink->finish(ctx, 2);
    request->result = LOADER_RESULT_REFUSED;
    request->end_image(request->host_context, sink);
    return;
  }
  for (int y = 0; y < height; ++y) {
    const int from = kFault == Fault::interlace_file_order && image->ImageDesc.Interlace ? stored_row(y, height) : y;
    std::memcpy(line, image->RasterBits + static_cast<size_t>(from) * static_cast<size_t>(width),
                static_cast<size_t>(width));
    sink->put_row(ctx, y, line);
  }
  if (kFault != Fault::leak) std::free(line);
  DGifCloseFile(gif, &error);
  if (kFault != Fault::file_left_open) std::fclose(file);
  request->result = sink->finish(ctx, IMAGE_FINISH_OK);
  if (kFault == Fault::ignore_finish) request->result = 0;
  request->end_image(request->host_context, sink);
}

int32_t activate(int32_t, void *, void *request, void *) {
  if (request != nullptr) load(static_cast<loader_request *>(request));
  return 0;
}

const server_record servers[] = {
    {HOST_CLASS_IMAGE_LOADER, "small_gif", activate, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};

}  // namespace

// Visible to the linker's export list, which keeps it local unless the
// second_export fault's list names it.
#if defined(_WIN32)
#define SMALL_MODULE_VISIBLE
#else
#define SMALL_MODULE_VISIBLE __attribute__((visibility("default")))
#endif
extern "C" SMALL_MODULE_VISIBLE int small_module_version(void) { return 1; }

const module_descriptor _mod_descrip = {
    kFault == Fault::wrong_header_words ? HOST_MODULE_HEADER_1 + 1 : HOST_MODULE_HEADER_1, HOST_MODULE_HEADER_2, HOST_MODULE_HEADER_3, make_token, drop_token, servers,
};
