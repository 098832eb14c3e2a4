// Shared by the loader tests: the real module, loaded once the way the host
// loads it, and a scratch folder for the GIF files the tests build.
#ifndef KALU7_TESTS_LOADER_FIXTURE_H
#define KALU7_TESTS_LOADER_FIXTURE_H

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "host/module_handle.h"
#include "host/recording_sink.h"
#include "host/scratch_dir.h"
#include "tools/gif_builder.h"

namespace kalu7::testing {

// The module under test, opened once per test program.
inline host::ModuleHandle &module() {
  static host::ModuleHandle handle;
  if (!handle.is_open() && !handle.open(KALU7_MODULE_PATH)) {
    ADD_FAILURE() << handle.error();
  }
  return handle;
}

inline const server_record &gif_server() {
  const server_record *s = module().find_server(HOST_CLASS_IMAGE_LOADER, "kalu7_gif");
  if (s == nullptr) {
    ADD_FAILURE() << "no kalu7_gif server";
    static const server_record none{};
    return none;
  }
  return *s;
}

// Open file descriptors of this process, to see that a load closed its file.
inline int open_descriptor_count() {
#if defined(__linux__)
  int n = 0;
  for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
#else
  return 0;
#endif
}

// Whether the file is free of open handles, to see on Windows that a load
// closed its file (Wine counts no process handles): a file opens with no
// sharing at all only while no other handle to it is open. Elsewhere the
// descriptor count above does the job.
inline bool file_is_closed([[maybe_unused]] const std::string &file) {
#if defined(_WIN32)
  const HANDLE h = CreateFileA(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return GetLastError() != ERROR_SHARING_VIOLATION;
  CloseHandle(h);
#endif
  return true;
}

class LoaderTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = host::make_scratch_dir("kalu7_loader_"); }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  std::string path(const std::string &name) const { return (dir_ / name).string(); }

  std::string write(const std::string &name, const std::vector<uint8_t> &bytes) const {
    const std::string p = path(name);
    gifwrite::write_file(p, bytes);
    return p;
  }
  std::string write(const std::string &name, const gifwrite::GifDescription &gif) const {
    return write(name, gifwrite::encode(gif));
  }

  // One load through the module; checks what must hold after every load:
  // activate returned 0, the call order was kept and no file was left open.
  host::LoadRecord load(const std::string &file, const host::SinkOptions &options = {}) const {
    const int fds_before = open_descriptor_count();
    host::LoadRecord r = host::load_with_recording(gif_server(), file, options);
    EXPECT_EQ(r.activate_return, 0) << file;
    EXPECT_EQ(open_descriptor_count(), fds_before) << "a load left a file open: " << file;
    EXPECT_TRUE(file_is_closed(file)) << "a load left its file open: " << file;
    EXPECT_TRUE(r.violations.empty()) << r.violations.front();
    return r;
  }

  // A copy of a shared file (the corpus) in this test's own folder, to load
  // instead of the original. Other test processes read the same files at the
  // same time, and on Windows the check that a load closed its file opens the
  // file exclusively: it fails while another process reads the file, and the
  // other process's open fails while it holds it.
  std::string own_copy(const std::filesystem::path &shared) {
    const std::filesystem::path copy = dir_ / (std::to_string(++copies_) + "_" + shared.filename().string());
    std::filesystem::copy_file(shared, copy, std::filesystem::copy_options::overwrite_existing);
    return copy.string();
  }

  // A load that must be refused before any sink is asked for.
  void expect_refused(const std::string &file) const {
    const host::LoadRecord r = load(file);
    EXPECT_EQ(r.result, 1) << file;
    EXPECT_FALSE(r.sink_requested) << file;
    EXPECT_TRUE(r.transcript.empty()) << file;
  }

  std::filesystem::path dir_;
  int copies_ = 0;
};

}  // namespace kalu7::testing

#endif
