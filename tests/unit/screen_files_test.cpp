/*
 * Saves graphics screens as numbered PNG files and turns a text screen into text, then reads the
 * results back to compare them. Each test builds its own Harness, whose machine supplies the
 * screen or grid given to the code under test.
 */
#include "display/screen_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "png_reading.h"
#include "harness.h"

namespace {

TEST(PictureSaver, NumbersInOrderAndNeverReplacesAFile) {
  const auto folder = testing_support::temp_folder("pictures");
  // Number 1 is taken before the saver exists, so the first save has to move on to 0002.
  std::ofstream(folder / "biomorph-0001.png") << "someone else's file";
  testing_support::Harness h;
  std::int16_t driver = 1, mode = 1;
  pc::initgraph(&driver, &mode, "");
  pc::putpixel(10, 20, 2);
  display::PictureSaver saver(folder.string(), "biomorph");
  const plot::PictureInfo info{"biomorph", "Z <- Z^3 + C", -2, -2, 4, {}, 1};
  std::string error;
  EXPECT_EQ(saver.save(info, h.machine().graphics_screen(), error), (folder / "biomorph-0002.png").string());
  EXPECT_EQ(saver.save(info, h.machine().graphics_screen(), error), (folder / "biomorph-0003.png").string());
  std::ifstream kept(folder / "biomorph-0001.png");
  std::string text;
  std::getline(kept, text);
  EXPECT_EQ(text, "someone else's file");
  const auto picture = testing_support::read_png((folder / "biomorph-0002.png").string());
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->width, 320);
  EXPECT_EQ(picture->height, 200);
  // Rows are 320 pixels wide, so x 10, y 20 is at index 20 * 320 + 10 = 6410.
  EXPECT_EQ(picture->pixels[20 * 320 + 10], 0xFF55FFu);
  EXPECT_EQ(picture->pixels[0], 0x000000u);
}

TEST(PictureSaver, AFolderThatCannotBeWrittenIsAnError) {
  testing_support::Harness h;
  display::PictureSaver saver("/nonexistent-folder", "biomorph");
  std::string error;
  // A failed save returns an empty path; the reason, with the full file name tried, is in error.
  EXPECT_EQ(saver.save({"biomorph", "x", 0, 0, 1, {}}, h.machine().graphics_screen(), error), "");
  EXPECT_NE(error.find("/nonexistent-folder/biomorph-0001.png"), std::string::npos) << error;
}

TEST(Snapshot, TextScreenAsUnicodeRowsThenTheCursor) {
  testing_support::Harness h;
  pc::printf("\xC9\xCD\xBB\n\x01");
  const std::string text = display::grid_text(h.machine().active_grid());
  // Three box characters and 77 blanks make a full row of 80 columns.
  EXPECT_EQ(text.substr(0, text.find('\n')), "\u2554\u2550\u2557" + std::string(77, ' '));
  EXPECT_EQ(text.rfind("\u263A", text.find('\n') + 1), text.find('\n') + 1);
  EXPECT_EQ(text.substr(text.rfind("cursor")), "cursor 2 2\n");
  std::size_t rows = 0;
  for (char c : text) rows += c == '\n';
  // 25 screen rows and the cursor line each end in a line feed.
  EXPECT_EQ(rows, 26u);
}

}  // namespace
