#include "tools/gif_builder.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace kalu7::gifwrite {
namespace {

int write_to_vector(GifFileType *gif, const GifByteType *data, int length) {
  auto *out = static_cast<std::vector<uint8_t> *>(gif->UserData);
  out->insert(out->end(), data, data + length);
  return length;
}

struct MapHolder {
  ColorMapObject *map = nullptr;
  explicit MapHolder(const std::vector<Colour> &colours) {
    if (colours.empty()) return;
    if (colours.size() > 256) throw std::runtime_error("a colour map holds at most 256 entries");
    int size = 2;
    while (size < static_cast<int>(colours.size())) size *= 2;
    std::vector<GifColorType> entries(static_cast<size_t>(size), GifColorType{0, 0, 0});
    for (size_t i = 0; i < colours.size(); ++i) entries[i] = GifColorType{colours[i].r, colours[i].g, colours[i].b};
    map = GifMakeMapObject(size, entries.data());
    if (map == nullptr) throw std::runtime_error("GifMakeMapObject failed");
  }
  ~MapHolder() { GifFreeMapObject(map); }
  MapHolder(const MapHolder &) = delete;
  MapHolder &operator=(const MapHolder &) = delete;
};

void check(int status, GifFileType *gif, const char *what) {
  if (status != GIF_OK) {
    throw std::runtime_error(std::string("giflib encoder: ") + what + ": " + GifErrorString(gif->Error));
  }
}

void put_extension(GifFileType *gif, const Extension &ext) {
  check(EGifPutExtensionLeader(gif, ext.code), gif, "extension leader");
  for (const auto &block : ext.blocks) {
    if (block.empty() || block.size() > 255) throw std::runtime_error("an extension block holds 1..255 bytes");
    check(EGifPutExtensionBlock(gif, static_cast<int>(block.size()), block.data()), gif, "extension block");
  }
  check(EGifPutExtensionTrailer(gif), gif, "extension trailer");
}

void put_frame(GifFileType *gif, const Frame &f) {
  for (const Extension &ext : f.extensions_before) put_extension(gif, ext);
  if (f.pixels.size() != static_cast<size_t>(f.width) * static_cast<size_t>(f.height)) {
    throw std::runtime_error("frame pixels do not match its size");
  }
  MapHolder local(f.local_map);
  // giflib's encoder forgets, without freeing it, the previous frame's local
  // map when a frame has none: free it here.
  if (local.map == nullptr && gif->Image.ColorMap != nullptr) {
    GifFreeMapObject(gif->Image.ColorMap);
    gif->Image.ColorMap = nullptr;
  }
  check(EGifPutImageDesc(gif, f.left, f.top, f.width, f.height, f.interlace, local.map), gif, "image descriptor");
  // The encoder writes rows in the order it is given them; an interlaced
  // frame takes them in the order of its four passes. A zero-width row still
  // gets a one-byte buffer, since the encoder looks at its first byte.
  std::vector<uint8_t> row(static_cast<size_t>(f.width > 0 ? f.width : 1), 0);
  auto put_row = [&](int y) {
    std::copy(f.pixels.begin() + static_cast<long>(y) * f.width,
              f.pixels.begin() + static_cast<long>(y + 1) * f.width, row.begin());
    check(EGifPutLine(gif, row.data(), f.width), gif, "line");
  };
  if (f.interlace) {
    static const int first[4] = {0, 4, 2, 1};
    static const int step[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
      for (int y = first[pass]; y < f.height; y += step[pass]) put_row(y);
    }
  } else {
    for (int y = 0; y < f.height; ++y) put_row(y);
  }
}

}  // namespace

std::vector<uint8_t> encode(const GifDescription &desc) {
  std::vector<uint8_t> out;
  int error = 0;
  GifFileType *gif = EGifOpen(&out, write_to_vector, &error);
  if (gif == nullptr) throw std::runtime_error("EGifOpen failed");
  try {
    EGifSetGifVersion(gif, true);
    MapHolder global(desc.global_map);
    int colour_resolution = 8;
    check(EGifPutScreenDesc(gif, desc.screen_width, desc.screen_height, colour_resolution, desc.background,
                            global.map),
          gif, "screen descriptor");
    for (const Frame &f : desc.frames) put_frame(gif, f);
    for (const Extension &ext : desc.extensions_before_trailer) put_extension(gif, ext);
  } catch (...) {
    EGifCloseFile(gif, &error);
    throw;
  }
  if (EGifCloseFile(gif, &error) != GIF_OK) throw std::runtime_error("EGifCloseFile failed");
  return out;
}

void write_file(const std::string &path, const std::vector<uint8_t> &bytes) {
  std::FILE *f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) throw std::runtime_error("cannot open " + path);
  const size_t written = bytes.empty() ? 0 : std::fwrite(bytes.data(), 1, bytes.size(), f);
  const bool ok = std::fclose(f) == 0 && written == bytes.size();
  if (!ok) throw std::runtime_error("cannot write " + path);
}

std::vector<uint8_t> read_file(const std::string &path) {
  std::FILE *f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) throw std::runtime_error("cannot open " + path);
  std::vector<uint8_t> bytes;
  uint8_t buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
  std::fclose(f);
  return bytes;
}

std::vector<Colour> grey_ramp(int entries) {
  std::vector<Colour> map;
  for (int i = 0; i < entries; ++i) {
    const auto v = static_cast<uint8_t>(entries > 1 ? i * 255 / (entries - 1) : 0);
    map.push_back({v, v, v});
  }
  return map;
}

Frame solid_frame(int width, int height, uint8_t index) {
  Frame f;
  f.width = width;
  f.height = height;
  f.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), index);
  return f;
}

Frame pattern_frame(int width, int height, unsigned seed) {
  Frame f = solid_frame(width, height, 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      f.pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
          static_cast<uint8_t>((static_cast<unsigned>(x) * 7u + static_cast<unsigned>(y) * 31u + seed) & 0xFFu);
    }
  }
  return f;
}

Extension comment(const std::string &text) {
  Extension e;
  e.code = COMMENT_EXT_FUNC_CODE;
  for (size_t i = 0; i < text.size(); i += 255) {
    const std::string part = text.substr(i, 255);
    e.blocks.emplace_back(part.begin(), part.end());
  }
  return e;
}

Extension graphic_control(int delay_cs, int transparent_index) {
  Extension e;
  e.code = GRAPHICS_EXT_FUNC_CODE;
  const auto flags = static_cast<uint8_t>(transparent_index >= 0 ? 1 : 0);
  e.blocks.push_back({flags, static_cast<uint8_t>(delay_cs & 0xFF), static_cast<uint8_t>((delay_cs >> 8) & 0xFF),
                      static_cast<uint8_t>(transparent_index >= 0 ? transparent_index : 0)});
  return e;
}

Extension netscape_loop(int count) {
  Extension e;
  e.code = APPLICATION_EXT_FUNC_CODE;
  const std::string id = "NETSCAPE2.0";
  e.blocks.emplace_back(id.begin(), id.end());
  e.blocks.push_back({1, static_cast<uint8_t>(count & 0xFF), static_cast<uint8_t>((count >> 8) & 0xFF)});
  return e;
}

Extension plain_text(const std::string &text) {
  Extension e = comment(text);
  e.code = PLAINTEXT_EXT_FUNC_CODE;
  // Grid at 0,0, 8 x 8 pixels of 8 x 8 cells, foreground 1, background 0.
  e.blocks.insert(e.blocks.begin(), std::vector<uint8_t>{0, 0, 0, 0, 8, 0, 8, 0, 8, 8, 1, 0});
  return e;
}

Extension raw_extension(int code, std::vector<std::vector<uint8_t>> blocks) {
  Extension e;
  e.code = code;
  e.blocks = std::move(blocks);
  return e;
}

namespace {

// Size of a map as the encoder writes it: a power of two from 2 to 256.
size_t padded_map_size(size_t entries) {
  size_t size = 2;
  while (size < entries) size *= 2;
  return size;
}

}  // namespace

LastImage last_image(const GifDescription &gif) {
  LastImage image;
  if (gif.frames.empty()) {
    image.map = gif.global_map;
  } else {
    const Frame &f = gif.frames.back();
    image.width = f.width;
    image.height = f.height;
    image.map = f.local_map.empty() ? gif.global_map : f.local_map;
  }
  if (image.map.empty()) return image;
  const size_t size = padded_map_size(image.map.size());
  image.map.resize(size, Colour{0, 0, 0});
  // The encoder keeps the low bits of each index, at least two of them.
  int bits = 0;
  while ((size_t{1} << bits) < size) ++bits;
  const auto mask = static_cast<uint8_t>((1u << std::max(bits, 2)) - 1u);
  if (!gif.frames.empty()) {
    const Frame &f = gif.frames.back();
    for (int y = 0; y < f.height; ++y) {
      std::vector<uint8_t> row(f.pixels.begin() + static_cast<long>(y) * f.width,
                               f.pixels.begin() + static_cast<long>(y + 1) * f.width);
      for (uint8_t &index : row) index = static_cast<uint8_t>(index & mask);
      image.rows.push_back(std::move(row));
    }
  }
  return image;
}

namespace {

void need(bool ok, const char *what) {
  if (!ok) throw std::runtime_error(std::string("GIF bytes: ") + what);
}

// Steps over a sequence of data blocks starting at `at`; returns the offset
// after the zero-length block that ends them.
size_t skip_blocks(const std::vector<uint8_t> &bytes, size_t at) {
  for (;;) {
    need(at < bytes.size(), "data blocks run past the end");
    const size_t n = bytes[at];
    at += 1 + n;
    if (n == 0) return at;
  }
}

size_t map_bytes(uint8_t flags) { return 3u * (size_t{2} << (flags & 0x07)); }

}  // namespace

FileLayout layout(const std::vector<uint8_t> &bytes) {
  FileLayout l;
  need(bytes.size() >= 13 && bytes[0] == 'G' && bytes[1] == 'I' && bytes[2] == 'F', "no GIF header");
  size_t at = 13;
  if (bytes[10] & 0x80) {
    l.global_map = 13;
    l.global_map_bytes = map_bytes(bytes[10]);
    at += l.global_map_bytes;
  }
  for (;;) {
    need(at < bytes.size(), "no trailer");
    if (bytes[at] == ';') {
      l.trailer = at;
      return l;
    } else if (bytes[at] == ',') {
      l.images.push_back(at);
      need(at + 10 <= bytes.size(), "image descriptor runs past the end");
      const uint8_t flags = bytes[at + 9];
      at += 10;
      if (flags & 0x80) at += map_bytes(flags);
      l.image_data.push_back(at);
      at = skip_blocks(bytes, at + 1);
    } else if (bytes[at] == '!') {
      l.extensions.push_back(at);
      at = skip_blocks(bytes, at + 2);
    } else {
      need(false, "unknown record");
    }
  }
}

void drop_global_map(std::vector<uint8_t> &bytes) {
  const FileLayout l = layout(bytes);
  need(l.global_map != 0, "the screen has no map to drop");
  bytes[10] = static_cast<uint8_t>(bytes[10] & 0x78);  // no map, size bits cleared
  bytes.erase(bytes.begin() + static_cast<long>(l.global_map),
              bytes.begin() + static_cast<long>(l.global_map + l.global_map_bytes));
}

void cut_global_map(std::vector<uint8_t> &bytes, int entries) {
  const FileLayout l = layout(bytes);
  need(l.global_map != 0, "the screen has no map to cut");
  int bits = 0;
  while ((2 << bits) < entries) ++bits;
  need((2 << bits) == entries && bits < 8, "a map holds a power of two from 2 to 256 entries");
  const size_t keep = 3u * static_cast<size_t>(entries);
  need(keep <= l.global_map_bytes, "the map is smaller already");
  bytes[10] = static_cast<uint8_t>((bytes[10] & 0xF8) | bits);
  bytes.erase(bytes.begin() + static_cast<long>(l.global_map + keep),
              bytes.begin() + static_cast<long>(l.global_map + l.global_map_bytes));
}

void set_image_size(std::vector<uint8_t> &bytes, size_t index, int width, int height) {
  const FileLayout l = layout(bytes);
  need(index < l.images.size(), "no such image");
  need(width >= 0 && width <= 0xFFFF && height >= 0 && height <= 0xFFFF, "sizes are 16-bit");
  const size_t at = l.images[index];
  bytes[at + 5] = static_cast<uint8_t>(width & 0xFF);
  bytes[at + 6] = static_cast<uint8_t>(width >> 8);
  bytes[at + 7] = static_cast<uint8_t>(height & 0xFF);
  bytes[at + 8] = static_cast<uint8_t>(height >> 8);
}

}  // namespace kalu7::gifwrite
