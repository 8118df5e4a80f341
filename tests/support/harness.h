// An emulated PC on the headless display, driven by a key script, bound as the
// console of the code under test for the lifetime of the harness.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "display/headless/headless_display.h"
#include "display/screen_files.h"
#include "pc/console.h"

namespace testing_support {

inline keys::KeyScript parse_or_fail(const std::string& script) {
  std::string error;
  std::optional<keys::KeyScript> parsed = keys::KeyScript::parse(script, error);
  EXPECT_TRUE(parsed) << error;
  return parsed ? std::move(*parsed) : keys::KeyScript();
}

template <class Display = display::HeadlessDisplay>
class BasicHarness {
 public:
  explicit BasicHarness(const std::string& script = "", display::HeadlessOptions options = {})
      : m_display(parse_or_fail(script), std::move(options)), m_machine(m_display) {
    pc::bind(&m_machine);
  }
  ~BasicHarness() { pc::bind(nullptr); }
  pc::Machine& machine() { return m_machine; }
  Display& display() { return m_display; }

  // Row `row` (1-based) of the grid of the mode in force, as UTF-8.
  std::string row(int row) const {
    std::string text = display::grid_text(m_machine.active_grid());
    std::size_t start = 0;
    for (int r = 1; r < row; ++r) start = text.find('\n', start) + 1;
    return text.substr(start, text.find('\n', start) - start);
  }
  // Columns `first` to `last` of a row, for grids of plain ASCII.
  std::string cells(int row, int first, int last) const {
    std::string out;
    for (int c = first; c <= last; ++c) out.push_back(static_cast<char>(m_machine.active_grid().at(c, row)));
    return out;
  }
  int painted_pixels() const {
    int count = 0;
    const auto& screen = m_machine.graphics_screen();
    for (int y = 0; y < 150; ++y) {
      for (int x = 51; x <= 200; ++x) count += screen.pixel(x, y) != 0;
    }
    return count;
  }

 private:
  Display m_display;
  pc::Machine m_machine;
};

using Harness = BasicHarness<>;

// The temporary folders of this run; they are removed at exit when every test passed,
// and kept for a look otherwise.
struct TemporaryFolders {
  std::vector<std::filesystem::path> folders;
  ~TemporaryFolders() {
    if (!::testing::UnitTest::GetInstance()->Passed()) return;
    std::error_code ignored;
    for (const auto& folder : folders) std::filesystem::remove_all(folder, ignored);
  }
};

// A fresh temporary folder for one test.
inline std::filesystem::path temp_folder(const std::string& name) {
  static TemporaryFolders made;
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // The process number keeps two runs of the same test (two builds at once) apart.
  std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                 ("biomorph-test-" + std::to_string(getpid()) + "-" + info->test_suite_name() + "-" +
                                  info->name() + "-" + name);
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  made.folders.push_back(folder);
  return folder;
}

}  // namespace testing_support
