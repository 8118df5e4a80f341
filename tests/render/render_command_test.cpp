// The real binaries' --render, end to end: the exact picture against the picture the
// program saves, the file's text chunks, bad command lines, files never replaced or
// left half written, Ctrl-C, the progress bar and memory that does not grow with height.
#include <gtest/gtest.h>
#include <pty.h>

#include <filesystem>
#include <string>
#include <vector>

#include "png_reading.h"
#include "harness.h"
#include "render_run.h"
#include "session.h"

namespace {

using render_testing::Ended;
using render_testing::files_in;
using render_testing::run;
using testing_support::temp_folder;

// These std::string copies are for calls to run that always use the same program. The tables keep
// the macros, because their members are plain const char*.
const std::string kBiomorph = BIOMORPH_BIN;
const std::string kRadiolar = RADIOLAR_BIN;

// Returns the text of the first chunk with this keyword. When there is no such chunk it returns
// "(none)", so a failed comparison shows plainly that the chunk is missing.
std::string text_chunk(const std::vector<files::PngText>& texts, const std::string& keyword) {
  for (const auto& text : texts) {
    if (text.keyword == keyword) return text.text;
  }
  return "(none)";
}

// The numbers stay as text so that the same characters go to the program's prompts and to the
// command line. A conversion in the test could otherwise round one side and not the other.
struct Region {
  const char* binary;
  const char* option;  // --formula or --method
  int choice;
  const char* re;
  const char* im;
  const char* side;
};

// Regions with edges in view, and sides whose single-precision increment is inexact.
const Region kRegions[] = {
    {BIOMORPH_BIN, "--formula", 1, "-2", "-2", "4"},       {BIOMORPH_BIN, "--formula", 2, "-1.3", "-0.7", "2.9"},
    {BIOMORPH_BIN, "--formula", 3, "-3.1", "-2.05", "5.3"}, {BIOMORPH_BIN, "--formula", 4, "-1.5", "-1.2", "2.7"},
    {BIOMORPH_BIN, "--formula", 5, "-4", "-3", "6.1"},      {RADIOLAR_BIN, "--method", 1, "-1.6", "-1.4", "3.1"},
    {RADIOLAR_BIN, "--method", 2, "-1.6", "-1.4", "3.1"},   {RADIOLAR_BIN, "--method", 3, "-0.9", "-0.35", "0.7"},
};

// Each region is drawn twice: once by feeding keystrokes to the program and reading the picture it
// saves, once by --render with --exact. The two files must then agree in pixels and in the text
// chunks they share. The ASSERT lines end the whole test, so regions after a failing one are not
// tried.
TEST(RenderCommand, ExactAt150IsThePictureTheProgramSaves) {
  for (const Region& region : kRegions) {
    const std::string label = std::string(region.binary) + " " + region.option + " " + std::to_string(region.choice);
    SCOPED_TRACE(label);
    // The answers in the order the program reads them, one to a line. For the first region the
    // script is "-2", "-2", "4", "y1", "qn".
    const std::string script =
        std::string(region.re) + "\n" + region.im + "\n" + region.side + "\ny" + std::to_string(region.choice) + "\nqn\n";
    const auto session = testing_support::run_session(region.binary, script);
    ASSERT_EQ(session.exit_status, 0) << session.standard_error;
    // The saved picture is named after the program, so the directory is stripped from the binary's
    // path to build that name.
    const std::string program = std::filesystem::path(region.binary).filename();
    const auto saved = testing_support::read_png((session.folder / (program + "-0001.png")).string());
    ASSERT_TRUE(saved);

    const auto folder = temp_folder("out");
    const auto logs = temp_folder("logs");
    const std::string file = (folder / "exact.png").string();
    // The corner goes in as one argument, such as "-2,-2", and a single number for --size asks for
    // a square: "150" is 150x150.
    const Ended ended = run(region.binary,
                            {"--render", file, region.option, std::to_string(region.choice), "--origin",
                             std::string(region.re) + "," + region.im, "--side", region.side, "--exact", "--size", "150"},
                            logs);
    ASSERT_EQ(ended.exit_status, 0) << ended.standard_error;
    EXPECT_EQ(ended.standard_error, "");
    const auto rendered = testing_support::read_png(file);
    ASSERT_TRUE(rendered);
    // The loops below index the pixels with a row length of 150, so both dimensions must be right
    // before they run.
    ASSERT_EQ(rendered->width, 150);
    ASSERT_EQ(rendered->height, 150);
    // Differences are counted instead of checked one by one: a shifted picture gives one number
    // out of 22500 and not thousands of messages.
    int differing = 0;
    for (int y = 0; y < 150; ++y) {
      for (int x = 0; x < 150; ++x) {
        // The saved picture has rows of 320 pixels and the figure fills columns 51 to 200 of them.
        // Pixel (0, 0) of the render is compared with index 51, and pixel (149, 149) with 149 *
        // 320 + 149 + 51 = 47880.
        differing += rendered->pixels[static_cast<std::size_t>(y * 150 + x)] !=
                     saved->pixels[static_cast<std::size_t>(y * 320 + x + 51)];
      }
    }
    EXPECT_EQ(differing, 0);

    const auto saved_texts = testing_support::read_png_texts((session.folder / (program + "-0001.png")).string());
    const auto texts = testing_support::read_png_texts(file);
    // These four must read the same in both files, so the origin and the side have to be written
    // in the same form whether they were typed or given as options.
    for (const char* keyword : {"Software", "Method", "Origin", "Side"}) {
      EXPECT_EQ(text_chunk(texts, keyword), text_chunk(saved_texts, keyword)) << keyword;
    }
    // Size and Arithmetic are checked against fixed values, since the saved picture is 320 pixels
    // wide and the render is 150.
    EXPECT_EQ(text_chunk(texts, "Size"), "150x150");
    EXPECT_EQ(text_chunk(texts, "Arithmetic"), "exact");
  }
}

// Each case adds its own options to one common region, then the decoded dimensions, the text
// chunks and the folder's contents are checked. With --supersample 3 the file must still be 20x10,
// not 60x30, and without --exact the arithmetic must be recorded as "fast".
TEST(RenderCommand, SizesSupersamplingAndTheFastArithmeticGiveTheirFiles) {
  struct Case {
    // The size value must stay the second element, because it is used below as the label of the
    // case.
    std::vector<std::string> args;
    int width, height;
    std::string arithmetic;
  };
  const Case cases[] = {
      {{"--size", "40x24"}, 40, 24, "fast"},
      {{"--size", "33", "--exact"}, 33, 33, "exact"},
      {{"--size", "20x10", "--supersample", "3"}, 20, 10, "fast"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1]);
    const auto folder = temp_folder("out");
    // Logs go to a folder of their own, so that the output folder holds only what the program put
    // there.
    const auto logs = temp_folder("logs");
    const std::string file = (folder / "picture.png").string();
    std::vector<std::string> args = {"--render", file, "--formula", "2", "--origin", "-2,-2", "--side", "4"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Ended ended = run(kBiomorph, args, logs);
    ASSERT_EQ(ended.exit_status, 0) << ended.standard_error;
    const auto picture = testing_support::read_png(file);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, c.width);
    EXPECT_EQ(picture->height, c.height);
    const auto texts = testing_support::read_png_texts(file);
    EXPECT_EQ(text_chunk(texts, "Size"), std::to_string(c.width) + "x" + std::to_string(c.height));
    EXPECT_EQ(text_chunk(texts, "Arithmetic"), c.arithmetic);
    // The whole listing is compared, so a temporary file left beside the picture fails the test
    // too.
    EXPECT_EQ(files_in(folder), std::vector<std::string>{"picture.png"});
  }
}

// With a side of 1e-14 over 64 pixels, neighbours are about 1.6e-16 apart, while doubles just
// above 1 are about 2.2e-16 apart. Several pixels therefore fall on the same number.
TEST(RenderCommand, TheFastArithmeticSaysWhenTheSideIsTooSmallForIt) {
  const auto folder = temp_folder("out");
  const auto logs = temp_folder("logs");
  const Ended ended = run(
      kBiomorph,
      {"--render", (folder / "tiny.png").string(), "--formula", "1", "--origin", "1,1", "--side", "1e-14", "--size", "64"},
      logs);
  // The message is a warning and not a refusal: the program still succeeds, and the picture must
  // be there and decode.
  EXPECT_EQ(ended.exit_status, 0);
  EXPECT_NE(ended.standard_error.find("is too small for double precision to separate the pixels"), std::string::npos)
      << ended.standard_error;
  EXPECT_TRUE(testing_support::read_png((folder / "tiny.png").string()));
}

TEST(RenderCommand, SupersamplingAveragesTheColours) {
  // Far out every sample escapes at once with both parts beyond 10: colour 3, white.
  // On the edge of the figure the mean mixes black and the drawing colours.
  const auto folder = temp_folder("out");
  const auto logs = temp_folder("logs");
  const std::string file = (folder / "smooth.png").string();
  ASSERT_EQ(run(kRadiolar,
                {"--render", file, "--method", "1", "--origin", "-1.6,-1.4", "--side", "3.1", "--size", "64",
                 "--supersample", "4"},
                logs)
                .exit_status,
            0);
  const auto picture = testing_support::read_png(file);
  ASSERT_TRUE(picture);
  int mixed = 0;
  // Counts the pixels that are neither pure black nor pure white; a grey such as 0x808080 adds
  // one.
  for (const std::uint32_t rgb : picture->pixels) mixed += rgb != 0x000000 && rgb != 0xFFFFFF;
  EXPECT_GT(mixed, 0);
}

// Both arithmetics are tried. For each, the 40x30 picture is rendered with 3 x 3 samples and the
// 120x90 one without, and the test works out every mean itself from the larger picture.
TEST(RenderCommand, SupersamplingIsTheRoundedMeanOfTheSamplesOfAPictureKTimesAsLarge) {
  // The K x K samples of a pixel are the pixels of the same region drawn K times as large
  // without supersampling; each channel of the pixel is their mean, rounded to the nearest.
  constexpr int k = 3, width = 40, height = 30;
  for (const bool exact : {false, true}) {
    SCOPED_TRACE(exact ? "--exact" : "fast");
    const auto folder = temp_folder("out");
    const auto logs = temp_folder("logs");
    const std::string smooth = (folder / "smooth.png").string(), large = (folder / "large.png").string();
    std::vector<std::string> region = {"--method", "3", "--origin", "-1.6,-1.4", "--side", "3.1"};
    if (exact) region.push_back("--exact");
    // Puts the options of one run before the shared region. The vector is taken by value, so each
    // call extends its own copy and region stays as it is for the next run.
    auto with = [&](std::vector<std::string> front) {
      front.insert(front.end(), region.begin(), region.end());
      return front;
    };
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    // Both dimensions are multiplied by the same k, which keeps the shape of the picture. With
    // another shape the two files would not cover the same region and their samples would not line
    // up.
    const std::string large_size = std::to_string(width * k) + "x" + std::to_string(height * k);
    ASSERT_EQ(run(kRadiolar, with({"--render", smooth, "--size", size, "--supersample", std::to_string(k)}), logs)
                  .exit_status,
              0);
    ASSERT_EQ(run(kRadiolar, with({"--render", large, "--size", large_size}), logs).exit_status, 0);
    const auto mean = testing_support::read_png(smooth);
    const auto samples = testing_support::read_png(large);
    ASSERT_TRUE(mean && samples);
    ASSERT_EQ(mean->width, width);
    ASSERT_EQ(samples->width, width * k);
    // Counted for each channel, so one pixel can add up to three.
    int rounded_up = 0;  // pixels where rounding to the nearest is not cutting off
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        std::uint32_t expected = 0;
        // The channels are taken apart before adding, because a sum over whole 0xRRGGBB values
        // would carry from one channel into the next.
        for (const int shift : {16, 8, 0}) {
          std::uint32_t sum = 0;
          for (int sy = 0; sy < k; ++sy) {
            for (int sx = 0; sx < k; ++sx) {
              // The row in the large picture is y * k + sy and the column is x * k + sx. For pixel
              // (1, 0) with sy = 1 and sx = 2 the index is 1 * 120 + 3 + 2 = 125.
              sum += (samples->pixels[static_cast<std::size_t>((y * k + sy) * width * k + x * k + sx)] >> shift) & 0xFF;
            }
          }
          // Adding half the divisor before dividing rounds to the nearest. Two samples of 255
          // among nine give a sum of 510, and (510 + 4) / 9 = 57 where plain division gives 56. As
          // 9 is odd, there are no ties to settle.
          expected |= ((sum + k * k / 2) / (k * k)) << shift;
          // True when the remainder is at least half the divisor: 510 leaves 6, and 12 >= 9
          // counts.
          rounded_up += 2 * (sum % (k * k)) >= k * k;
        }
        ASSERT_EQ(mean->pixels[static_cast<std::size_t>(y * width + x)], expected) << "pixel " << x << ", " << y;
      }
    }
    // Shows that the region tells rounding from cutting off. If no channel rounded up, a program
    // that merely truncates would pass as well.
    EXPECT_GT(rounded_up, 0);
  }
}

// Each command line must end with status 2, give the expected message and the pointer to --help,
// and leave the output folder empty.
TEST(RenderCommand, BadInputIsAUsageErrorThatLeavesNoFile) {
  struct Case {
    const char* binary;
    std::vector<std::string> args;  // after --render FILE
    // A fragment to look for in standard error, not the whole text, so an entry may give just the
    // part that matters to it.
    const char* message;
  };
  // A valid corner and side, so that in the cases built on them the option placed in front is the
  // only thing wrong.
  const std::vector<std::string> good = {"--origin", "-2,-2", "--side", "4"};
  auto with = [&](std::vector<std::string> front, std::vector<std::string> back = {}) {
    front.insert(front.end(), back.begin(), back.end());
    return front;
  };
  // Many entries sit right at a limit: 0 and 17 around the range 1 to 16, 1000001 just above
  // 1000000, 40.01 just above 40. Corner parts of -21 and 11 are refused themselves, so those
  // bounds are exclusive, while the side's upper bound is worded "at most". The limits for --exact
  // differ between the two programs, so each has its own cases. The side 1e-50 is above 0 as a
  // double and is still refused with --exact.
  const Case cases[] = {
      {BIOMORPH_BIN, with({"--formula", "6"}, good), "unknown formula '6' (--formula is 1 to 5)"},
      {BIOMORPH_BIN, with({"--formula", "x"}, good), "unknown formula 'x'"},
      {RADIOLAR_BIN, with({"--method", "4"}, good), "unknown method '4' (--method is 1 to 3)"},
      {RADIOLAR_BIN, with({"--formula", "1"}, good), "unknown option '--formula'"},
      {BIOMORPH_BIN, {"--formula", "1", "--origin", "1,", "--side", "4"}, "--origin '1,' is not RE,IM"},
      {BIOMORPH_BIN, {"--formula", "1", "--origin", "a,b", "--side", "4"}, "--origin 'a,b' is not RE,IM"},
      {BIOMORPH_BIN, {"--formula", "1", "--origin", "1", "--side", "4"}, "--origin '1' is not RE,IM"},
      {BIOMORPH_BIN, {"--formula", "1", "--origin", "inf,0", "--side", "4"}, "--origin must be finite"},
      {BIOMORPH_BIN, {"--formula", "1", "--origin", "0,0", "--side", "0"}, "--side must be a finite number above 0"},
      {BIOMORPH_BIN, {"--formula", "1", "--origin", "0,0", "--side", "-1"}, "--side must be a finite number above 0"},
      {BIOMORPH_BIN, {"--formula", "1", "--origin", "0,0", "--side", "inf"}, "--side must be a finite number above 0"},
      {BIOMORPH_BIN, {"--formula", "1", "--origin", "0,0", "--side", "nan"}, "--side must be a finite number above 0"},
      {BIOMORPH_BIN, {"--formula", "1", "--origin", "0,0", "--side", "4x"}, "--side '4x' is not a number"},
      {BIOMORPH_BIN, with({"--formula", "1", "--size", "0"}, good), "--size '0' is not W or WxH, each 1 to 1000000"},
      {BIOMORPH_BIN, with({"--formula", "1", "--size", "1000001"}, good), "--size '1000001' is not W or WxH"},
      {BIOMORPH_BIN, with({"--formula", "1", "--size", "100x0"}, good), "--size '100x0' is not W or WxH"},
      {BIOMORPH_BIN, with({"--formula", "1", "--supersample", "0"}, good), "--supersample '0' is not 1 to 16"},
      {BIOMORPH_BIN, with({"--formula", "1", "--supersample", "17"}, good), "--supersample '17' is not 1 to 16"},
      {BIOMORPH_BIN, with({"--formula", "1", "--threads", "0"}, good), "--threads '0' is not 1 to 4096"},
      {BIOMORPH_BIN, {"--formula", "1", "--origin", "-21,0", "--side", "4", "--exact"},
       "with --exact each part of --origin must lie between -21 and 21"},
      {BIOMORPH_BIN, {"--formula", "1", "--origin", "0,0", "--side", "40.01", "--exact"},
       "with --exact --side must be above 0 and at most 40"},
      {RADIOLAR_BIN, {"--method", "1", "--origin", "0,11", "--side", "1", "--exact"},
       "with --exact each part of --origin must lie between -11 and 11"},
      {RADIOLAR_BIN, {"--method", "1", "--origin", "0,0", "--side", "1e-50", "--exact"},
       "with --exact --side must be above 0 and at most 20"},
      {BIOMORPH_BIN, {"--formula", "1", "--origin", "0,0"}, "--render needs --formula, --origin and --side"},
      {BIOMORPH_BIN, with({"--formula", "1", "--headless"}, good), "--render shows no display and takes no --headless"},
      {BIOMORPH_BIN, with({"--formula", "1", "--window"}, good), "takes no --window"},
      {BIOMORPH_BIN, with({"--formula", "1", "--keys", "k.txt"}, good), "takes no --keys"},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const auto& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    // A new folder for each case, so a file left by one command line cannot be blamed on the next.
    const auto folder = temp_folder("out");
    const auto logs = temp_folder("logs");
    std::vector<std::string> args = {"--render", (folder / "bad.png").string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Ended ended = run(c.binary, args, logs);
    EXPECT_EQ(ended.exit_status, 2);
    EXPECT_NE(ended.standard_error.find(c.message), std::string::npos) << ended.standard_error;
    // The program's name is left out of the text looked for, since the table mixes both binaries.
    EXPECT_NE(ended.standard_error.find("--help' for more information"), std::string::npos);
    EXPECT_TRUE(files_in(folder).empty());
  }
}

// Each option is given alone, so the complaint must come from the absence of --render and must
// name the option.
TEST(RenderCommand, OptionsOfTheRenderNeedRender) {
  const auto logs = temp_folder("logs");
  for (const char* option : {"--exact", "--quiet", "--force"}) {
    const Ended ended = run(kBiomorph, {option}, logs);
    EXPECT_EQ(ended.exit_status, 2);
    EXPECT_NE(ended.standard_error.find(std::string(option) + " is for --render"), std::string::npos);
  }
  // Two short options joined in one argument are accepted, and the program ends normally without
  // drawing.
  const Ended combined = run(kBiomorph, {"-hV"}, logs);
  EXPECT_EQ(combined.exit_status, 0);
}

// The folder is first filled with an existing file, a plain file and a link to nowhere. The
// refused runs must leave all three as they were, and only then is --force used on the existing
// file.
TEST(RenderCommand, AFileOrFolderThatCannotTakeThePictureIsReported) {
  const auto folder = temp_folder("out");
  const auto logs = temp_folder("logs");
  const std::string existing = (folder / "there.png").string();
  // The unnamed stream is closed at the end of the statement, so the text is on disk before any
  // program starts.
  std::ofstream(existing) << "keep me";
  std::ofstream((folder / "plain-file").string()) << "a file, not a folder";
  const std::string dangling = (folder / "link.png").string();
  // The link's target does not exist, so a check that follows links would report the name as free.
  // The program has to look at the link itself.
  std::filesystem::create_symlink(folder / "nowhere.png", dangling);
  struct Case {
    std::string path;
    std::vector<std::string> extra;
    int status;
    std::string message;
  };
  // The two entries below missing and plain-file expect the system's own error texts. For
  // /proc/version, --force passes the check for an existing file, so the failure has to come from
  // the writing.
  const Case cases[] = {
      {folder.string(), {}, 2, "' is a folder"},
      {existing, {}, 2, "'" + existing + "' is already there (--force replaces it)"},
      {dangling, {}, 2, "'" + dangling + "' is already there (--force replaces it)"},
      {(folder / "missing" / "x.png").string(), {}, 2, "No such file or directory"},
      {(folder / "plain-file" / "x.png").string(), {}, 2, "Not a directory"},
      {"/proc/version", {"--force"}, 2, "cannot write '/proc/version'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::vector<std::string> args = {"--render", c.path, "--formula", "1", "--origin", "-2,-2", "--side", "4"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const Ended ended = run(kBiomorph, args, logs);
    EXPECT_EQ(ended.exit_status, c.status);
    EXPECT_NE(ended.standard_error.find(c.message), std::string::npos) << ended.standard_error;
  }
  std::ifstream in(existing);
  std::string kept;
  std::getline(in, kept);
  EXPECT_EQ(kept, "keep me");
  // is_symlink looks at the link and not its target, so this fails if the link was replaced by a
  // regular file.
  EXPECT_TRUE(std::filesystem::is_symlink(dangling));
  EXPECT_FALSE(std::filesystem::exists(folder / "nowhere.png"));  // never followed
  EXPECT_EQ(files_in(folder).size(), 3u);  // there.png, plain-file and link.png: no temporary file

  // --force replaces it with the picture.
  const Ended forced =
      run(kBiomorph, {"--render", existing, "--formula", "1", "--origin", "-2,-2", "--side", "4", "--size", "16", "--force"},
          logs);
  EXPECT_EQ(forced.exit_status, 0) << forced.standard_error;
  EXPECT_TRUE(testing_support::read_png(existing));
  // Still three names: the picture took the place of there.png, and the file used while writing is
  // gone.
  EXPECT_EQ(files_in(folder).size(), 3u);
}

TEST(RenderCommand, CtrlCStopsTheRenderAndLeavesNoFile) {
  const auto folder = temp_folder("out");
  const auto logs = temp_folder("logs");
  // The error log must lie outside the output folder, because the wait below takes the first file
  // in that folder as the sign that rendering has begun.
  const auto error_file = logs / "stderr.log";
  // Long enough that it is still running when the signal comes.
  const pid_t child = render_testing::start(
      kBiomorph,
      {"--render", (folder / "big.png").string(), "--formula", "3", "--origin", "-2,-2", "--side", "4", "--size",
       "20000", "--exact", "--threads", "1"},
      error_file);
  // The temporary file shows that the render has begun.
  ASSERT_TRUE(render_testing::wait_until([&] { return !files_in(folder).empty(); }));
  // Gives the program time to get from creating its file into the drawing, so that the signal
  // interrupts real work.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  kill(child, SIGINT);
  const Ended ended = render_testing::finish(child, error_file, std::chrono::seconds(30));
  // The program must remove its file and still end by the signal, not with an ordinary exit
  // status, so that whoever started it can see it was interrupted.
  EXPECT_EQ(ended.signal, SIGINT);
  EXPECT_TRUE(files_in(folder).empty());
}

// The program runs on a pseudo-terminal, once plainly and once with --quiet, and everything it
// prints there is collected.
TEST(RenderCommand, TheProgressBarIsShownOnATerminalOnly) {
  for (const bool quiet : {false, true}) {
    SCOPED_TRACE(quiet ? "--quiet" : "a terminal");
    const auto folder = temp_folder("out");
    int terminal = -1;
    // In the child, forkpty makes the new terminal its standard input, output and error, which is
    // what lets the program find itself on a terminal.
    const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child == 0) {
      // execv takes pointers to writable characters, so every argument needs a named string that
      // lives until the call.
      std::string binary = kBiomorph, render = "--render", file = (folder / "p.png").string(), formula = "--formula",
                  one = "1", origin = "--origin", corner = "-2,-2", side = "--side", four = "4", size = "--size",
                  rows = "256", threads = "--threads", single = "1", quiet_option = "--quiet";
      std::vector<char*> argv = {binary.data(), render.data(), file.data(),   formula.data(), one.data(),
                                 origin.data(), corner.data(), side.data(),   four.data(),    size.data(),
                                 rows.data(),   threads.data(), single.data()};
      if (quiet) argv.push_back(quiet_option.data());
      // The null pointer ends the argument list and must come after the optional --quiet.
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      // Reached only when execv fails. _exit leaves without running the exit handlers or flushing
      // the buffers copied from the test process, and status 121 then fails the check for 0.
      _exit(121);
    }
    ASSERT_GT(child, 0);
    // The terminal is read before the child is waited for. A child that filled the terminal's
    // buffer would block, and waiting first would only run into the time limit.
    const std::string shown = render_testing::read_terminal(terminal);
    // Standard error went to the terminal, so there is no log to read; the path names a file this
    // test does not create.
    const Ended ended = render_testing::finish(child, folder / "none", std::chrono::seconds(60));
    EXPECT_EQ(ended.exit_status, 0);
    if (quiet) {
      // With --quiet nothing at all may appear, on standard output or standard error, as both are
      // the terminal.
      EXPECT_EQ(shown, "");
    } else {
      EXPECT_NE(shown.find("/256 rows"), std::string::npos) << shown;
      EXPECT_NE(shown.find("elapsed"), std::string::npos);
      EXPECT_NE(shown.find("left"), std::string::npos);
    }
  }
}

TEST(RenderCommand, MemoryDoesNotGrowWithTheHeight) {
  // The same 16384-pixel rows, 16 of them and 4096 of them: a picture held whole
  // would need 16 MB more for the taller one. A region far out keeps the work small:
  // every point escapes at its first step.
  const auto folder = temp_folder("out");
  const auto logs = temp_folder("logs");
  long peak[2] = {0, 0};
  const char* sizes[2] = {"16384x16", "16384x4096"};
  for (int i = 0; i < 2; ++i) {
    // The number of threads is fixed, so memory that depends on it is the same in both runs and on
    // every machine. The files get different names because an existing one would be refused
    // without --force.
    const Ended ended = run(kBiomorph,
                            {"--render", (folder / (std::to_string(i) + ".png")).string(), "--formula", "2", "--origin",
                             "30,30", "--side", "1", "--size", sizes[i], "--threads", "2"},
                            logs);
    ASSERT_EQ(ended.exit_status, 0) << ended.standard_error;
    peak[i] = ended.peak_kilobytes;
  }
  EXPECT_EQ(files_in(folder).size(), 2u);
  // The margin of 4 * 1024 KB allows for chance variation and is still far below the 16 MB a whole
  // picture would add. If the short picture peaks at 10000 KB, the tall one must stay below 14096
  // KB.
  EXPECT_LT(peak[1], peak[0] + 4 * 1024) << "peak " << peak[0] << " KB, then " << peak[1] << " KB";
}

}  // namespace
