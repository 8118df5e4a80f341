// Whole sessions of the real biomorph binary on the headless display.
#include <gtest/gtest.h>

#include "golden.h"
#include "png_reading.h"
#include "session.h"

namespace {

using testing_support::columns;
using testing_support::run_session;

// The path comes from the macro BIOMORPH_BIN. Every test here runs that program by itself through
// run_session and judges it by its snapshots, exit status, error text and saved files. In a script
// plain characters are typed keys, a line end is Enter, and braces hold named keys or orders such
// as {snap name}.
const std::string kBiomorph = BIOMORPH_BIN;
// Answers to the three questions and the confirmation that reach the menu.
const std::string kToMenu = "-2\n-2\n4\ny";

// A text row in a snapshot keeps its trailing blanks, so an empty one equals 80 spaces, not an
// empty string.
std::string blank_row() { return std::string(80, ' '); }
// Cuts the row to the length of the expected text, so a failed EXPECT_EQ prints what stood there.
// A row shorter than the text comes back whole and simply compares unequal.
std::string prefix(const std::string& row, const std::string& text) { return row.substr(0, text.size()); }

// Snapshot rows are indexed from 0 while screen positions count from 1: rows[13] is screen row 14.
// The last element is no screen row but the cursor, column first. The hint is 37 characters long
// with its two closing blanks, so the reply starts in column 38.
TEST(BiomorphSession, BannerRowsAndTheCursorAfterIt) {
  // Nothing follows the snapshot, so the input ends at the first question, and that still counts
  // as a normal end with status 0.
  const auto r = run_session(kBiomorph, "{snap banner}");
  EXPECT_EQ(r.exit_status, 0);
  testing_support::expect_text_matches_golden(r.snapshot_text("banner"), "biomorph-banner.txt");
  const auto rows = r.snapshot("banner");
  EXPECT_EQ(rows[0], blank_row());
  EXPECT_EQ(prefix(rows[12], "Where do you want to start the real part? "), "Where do you want to start the real part? ");
  EXPECT_EQ(prefix(rows[13], "Range should be between -20 and +20  "), "Range should be between -20 and +20  ");
  EXPECT_EQ(rows.back(), "cursor 38 14");  // the reply is typed on the hint's row
}

TEST(BiomorphSession, TheBannerLeavesTheCursorRightOfTheBox) {
  // A reply typed at the real-part question goes where the cursor was saved: the
  // question's line ends start from column 62 of row 11, just right of the box.
  const auto r = run_session(kBiomorph, "{snap q}");
  const auto rows = r.snapshot("q");
  // The last 19 of 80 columns are columns 62 to 80. They are counted from the end because box
  // characters take several bytes each in UTF-8, so an offset from the front would not be a
  // column.
  EXPECT_EQ(rows[10].substr(rows[10].size() - 19), std::string(19, ' '));
}

// One reply at a limit. The script must also hold the answers to the questions before the one
// judged, as the program is started afresh for each case.
struct BoundCase {
  const char* name;
  const char* script;          // ends where the answer is judged
  bool accepted;
};

// Judges one reply: accepted when the next question (or the echo) appeared.
void expect_judged(const std::string& binary, const BoundCase& c, int next_row, const std::string& next_text) {
  // next_row counts from 1 as on the screen, hence the 1 taken off for the index. rfind with
  // position 0 only asks whether the row starts with the text. The row must be one that stays
  // without that text after a rejected reply, or the rejected cases would fail.
  SCOPED_TRACE(c.name);
  const auto r = run_session(binary, std::string(c.script) + "{snap after}");
  const auto rows = r.snapshot("after");
  const bool next_shown = rows[static_cast<std::size_t>(next_row - 1)].rfind(next_text, 0) == 0;
  EXPECT_EQ(next_shown, c.accepted) << rows[static_cast<std::size_t>(next_row - 1)];
}

// The limits are wider than the hint's -20 to +20: 20.9 and -20.99 pass, and only from 21 or -21
// on is a reply refused. Text that is no number counts as 0 and passes. 1e400 is beyond the range
// of a double and must be refused too, not taken for 0.
TEST(BiomorphSession, OriginPartsAreAcceptedStrictlyBetweenMinus21And21) {
  const BoundCase real_cases[] = {
      {"-21", "-21\n", false}, {"21", "21\n", false},    {"-20", "-20\n", true},  {"20", "20\n", true},
      {"20.9", "20.9\n", true}, {"-20.99", "-20.99\n", true}, {"empty is 0", "\n", true}, {"abc is 0", "abc\n", true},
      {"1e400", "1e400\n", false}, {"-1e400", "-1e400\n", false},
  };
  for (const BoundCase& c : real_cases) expect_judged(kBiomorph, c, 17, "Where do you want to start the imaginary part?");
  // The leading 0 answers the real part, so the second line is the reply judged. Acceptance shows
  // as the side's hint on row 21.
  const BoundCase imaginary_cases[] = {
      {"-21", "0\n-21\n", false}, {"21", "0\n21\n", false}, {"-20", "0\n-20\n", true}, {"20.9", "0\n20.9\n", true},
  };
  for (const BoundCase& c : imaginary_cases) expect_judged(kBiomorph, c, 21, "Range should be between 0 and 40");
}

// The upper limit is tested on the value as a float. Near 40 floats lie about 0.0000038 apart, so
// 40.000001 becomes exactly 40 and passes, while 1e39 is above the largest float, about 3.4e38. An
// empty reply is 0 here as well, but 0 is no valid side.
TEST(BiomorphSession, TheSideIsAcceptedAbove0UpToAndIncluding40) {
  const BoundCase cases[] = {
      {"40", "0\n0\n40\n", true},       {"0.5", "0\n0\n0.5\n", true},   {"0", "0\n0\n0\n", false},
      {"-5", "0\n0\n-5\n", false},      {"40.5", "0\n0\n40.5\n", false}, {"empty", "0\n0\n\n", false},
      {"40.000001 rounds to 40", "0\n0\n40.000001\n", true}, {"1e39 is too big for a float", "0\n0\n1e39\n", false},
  };
  for (const BoundCase& c : cases) expect_judged(kBiomorph, c, 22, "The origin is       real:");
}

TEST(BiomorphSession, EchoOfTheValuesAndTheConfirmationKeys) {
  // The first reply is empty and must be echoed as 0.000000. The confirmation reads single keys
  // without Enter, so x, F1 and n follow each other directly.
  const auto r = run_session(kBiomorph, "\n-1.5\n40.000001\n{snap echo}x{F1}{snap other}n{snap again}");
  const auto echo = r.snapshot("echo");
  EXPECT_EQ(prefix(echo[21], "The origin is       real: 0.000000  "), "The origin is       real: 0.000000  ");
  EXPECT_EQ(prefix(echo[22], "               imaginary: -1.500000 "), "               imaginary: -1.500000 ");
  EXPECT_EQ(prefix(echo[23], "     range to be graphed: 40.000000 "), "     range to be graphed: 40.000000 ");
  EXPECT_EQ(prefix(echo[24], "Is this ok (y/n) ? "), "Is this ok (y/n) ? ");
  EXPECT_EQ(echo.back(), "cursor 20 25");
  // Keys other than y and n change nothing on the screen and are not echoed.
  EXPECT_EQ(r.snapshot_text("other"), r.snapshot_text("echo"));
  // n starts a new pass below the echo, scrolling at the bottom of the screen.
  const auto again = r.snapshot("again");
  // The confirmation stood on row 25 and now stands on row 22: the new pass scrolled the screen by
  // three lines, for the blank row, the question and its hint.
  EXPECT_EQ(prefix(again[21], "Is this ok (y/n) ? "), "Is this ok (y/n) ? ");
  EXPECT_EQ(again[22], blank_row());
  EXPECT_EQ(prefix(again[23], "Where do you want to start the real part? "), "Where do you want to start the real part? ");
  EXPECT_EQ(prefix(again[24], "Range should be between -20 and +20  "), "Range should be between -20 and +20  ");
  EXPECT_EQ(again.back(), "cursor 38 25");
}

TEST(BiomorphSession, ATabInAReplyIsWhiteSpaceThatEndsTheNumber) {
  // 1 Tab 5 is the number 1; a literal tab in the script is the same key as {Tab}.
  const auto r = run_session(kBiomorph, "1{Tab}5\n-1\t5\n4\n{snap echo}");
  const auto echo = r.snapshot("echo");
  EXPECT_EQ(prefix(echo[21], "The origin is       real: 1.000000  "), "The origin is       real: 1.000000  ");
  EXPECT_EQ(prefix(echo[22], "               imaginary: -1.000000 "), "               imaginary: -1.000000 ");
}

// After a refusal the cursor goes back to column 38 and nothing is cleared. 12345 is out of range,
// and the 3 typed next covers only its first digit, which leaves 32345 on the screen although the
// number read is 3.
TEST(BiomorphSession, ARejectedReplyIsOverwrittenInPlaceNotErased) {
  const auto r = run_session(kBiomorph, "12345\n{snap first}3\n{snap second}");
  const auto first = r.snapshot("first");
  EXPECT_EQ(columns(first[13], 38, 43), "12345 ");
  const auto second = r.snapshot("second");
  // 3 is accepted; the rest of the rejected reply still shows behind it.
  EXPECT_EQ(columns(second[13], 38, 43), "32345 ");
  EXPECT_EQ(prefix(second[16], "Where do you want to start the imaginary part?"), "Where do you want to start the imaginary part?");
}

TEST(BiomorphSession, TheRepeatedQuestionAtTheBottomAppearsAnewBelowTheScrolledCopy) {
  // The n takes effect without Enter, so 99 is already the reply to the new pass's first question.
  const auto r = run_session(kBiomorph, "0\n0\n1\nn99\n{snap rejected}");
  const auto rows = r.snapshot("rejected");
  // After n the real-part question stands on rows 24 and 25; the rejected 99 scrolled
  // up with them and the question is printed again below.
  EXPECT_EQ(prefix(rows[24], "Range should be between -20 and +20  "), "Range should be between -20 and +20  ");
  EXPECT_EQ(prefix(rows[23], "Where do you want to start the real part? "), "Where do you want to start the real part? ");
  // The cursor is back in the reply column of the newly printed hint, ready for another answer.
  EXPECT_EQ(rows.back(), "cursor 38 25");
}

// The menu treats replies as the questions do: 12 is refused, the cursor returns to column 31, and
// 3 then selects the third formula, whose label appears under the picture.
TEST(BiomorphSession, TheMenuAcceptsOneToFiveAndShowsOldReplyEndsBehindNewOnes) {
  const auto r = run_session(kBiomorph, kToMenu + "{snap menu}12\n{snap rejected}3\n{snap picture}");
  const auto menu = r.snapshot("menu");
  EXPECT_EQ(menu[0], blank_row());
  EXPECT_EQ(menu[1], blank_row());
  EXPECT_EQ(prefix(menu[2], " Choose one of the following formulas--"), " Choose one of the following formulas--");
  EXPECT_EQ(prefix(menu[5], " 1.  Z <- Z^3 + C"), " 1.  Z <- Z^3 + C");
  EXPECT_EQ(prefix(menu[13], " 5.  Z <- SIN(Z) + E^Z + C"), " 5.  Z <- SIN(Z) + E^Z + C");
  EXPECT_EQ(prefix(menu[15], "               which choice ? "), "               which choice ? ");
  EXPECT_EQ(menu.back(), "cursor 31 16");
  EXPECT_EQ(columns(r.snapshot("rejected")[15], 31, 33), "12 ");
  const auto picture = r.snapshot("picture");
  // The screen mode is checked first, since the label's position on row 23 is meant for the
  // 40-column screen.
  ASSERT_EQ(picture[0].size(), 40u);  // graphics mode's 40 columns
  EXPECT_EQ(prefix(picture[22], "        Z <- SINH(Z) + Z^2 + C  "), "        Z <- SINH(Z) + Z^2 + C  ");
}

TEST(BiomorphSession, MenuRepliesAcceptedAndRejected) {
  struct Case {
    const char* reply;
    bool accepted;
  };
  // 2.9, 2x and a 4 after blanks pass, so what follows the leading digits does not matter. 65537
  // would turn into the valid choice 1 if it were cut to 16 bits (65537 - 65536 = 1), so its
  // refusal shows that large numbers do not wrap round. An empty reply is refused here.
  const Case cases[] = {{"1", true}, {"5", true}, {"0", false}, {"6", false}, {"-1", false}, {"", false},
                        {"2.9", true}, {"2x", true}, {"   4", true}, {"65537", false}, {"x", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    const auto r = run_session(kBiomorph, kToMenu + c.reply + "\n{snap after}");
    // An accepted choice switches to graphics, whose rows have 40 columns. After a refusal the
    // menu is still there, with a blank first row of 80.
    const bool graphics = r.snapshot("after")[0].size() == 40;
    EXPECT_EQ(graphics, c.accepted);
  }
}

TEST(BiomorphSession, AgainAnswersThatDoAndDoNotStartAnotherCycle) {
  struct Case {
    const char* answer;
    bool another;
  };
  // Only the first character decides, in either case: "Yes please" goes on, while " y" does not
  // because the blank comes first.
  const Case cases[] = {{"y", true},  {"Y", true},  {"yes", true}, {"Yes please", true}, {"n", false},
                        {"N", false}, {"no", false}, {"", false},  {" y", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    // The q leaves the finished picture for the prompt. When the answer starts another cycle, the
    // input ends at the new banner's first question, so the exit status is 0 in all cases.
    const auto r = run_session(kBiomorph, kToMenu + "1\nq{snap prompt}" + c.answer + "\n{snap after}");
    EXPECT_EQ(r.exit_status, 0);
    const auto prompt = r.snapshot("prompt");
    // 29 blanks, 8 characters of prompt and 43 blanks make up the 80 columns, which puts the
    // cursor in column 29 + 8 + 1 = 38.
    EXPECT_EQ(prompt[11], std::string(29, ' ') + "Again ? " + std::string(43, ' '));
    EXPECT_EQ(prompt.back(), "cursor 38 12");
    const auto after = r.snapshot("after");
    // The banner is recognised by the upper left corner of its box at the start of row 2.
    const bool banner_again = after[1].rfind("\u2554", 0) == 0;
    EXPECT_EQ(banner_again, c.another);
    if (!c.another) {
      // Nothing is cleared after the last answer.
      EXPECT_EQ(after[11].substr(29, 8 + std::string(c.answer).size()), std::string("Again ? ") + c.answer);
    }
  }
}

// Compares the whole screen before any reply with the one after a complete cycle, so anything left
// from the picture, the menu or the prompt would show as a difference.
TEST(BiomorphSession, ASecondCycleStartsFromAClearedScreenWithNoDefaults) {
  const auto r = run_session(kBiomorph, "{snap first}" + kToMenu + "1\nqy\n{snap second}\n{snap real}");
  EXPECT_EQ(r.snapshot_text("first"), r.snapshot_text("second"));
  // The empty reply is 0, not the value of the cycle before.
  const auto real = r.snapshot("real");
  EXPECT_EQ(prefix(real[16], "Where do you want to start the imaginary part? "), "Where do you want to start the imaginary part? ");
}

TEST(BiomorphSession, EveryPictureIsSavedWithItsDescription) {
  // Two cycles in one session must give two files with rising numbers. The texts are read from the
  // second, so they have to describe formula 4 and not the first picture's formula.
  const auto r = run_session(kBiomorph, kToMenu + "1\nqy\n" + kToMenu + "4\nqn\n");
  EXPECT_EQ(r.exit_status, 0);
  ASSERT_TRUE(r.has_file("biomorph-0001.png"));
  ASSERT_TRUE(r.has_file("biomorph-0002.png"));
  const auto texts = testing_support::read_png_texts((r.folder / "biomorph-0002.png").string());
  std::map<std::string, std::string> by_key;
  // Looking texts up by keyword makes their order in the file unimportant. A missing keyword reads
  // as an empty string and fails its comparison.
  for (const auto& t : texts) by_key[t.keyword] = t.text;
  EXPECT_EQ(by_key["Software"], "biomorph");
  EXPECT_EQ(by_key["Method"], "Z <- Z^5 + C");
  EXPECT_EQ(by_key["Origin"], "-2 -2");
  EXPECT_EQ(by_key["Side"], "4");
  // A second run into the same folder never replaces a picture.
  const auto first = testing_support::read_png((r.folder / "biomorph-0001.png").string());
  ASSERT_TRUE(first);
  // The golden comparison takes palette indices, but the PNG reader gives RGB values. The lambda,
  // called on the spot, turns them back.
  testing_support::expect_image_matches_golden(
      [&] {
        display::IndexedImage image;
        image.width = first->width;
        image.height = first->height;
        image.palette_rgb = {0x000000, 0x55FFFF, 0xFF55FF, 0xFFFFFF};
        for (std::uint32_t rgb : first->pixels) {
          // The numbers must match the order of palette_rgb above: white is 3, magenta 2, cyan 1,
          // and everything else, black included, 0.
          image.indices.push_back(static_cast<std::uint8_t>(rgb == 0xFFFFFF ? 3 : rgb == 0xFF55FF ? 2 : rgb == 0x55FFFF ? 1 : 0));
        }
        return image;
      }(),
      "biomorph-formula-1.png");
}

TEST(BiomorphSession, AKeyDuringDrawingStopsThePicture) {
  // The picture is 150 pixels wide, so 300 pixels are two full rows. The one q sent then both
  // stops the drawing and leads on to the prompt.
  const auto r = run_session(kBiomorph, kToMenu + "1\n{after-pixels 300}{snap stopped}q{snap prompt}n\n");
  EXPECT_EQ(r.exit_status, 0);
  // The key came during drawing: the picture stands with two rows, and the program went on.
  const auto picture = testing_support::read_png((r.folder / "biomorph-0001.png").string());
  ASSERT_TRUE(picture);
  int painted_rows = 0;
  for (int y = 0; y < 150; ++y) {
    bool any = false;
    // Columns 51 to 200 are the picture's 150 columns, in an image stored row by row with 320
    // pixels to a row. Looking only there keeps anything beside the picture from counting as a
    // painted row.
    for (int x = 51; x <= 200; ++x) any |= picture->pixels[static_cast<std::size_t>(y * 320 + x)] != 0;
    painted_rows += any;
  }
  EXPECT_LE(painted_rows, 2);
  EXPECT_GE(painted_rows, 1);
  EXPECT_EQ(r.snapshot("prompt")[11].substr(29, 8), "Again ? ");
}

TEST(BiomorphSession, TheEndOfTheInputAtAnyQuestionEndsTheProgramCleanly) {
  // Each script stops one step later than the one before: at the three questions, the confirmation
  // (after a key it ignores), the menu, the picture, and the Again prompt with and without a typed
  // answer that lacks its Enter.
  const char* scripts[] = {"", "1\n", "1\n1\n", "1\n1\n1\n", "1\n1\n1\nx", "1\n1\n1\ny", "1\n1\n1\ny1\n",
                           "1\n1\n1\ny1\nq", "1\n1\n1\ny1\nqy"};
  for (const char* script : scripts) {
    SCOPED_TRACE(script);
    const auto r = run_session(kBiomorph, script);
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.standard_error, "");
  }
  // Standard input works as the key script too.
  const auto piped = run_session(kBiomorph, kToMenu + "1\nqn\n", {"--headless"}, true);
  EXPECT_EQ(piped.exit_status, 0);
  EXPECT_TRUE(piped.has_file("biomorph-0001.png"));
}

TEST(BiomorphSession, ALineLongerThan80CharactersKeepsItsFirst80) {
  // 79 blanks and 5 are the first 80 characters; the 9s after them are dropped.
  const auto r = run_session(kBiomorph, std::string(79, ' ') + "5" + std::string(40, '9') + "\n{snap after}");
  const auto rows = r.snapshot("after");
  // The echo wraps onto row 15, so the next question stands on row 18.
  // 43 characters fit on row 14 from column 38, the other 37 end with the 5 on row 15.
  EXPECT_EQ(prefix(rows[14], std::string(36, ' ') + "5 "), std::string(36, ' ') + "5 ");
  // The next question proves that the 9s were dropped from the number and not just from the echo:
  // with them the reply would be far above 21 and refused.
  EXPECT_EQ(prefix(rows[17], "Where do you want to start the imaginary part?"), "Where do you want to start the imaginary part?");
}

TEST(BiomorphSession, CtrlCEndsTheProgramAsByInterruptInTextAndGraphics) {
  // The first script interrupts a question, the second the drawing within its first row of 150
  // pixels. Both items must be std::string, because the loop's list needs a single type.
  for (const std::string& script : {std::string("1{Ctrl-C}"), kToMenu + "1\n{after-pixels 50}{Ctrl-C}"}) {
    const auto r = run_session(kBiomorph, script);
    // The process must be ended by the signal itself, as a shell expects of an interrupted
    // program. An ordinary exit with some status would not pass.
    EXPECT_EQ(r.signal, SIGINT);
  }
}

TEST(BiomorphSession, WithoutGraphicsTheFirstPixelEndsTheProgramWithStatus255) {
  const auto r = run_session(kBiomorph, kToMenu + "1\n{snap never}", {"--headless", "--no-graphics"});
  EXPECT_EQ(r.exit_status, 255);
  EXPECT_NE(r.standard_error.find("BGI Error: Graphics not initialized (use 'initgraph')"), std::string::npos);
  // The labels went to the text screen, then the message, and the program ended
  // there; the snapshot asked for after the last key shows that screen.
  const auto rows = r.snapshot("never");
  // 80 columns show that the screen never left text mode.
  EXPECT_EQ(rows[0].size(), 80u);
  bool message = false;
  // The message may stand on any row, as the labels printed before it decide where it lands, but
  // it must start in the first column.
  for (const auto& row : rows) message |= row.rfind("BGI Error: Graphics not initialized (use 'initgraph')", 0) == 0;
  EXPECT_TRUE(message);
}

// Status 0 goes with a request for information, 2 with a command line that cannot be used. An
// empty in_output or in_error is found in any text, so that stream is then not checked.
TEST(BiomorphCommandLine, HelpVersionAndWrongOptions) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* in_output;
    const char* in_error;
  };
  const Case cases[] = {
      {{"--help"}, 0, "Usage: biomorph [OPTION]...", ""},
      {{"-h"}, 0, "--headless", ""},
      {{"--version"}, 0, "biomorph ", ""},
      {{"--bogus"}, 2, "", "unknown option '--bogus'"},
      {{"extra"}, 2, "", "unexpected argument 'extra'"},
      {{"--headless", "--terminal"}, 2, "", "choose one display"},
      {{"--headless", "--keys"}, 2, "", "needs a value"},
      {{"--keys", "/nonexistent/keys.txt"}, 2, "", "key script /nonexistent/keys.txt: cannot read it"},
      {{"--headless", "--save", "/dev/null"}, 2, "", "/dev/null is not a folder"},
      {{"--headless", "--save", "/dev/null/a/b"}, 2, "", "cannot make the folder /dev/null/a/b"},
  };
  for (const Case& c : cases) {
    // The first argument names the case in a failure, so each case needs at least one.
    SCOPED_TRACE(c.args.front());
    const auto r = run_session(kBiomorph, "", c.args, true, "session", false);
    EXPECT_EQ(r.exit_status, c.status);
    EXPECT_NE(r.standard_output.find(c.in_output), std::string::npos) << r.standard_output;
    EXPECT_NE(r.standard_error.find(c.in_error), std::string::npos) << r.standard_error;
  }
}

TEST(BiomorphCommandLine, AWrongKeyScriptIsReportedBeforeTheProgramStarts) {
  struct Case {
    const char* script;
    const char* error;
  };
  const Case cases[] = {
      {"1\n{Bogus}", "line 2: unknown key name {Bogus}"},
      {"{snap ../escape}", "a snapshot name is"},
      {"{after-pixels x}q", "needs a whole number"},
      {"{unclosed", "write {lbrace}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    const auto r = run_session(kBiomorph, c.script);
    EXPECT_EQ(r.exit_status, 2);
    EXPECT_NE(r.standard_error.find(c.error), std::string::npos) << r.standard_error;
  }
}

}  // namespace
