// The one way the tests run a program binary as a shell would: started with its
// standard input, output and error on files (and, if asked, a limit on its address
// space), then waited for until a deadline, when a program still running is killed and
// the test fails. What comes back is how it ended (its exit status or the signal that
// ended it) and its peak memory.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

struct ProcessFiles {
  std::filesystem::path standard_input = "/dev/null";
  std::filesystem::path standard_output;  // empty: the same file as standard error
  std::filesystem::path standard_error;
  std::size_t address_space_bytes = 0;  // 0: no limit
};

struct ProcessEnd {
  int exit_status = -1;  // when it exited
  int signal = 0;        // when a signal ended it
  long peak_kilobytes = 0;
};

// Starts `args` (the binary first). Returns the child's process number. A child that
// cannot open its files, set its limit or start the binary exits with 120, 122 or 121.
inline pid_t start_process(std::vector<std::string> args, const ProcessFiles& files) {
  const pid_t child = fork();
  if (child == 0) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int in = open(files.standard_input.c_str(), O_RDONLY);
    const int err = open(files.standard_error.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int out = files.standard_output.empty()
                        ? err
                        : open(files.standard_output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) _exit(120);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (files.address_space_bytes > 0) {
      const rlimit limit{files.address_space_bytes, files.address_space_bytes};
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(122);
    }
    execv(argv[0], argv.data());
    _exit(121);
  }
  return child;
}

// Waits for the child, at most `limit`: a child still running then is killed
// (SIGKILL) and the test fails.
inline ProcessEnd wait_for_process(pid_t child, std::chrono::milliseconds limit = std::chrono::seconds(120)) {
  ProcessEnd ended;
  int status = 0;
  rusage usage{};
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (wait4(child, &status, WNOHANG, &usage) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "the program did not end within " << limit.count() << " ms";
      kill(child, SIGKILL);
      wait4(child, &status, 0, &usage);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (WIFEXITED(status)) ended.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) ended.signal = WTERMSIG(status);
  ended.peak_kilobytes = usage.ru_maxrss;
  return ended;
}

// The whole of a file the program wrote ("" when there is none).
inline std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

}  // namespace testing_support
