#include "host/gif_diagnosis.h"

#include <gif_lib.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace kalu7::host {
namespace {

// The file as giflib reads it, with the number of bytes handed over so far
// and whether a read came up short (the file ended).
struct Reader {
  std::FILE *file = nullptr;
  long offset = 0;
  bool ended = false;
};

int read_counted(GifFileType *gif, GifByteType *buffer, int length) {
  auto *r = static_cast<Reader *>(gif->UserData);
  if (length <= 0) return 0;
  const size_t n = std::fread(buffer, 1, static_cast<size_t>(length), r->file);
  r->offset += static_cast<long>(n);
  if (n < static_cast<size_t>(length)) r->ended = true;
  return static_cast<int>(n);
}

std::string ordinal_image(int k) { return "image " + std::to_string(k); }

std::string extension_name(int code) {
  switch (code) {
    case GRAPHICS_EXT_FUNC_CODE:
      return "graphic control extension";
    case COMMENT_EXT_FUNC_CODE:
      return "comment extension";
    case APPLICATION_EXT_FUNC_CODE:
      return "application extension";
    case PLAINTEXT_EXT_FUNC_CODE:
      return "plain text extension";
    default: {
      char text[32];
      std::snprintf(text, sizeof text, "extension 0x%02x", static_cast<unsigned>(code) & 0xFFu);
      return text;
    }
  }
}

// Where in the sequence of records the walk is, for "after image 2".
std::string place(int images_so_far) {
  return images_so_far == 0 ? "before the first image" : "after " + ordinal_image(images_so_far);
}

std::string ends_early(const Reader &r, const std::string &where) {
  return "the file ends early at byte " + std::to_string(r.offset) + ", " + where;
}

// The byte at `at` (-1 when there is none), read past giflib and leaving the
// file where giflib left it.
int byte_at(const Reader &r, long at) {
  const long resume = std::ftell(r.file);
  int byte = -1;
  if (std::fseek(r.file, at, SEEK_SET) == 0) byte = std::fgetc(r.file);
  std::fseek(r.file, resume, SEEK_SET);
  return byte;
}

// The row that the y-th row read from the file fills. An interlaced image
// stores its rows in four passes (every 8th row from 0, every 8th from 4,
// every 4th from 2, every 2nd from 1), so the y-th row read is not picture
// row y; both the picture row and the pass are given then.
std::string row_text(int y, int height, bool interlaced) {
  if (!interlaced) return "row " + std::to_string(y);
  static const int kStart[4] = {0, 4, 2, 1};
  static const int kStep[4] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass) {
    const int rows = height > kStart[pass] ? (height - kStart[pass] + kStep[pass] - 1) / kStep[pass] : 0;
    if (y < rows) {
      return "picture row " + std::to_string(kStart[pass] + y * kStep[pass]) + ", interlace pass " +
             std::to_string(pass + 1);
    }
    y -= rows;
  }
  return "past the last row";
}

// Where the zero-length block that ends an image's data lies, found by
// stepping over the data blocks from the LZW minimum code size byte at
// `code_size_at`; -1 when the file ends first.
long data_terminator(const Reader &r, long code_size_at) {
  long at = code_size_at + 1;
  for (;;) {
    const int length = byte_at(r, at);
    if (length < 0) return -1;
    if (length == 0) return at;
    at += 1 + length;
  }
}

std::string file_kind(mode_t mode) {
  switch (mode & S_IFMT) {
    case S_IFDIR:
      return "not a regular file (a directory)";
    case S_IFCHR:
      return "not a regular file (a character device)";
#if defined(S_IFIFO)
    case S_IFIFO:
      return "not a regular file (a named pipe)";
#endif
#if defined(S_IFBLK)
    case S_IFBLK:
      return "not a regular file (a block device)";
#endif
#if defined(S_IFSOCK)
    case S_IFSOCK:
      return "not a regular file (a socket)";
#endif
    default:
      return "not a regular file";
  }
}

bool name_is_gif(const std::string &path) {
  return path.size() >= 4 && path.compare(path.size() - 4, 4, ".gif") == 0;
}

// Reads one image's pixel data row by row into a single line buffer, so that
// an image that merely claims a huge size costs one row of memory.
// `code_size_at` is the offset of the image's LZW minimum code size byte.
std::string read_pixels(GifFileType *gif, const Reader &r, int k, long code_size_at) {
  const int width = gif->Image.Width;
  const int height = gif->Image.Height;
  const bool interlaced = gif->Image.Interlace;
  if (height == 0) {
    // No rows to read: step over the image's data blocks instead.
    int code_size = 0;
    GifByteType *block = nullptr;
    bool ok = DGifGetCode(gif, &code_size, &block) == GIF_OK;
    while (ok && block != nullptr) ok = DGifGetCodeNext(gif, &block) == GIF_OK;
    if (ok) return "";
    if (r.ended) return ends_early(r, "in " + ordinal_image(k) + "'s pixel data");
    return "a defect in " + ordinal_image(k) + "'s compressed data, near byte " + std::to_string(r.offset);
  }
  std::vector<GifPixelType> line(static_cast<size_t>(width > 0 ? width : 1));
  for (int y = 0; y < height; ++y) {
    if (DGifGetLine(gif, line.data(), width) == GIF_OK) continue;
    const std::string row = row_text(y, height, interlaced);
    if (r.ended) return ends_early(r, "in " + ordinal_image(k) + "'s pixel data (" + row + ")");
    // The data stopped before the pixels the descriptor declares: either
    // the LZW end code came early, or the data blocks ended (giflib has
    // just read the zero-length block that ends them) without one.
    const bool data_ended = gif->Error == D_GIF_ERR_EOF_TOO_SOON ||
                            (gif->Error == D_GIF_ERR_IMAGE_DEFECT && data_terminator(r, code_size_at) == r.offset - 1);
    if (data_ended) {
      return ordinal_image(k) + "'s data ends near byte " + std::to_string(r.offset) + ", in " + row + " of the " +
             std::to_string(width) + " x " + std::to_string(height) + " its descriptor declares";
    }
    return "a defect in " + ordinal_image(k) + "'s compressed data, near byte " + std::to_string(r.offset) + " (" +
           row + ")";
  }
  return "";
}

std::string unknown_record(const Reader &r, long record_at, int images_so_far) {
  char text[96];
  std::snprintf(text, sizeof text, "an unknown record (byte 0x%02x) at byte %ld, ", byte_at(r, record_at) & 0xFF,
                record_at);
  return text + place(images_so_far);
}

// Walks the records to the trailer; returns the first problem, or "".
std::string walk(GifFileType *gif, Reader &r, GifFacts &facts) {
  for (;;) {
    const long record_at = r.offset;
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif, &type) != GIF_OK) {
      if (r.ended) return ends_early(r, "before its trailer (" + place(facts.images) + ")");
      // giflib read a byte that starts no record.
      return unknown_record(r, record_at, facts.images);
    }
    switch (type) {
      case IMAGE_DESC_RECORD_TYPE: {
        const int k = facts.images + 1;
        const bool read = DGifGetImageDesc(gif) == GIF_OK;
        // The ',' byte, nine bytes of descriptor, the local colour map when
        // the flags byte (the ninth) says so, then the LZW minimum code size,
        // which giflib reads as part of the descriptor.
        const long flags_at = record_at + 9;
        long code_size_at = flags_at + 1;
        if (r.offset > flags_at) {
          const int flags = byte_at(r, flags_at);
          if (flags >= 0 && (flags & 0x80) != 0) code_size_at += 3L << ((flags & 0x07) + 1);
        }
        if (!read) {
          if (r.ended) {
            if (r.offset <= flags_at) return ends_early(r, "in " + ordinal_image(k) + "'s descriptor");
            if (r.offset < code_size_at) return ends_early(r, "in " + ordinal_image(k) + "'s local colour map");
            return ends_early(r, "before " + ordinal_image(k) + "'s LZW minimum code size");
          }
          if (gif->Error == D_GIF_ERR_NOT_ENOUGH_MEM) {
            return "out of memory while reading " + ordinal_image(k) + "'s descriptor";
          }
          // giflib refuses a code size above 8 bits, the most a GIF's
          // pixels can have.
          return "an invalid LZW minimum code size (" + std::to_string(byte_at(r, code_size_at)) + ", more than 8) in " +
                 ordinal_image(k) + ", at byte " + std::to_string(code_size_at);
        }
        facts.images = k;
        facts.last.left = gif->Image.Left;
        facts.last.top = gif->Image.Top;
        facts.last.width = gif->Image.Width;
        facts.last.height = gif->Image.Height;
        facts.last.interlaced = gif->Image.Interlace;
        facts.last.local_map = gif->Image.ColorMap != nullptr;
        // giflib keeps a record of every descriptor; drop it, so that a file
        // of many frames does not grow the decoder.
        GifFreeSavedImages(gif);
        gif->ImageCount = 0;
        if (std::string problem = read_pixels(gif, r, k, code_size_at); !problem.empty()) return problem;
        break;
      }
      case EXTENSION_RECORD_TYPE: {
        int code = -1;
        GifByteType *block = nullptr;
        bool ok = DGifGetExtension(gif, &code, &block) == GIF_OK;
        // giflib read the function code before it failed: name it all the same.
        if (!ok && r.offset >= record_at + 2) code = byte_at(r, record_at + 1);
        const std::string name = code >= 0 ? extension_name(code) : "extension";
        while (ok && block != nullptr) ok = DGifGetExtensionNext(gif, &block) == GIF_OK;
        if (!ok) {
          if (r.ended) return ends_early(r, "in the " + name + " " + place(facts.images));
          // giflib 5.2 fails an extension only when the file ends; a reader
          // that checks more would land here.
          return "a damaged " + name + " at byte " + std::to_string(record_at);
        }
        break;
      }
      case TERMINATE_RECORD_TYPE:
        return "";
      default:
        return unknown_record(r, record_at, facts.images);
    }
  }
}

}  // namespace

GifFacts diagnose_gif(const std::string &path) {
  GifFacts facts;
  std::string name_problem;
  if (!name_is_gif(path)) name_problem = "the name does not end in lower-case \".gif\"";

  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    facts.problem = std::strerror(errno);
    return facts;
  }
  if ((st.st_mode & S_IFMT) != S_IFREG) {
    facts.problem = file_kind(st.st_mode);
    return facts;
  }
  Reader reader;
  reader.file = std::fopen(path.c_str(), "rb");
  if (reader.file == nullptr) {
    facts.problem = std::strerror(errno);
    return facts;
  }
  // The name comes after the file system (a missing file is missing whatever
  // its name), but before the contents; the walk still runs, so that a file
  // refused for its name is described all the same.
  facts.problem = name_problem;

  std::string content_problem;
  unsigned char head[6] = {0, 0, 0, 0, 0, 0};
  const size_t head_bytes = std::fread(head, 1, sizeof head, reader.file);
  std::rewind(reader.file);
  int error = 0;
  GifFileType *gif = head_bytes == 0 ? nullptr : DGifOpen(&reader, read_counted, &error);
  if (head_bytes == 0) {
    content_problem = "the file is empty";
  } else if (gif == nullptr) {
    // giflib checks only the three letters "GIF"; the version after them
    // ("87a", "89a") is read but not checked.
    const bool gif_so_far = std::memcmp(head, "GIF", head_bytes < 3 ? head_bytes : 3) == 0;
    if (!gif_so_far || error == D_GIF_ERR_NOT_GIF_FILE) {
      content_problem = "not a GIF (the file does not start with \"GIF\")";
    } else if (!reader.ended) {
      // Nothing but a short read or a failed allocation stops giflib here
      // (a failed colour map allocation comes back as "no screen descriptor").
      content_problem = "out of memory while opening the file";
    } else if (reader.offset < 6) {
      content_problem = ends_early(reader, "in the GIF header");
    } else if (reader.offset < 13) {
      content_problem = ends_early(reader, "in the logical screen descriptor");
    } else {
      content_problem = ends_early(reader, "in the global colour map");
    }
  } else {
    facts.screen_width = gif->SWidth;
    facts.screen_height = gif->SHeight;
    facts.global_map = gif->SColorMap != nullptr;
    content_problem = walk(gif, reader, facts);
    if (content_problem.empty()) {
      facts.complete = true;
      if (facts.images > 0 && !facts.last.local_map && !facts.global_map) {
        content_problem = "no colour map for the last image (it has no map of its own and the screen has none)";
      } else if (facts.images == 0 && !facts.global_map) {
        content_problem = "no colour map for the last image (the file has no image and the screen has no map)";
      }
    }
    DGifCloseFile(gif, &error);
  }
  std::fclose(reader.file);
  if (facts.problem.empty()) facts.problem = content_problem;
  return facts;
}

std::string refusal_reason(const GifFacts &facts) {
  return facts.problem.empty() ? "the module refused it, and the file looks valid" : facts.problem;
}

}  // namespace kalu7::host
