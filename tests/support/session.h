// Runs a real program binary on the headless display with a key script, as a user's
// script would, and reads back what it left: exit status, output, snapshots, pictures.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"
#include "process.h"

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
  ProcessFiles files;
  files.standard_input = limits.standard_input;
  files.standard_output = folder / "stdout.log";
  files.standard_error = folder / "stderr.log";
  files.address_space_bytes = limits.address_space_bytes;
  const ProcessEnd ended = wait_for_process(start_process(std::move(args), files));
  result.exit_status = ended.exit_status;
  result.signal = ended.signal;
  result.standard_output = file_text(files.standard_output);
  result.standard_error = file_text(files.standard_error);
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
