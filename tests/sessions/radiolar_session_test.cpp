// Whole sessions of the real radiolar binary on the headless display.
#include <gtest/gtest.h>

#include "golden.h"
#include "png_reading.h"
#include "session.h"

namespace {

using testing_support::columns;
using testing_support::run_session;

// Both constants feed run_session: the first is the program to start, the second the keys that
// answer its opening questions (real part -2, imaginary part -2, side 4, then y), after which the
// colouring menu is up. The y carries no Enter, so a script that goes on from here begins with the
// menu's own answer, such as "2\n".
const std::string kRadiolar = RADIOLAR_BIN;
const std::string kToMenu = "-2\n-2\n4\ny";

// Counts bytes, not characters: a three-byte border character is compared whole. A row shorter
// than the text comes back as it is, so the comparison fails without an exception.
std::string prefix(const std::string& row, const std::string& text) { return row.substr(0, text.size()); }

TEST(RadiolarSession, BannerOfNineLines) {
  const auto r = run_session(kRadiolar, "{snap banner}");
  EXPECT_EQ(r.exit_status, 0);
  testing_support::expect_text_matches_golden(r.snapshot_text("banner"), "radiolar-banner.txt");
  const auto rows = r.snapshot("banner");
  EXPECT_EQ(prefix(rows[9], "\u255A"), "\u255A");  // the bottom border on row 10
  EXPECT_EQ(prefix(rows[11], "Where do you want to start the real part? "), "Where do you want to start the real part? ");
  EXPECT_EQ(prefix(rows[12], "Range should be between -10 and +10  "), "Range should be between -10 and +10  ");
  // The last entry of a snapshot is the cursor, column before row. The hint on row 13 is 37
  // characters long with its two trailing spaces, so the cursor waits at column 38.
  EXPECT_EQ(rows.back(), "cursor 38 13");
}

// Acceptance is judged by what follows: the next question, hint or echo stands at its row only
// once the value has been taken. For the origin the limits lie beyond the hint's -10 and +10,
// since -10.9 and 10.5 pass while -11 and 11 do not; for the side, 20 passes and 20.5 does not.
TEST(RadiolarSession, RejectedAndAcceptedValuesAtEachBound) {
  struct Case {
    const char* name;
    std::string script;
    int next_row;
    const char* next_text;
    bool accepted;
  };
  // Named strings, because the cases keep bare pointers into them, which stay good only while
  // these live.
  const std::string imaginary = "Where do you want to start the imaginary part?";
  const std::string side_hint = "Range should be between 0 and 20";
  const std::string echo = "The origin is       real:";
  const Case cases[] = {
      {"real -11", "-11\n", 16, imaginary.c_str(), false},  {"real 11", "11\n", 16, imaginary.c_str(), false},
      {"real -10.9", "-10.9\n", 16, imaginary.c_str(), true}, {"real 10.5", "10.5\n", 16, imaginary.c_str(), true},
      {"imaginary -11", "0\n-11\n", 20, side_hint.c_str(), false}, {"imaginary 11", "0\n11\n", 20, side_hint.c_str(), false},
      {"imaginary -10", "0\n-10\n", 20, side_hint.c_str(), true}, {"imaginary 10.5", "0\n10.5\n", 20, side_hint.c_str(), true},
      {"side 0", "0\n0\n0\n", 22, echo.c_str(), false},        {"side 20.5", "0\n0\n20.5\n", 22, echo.c_str(), false},
      {"side 20", "0\n0\n20\n", 22, echo.c_str(), true},       {"side 0.01", "0\n0\n0.01\n", 22, echo.c_str(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = run_session(kRadiolar, c.script + "{snap after}");
    const auto rows = r.snapshot("after");
    // next_row counts from 1 as the screen does, the snapshot from 0: row 16 is entry 15.
    const std::string& row = rows[static_cast<std::size_t>(c.next_row - 1)];
    EXPECT_EQ(prefix(row, c.next_text) == c.next_text, c.accepted) << row;
  }
}

TEST(RadiolarSession, TheColouringMenu) {
  // One session takes all four snapshots, so their order matters: 4 and 0 must each leave the menu
  // waiting for the 2 that starts the picture.
  const auto r = run_session(kRadiolar, kToMenu + "{snap menu}4\n{snap rejected}0\n{snap zero}2\n{snap picture}");
  const auto menu = r.snapshot("menu");
  EXPECT_EQ(prefix(menu[2], " The appearance of the radiolarian is markedly influenced by the choice"),
            " The appearance of the radiolarian is markedly influenced by the choice");
  // The tab of line 8 moves its text to column 9.
  EXPECT_EQ(prefix(menu[9], "        the entire complex number converges"), "        the entire complex number converges");
  EXPECT_EQ(prefix(menu[11], " 3.  Use the modulus function to determine color."),
            " 3.  Use the modulus function to determine color.");
  EXPECT_EQ(prefix(menu[13], "               which choice ? "), "               which choice ? ");
  // The prompt is 15 spaces and 15 characters, which puts the cursor at column 31.
  EXPECT_EQ(menu.back(), "cursor 31 14");
  EXPECT_EQ(columns(r.snapshot("rejected")[13], 31, 32), "4 ");
  EXPECT_EQ(r.snapshot("zero")[0].size(), 80u);  // 0 is rejected too: still the text screen
  const auto picture = r.snapshot("picture");
  // These rows are 40 columns wide, against 80 in the text screen.
  EXPECT_EQ(picture[22], "  color  Z <- Z^3 + C     by            ");
  EXPECT_EQ(picture[23], "         escape of whole                ");
}

TEST(RadiolarSession, APictureInEachMethod) {
  for (int method = 1; method <= 3; ++method) {
    SCOPED_TRACE(method);
    const auto r = run_session(kRadiolar, kToMenu + std::to_string(method) + "\nqn\n");
    // The picture is read from the session's own folder, after q and n have ended the program.
    EXPECT_EQ(r.exit_status, 0);
    const auto saved = testing_support::read_png((r.folder / "radiolar-0001.png").string());
    ASSERT_TRUE(saved);
    const auto golden = testing_support::read_png(testing_support::golden_path("radiolar-method-" + std::to_string(method) + ".png").string());
    ASSERT_TRUE(golden);
    EXPECT_EQ(saved->pixels, golden->pixels);
    const auto texts = testing_support::read_png_texts((r.folder / "radiolar-0001.png").string());
    bool named = false;
    // One non-empty Method entry is enough; its wording is left open.
    for (const auto& t : texts) named |= t.keyword == "Method" && !t.text.empty();
    EXPECT_TRUE(named);
  }
}

TEST(RadiolarSession, EndOfInputAndTheBreakKey) {
  // The script runs dry after two of the three numbers, and that counts as a normal end.
  EXPECT_EQ(run_session(kRadiolar, "1\n1\n").exit_status, 0);
  // The break key has to end the process by the signal itself, not by an exit status.
  EXPECT_EQ(run_session(kRadiolar, kToMenu + "3\n{after-pixels 5}{Ctrl-C}").signal, SIGINT);
  EXPECT_EQ(run_session(kRadiolar, "", {"--bogus"}, true, "session", false).exit_status, 2);
}

}  // namespace
