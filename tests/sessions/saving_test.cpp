// The real binary writing its files where writing fails or would be turned aside: a
// full disk, symbolic links at the names it writes.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "session.h"

namespace {

namespace fs = std::filesystem;
using testing_support::run_session;
using testing_support::temp_folder;

const std::string kBiomorph = BIOMORPH_BIN;
const std::string kTwoPictures = "-2\n-2\n4\ny1\n{snap s}qy\n-2\n-2\n4\ny1\nqn\n{snap last}";

std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int count_of(const std::string& text, const std::string& part) {
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// A small file system mounted for the test, filled to the brim: root only.
class FullDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
    m_folder = temp_folder("full");
    if (::mount("tmpfs", m_folder.c_str(), "tmpfs", 0, "size=64k") != 0) GTEST_SKIP() << "cannot mount a tmpfs";
    m_mounted = true;
    std::ofstream(m_folder / "s.txt") << "an earlier snapshot";
    // Filled until the file system takes no more.
    std::ofstream filler(m_folder / "filler", std::ios::binary);
    const std::string block(4096, 'f');
    for (int i = 0; i < 64 && filler.write(block.data(), block.size()); ++i) filler.flush();
  }
  void TearDown() override {
    if (m_mounted) ::umount(m_folder.c_str());
  }
  fs::path m_folder;
  bool m_mounted = false;
};

TEST_F(FullDisk, AFailedSaveLeavesNoFileDamagesNothingAndTheSessionGoesOn) {
  const auto r = run_session(kBiomorph, kTwoPictures, {"--headless", "--save", m_folder.string()}, true, "full-run",
                             false);
  EXPECT_EQ(r.exit_status, 1);
  // Each failure is said once, with the system's reason; the session went on to the
  // second picture and its end.
  EXPECT_EQ(count_of(r.standard_error, "cannot save the picture: "), 2) << r.standard_error;
  EXPECT_NE(r.standard_error.find("No space left on device"), std::string::npos) << r.standard_error;
  EXPECT_NE(r.standard_error.find("last.txt"), std::string::npos) << r.standard_error;
  for (const auto& entry : fs::directory_iterator(m_folder)) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "filler" || name == "s.txt") << "left behind: " << name;
  }
  EXPECT_EQ(contents(m_folder / "s.txt"), "an earlier snapshot");

  // With room again, the first picture gets the first number: none was claimed before.
  fs::remove(m_folder / "filler");
  const auto again = run_session(kBiomorph, kTwoPictures, {"--headless", "--save", m_folder.string()}, true, "full-run",
                                 false);
  EXPECT_EQ(again.exit_status, 0) << again.standard_error;
  EXPECT_TRUE(fs::exists(m_folder / "biomorph-0001.png"));
  EXPECT_TRUE(fs::exists(m_folder / "biomorph-0002.png"));
}

TEST(Saving, NothingIsWrittenThroughASymbolicLink) {
  const auto outside = temp_folder("outside");
  const auto folder = temp_folder("links");
  std::ofstream(outside / "victim") << "not to be touched";
  fs::create_symlink(outside / "victim", folder / "s.txt");
  fs::create_symlink(outside / "victim", folder / "s.png");
  fs::create_symlink(outside / "new-file", folder / "biomorph-0001.png");  // dangling
  const auto r = run_session(kBiomorph, "-2\n-2\n4\ny1\n{snap s}qn\n", {"--headless", "--save", folder.string()},
                             true, "links-run", false);
  EXPECT_EQ(r.exit_status, 0) << r.standard_error;
  EXPECT_EQ(contents(outside / "victim"), "not to be touched");
  EXPECT_FALSE(fs::exists(outside / "new-file"));
  // The snapshot replaced the links by files of its own; the picture numbered past the link.
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder / "s.txt")));
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder / "s.png")));
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder / "biomorph-0001.png")));
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder / "biomorph-0002.png")));
}

TEST(Saving, TheFolderIsMadeWithTheFoldersAboveIt) {
  const auto base = temp_folder("nested");
  const fs::path folder = base / "a" / "b" / "c";
  const auto r = run_session(kBiomorph, "-2\n-2\n4\ny1\nqn\n", {"--headless", "--save", folder.string()}, true,
                             "nested-run", false);
  EXPECT_EQ(r.exit_status, 0) << r.standard_error;
  EXPECT_TRUE(fs::is_regular_file(folder / "biomorph-0001.png"));
}

}  // namespace
