// The real binary against input that is hostile or broken: key scripts that cannot be
// read, that are huge, that carry terminal controls into messages.
#include <gtest/gtest.h>

#include <algorithm>

#include <fstream>

#include "session.h"

namespace {

using testing_support::run_command;
using testing_support::run_session;
using testing_support::RunLimits;
using testing_support::temp_folder;

const std::string kBiomorph = BIOMORPH_BIN;

bool has_control_bytes(const std::string& text) {
  for (char c : text) {
    if ((static_cast<unsigned char>(c) < 0x20 && c != '\n') || c == 0x7F) return true;
  }
  return false;
}

TEST(KeyScriptReading, AScriptThatCannotBeReadIsNamedWithTheReason) {
  struct Case {
    std::vector<std::string> args;
    std::string standard_input;
    const char* error;
  };
  const Case cases[] = {
      {{"--keys", "/etc"}, "/dev/null", "key script /etc: cannot read it: Is a directory"},
      {{"--keys", "/proc/self/mem"}, "/dev/null", "key script /proc/self/mem: cannot read it: Input/output error"},
      {{"--keys", "/nonexistent/keys"}, "/dev/null", "key script /nonexistent/keys: cannot read it: No such file or directory"},
      // A folder as standard input: reading it fails, which is no empty script.
      {{"--headless"}, "/etc", "key script (standard input): cannot read it: Is a directory"},
      {{"--keys", "-"}, "/etc", "key script (standard input): cannot read it: Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back() + " < " + c.standard_input);
    std::vector<std::string> args = {kBiomorph};
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunLimits limits;
    limits.standard_input = c.standard_input;
    const auto r = run_command(args, temp_folder("unreadable"), limits);
    EXPECT_EQ(r.exit_status, 2);
    EXPECT_EQ(r.signal, 0);
    // Messages are broken between words to fit 80 columns.
    std::string one_line = r.standard_error;
    std::replace(one_line.begin(), one_line.end(), '\n', ' ');
    EXPECT_NE(one_line.find(c.error), std::string::npos) << r.standard_error;
  }
}

TEST(KeyScriptReading, DashIsStandardInput) {
  const auto folder = temp_folder("dash");
  std::ofstream(folder / "keys.txt") << "-2\n-2\n4\ny1\nqn\n";
  RunLimits limits;
  limits.standard_input = (folder / "keys.txt").string();
  const auto r = run_command({kBiomorph, "--keys", "-", "--save", folder.string()}, folder, limits);
  EXPECT_EQ(r.exit_status, 0) << r.standard_error;
  EXPECT_TRUE(r.has_file("biomorph-0001.png"));
}

TEST(Messages, BytesFromTheInputThatATerminalWouldObeyAreShownEscaped) {
  struct Case {
    std::string script;
    const char* error;
  };
  const Case cases[] = {
      {"{\x1b[2J \x1b]0;title \a}", "unknown key name {\\x1b[2J \\x1b]0;title \\x07}"},
      {"{snap a\x9b" "b}", "a snapshot name is"},
      {"{F\xc2\x9b" "1}", "unknown key name {F\\xc2\\x9b1}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    const auto r = run_session(kBiomorph, c.script);
    EXPECT_EQ(r.exit_status, 2);
    EXPECT_NE(r.standard_error.find(c.error), std::string::npos) << r.standard_error;
    EXPECT_FALSE(has_control_bytes(r.standard_error)) << r.standard_error;
  }
  // A file name from the command line is outside input too.
  const auto r = run_session(kBiomorph, "", {"--headless", "--keys", "/nonexistent/\x1b[31mred"}, true);
  EXPECT_NE(r.standard_error.find("/nonexistent/\\x1b[31mred"), std::string::npos) << r.standard_error;
  EXPECT_FALSE(has_control_bytes(r.standard_error)) << r.standard_error;
}

#if !BIOMORPH_SANITIZED  // AddressSanitizer needs more address space than any limit here allows
TEST(KeyScriptReading, ALongScriptIsHeldInASmallMultipleOfItsSize) {
  // 40 MB on one line: {Bksp} after {Bksp}, every one a key for the first question.
  const auto folder = temp_folder("long");
  {
    std::ofstream keys(folder / "keys.txt", std::ios::binary);
    const std::string block = [] {
      std::string b;
      for (int i = 0; i < 1 << 16; ++i) b += "{Bksp}";
      return b;
    }();
    for (int i = 0; i < 100; ++i) keys << block;
  }
  RunLimits limits;
  limits.address_space_bytes = std::size_t{600} << 20;
  const auto r = run_command({kBiomorph, "--keys", (folder / "keys.txt").string()}, folder, limits);
  EXPECT_EQ(r.exit_status, 0) << r.standard_error;
  EXPECT_EQ(r.signal, 0);
}

TEST(KeyScriptReading, RunningOutOfMemoryIsAMessageAndStatus1) {
  // /dev/zero never ends, so reading it meets the limit.
  RunLimits limits;
  limits.address_space_bytes = std::size_t{400} << 20;
  const auto r = run_command({kBiomorph, "--keys", "/dev/zero"}, temp_folder("zero"), limits);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_NE(r.standard_error.find("key script /dev/zero: not enough memory to read it"), std::string::npos)
      << r.standard_error;
}
#endif

}  // namespace
