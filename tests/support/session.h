// Runs a real program binary on the headless display with a key script, as a user's
// script would, and reads back what it left: exit status, output, snapshots, pictures.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"

namespace testing_support {

struct SessionResult {
  int exit_status = -1;   // when it exited
  int signal = 0;         // when a signal ended it
  std::string standard_output;
  std::string standard_error;
  std::filesystem::path folder;  // the --save folder

  // The snapshot NAME.txt split into its 25 rows; the last element is the cursor line.
  std::vector<std::string> snapshot(const std::string& name) const {
    std::ifstream in(folder / (name + ".txt"), std::ios::binary);
    EXPECT_TRUE(in) << "no snapshot " << name;
    std::vector<std::string> rows;
    for (std::string line; std::getline(in, line);) rows.push_back(line);
    return rows;
  }
  std::string snapshot_text(const std::string& name) const {
    std::ifstream in(folder / (name + ".txt"), std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }
  bool has_file(const std::string& name) const { return std::filesystem::exists(folder / name); }
};

inline std::string read_all(int fd) {
  std::string out;
  char buffer[4096];
  ssize_t got;
  while ((got = read(fd, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(got));
  return out;
}

// How a command is run: what its standard input is, and a limit on its address space.
struct RunLimits {
  std::string standard_input = "/dev/null";
  std::size_t address_space_bytes = 0;  // 0: no limit
};

// Runs `args` (the binary first) with standard output and error kept in `folder`.
inline SessionResult run_command(std::vector<std::string> args, const std::filesystem::path& folder,
                                 const RunLimits& limits = {}) {
  SessionResult result;
  result.folder = folder;
  const std::filesystem::path out_path = folder / "stdout.log", err_path = folder / "stderr.log";
  const pid_t child = fork();
  if (child == 0) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    FILE* in = std::fopen(limits.standard_input.c_str(), "rb");
    FILE* out = std::fopen(out_path.c_str(), "wb");
    FILE* err = std::fopen(err_path.c_str(), "wb");
    if (!in || !out || !err) _exit(120);
    dup2(fileno(in), 0);
    dup2(fileno(out), 1);
    dup2(fileno(err), 2);
    if (limits.address_space_bytes > 0) {
      const rlimit limit{limits.address_space_bytes, limits.address_space_bytes};
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(122);
    }
    execv(argv[0], argv.data());
    _exit(121);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  std::ifstream o(out_path), e(err_path);
  std::stringstream so, se;
  so << o.rdbuf();
  se << e.rdbuf();
  result.standard_output = so.str();
  result.standard_error = se.str();
  return result;
}

// Runs `binary` with `arguments`; the key script is written to a file and passed with
// --keys unless `script_on_stdin`, when it is standard input. --save points at a fresh folder.
inline SessionResult run_session(const std::string& binary, const std::string& script,
                                 std::vector<std::string> arguments = {"--headless"}, bool script_on_stdin = false,
                                 const std::string& folder_name = "session", bool add_save = true) {
  const std::filesystem::path folder = temp_folder(folder_name);
  const std::filesystem::path keys = folder / "keys.txt";
  std::ofstream(keys, std::ios::binary) << script;
  std::vector<std::string> args = {binary};
  args.insert(args.end(), arguments.begin(), arguments.end());
  if (!script_on_stdin) args.insert(args.end(), {"--keys", keys.string()});
  if (add_save) args.insert(args.end(), {"--save", folder.string()});
  RunLimits limits;
  if (script_on_stdin) limits.standard_input = keys.string();
  return run_command(std::move(args), folder, limits);
}

// A row of a snapshot, cut to columns first..last (1-based), for ASCII rows.
inline std::string columns(const std::string& row, int first, int last) {
  return row.substr(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(last - first + 1));
}

}  // namespace testing_support
