// The host program: a stand-in for the 3D host application. It loads a module
// file the way the host does, finds the "ImageLoader" server "kalu7_gif" and
// loads GIF files through it, printing what the module delivered and, on
// request, writing the image as a PNG. When the module refuses a file, the
// program looks at the file itself and says why. `kalu7_host validate`
// checks any module of the interface (validator/validator.h).
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#endif

#include "gifloader/host_api.h"
#include "host/gif_diagnosis.h"
#include "host/module_handle.h"
#include "host/png_writer.h"
#include "host/recording_sink.h"
#include "validator/validator.h"

#ifndef KALU7_VERSION
#define KALU7_VERSION "unknown"
#endif

namespace {

using Json = nlohmann::ordered_json;

const char kModuleFileName[] = "kalu7_gifload_64.p";
const char kSampleFileName[] = "sample.gif";
const char kServerName[] = "kalu7_gif";

void usage() {
  std::printf(
      "usage: kalu7_host [--module FILE] [--trace] [--json] [-o OUT.png] [FILE.gif ...]\n"
      "       kalu7_host validate [--json] [--timeout SECONDS] [--only NAMES] [--keep DIR] MODULE_FILE\n"
      "       kalu7_host validate --help\n"
      "       kalu7_host --version | --help\n"
      "\n"
      "Loads each GIF through the module's \"%s\" image loader (in another module of this\n"
      "interface, its first ImageLoader server) and prints a summary line: the\n"
      "delivered size, aspect and palette-size texts, palette entries, rows, and the file's screen\n"
      "size and number of images. A file the module refuses gets one line on stderr saying why.\n"
      "  --module FILE  the module to load (default: %s beside this program); a name\n"
      "                 without a folder is the file in the current directory\n"
      "  --trace        also print every call the module makes on the image sink\n"
      "  --json         print one JSON array, one object per file, instead of summary lines\n"
      "  -o OUT.png     write the delivered image as a palette PNG (one GIF only)\n"
      "  --version      print the program's version and the module interface it speaks\n"
      "With no GIF, loads the bundled sample (%s beside this program).\n"
      "\n"
      "validate checks any module of this interface: its file and exports, its descriptor, a\n"
      "conformance set of GIFs, open files, memory and concurrent loads, each check in a child\n"
      "process with a time limit (default 10 s); `kalu7_host validate --help` tells more.\n",
      kServerName, kModuleFileName, kSampleFileName);
}

std::filesystem::path program_dir(const char *argv0) {
#if defined(_WIN32)
  char buffer[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
  if (n > 0 && n < MAX_PATH) return std::filesystem::path(buffer).parent_path();
#else
  std::error_code ec;
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) return self.parent_path();
#endif
  return std::filesystem::path(argv0).parent_path();
}

// Every message goes to stderr after stdout has been flushed, so that the
// two streams interleave in the order things happened.
void error_line(const std::string &message) {
  std::fflush(stdout);
  std::fprintf(stderr, "kalu7_host: %s\n", message.c_str());
  std::fflush(stderr);
}

int fail(const std::string &message, int status) {
  error_line(message);
  return status;
}

int usage_error(const std::string &message) {
  error_line(message);
  std::fprintf(stderr, "Try 'kalu7_host --help' for more information.\n");
  std::fflush(stderr);
  return 2;
}

std::string colour_text(const std::array<uint8_t, 3> &rgb) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", rgb[0], rgb[1], rgb[2]);
  return text;
}

std::string file_summary(const kalu7::host::GifFacts &facts) {
  if (!facts.complete) return "";
  return ", screen " + std::to_string(facts.screen_width) + " x " + std::to_string(facts.screen_height) + ", " +
         std::to_string(facts.images) + (facts.images == 1 ? " image" : " images");
}

Json file_json(const std::string &file, const kalu7::host::LoadRecord &record, const kalu7::host::GifFacts &facts,
               const std::string &reason, bool trace) {
  Json j;
  j["file"] = file;
  j["result"] = record.result;
  if (!reason.empty()) j["reason"] = reason;
  if (record.sink_requested && record.width >= 0) {
    j["width"] = record.width;
    j["height"] = record.height;
    j["aspect"] = record.aspect;
    j["palette_size"] = record.palette_size;
    Json palette = Json::array();
    for (const auto &rgb : record.palette) palette.push_back(colour_text(rgb));
    j["palette"] = palette;
  }
  if (facts.complete) {
    j["screen"] = {{"width", facts.screen_width}, {"height", facts.screen_height}};
    j["images"] = facts.images;
    if (facts.images > 0) {
      j["last_image"] = {{"left", facts.last.left},         {"top", facts.last.top},
                         {"width", facts.last.width},       {"height", facts.last.height},
                         {"interlaced", facts.last.interlaced}, {"local_map", facts.last.local_map}};
    } else {
      j["last_image"] = nullptr;
    }
  }
  if (trace) j["trace"] = record.transcript;
  return j;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc >= 2 && std::strcmp(argv[1], "validate") == 0) {
    return kalu7::validator::validate_main(argc - 2, argv + 2, argv[0]);
  }
  const std::filesystem::path dir = program_dir(argv[0]);
  std::string module_path = (dir / kModuleFileName).string();
  std::string png_path;
  bool trace = false;
  bool json = false;
  std::vector<std::string> files;

  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      usage();
      return 0;
    } else if (arg == "--version") {
      std::printf("kalu7_host %s (module interface: header words 0x%08x %u 0x%x, class \"%s\")\n", KALU7_VERSION,
                  HOST_MODULE_HEADER_1, HOST_MODULE_HEADER_2, HOST_MODULE_HEADER_3, HOST_CLASS_IMAGE_LOADER);
      return 0;
    } else if (arg == "--trace") {
      trace = true;
    } else if (arg == "--json") {
      json = true;
    } else if (arg == "--module" || arg == "-o") {
      if (i + 1 >= argc) return usage_error(arg + " needs an argument");
      (arg == "-o" ? png_path : module_path) = argv[++i];
    } else if (arg == "--") {
      for (++i; i < argc; ++i) files.push_back(argv[i]);
    } else if (arg.size() > 1 && arg[0] == '-') {
      return usage_error("unknown option '" + arg + "'");
    } else {
      files.push_back(arg);
    }
  }
  if (files.empty()) files.push_back((dir / kSampleFileName).string());
  if (!png_path.empty() && files.size() != 1) return usage_error("-o takes exactly one GIF");

  kalu7::host::ModuleHandle module;
  if (!module.open(module_path)) return fail(module.error(), 2);
  // This project's loader by its name; in another module of the interface,
  // its first image loader.
  const server_record *server = module.find_server(HOST_CLASS_IMAGE_LOADER, kServerName);
  for (const server_record *s = module.descriptor()->servers; server == nullptr && s->class_name != nullptr; ++s) {
    if (std::strcmp(s->class_name, HOST_CLASS_IMAGE_LOADER) == 0 && s->server_name != nullptr) server = s;
  }
  if (server == nullptr || server->activate == nullptr) {
    return fail("module " + module_path + " offers no " HOST_CLASS_IMAGE_LOADER " server", 2);
  }

  int status = 0;
  if (json) std::printf("[");
  bool first = true;
  for (const std::string &file : files) {
    const kalu7::host::LoadRecord record = kalu7::host::load_with_recording(*server, file);
    const kalu7::host::GifFacts facts = kalu7::host::diagnose_gif(file);
    const bool loaded = record.result == 0 && record.violations.empty();
    std::string reason;
    if (record.result != 0) {
      reason = record.sink_requested && record.finish_code != IMAGE_FINISH_OK
                   ? "the module could not deliver the image whole (finish error " +
                         std::to_string(record.finish_code) + ")"
                   : kalu7::host::refusal_reason(facts);
    }
    std::string png_written;
    std::string png_error;
    if (loaded && !png_path.empty()) {
      if (kalu7::host::write_palette_png(png_path, record, png_error)) png_written = png_path;
    }
    if (json) {
      Json j = file_json(file, record, facts, reason, trace);
      if (!png_written.empty()) j["png"] = png_written;
      std::printf("%s\n  %s", first ? "" : ",",
                  j.dump(-1, ' ', false, Json::error_handler_t::replace).c_str());
      first = false;
    } else if (record.sink_requested) {
      if (trace) {
        for (const std::string &line : record.transcript) std::printf("  %s\n", line.c_str());
      }
      if (record.result == 0) std::printf("%s%s\n", kalu7::host::summary_line(file, record).c_str(), file_summary(facts).c_str());
    }
    for (const std::string &v : record.violations) error_line(file + ": " + v);
    if (record.result != 0) {
      status = fail(file + ": not loaded: " + reason, 1);
    } else if (!record.violations.empty()) {
      status = 1;
    }
    if (!png_error.empty()) {
      status = fail(png_error, 1);
    } else if (!png_written.empty() && !json) {
      std::printf("wrote %s\n", png_written.c_str());
    }
  }
  if (json) std::printf("%s]\n", first ? "" : "\n");
  std::fflush(stdout);
  return status;
}
