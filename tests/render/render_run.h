// Runs a program binary with a command line, as a shell would, and reports how it
// ended, what it wrote on standard error and its peak memory.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace render_testing {

struct Ended {
  int exit_status = -1;  // when it exited
  int signal = 0;        // when a signal ended it
  std::string standard_error;
  long peak_kilobytes = 0;
};

// Starts `binary` with `arguments`, standard input from /dev/null, standard error
// into `error_file`. Returns the child's process number.
inline pid_t start(const std::string& binary, const std::vector<std::string>& arguments,
                   const std::filesystem::path& error_file) {
  std::vector<std::string> args = {binary};
  args.insert(args.end(), arguments.begin(), arguments.end());
  const pid_t child = fork();
  if (child == 0) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int in = open("/dev/null", O_RDONLY);
    const int err = open(error_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || err < 0) _exit(120);
    dup2(in, 0);
    dup2(err, 1);
    dup2(err, 2);
    execv(argv[0], argv.data());
    _exit(121);
  }
  return child;
}

// Waits for the child, at most `limit`; a child still running then is killed.
inline Ended finish(pid_t child, const std::filesystem::path& error_file,
                    std::chrono::seconds limit = std::chrono::seconds(120)) {
  Ended ended;
  int status = 0;
  rusage usage{};
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (wait4(child, &status, WNOHANG, &usage) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "the program did not end in time";
      kill(child, SIGKILL);
      wait4(child, &status, 0, &usage);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (WIFEXITED(status)) ended.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) ended.signal = WTERMSIG(status);
  ended.peak_kilobytes = usage.ru_maxrss;
  std::ifstream in(error_file);
  std::stringstream all;
  all << in.rdbuf();
  ended.standard_error = all.str();
  return ended;
}

// Runs to the end; standard error goes to `logs`/stderr.log.
inline Ended run(const std::string& binary, const std::vector<std::string>& arguments,
                 const std::filesystem::path& logs) {
  const std::filesystem::path error_file = logs / "stderr.log";
  return finish(start(binary, arguments, error_file), error_file);
}

// Waits until `ready` holds, looking every few milliseconds, at most `limit`; whether it holds.
inline bool wait_until(const std::function<bool()>& ready, std::chrono::seconds limit = std::chrono::seconds(30)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!ready()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// What a program started on a pseudo-terminal (its master side, `terminal`) shows
// there until it ends, for at most `limit`; the terminal is closed then.
inline std::string read_terminal(int terminal, std::chrono::seconds limit = std::chrono::seconds(60)) {
  std::string shown;
  char buffer[4096];
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd ready{terminal, POLLIN, 0};
    if (poll(&ready, 1, 100) <= 0) continue;
    const ssize_t got = read(terminal, buffer, sizeof buffer);  // ends with EIO when the child has gone
    if (got <= 0) break;
    shown.append(buffer, static_cast<std::size_t>(got));
  }
  close(terminal);
  return shown;
}

// The names of the files in `folder`.
inline std::vector<std::string> files_in(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  return names;
}

}  // namespace render_testing
