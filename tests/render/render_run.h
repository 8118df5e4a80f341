// Runs a program binary with a command line, as a shell would (through the tests' one
// process runner), and reports how it ended, what it wrote on standard error and its
// peak memory.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "process.h"

namespace render_testing {

struct Ended {
  int exit_status = -1;  // when it exited
  int signal = 0;        // when a signal ended it
  std::string standard_error;
  long peak_kilobytes = 0;
};

// Starts `binary` with `arguments`, standard input from /dev/null, standard output and
// error into `error_file`. Returns the child's process number.
inline pid_t start(const std::string& binary, const std::vector<std::string>& arguments,
                   const std::filesystem::path& error_file) {
  std::vector<std::string> args = {binary};
  args.insert(args.end(), arguments.begin(), arguments.end());
  testing_support::ProcessFiles files;
  files.standard_error = error_file;
  return testing_support::start_process(std::move(args), files);
}

// Waits for the child, at most `limit`; a child still running then is killed.
inline Ended finish(pid_t child, const std::filesystem::path& error_file,
                    std::chrono::seconds limit = std::chrono::seconds(120)) {
  const testing_support::ProcessEnd end = testing_support::wait_for_process(child, limit);
  return {end.exit_status, end.signal, testing_support::file_text(error_file), end.peak_kilobytes};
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
