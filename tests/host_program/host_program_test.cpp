// The host program as a user runs it: why a file was refused, JSON output,
// options, the order of its output streams, and `validate` on this project's
// module, on a small correct module of the tests' own, and on copies of that
// module with planted faults.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "host/scratch_dir.h"
#include "tests/host_program/run_program.h"
#include "tools/gif_builder.h"

#if !defined(_WIN32)
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace kalu7::testing {
namespace {

namespace fs = std::filesystem;
using gifwrite::Frame;
using gifwrite::GifDescription;

const std::string kHost = KALU7_HOST_PATH;
const std::string kModule = KALU7_MODULE_PATH;

std::string small_module(const std::string &fault) {
  return (fs::path(KALU7_SMALL_MODULE_DIR) / ("small_module_" + fault + ".p")).string();
}

std::vector<std::string> lines_of(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

GifDescription striped(int width, int height) {
  GifDescription gif;
  gif.screen_width = width;
  gif.screen_height = height;
  gif.global_map = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
  gif.frames.push_back(gifwrite::pattern_frame(width, height, 3));
  return gif;
}

// Two frames, the second with its own map, then a comment before the trailer.
GifDescription two_frames() {
  GifDescription gif = striped(6, 5);
  Frame second = gifwrite::pattern_frame(4, 3, 9);
  second.left = 1;
  second.top = 2;
  second.local_map = gifwrite::grey_ramp(8);
  gif.frames.push_back(second);
  gif.extensions_before_trailer = {gifwrite::comment("the end")};
  return gif;
}

// A 1 x 1 image under a screen map of two colours: 35 bytes.
GifDescription one_pixel() {
  GifDescription gif;
  gif.screen_width = 1;
  gif.screen_height = 1;
  gif.global_map = {{0, 0, 0}, {255, 255, 255}};
  gif.frames.push_back(gifwrite::solid_frame(1, 1, 1));
  return gif;
}

std::vector<uint8_t> prefix(const std::vector<uint8_t> &bytes, size_t n) {
  return std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(n));
}

class HostProgramTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = kalu7::host::make_scratch_dir("kalu7_host_test_"); }
  void TearDown() override {
    std::error_code ec;
    fs::permissions(dir_ / "locked.gif", fs::perms::owner_all, ec);
    fs::remove_all(dir_, ec);
  }
  std::string write(const std::string &name, const std::vector<uint8_t> &bytes) const {
    gifwrite::write_file((dir_ / name).string(), bytes);
    return name;
  }
  Ran host(std::vector<std::string> args, RunOptions options = {}) const {
    args.insert(args.begin(), kHost);
    if (options.cwd.empty()) options.cwd = dir_.string();
    return run_program(args, options);
  }
  fs::path dir_;
};

// ---- Why a file was refused ---------------------------------------------

struct Refusal {
  std::string what;
  // Writes the file into the folder and returns its name and the reason.
  std::function<std::pair<std::string, std::string>()> make;
};

TEST_F(HostProgramTest, EachCauseOfARefusalGetsItsOwnOneLineReason) {
  const std::vector<uint8_t> plain = gifwrite::encode(striped(4, 3));
  const std::vector<uint8_t> two = gifwrite::encode(two_frames());
  const gifwrite::FileLayout two_at = gifwrite::layout(two);
  const std::string ends = "the file ends early at byte ";
  std::vector<Refusal> cases = {
      {"missing", []() { return std::make_pair(std::string("missing.gif"), std::string("No such file or directory")); }},
      {"directory",
       [&]() {
         fs::create_directory(dir_ / "folder.gif");
         return std::make_pair(std::string("folder.gif"), std::string("not a regular file (a directory)"));
       }},
      {"name", [&]() { return std::make_pair(write("HAT.GIF", plain), std::string("the name does not end in lower-case \".gif\"")); }},
      {"empty", [&]() { return std::make_pair(write("empty.gif", {}), std::string("the file is empty")); }},
      {"text",
       [&]() {
         return std::make_pair(write("text.gif", {'h', 'e', 'l', 'l', 'o', '\n'}),
                               std::string("not a GIF (the file does not start with \"GIF\")"));
       }},
      {"header", [&]() { return std::make_pair(write("header.gif", prefix(plain, 4)), ends + "4, in the GIF header"); }},
      {"screen",
       [&]() { return std::make_pair(write("screen.gif", prefix(plain, 9)), ends + "9, in the logical screen descriptor"); }},
      {"global map",
       [&]() { return std::make_pair(write("map.gif", prefix(plain, 20)), ends + "20, in the global colour map"); }},
      {"image descriptor",
       [&]() {
         const size_t n = two_at.images[1] + 5;
         return std::make_pair(write("descriptor.gif", prefix(two, n)), ends + std::to_string(n) + ", in image 2's descriptor");
       }},
      {"local map",
       [&]() {
         const size_t n = two_at.images[1] + 14;
         return std::make_pair(write("local.gif", prefix(two, n)),
                               ends + std::to_string(n) + ", in image 2's local colour map");
       }},
      {"pixel data",
       [&]() {
         const size_t n = two_at.image_data[1] + 3;
         return std::make_pair(write("pixels.gif", prefix(two, n)),
                               ends + std::to_string(n) + ", in image 2's pixel data (row 0)");
       }},
      {"extension",
       [&]() {
         const size_t n = two_at.extensions.back() + 4;
         return std::make_pair(write("comment.gif", prefix(two, n)),
                               ends + std::to_string(n) + ", in the comment extension after image 2");
       }},
      {"trailer",
       [&]() {
         const size_t n = two.size() - 1;
         return std::make_pair(write("trailer.gif", prefix(two, n)),
                               ends + std::to_string(n) + ", before its trailer (after image 2)");
       }},
      {"data blocks end",
       [&]() {
         // The first data block of image 1 declared empty: the data ends
         // there, before the image's pixels are complete.
         std::vector<uint8_t> bytes = plain;
         const size_t at = gifwrite::layout(bytes).image_data[0] + 1;
         bytes[at] = 0;
         return std::make_pair(write("blocks.gif", bytes), "image 1's data ends near byte " + std::to_string(at + 1) +
                                                               ", in row 0 of the 4 x 3 its descriptor declares");
       }},
      {"declared size",
       [&]() {
         // 16 pixels of data under a descriptor that declares 65535 x 65535:
         // the LZW end code comes in the first row.
         GifDescription gif = striped(4, 4);
         std::vector<uint8_t> bytes = gifwrite::encode(gif);
         gifwrite::set_image_size(bytes, 0, 65535, 65535);
         const size_t end = gifwrite::layout(bytes).trailer - 1;
         return std::make_pair(write("claims.gif", bytes),
                               "image 1's data ends near byte " + std::to_string(end) +
                                   ", in row 0 of the 65535 x 65535 its descriptor declares");
       }},
      {"declared size, interlaced",
       [&]() {
         // 4 x 8 interlaced pixels declared as 4 x 20: the data ends after
         // the 8th row read, which in a 20-row image is the fourth row of
         // the third pass (rows 2, 6, 10, 14, 18), picture row 14.
         GifDescription gif = striped(4, 8);
         gif.frames[0].interlace = true;
         std::vector<uint8_t> bytes = gifwrite::encode(gif);
         gifwrite::set_image_size(bytes, 0, 4, 20);
         const size_t end = gifwrite::layout(bytes).trailer - 1;
         return std::make_pair(write("interlaced.gif", bytes),
                               "image 1's data ends near byte " + std::to_string(end) +
                                   ", in picture row 14, interlace pass 3 of the 4 x 20 its descriptor declares");
       }},
      {"defect",
       [&]() {
         // Image 1's data replaced by one block holding a clear code and
         // then code 7, which the LZW table does not hold yet.
         const gifwrite::FileLayout at = gifwrite::layout(plain);
         std::vector<uint8_t> bytes = prefix(plain, at.image_data[0]);
         bytes.insert(bytes.end(), {2, 1, 0x3C, 0, 0x3B});
         return std::make_pair(write("defect.gif", bytes), "a defect in image 1's compressed data, near byte " +
                                                               std::to_string(at.image_data[0] + 3) + " (row 0)");
       }},
      {"code size cut",
       [&]() {
         // A 1 x 1 image: 6 bytes of header, 7 of screen, a map of 2 entries
         // and a 10-byte descriptor end at byte 29, where the LZW minimum
         // code size follows.
         const std::vector<uint8_t> one = gifwrite::encode(one_pixel());
         EXPECT_EQ(gifwrite::layout(one).image_data[0], 29u);
         return std::make_pair(write("cut29.gif", prefix(one, 29)),
                               ends + "29, before image 1's LZW minimum code size");
       }},
      {"code size cut, huge image",
       [&]() {
         std::vector<uint8_t> one = gifwrite::encode(one_pixel());
         gifwrite::set_image_size(one, 0, 65535, 65535);
         return std::make_pair(write("huge29.gif", prefix(one, 29)),
                               ends + "29, before image 1's LZW minimum code size");
       }},
      {"code size cut, local map",
       [&]() {
         const size_t n = two_at.image_data[1];
         return std::make_pair(write("cutlocal.gif", prefix(two, n)),
                               ends + std::to_string(n) + ", before image 2's LZW minimum code size");
       }},
      {"invalid code size",
       [&]() {
         std::vector<uint8_t> bytes = two;
         bytes[two_at.image_data[1]] = 12;
         return std::make_pair(write("codesize.gif", bytes), "an invalid LZW minimum code size (12, more than 8) in image 2, at byte " +
                                                                 std::to_string(two_at.image_data[1]));
       }},
      {"extension before the first image",
       [&]() {
         GifDescription gif = striped(4, 3);
         gif.frames[0].extensions_before = {gifwrite::raw_extension(0x42, {{1, 2, 3}})};
         const std::vector<uint8_t> bytes = gifwrite::encode(gif);
         const size_t n = gifwrite::layout(bytes).extensions[0] + 3;
         return std::make_pair(write("ext.gif", prefix(bytes, n)),
                               ends + std::to_string(n) + ", in the extension 0x42 before the first image");
       }},
      {"unknown record",
       [&]() {
         std::vector<uint8_t> bytes = plain;
         const size_t at = gifwrite::layout(bytes).trailer;
         bytes.insert(bytes.begin() + static_cast<long>(at), 0x07);
         return std::make_pair(write("record.gif", bytes),
                               "an unknown record (byte 0x07) at byte " + std::to_string(at) + ", after image 1");
       }},
      {"no colour map",
       [&]() {
         std::vector<uint8_t> bytes = plain;
         gifwrite::drop_global_map(bytes);
         return std::make_pair(write("nomap.gif", bytes),
                               std::string("no colour map for the last image (it has no map of its own and the screen has none)"));
       }},
      {"no image, no colour map",
       [&]() {
         GifDescription gif;
         gif.screen_width = 2;
         gif.screen_height = 2;
         return std::make_pair(write("noimage.gif", gifwrite::encode(gif)),
                               std::string("no colour map for the last image (the file has no image and the screen has no map)"));
       }},
  };
#if !defined(_WIN32)
  cases.push_back({"named pipe", [&]() {
                     mkfifo((dir_ / "pipe.gif").c_str(), 0600);
                     return std::make_pair(std::string("pipe.gif"), std::string("not a regular file (a named pipe)"));
                   }});
  cases.push_back({"character device", []() {
                     return std::make_pair(std::string("/dev/null"), std::string("not a regular file (a character device)"));
                   }});
  cases.push_back({"socket", [&]() {
                     const int s = socket(AF_UNIX, SOCK_STREAM, 0);
                     sockaddr_un address{};
                     address.sun_family = AF_UNIX;
                     std::snprintf(address.sun_path, sizeof address.sun_path, "%s", (dir_ / "socket.gif").c_str());
                     EXPECT_EQ(bind(s, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
                     close(s);
                     return std::make_pair(std::string("socket.gif"), std::string("not a regular file (a socket)"));
                   }});
#endif
  for (const Refusal &c : cases) {
    SCOPED_TRACE(c.what);
    const auto [file, reason] = c.make();
    const Ran ran = host({file});
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.out, "");
    EXPECT_EQ(ran.err, "kalu7_host: " + file + ": not loaded: " + reason + "\n");
  }
}

#if !defined(_WIN32)
TEST_F(HostProgramTest, AFileWithoutReadPermissionGivesTheSystemsText) {
  write("locked.gif", gifwrite::encode(striped(4, 3)));
  fs::permissions(dir_ / "locked.gif", fs::perms::none);
  fs::permissions(dir_, fs::perms::all);  // the folder itself stays open to everyone
  // Root reads any file, so as root the program runs as "nobody". That user
  // may not reach the build tree (a checkout under /root), so the program
  // and the module run from copies in the open folder.
  const fs::path program = dir_ / "kalu7_host", module = dir_ / "module.p";
  fs::copy_file(kHost, program);
  fs::copy_file(kModule, module);
  RunOptions options;
  options.cwd = dir_.string();
  options.unprivileged = true;
  const Ran ran = run_program({program.string(), "locked.gif", "--module", module.string()}, options);
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(ran.err, "kalu7_host: locked.gif: not loaded: Permission denied\n");
}
#endif

TEST_F(HostProgramTest, AValidFileTheModuleRefusesIsSaidToLookValid) {
  // The tests' small module refuses zero-sized images, which the interface
  // allows; the file itself is fine.
  GifDescription gif = striped(4, 3);
  gif.frames[0] = gifwrite::solid_frame(0, 3, 1);
  write("zero-width.gif", gifwrite::encode(gif));
  const Ran ran = host({"--module", small_module("none"), "zero-width.gif"});
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(ran.err, "kalu7_host: zero-width.gif: not loaded: the module refused it, and the file looks valid\n");
}

TEST_F(HostProgramTest, AModuleThatStopsDeliveringIsSaidToHaveEndedWithAnError) {
  // The tests' small module, built to act as if its line buffer could not
  // be allocated: it ends the image with error code 2 and refuses the file.
  write("good.gif", gifwrite::encode(striped(4, 3)));
  const Ran ran = host({"--module", small_module("no_line_buffer"), "good.gif"});
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(ran.out, "");
  EXPECT_EQ(ran.err, "kalu7_host: good.gif: not loaded: the module could not deliver the image whole (finish error 2)\n");
}

TEST_F(HostProgramTest, OnlyTheThreeLettersOfTheSignatureAreChecked) {
  // giflib reads the version after "GIF" but does not check it, so neither
  // the module nor the diagnosis refuses an unknown one.
  std::vector<uint8_t> bytes = gifwrite::encode(striped(4, 3));
  bytes[3] = '9';
  bytes[4] = '0';
  write("ninety.gif", bytes);
  const Ran ran = host({"ninety.gif"});
  EXPECT_EQ(ran.status, 0) << ran.err;
  EXPECT_EQ(ran.err, "");
}

// ---- Output --------------------------------------------------------------

TEST_F(HostProgramTest, SummaryShowsTheScreenAndTheNumberOfImages) {
  write("two.gif", gifwrite::encode(two_frames()));
  const Ran ran = host({"two.gif"});
  EXPECT_EQ(ran.status, 0);
  EXPECT_EQ(ran.out,
            "two.gif: result 0, 4 x 3, aspect 1.33333, palette size 8, 8 palette entries, 3 rows, screen 6 x 5, 2 "
            "images\n");
  EXPECT_EQ(ran.err, "");
}

TEST_F(HostProgramTest, OneRowIsSingular) {
  GifDescription gif;
  gif.screen_width = 3;
  gif.screen_height = 1;
  gif.frames.push_back(gifwrite::solid_frame(3, 1, 0));
  gif.frames[0].local_map = {{1, 2, 3}};
  write("line.gif", gifwrite::encode(gif));
  const Ran ran = host({"line.gif"});
  EXPECT_EQ(ran.status, 0) << ran.err;
  // The encoder pads a map to two entries, the least a GIF can hold; the
  // image's rows are what can be one.
  EXPECT_EQ(ran.out, "line.gif: result 0, 3 x 1, aspect 3, palette size 2, 2 palette entries, 1 row, screen 3 x 1, 1 image\n");
}

TEST_F(HostProgramTest, APngThatCannotBeWrittenGivesTheSystemsReason) {
  write("a.gif", gifwrite::encode(striped(4, 3)));
  const std::string png = (dir_ / "no" / "dir" / "x.png").string();
  const Ran ran = host({"-o", png, "a.gif"});
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(ran.err, "kalu7_host: cannot open " + png + " for writing: " + std::strerror(ENOENT) + "\n");
#if !defined(_WIN32)
  // A full disk shows only when the bytes are flushed.
  if (fs::exists("/dev/full")) {
    const Ran full = host({"-o", "/dev/full", "a.gif"});
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err, "kalu7_host: cannot write /dev/full: " + std::string(std::strerror(ENOSPC)) + "\n");
  }
#endif
}

TEST_F(HostProgramTest, StdoutIsFlushedBeforeEachErrorLine) {
  write("a.gif", gifwrite::encode(striped(4, 3)));
  write("c.gif", gifwrite::encode(two_frames()));
  RunOptions merged;
  merged.merge = true;
  const Ran ran = host({"a.gif", "b.gif", "c.gif"}, merged);
  EXPECT_EQ(ran.status, 1);
  const std::vector<std::string> lines = lines_of(ran.out);
  ASSERT_EQ(lines.size(), 3u) << ran.out;
  EXPECT_EQ(lines[0].rfind("a.gif: result 0, 4 x 3", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1], "kalu7_host: b.gif: not loaded: No such file or directory");
  EXPECT_EQ(lines[2].rfind("c.gif: result 0, 4 x 3", 0), 0u) << lines[2];
}

TEST_F(HostProgramTest, JsonHoldsOneObjectPerFile) {
  write("two.gif", gifwrite::encode(two_frames()));
  write("cut.gif", prefix(gifwrite::encode(striped(4, 3)), 9));
  const Ran ran = host({"--json", "--trace", "two.gif", "cut.gif"});
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(ran.err, "kalu7_host: cut.gif: not loaded: the file ends early at byte 9, in the logical screen descriptor\n");
  const nlohmann::json j = nlohmann::json::parse(ran.out);
  ASSERT_TRUE(j.is_array());
  ASSERT_EQ(j.size(), 2u);
  const nlohmann::json &loaded = j[0];
  EXPECT_EQ(loaded["file"], "two.gif");
  EXPECT_EQ(loaded["result"], 0);
  EXPECT_FALSE(loaded.contains("reason"));
  EXPECT_EQ(loaded["width"], 4);
  EXPECT_EQ(loaded["height"], 3);
  EXPECT_EQ(loaded["aspect"], "1.33333");
  EXPECT_EQ(loaded["palette_size"], "8");
  ASSERT_EQ(loaded["palette"].size(), 8u);
  EXPECT_EQ(loaded["palette"][0], "#000000");
  EXPECT_EQ(loaded["palette"][7], "#ffffff");
  EXPECT_EQ(loaded["screen"], (nlohmann::json{{"width", 6}, {"height", 5}}));
  EXPECT_EQ(loaded["images"], 2);
  EXPECT_EQ(loaded["last_image"], (nlohmann::json{{"left", 1}, {"top", 2}, {"width", 4}, {"height", 3},
                                                   {"interlaced", false}, {"local_map", true}}));
  ASSERT_EQ(loaded["trace"].size(), 2u + 2u + 8u + 3u + 2u);
  EXPECT_EQ(loaded["trace"][0], "begin_image 2");
  EXPECT_EQ(loaded["trace"].back(), "end_image");
  const nlohmann::json &refused = j[1];
  EXPECT_EQ(refused["file"], "cut.gif");
  EXPECT_EQ(refused["result"], 1);
  EXPECT_EQ(refused["reason"], "the file ends early at byte 9, in the logical screen descriptor");
  EXPECT_FALSE(refused.contains("width"));
  EXPECT_EQ(refused["trace"], nlohmann::json::array());
}

TEST_F(HostProgramTest, VersionNamesTheProgramAndTheInterface) {
  const Ran ran = host({"--version"});
  EXPECT_EQ(ran.status, 0);
  EXPECT_TRUE(std::regex_match(ran.out, std::regex("kalu7_host [0-9]+\\.[0-9]+\\.[0-9]+ \\(module interface: header "
                                                   "words 0x04121994 3 0x300, class \"ImageLoader\"\\)\n")))
      << ran.out;
}

TEST_F(HostProgramTest, AnUnknownOptionGivesOneErrorLineThenAHint) {
  const Ran ran = host({"--bogus", "x.gif"});
  EXPECT_EQ(ran.status, 2);
  EXPECT_EQ(ran.out, "");
  EXPECT_EQ(ran.err, "kalu7_host: unknown option '--bogus'\nTry 'kalu7_host --help' for more information.\n");
  const Ran missing = host({"x.gif", "--module"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err, "kalu7_host: --module needs an argument\nTry 'kalu7_host --help' for more information.\n");
}

TEST_F(HostProgramTest, ModuleWithoutAFolderIsTheFileInTheCurrentDirectory) {
  fs::copy_file(kModule, dir_ / "copy.p");
  write("a.gif", gifwrite::encode(striped(4, 3)));
  const Ran ran = host({"--module", "copy.p", "a.gif"});
  EXPECT_EQ(ran.status, 0) << ran.err;
  EXPECT_EQ(ran.out.rfind("a.gif: result 0", 0), 0u) << ran.out;

  // A file that is no module: the system's own message, on one line.
  write("notmodule.p", {'n', 'o', 't', ' ', 'a', ' ', 'm', 'o', 'd', 'u', 'l', 'e', '\n'});
  const Ran bad = host({"--module", "notmodule.p", "a.gif"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.out, "");
  const std::string prefix_text = "kalu7_host: cannot load module notmodule.p: ";
  ASSERT_EQ(bad.err.rfind(prefix_text, 0), 0u) << bad.err;
  EXPECT_EQ(bad.err.find('\n'), bad.err.size() - 1) << bad.err;
  EXPECT_EQ(bad.err.find("No such file"), std::string::npos) << bad.err;
  EXPECT_GT(bad.err.size(), prefix_text.size() + 1) << "no system message";
}

// ---- validate ---------------------------------------------------------------

struct Validated {
  int status = -1;
  std::vector<std::string> passed;
  std::map<std::string, std::string> failed;   // name -> why
  std::map<std::string, std::string> skipped;  // name -> why
  std::string last_line;
};

Validated validate(const HostProgramTest &t, const std::string &module, const std::string &timeout) {
  (void)t;
  RunOptions options;
  options.cwd = fs::temp_directory_path().string();
  const Ran ran = run_program({kHost, "validate", "--timeout", timeout, module}, options);
  Validated v;
  v.status = ran.status;
  const std::vector<std::string> lines = lines_of(ran.out);
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    const std::string &l = lines[i];
    if (l.rfind("PASS ", 0) == 0) {
      v.passed.push_back(l.substr(5));
    } else if (l.rfind("FAIL ", 0) == 0 || l.rfind("SKIP ", 0) == 0) {
      const size_t colon = l.find(": ");
      (l[0] == 'F' ? v.failed : v.skipped)[l.substr(5, colon - 5)] =
          colon == std::string::npos ? "" : l.substr(colon + 2);
    } else {
      ADD_FAILURE() << "not a check line: " << l;
    }
  }
  if (!lines.empty()) v.last_line = lines.back();
  return v;
}

TEST_F(HostProgramTest, ValidatePassesThisModuleAndTheTestsSmallModule) {
  for (const std::string &module : {kModule, small_module("none")}) {
    SCOPED_TRACE(module);
    const Validated v = validate(*this, module, "120");
    EXPECT_EQ(v.status, 0);
    for (const auto &[name, why] : v.failed) ADD_FAILURE() << name << ": " << why;
    for (const auto &[name, why] : v.skipped) ADD_FAILURE() << name << " skipped: " << why;
    EXPECT_GE(v.passed.size(), 21u);
    EXPECT_EQ(v.last_line, std::to_string(v.passed.size()) + " passed, 0 failed, 0 skipped");
  }
}

struct PlantedFault {
  const char *fault;
  const char *check;   // the check that covers the fault
  const char *reason;  // how its FAIL line's reason starts
  // Further checks that fail too, because their files meet the same fault.
  std::set<std::string> also_failing;
  // Whether every check that needs a usable server is skipped, naming
  // `check`, rather than run on a module that cannot offer one.
  bool server_checks_skipped = false;
  // The file `check` was loading when the module crashed or hung, named on
  // its line.
  const char *input = nullptr;
};

void PrintTo(const PlantedFault &p, std::ostream *os) { *os << p.fault; }

class ValidateFaultTest : public HostProgramTest, public ::testing::WithParamInterface<PlantedFault> {};

TEST_P(ValidateFaultTest, FailsTheCheckThatCoversThePlantedFault) {
  const PlantedFault &p = GetParam();
  // A hanging module waits out the time limit once: a short one here.
  const Validated v = validate(*this, small_module(p.fault), p.fault == std::string("hang_on_short_file") ? "4" : "120");
  EXPECT_EQ(v.status, 1);
  ASSERT_TRUE(v.failed.count(p.check)) << p.check;
  EXPECT_EQ(v.failed.at(p.check).rfind(p.reason, 0), 0u) << v.failed.at(p.check);
  if (p.input != nullptr) {
    EXPECT_NE(v.failed.at(p.check).find(std::string(" while loading \"") + p.input + "\""), std::string::npos)
        << v.failed.at(p.check);
  }
  std::set<std::string> failing;
  for (const auto &[name, why] : v.failed) failing.insert(name);
  std::set<std::string> expected = p.also_failing;
  expected.insert(p.check);
  EXPECT_EQ(failing, expected);
  if (p.server_checks_skipped) {
    // Everything from the token check on: the conformance set, resources
    // and threads.
    EXPECT_GE(v.skipped.size(), 17u);
    EXPECT_TRUE(v.skipped.count("descriptor.tokens") && v.skipped.count("threads.concurrent-loads"));
    for (const auto &[name, why] : v.skipped) EXPECT_EQ(why, "needs " + std::string(p.check) + ", which failed") << name;
  } else {
    for (const auto &[name, why] : v.skipped) ADD_FAILURE() << name << " skipped: " << why;
  }
  // Skipped checks are neither passed nor failed.
  EXPECT_EQ(v.last_line, std::to_string(v.passed.size()) + " passed, " + std::to_string(v.failed.size()) + " failed, " +
                             std::to_string(v.skipped.size()) + " skipped");
}

const PlantedFault kFaults[] = {
    {"interlace_file_order", "load.interlaced-rows",
     "\"interlaced-3.gif\": sink call 70: expected \"put_row 1 01010101\", got \"put_row 1 02020202\"",
     {"load.last-image", "load.truncated-files"}},
    {"first_image", "load.last-image",
     "\"animation.gif\": sink call 2: expected \"set_dimensions 3 2\", got \"set_dimensions 40 30\"",
     {"load.colour-maps", "load.extensions", "load.truncated-files"}},
    {"ignore_finish", "load.finish-result", "\"striped.gif\" (finish returns 1): result 0 where finish returned 1", {}},
    {"second_export", "file.only-export",
     "it exports 2 symbols: _mod_descrip, small_module_version; only _mod_descrip may be exported", {}},
    {"accept_upper_case", "load.name-rules",
     "\"a.GIF\": a sink was asked for (result 0, 12 sink calls) where the file must be refused", {}},
    {"crash_without_sink", "load.null-sink", "crashed: ", {}, false, "striped.gif"},
    // Only the first hang waits out the time limit; the later ones are
    // stopped as soon as their loads stop (ValidateStopsTheLaterHangsOfAModuleEarly).
    {"hang_on_short_file", "load.refusal-without-sink", "timed out: the check did not end within 4 s",
     {"load.extensions", "load.truncated-files", "resources.memory", "resources.open-files",
      "threads.concurrent-loads"},
     false,
     "text.gif"},
#if defined(_WIN32)
    {"file_left_open", "resources.open-files", "\"file0.gif\" is still open after its loads", {"resources.memory"}},
#else
    {"file_left_open", "resources.open-files", "after 3 loads of \"file0.gif\", 3 more files open (",
     {"resources.memory"}},
#endif
    {"leak", "resources.memory", "heap in use grew by ", {}},
    {"wrong_header_words", "descriptor.header", "header words 0x", {}, true},
};

INSTANTIATE_TEST_SUITE_P(Faults, ValidateFaultTest, ::testing::ValuesIn(kFaults),
                         [](const ::testing::TestParamInfo<PlantedFault> &info) { return std::string(info.param.fault); });

// Every entry of the JSON report holds these fields and no others, each of
// its type; file, expected and got are null where they do not apply.
void expect_entry_fields(const nlohmann::json &check) {
  SCOPED_TRACE(check.dump());
  std::set<std::string> keys;
  for (const auto &item : check.items()) keys.insert(item.key());
  EXPECT_EQ(keys, (std::set<std::string>{"check", "status", "file", "expected", "got", "seconds", "detail"}));
  EXPECT_TRUE(check["check"].is_string());
  EXPECT_TRUE(check["status"] == "passed" || check["status"] == "failed" || check["status"] == "skipped");
  for (const char *key : {"file", "expected", "got"}) EXPECT_TRUE(check[key].is_null() || check[key].is_string()) << key;
  EXPECT_TRUE(check["seconds"].is_number());
  EXPECT_GE(check["seconds"].get<double>(), 0.0);
  EXPECT_TRUE(check["detail"].is_string());
}

TEST_F(HostProgramTest, ValidateJsonAndUsageErrors) {
  RunOptions options;
  options.cwd = dir_.string();
  const Ran ran = run_program({kHost, "validate", "--json", kModule}, options);
  EXPECT_EQ(ran.status, 0);
  const nlohmann::json j = nlohmann::json::parse(ran.out);
  EXPECT_EQ(j["module"], kModule);
  EXPECT_EQ(j["failed"], 0);
  EXPECT_EQ(j["skipped"], 0);
  EXPECT_EQ(j["passed"], j["checks"].size());
  for (const auto &check : j["checks"]) {
    EXPECT_EQ(check["status"], "passed") << check.dump();
    expect_entry_fields(check);
  }
  // A check that cannot run is "skipped" and counted so, neither passed nor
  // failed.
  const Ran skipping = run_program({kHost, "validate", "--json", small_module("wrong_header_words")}, options);
  EXPECT_EQ(skipping.status, 1);
  const nlohmann::json k = nlohmann::json::parse(skipping.out);
  std::map<std::string, int> statuses;
  for (const auto &check : k["checks"]) {
    expect_entry_fields(check);
    ++statuses[check["status"].get<std::string>()];
  }
  EXPECT_EQ(statuses["passed"], k["passed"]);
  EXPECT_EQ(statuses["failed"], k["failed"]);
  EXPECT_EQ(statuses["skipped"], k["skipped"]);
  EXPECT_EQ(k["failed"], 1);
  EXPECT_GE(k["skipped"], 17);
  EXPECT_EQ(statuses.size(), 3u);

  const Ran none = run_program({kHost, "validate"}, options);
  EXPECT_EQ(none.status, 2);
  EXPECT_EQ(lines_of(none.err).size(), 2u) << none.err;
  const Ran bogus = run_program({kHost, "validate", "--bogus", kModule}, options);
  EXPECT_EQ(bogus.status, 2);
  EXPECT_EQ(bogus.err,
            "kalu7_host: validate: unknown option '--bogus'\nTry 'kalu7_host validate --help' for more information.\n");
}

// The help of the validate mode, wherever --help stands: its usage and every
// option, on stdout, and nothing run.
TEST_F(HostProgramTest, ValidateHelp) {
  RunOptions options;
  options.cwd = dir_.string();
  for (const std::vector<std::string> &args : {std::vector<std::string>{kHost, "validate", "--help"},
                                               std::vector<std::string>{kHost, "validate", "-h"},
                                               std::vector<std::string>{kHost, "validate", "--json", "--help", kModule}}) {
    SCOPED_TRACE(args[2]);
    const Ran ran = run_program(args, options);
    EXPECT_EQ(ran.status, 0);
    EXPECT_EQ(ran.err, "");
    EXPECT_EQ(ran.out.rfind("usage: kalu7_host validate ", 0), 0u) << ran.out;
    for (const char *option : {"--json", "--timeout SECONDS", "--only NAME", "--keep DIR", "--help", "MODULE_FILE",
                               "Exit status"}) {
      EXPECT_NE(ran.out.find(option), std::string::npos) << option;
    }
    EXPECT_EQ(ran.out.find("\nPASS "), std::string::npos) << "checks were run";
  }
}

// A file that does not load as a module leaves nothing to check: one line on
// stderr in the load mode's words and exit status 2, in text and in JSON.
TEST_F(HostProgramTest, ValidateOfAFileThatDoesNotLoadGivesOneLine) {
  write("notmodule.p", {'x'});
  const std::string no_descriptor = KALU7_FAKE_NO_DESCRIPTOR;
  struct Case {
    std::string module;
    std::string first_words;  // how the line starts
    bool system_reason;       // the system's own message follows
  };
  const Case cases[] = {
      {"notmodule.p", "kalu7_host: cannot load module notmodule.p: ", true},
      {"nowhere.p", "kalu7_host: cannot load module nowhere.p: ", true},
      {no_descriptor, "kalu7_host: module " + no_descriptor + " has no _mod_descrip descriptor\n", false},
  };
  RunOptions options;
  options.cwd = dir_.string();
  for (const Case &c : cases) {
    for (const bool json : {false, true}) {
      SCOPED_TRACE(c.module + (json ? " --json" : ""));
      const Ran ran = run_program(json ? std::vector<std::string>{kHost, "validate", "--json", c.module}
                                       : std::vector<std::string>{kHost, "validate", c.module},
                                  options);
      EXPECT_EQ(ran.status, 2);
      EXPECT_EQ(ran.out, "");
      ASSERT_EQ(lines_of(ran.err).size(), 1u) << ran.err;
      EXPECT_EQ(ran.err.rfind(c.first_words, 0), 0u) << ran.err;
      if (c.system_reason) {
        EXPECT_GT(ran.err.size(), c.first_words.size() + 1) << "no system message";
      } else {
        EXPECT_EQ(ran.err, c.first_words);
      }
    }
  }
}


// ---- validate: JSON detail, --only, --keep, a hanging module ----------------

nlohmann::json validate_json(const std::vector<std::string> &options, const std::string &module, int *status = nullptr) {
  std::vector<std::string> args = {kHost, "validate", "--json"};
  args.insert(args.end(), options.begin(), options.end());
  args.push_back(module);
  RunOptions run;
  run.cwd = fs::temp_directory_path().string();
  const Ran ran = run_program(args, run);
  if (status != nullptr) *status = ran.status;
  const nlohmann::json j = nlohmann::json::parse(ran.out, nullptr, false);
  EXPECT_FALSE(j.is_discarded()) << ran.out << ran.err;
  return j.is_discarded() ? nlohmann::json::object() : j;
}

const nlohmann::json *entry_of(const nlohmann::json &report, const std::string &check) {
  for (const auto &entry : report["checks"]) {
    if (entry["check"] == check) return &entry;
  }
  return nullptr;
}

nlohmann::json text_or_null(const char *text) { return text != nullptr ? nlohmann::json(text) : nlohmann::json(nullptr); }

// A failure names, in fields of their own, the file the module was given
// and the expected and actual values where its answer departs.
TEST_F(HostProgramTest, ValidateJsonNamesTheFileAndWhereTheAnswerDeparts) {
  struct Case {
    const char *fault;
    const char *check;
    const char *file;
    const char *expected;
    const char *got;
  };
  const Case cases[] = {
      {"interlace_file_order", "load.interlaced-rows", "interlaced-3.gif", "put_row 1 01010101", "put_row 1 02020202"},
      {"ignore_finish", "load.finish-result", "striped.gif", "result 1", "result 0"},
      {"accept_upper_case", "load.name-rules", "a.GIF", "refused", "a sink was asked for (result 0, 12 sink calls)"},
      {"second_export", "file.only-export", nullptr, "_mod_descrip", "_mod_descrip, small_module_version"},
      {"crash_without_sink", "load.null-sink", "striped.gif", nullptr, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.fault);
    int status = -1;
    const nlohmann::json j = validate_json({"--only", c.check, "--timeout", "120"}, small_module(c.fault), &status);
    EXPECT_EQ(status, 1);
    const nlohmann::json *entry = entry_of(j, c.check);
    ASSERT_NE(entry, nullptr) << j.dump();
    expect_entry_fields(*entry);
    EXPECT_EQ((*entry)["status"], "failed");
    EXPECT_EQ((*entry)["file"], text_or_null(c.file));
    EXPECT_EQ((*entry)["expected"], text_or_null(c.expected));
    EXPECT_EQ((*entry)["got"], text_or_null(c.got));
  }
}

// --only runs the named checks and those they need first, in the usual
// order, and nothing else; a check whose need failed is skipped.
TEST_F(HostProgramTest, ValidateOnlyRunsTheNamedChecksAndThoseTheyNeed) {
  struct Case {
    std::string module;
    std::string only;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {kModule,
       "load.null-sink",
       {"PASS file.loads", "PASS descriptor.header", "PASS descriptor.servers", "PASS load.null-sink",
        "4 passed, 0 failed, 0 skipped"}},
      {kModule, "file.only-export", {"PASS file.loads", "PASS file.only-export", "2 passed, 0 failed, 0 skipped"}},
      {kModule,
       "load.null-sink,descriptor.tokens",
       {"PASS file.loads", "PASS descriptor.header", "PASS descriptor.servers", "PASS descriptor.tokens",
        "PASS load.null-sink", "5 passed, 0 failed, 0 skipped"}},
      {small_module("wrong_header_words"),
       "load.null-sink",
       {"PASS file.loads", "FAIL descriptor.header: header words 0x", "PASS descriptor.servers",
        "SKIP load.null-sink: needs descriptor.header, which failed", "2 passed, 1 failed, 1 skipped"}},
  };
  RunOptions options;
  options.cwd = dir_.string();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.module + " --only " + c.only);
    const Ran ran = run_program({kHost, "validate", "--only", c.only, "--timeout", "120", c.module}, options);
    EXPECT_EQ(ran.status, c.lines.back().find(" 0 failed") != std::string::npos ? 0 : 1);
    const std::vector<std::string> lines = lines_of(ran.out);
    ASSERT_EQ(lines.size(), c.lines.size()) << ran.out;
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].rfind(c.lines[i], 0), 0u) << lines[i];
  }
  // A name that is no check: a usage error that lists every check.
  const Ran bogus = run_program({kHost, "validate", "--only", "load.null-sink,load.nope", kModule}, options);
  EXPECT_EQ(bogus.status, 2);
  EXPECT_EQ(bogus.out, "");
  EXPECT_EQ(bogus.err.rfind("kalu7_host: validate: --only: no check is named 'load.nope'; the checks are: file.loads, ", 0),
            0u)
      << bogus.err;
  EXPECT_NE(bogus.err.find(", threads.concurrent-loads\nTry 'kalu7_host validate --help'"), std::string::npos) << bogus.err;
}

// The sink calls under "file NAME" in a kept expected.txt: those of its
// first answer, each without its two-space indent.
std::vector<std::string> kept_answer(const fs::path &expected_txt, const std::string &file) {
  std::ifstream in(expected_txt);
  std::vector<std::string> lines;
  bool in_file = false;
  bool in_answer = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("file ", 0) == 0) {
      if (in_answer) break;
      in_file = line == "file \"" + file + "\"";
    } else if (in_file && line.rfind("answer: ", 0) == 0) {
      if (in_answer) break;
      in_answer = true;
    } else if (in_answer && line.rfind("  ", 0) == 0) {
      lines.push_back(line.substr(2));
    }
  }
  return lines;
}

// The sink calls --trace prints for one file loaded through `module` in `dir`.
std::vector<std::string> traced(const std::string &module, const fs::path &dir, const std::string &file) {
  RunOptions options;
  options.cwd = dir.string();
  const Ran ran = run_program({kHost, "--module", module, "--trace", file}, options);
  std::vector<std::string> calls;
  for (const std::string &line : lines_of(ran.out)) {
    if (line.rfind("  ", 0) == 0) calls.push_back(line.substr(2));
  }
  return calls;
}

// A kept folder reproduces a failure by hand: the failed file, loaded through
// the faulty module, departs from its kept answer where the check said; the
// module built here gives the kept answer exactly.
TEST_F(HostProgramTest, ValidateKeepsInputsThatReproduceAFailureByHand) {
  const fs::path keep = dir_ / "kept";
  int status = -1;
  const nlohmann::json j =
      validate_json({"--keep", keep.string(), "--only", "load.interlaced-rows,load.null-sink", "--timeout", "120"},
                    small_module("interlace_file_order"), &status);
  EXPECT_EQ(status, 1);
  const nlohmann::json *failed = entry_of(j, "load.interlaced-rows");
  ASSERT_NE(failed, nullptr);
  ASSERT_TRUE((*failed)["file"].is_string()) << failed->dump();
  const std::string file = (*failed)["file"];

  // Folders for the checks that feed the module files, and for no other.
  std::set<std::string> folders;
  for (const auto &entry : fs::directory_iterator(keep)) folders.insert(entry.path().filename().string());
  EXPECT_EQ(folders, (std::set<std::string>{"load.interlaced-rows", "load.null-sink"}));

  const fs::path folder = keep / "load.interlaced-rows";
  const std::vector<std::string> answer = kept_answer(folder / "expected.txt", file);
  ASSERT_GT(answer.size(), 5u);
  EXPECT_EQ(traced(kModule, folder, file), answer);
  const std::vector<std::string> faulty = traced(small_module("interlace_file_order"), folder, file);
  size_t i = 0;
  while (i < faulty.size() && i < answer.size() && faulty[i] == answer[i]) ++i;
  ASSERT_LT(i, answer.size());
  ASSERT_LT(i, faulty.size());
  EXPECT_EQ(answer[i], (*failed)["expected"]);
  EXPECT_EQ(faulty[i], (*failed)["got"]);
  // A load the host program cannot make as the check does says so.
  std::ifstream null_sink(keep / "load.null-sink" / "expected.txt");
  const std::string text((std::istreambuf_iterator<char>(null_sink)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("file \"striped.gif\" (the host gives no sink)\n"), std::string::npos) << text;
  EXPECT_TRUE(fs::is_regular_file(keep / "load.null-sink" / "striped.gif"));

  // A folder that cannot be made: one line with the system's reason, exit 2,
  // nothing run.
  write("plain.txt", {'x'});
  for (const fs::path &bad : {dir_ / "plain.txt", dir_ / "plain.txt" / "sub"}) {
    SCOPED_TRACE(bad.string());
    RunOptions options;
    options.cwd = dir_.string();
    const Ran ran = run_program({kHost, "validate", "--keep", bad.string(), kModule}, options);
    EXPECT_EQ(ran.status, 2);
    EXPECT_EQ(ran.out, "");
    const std::string start = "kalu7_host: " + bad.string() + ": cannot make the folder: ";
    EXPECT_EQ(ran.err.rfind(start, 0), 0u) << ran.err;
    EXPECT_GT(ran.err.size(), start.size() + 1) << "no system message";
    EXPECT_EQ(lines_of(ran.err).size(), 1u) << ran.err;
  }
}

// A module that hangs waits out the time limit once: the checks after it
// whose loads stop are stopped within seconds, each naming the file it hung
// on and the first hang.
TEST_F(HostProgramTest, ValidateStopsTheLaterHangsOfAModuleEarly) {
  int status = -1;
  const nlohmann::json j = validate_json({"--timeout", "4"}, small_module("hang_on_short_file"), &status);
  EXPECT_EQ(status, 1);
  const nlohmann::json *first = entry_of(j, "load.refusal-without-sink");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ((*first)["file"], "text.gif");
  EXPECT_EQ((*first)["detail"].get<std::string>().rfind(
                "timed out: the check did not end within 4 s while loading \"text.gif\"", 0),
            0u)
      << first->dump();
  std::set<std::string> hung;
  double seconds = 0;
  for (const auto &entry : j["checks"]) {
    seconds += entry["seconds"].get<double>();
    if (entry["status"] != "failed" || entry["check"] == "load.refusal-without-sink") continue;
    const std::string detail = entry["detail"];
    EXPECT_EQ(detail.rfind("hung: no load ended within 2 s while loading \"", 0), 0u) << detail;
    EXPECT_NE(detail.find("(the module hung before, in load.refusal-without-sink, while loading \"text.gif\")"),
              std::string::npos)
        << detail;
    EXPECT_TRUE(entry["file"].is_string()) << entry.dump();
    hung.insert(entry["check"].get<std::string>());
  }
  EXPECT_EQ(hung, (std::set<std::string>{"load.truncated-files", "load.extensions", "resources.open-files",
                                         "resources.memory", "threads.concurrent-loads"}));
  RecordProperty("seconds", std::to_string(seconds));
}

}  // namespace
}  // namespace kalu7::testing
