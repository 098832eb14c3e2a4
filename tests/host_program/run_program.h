// Runs a program as a user's shell would and captures what it printed: its
// stdout and stderr apart, or both through one pipe (as `2>&1 | cat` does), so
// that the order of lines across the two streams can be checked.
#ifndef KALU7_TESTS_HOST_PROGRAM_RUN_PROGRAM_H
#define KALU7_TESTS_HOST_PROGRAM_RUN_PROGRAM_H

#include <string>
#include <thread>
#include <vector>

#include "host/module_handle.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace kalu7::testing {

struct Ran {
  int status = -1;   // exit status; -1 when the program did not end normally
  std::string out;   // stdout (with stderr too, when merged)
  std::string err;
};

struct RunOptions {
  std::string cwd;           // empty: the test's own
  bool merge = false;        // stderr into the same pipe as stdout
  bool unprivileged = false; // POSIX, when run as root: run as user "nobody"
};

#if defined(_WIN32)
inline void drain(HANDLE pipe, std::string *into) {
  char buffer[4096];
  DWORD n = 0;
  while (ReadFile(pipe, buffer, sizeof buffer, &n, nullptr) && n > 0) into->append(buffer, n);
}

inline Ran run_program_once(const std::vector<std::string> &args, const RunOptions &options) {
  Ran ran;
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE out_read, out_write, err_read = nullptr, err_write = nullptr;
  CreatePipe(&out_read, &out_write, &inherit, 0);
  SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
  if (!options.merge) {
    CreatePipe(&err_read, &err_write, &inherit, 0);
    SetHandleInformation(err_read, HANDLE_FLAG_INHERIT, 0);
  }
  HANDLE null_in = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = null_in;
  startup.hStdOutput = out_write;
  startup.hStdError = options.merge ? out_write : err_write;
  std::string command;
  for (const std::string &a : args) command += (command.empty() ? "" : " ") + host::quote_windows_argument(a);
  std::vector<char> line(command.begin(), command.end());
  line.push_back('\0');
  PROCESS_INFORMATION process{};
  const BOOL started = CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                      options.cwd.empty() ? nullptr : options.cwd.c_str(), &startup, &process);
  const DWORD start_error = started ? 0 : GetLastError();
  CloseHandle(out_write);
  if (err_write != nullptr) CloseHandle(err_write);
  CloseHandle(null_in);
  if (started) {
    std::thread err_reader;
    if (err_read != nullptr) err_reader = std::thread(drain, err_read, &ran.err);
    drain(out_read, &ran.out);
    if (err_reader.joinable()) err_reader.join();
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    ran.status = static_cast<int>(code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  CloseHandle(out_read);
  if (err_read != nullptr) CloseHandle(err_read);
  if (!started) ran.err = "run_program: CreateProcess failed with error " + std::to_string(start_error) + "\n";
  // Programs of this platform end their lines with CR LF.
  for (std::string *s : {&ran.out, &ran.err}) {
    std::string plain;
    for (size_t i = 0; i < s->size(); ++i) {
      if ((*s)[i] == '\r' && i + 1 < s->size() && (*s)[i + 1] == '\n') continue;
      plain += (*s)[i];
    }
    *s = plain;
  }
  return ran;
}

// Under Wine on a busy machine a process now and then fails to come up:
// CreateProcess fails, or the process ends at once with exit code -1 and no
// output. No program these tests run ends that way on its own (kalu7_host
// exits with 0, 1 or 2; a crash ends with an exception code), so such a run
// is tried again, a few times, before its result counts.
inline Ran run_program(const std::vector<std::string> &args, const RunOptions &options = {}) {
  Ran ran;
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (attempt > 0) Sleep(200);
    ran = run_program_once(args, options);
    const bool no_start = ran.status == -1 && ran.out.empty() &&
                          (ran.err.empty() || ran.err.rfind("run_program: CreateProcess failed", 0) == 0);
    if (!no_start) break;
  }
  return ran;
}
#else
inline Ran run_program(const std::vector<std::string> &args, const RunOptions &options = {}) {
  Ran ran;
  int out_pipe[2], err_pipe[2];
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) return ran;
  const pid_t pid = fork();
  if (pid == 0) {
    const int null_in = open("/dev/null", O_RDONLY);
    dup2(null_in, STDIN_FILENO);
    dup2(out_pipe[1], STDOUT_FILENO);
    dup2(options.merge ? out_pipe[1] : err_pipe[1], STDERR_FILENO);
    close(out_pipe[0]);
    close(err_pipe[0]);
    if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
    if (options.unprivileged && geteuid() == 0) {
      // "nobody": no permission the file's owner did not give to others.
      if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(126);
    }
    std::vector<char *> argv;
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(out_pipe[1]);
  close(err_pipe[1]);
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string *into[2] = {&ran.out, &ran.err};
  int open_count = 2;
  while (open_count > 0) {
    if (poll(fds, 2, -1) < 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        into[i]->append(buffer, static_cast<size_t>(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return ran;
}
#endif

}  // namespace kalu7::testing

#endif
