// Opening a module file the way the host application does: load the library,
// find its descriptor, check the header words, walk the server list.
#ifndef KALU7_HOST_MODULE_HANDLE_H
#define KALU7_HOST_MODULE_HANDLE_H

#include <string>

#include "gifloader/host_api.h"

namespace kalu7::host {

class ModuleHandle {
 public:
  ModuleHandle() = default;
  ~ModuleHandle();
  ModuleHandle(const ModuleHandle &) = delete;
  ModuleHandle &operator=(const ModuleHandle &) = delete;
  ModuleHandle(ModuleHandle &&other) noexcept;
  ModuleHandle &operator=(ModuleHandle &&other) noexcept;

  // Loads the module file at `path`. On failure returns false and leaves a
  // one-line reason in error(); the handle then holds nothing.
  bool open(const std::string &path);
  void close();

  bool is_open() const { return library_ != nullptr; }
  const module_descriptor *descriptor() const { return descriptor_; }
  const std::string &error() const { return error_; }

  // The first server of the given class and name, or null.
  const server_record *find_server(const char *class_name, const char *server_name) const;

 private:
  void *library_ = nullptr;
  const module_descriptor *descriptor_ = nullptr;
  std::string error_;
};

// Counts the entries of a server list up to its all-null terminator; -1
// when there is no list or it does not end within 4096 entries.
int count_servers(const module_descriptor *descriptor);

// The platform's dynamic loader. open_library loads exactly the file named:
// a name without a directory part means the file in the current directory,
// never one found on the library search path. Every symbol is resolved at
// once (RTLD_NOW; LoadLibrary always does). On failure it returns null and
// leaves the system's own message (dlerror, or FormatMessage's text) in
// `error`.
void *open_library(const std::string &path, std::string &error);
void *library_symbol(void *library, const char *name);
void close_library(void *library);

#if defined(_WIN32)
// Windows' own text for an error code (FormatMessage), on one line; a text
// that names its subject as %1 gets `subject` there.
std::string windows_error_text(unsigned long code, const std::string &subject);

// One argument quoted for a Windows command line, so that the C runtime of
// the started program splits it back into the same text.
std::string quote_windows_argument(const std::string &argument);
#endif

}  // namespace kalu7::host

#endif
