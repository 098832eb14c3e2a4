#include "host/module_handle.h"

#include <cstring>
#include <utility>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <vector>

namespace kalu7::host {
namespace {

bool is_terminator(const server_record &s) {
  return s.class_name == nullptr && s.server_name == nullptr && s.activate == nullptr && s.aux_info == nullptr;
}

// A list that does not end within this many entries is taken as broken.
constexpr int kMaxServers = 4096;

}  // namespace

ModuleHandle::~ModuleHandle() { close(); }

ModuleHandle::ModuleHandle(ModuleHandle &&other) noexcept
    : library_(std::exchange(other.library_, nullptr)),
      descriptor_(std::exchange(other.descriptor_, nullptr)),
      error_(std::move(other.error_)) {}

ModuleHandle &ModuleHandle::operator=(ModuleHandle &&other) noexcept {
  if (this != &other) {
    close();
    library_ = std::exchange(other.library_, nullptr);
    descriptor_ = std::exchange(other.descriptor_, nullptr);
    error_ = std::move(other.error_);
  }
  return *this;
}

bool ModuleHandle::open(const std::string &path) {
  close();
  error_.clear();
  std::string why;
  void *lib = open_library(path, why);
  if (lib == nullptr) {
    error_ = "cannot load module " + path + ": " + why;
    return false;
  }
  const auto *desc = static_cast<const module_descriptor *>(library_symbol(lib, HOST_MODULE_DESCRIPTOR_SYMBOL));
  if (desc == nullptr) {
    error_ = "module " + path + " has no " HOST_MODULE_DESCRIPTOR_SYMBOL " descriptor";
  } else if (desc->header_1 != HOST_MODULE_HEADER_1 || desc->header_2 != HOST_MODULE_HEADER_2 ||
             desc->header_3 != HOST_MODULE_HEADER_3) {
    error_ = "module " + path + " has a descriptor with wrong header words";
  } else if (desc->servers == nullptr || count_servers(desc) < 0) {
    error_ = "module " + path + " has no terminated server list";
  }
  if (!error_.empty()) {
    close_library(lib);
    return false;
  }
  library_ = lib;
  descriptor_ = desc;
  return true;
}

void ModuleHandle::close() {
  if (library_ != nullptr) close_library(library_);
  library_ = nullptr;
  descriptor_ = nullptr;
}

const server_record *ModuleHandle::find_server(const char *class_name, const char *server_name) const {
  if (descriptor_ == nullptr) return nullptr;
  for (const server_record *s = descriptor_->servers; !is_terminator(*s); ++s) {
    if (s->class_name != nullptr && s->server_name != nullptr && std::strcmp(s->class_name, class_name) == 0 &&
        std::strcmp(s->server_name, server_name) == 0) {
      return s;
    }
  }
  return nullptr;
}

int count_servers(const module_descriptor *descriptor) {
  if (descriptor == nullptr || descriptor->servers == nullptr) return -1;
  for (int n = 0; n < kMaxServers; ++n) {
    if (is_terminator(descriptor->servers[n])) return n;
  }
  return -1;
}

#if defined(_WIN32)
std::string windows_error_text(unsigned long code, const std::string &subject) {
  char *buffer = nullptr;
  const DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                     FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, code, 0, reinterpret_cast<char *>(&buffer), 0, nullptr);
  std::string text = n > 0 && buffer != nullptr ? std::string(buffer, n) : std::string();
  LocalFree(buffer);
  for (char &c : text) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  const size_t insert = text.find("%1");
  if (insert != std::string::npos) text.replace(insert, 2, subject);
  if (text.empty()) text = "error " + std::to_string(code);
  return text;
}

std::string quote_windows_argument(const std::string &a) {
  if (!a.empty() && a.find_first_of(" \t\"") == std::string::npos) return a;
  std::string q = "\"";
  size_t backslashes = 0;
  for (char c : a) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    q.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    q += c;
    backslashes = 0;
  }
  q.append(backslashes * 2, '\\');
  q += '"';
  return q;
}

void *open_library(const std::string &path, std::string &error) {
  // The full path, so that LoadLibrary takes this very file rather than
  // searching its list of folders for a file of that name.
  std::vector<char> full(MAX_PATH);
  DWORD n = GetFullPathNameA(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  if (n >= full.size()) {
    full.resize(n + 1);
    n = GetFullPathNameA(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  }
  const std::string target = n > 0 && n < full.size() ? std::string(full.data(), n) : path;
  // No message boxes from the system for a file it cannot take.
  const UINT old_mode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  HMODULE lib = LoadLibraryExA(target.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  const DWORD code = GetLastError();
  SetErrorMode(old_mode);
  if (lib == nullptr) error = windows_error_text(code, path);
  return reinterpret_cast<void *>(lib);
}
void *library_symbol(void *lib, const char *name) {
  return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(lib), name));
}
void close_library(void *lib) { FreeLibrary(static_cast<HMODULE>(lib)); }
#else
void *open_library(const std::string &path, std::string &error) {
  // dlopen searches the library path for a name without a slash.
  const std::string target = path.find('/') == std::string::npos ? "./" + path : path;
  dlerror();
  void *lib = dlopen(target.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (lib == nullptr) {
    const char *why = dlerror();
    error = why != nullptr ? why : "unknown error";
  }
  return lib;
}
void *library_symbol(void *lib, const char *name) { return dlsym(lib, name); }
void close_library(void *lib) { dlclose(lib); }
#endif

}  // namespace kalu7::host
