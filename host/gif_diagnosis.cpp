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
std::string read_pixels(GifFileType *gif, const Reader &r, int k) {
  const int width = gif->Image.Width;
  const int height = gif->Image.Height;
  if (height == 0) {
    // No rows to read: step over the image's data blocks instead.
    int code_size = 0;
    GifByteType *block = nullptr;
    bool ok = DGifGetCode(gif, &code_size, &block) == GIF_OK;
    while (ok && block != nullptr) ok = DGifGetCodeNext(gif, &block) == GIF_OK;
    if (ok) return "";
  } else {
    std::vector<GifPixelType> line(static_cast<size_t>(width > 0 ? width : 1));
    for (int y = 0; y < height; ++y) {
      if (DGifGetLine(gif, line.data(), width) != GIF_OK) {
        if (r.ended) return ends_early(r, "in " + ordinal_image(k) + "'s pixel data (row " + std::to_string(y) + ")");
        return "a defect in " + ordinal_image(k) + "'s compressed data, near byte " + std::to_string(r.offset);
      }
    }
    return "";
  }
  if (r.ended) return ends_early(r, "in " + ordinal_image(k) + "'s pixel data");
  return "a defect in " + ordinal_image(k) + "'s compressed data, near byte " + std::to_string(r.offset);
}

// Walks the records to the trailer; returns the first problem, or "".
std::string walk(GifFileType *gif, Reader &r, GifFacts &facts) {
  for (;;) {
    const long record_at = r.offset;
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif, &type) != GIF_OK) {
      if (r.ended) return ends_early(r, "before its trailer (" + place(facts.images) + ")");
      // giflib read a byte that starts no record.
      std::FILE *f = r.file;
      int byte = -1;
      if (std::fseek(f, record_at, SEEK_SET) == 0) byte = std::fgetc(f);
      char text[96];
      std::snprintf(text, sizeof text, "an unknown record (byte 0x%02x) at byte %ld, ", byte & 0xFF, record_at);
      return text + place(facts.images);
    }
    switch (type) {
      case IMAGE_DESC_RECORD_TYPE: {
        const int k = facts.images + 1;
        const long descriptor_at = record_at;
        if (DGifGetImageDesc(gif) != GIF_OK) {
          if (r.ended) {
            // Nine bytes of descriptor follow the ',' byte, then any local map.
            const bool in_map = r.offset >= descriptor_at + 10;
            return ends_early(r, "in " + ordinal_image(k) + (in_map ? "'s local colour map" : "'s descriptor"));
          }
          return "giflib cannot read " + ordinal_image(k) + "'s descriptor: " + GifErrorString(gif->Error);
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
        if (std::string problem = read_pixels(gif, r, k); !problem.empty()) return problem;
        break;
      }
      case EXTENSION_RECORD_TYPE: {
        int code = -1;
        GifByteType *block = nullptr;
        bool ok = DGifGetExtension(gif, &code, &block) == GIF_OK;
        if (!ok && r.offset >= record_at + 2) {
          // giflib read the function code before it failed: name it all the same.
          const long resume = r.offset;
          if (std::fseek(r.file, record_at + 1, SEEK_SET) == 0) code = std::fgetc(r.file);
          std::fseek(r.file, resume, SEEK_SET);
        }
        const std::string name = code >= 0 ? extension_name(code) : "extension";
        while (ok && block != nullptr) ok = DGifGetExtensionNext(gif, &block) == GIF_OK;
        if (!ok) {
          if (r.ended) return ends_early(r, "in the " + name + " " + place(facts.images));
          return "a damaged " + name + " at byte " + std::to_string(record_at);
        }
        break;
      }
      case TERMINATE_RECORD_TYPE:
        return "";
      default:
        return "an unknown record at byte " + std::to_string(record_at);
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
    const bool gif_so_far = std::memcmp(head, "GIF", head_bytes < 3 ? head_bytes : 3) == 0;
    if (!gif_so_far || error == D_GIF_ERR_NOT_GIF_FILE) {
      content_problem = "not a GIF (no GIF87a/GIF89a signature)";
    } else if (error == D_GIF_ERR_NOT_ENOUGH_MEM) {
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
