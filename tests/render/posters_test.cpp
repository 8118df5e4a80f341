// Posters beyond one machine, with the real binaries: pieces (--crop, --tile) equal the
// whole render where they lie, --join makes the whole file again from pieces in any
// order and refuses pieces that do not make one picture, sides up to 1,000,000 pixels
// in flat memory, and a render that cannot fit on its disk refused before it starts.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "harness.h"
#include "png_reading.h"
#include "render_run.h"

namespace {

using render_testing::Ended;
using render_testing::files_in;
using render_testing::run;
using testing_support::temp_folder;
const auto bytes_of = testing_support::file_text;

// The build passes in the paths of the two programs as macros.
const std::string kBiomorph = BIOMORPH_BIN;
const std::string kRadiolar = RADIOLAR_BIN;

// One picture to render. The width and height repeat what --size says and must agree with it,
// because the tests work out the cuts and the expected texts from them.
struct Picture {
  std::string binary;
  // The formula or method option comes first, since the traces print options[1] as its value.
  std::vector<std::string> options;  // everything but --render FILE and the piece
  int width;
  int height;
};

// Takes the options by value, so the shared entries of kPictures stay as they are while each
// command adds its own.
std::vector<std::string> with(std::vector<std::string> options, const std::vector<std::string>& more) {
  options.insert(options.end(), more.begin(), more.end());
  return options;
}

// Renders the whole picture into `file`.
void render_whole(const Picture& picture, const std::filesystem::path& file, const std::filesystem::path& logs) {
  const Ended ended = run(picture.binary, with({"--render", file.string(), "--quiet"}, picture.options), logs);
  // A failed ASSERT ends only this helper, not the calling test, so a caller that goes on to read
  // the file has to check that for itself.
  ASSERT_EQ(ended.exit_status, 0) << ended.standard_error;
}

// Covers both programs, exact and fast arithmetic and supersampling. Most sizes do not divide
// evenly, which puts the rounding of tile and crop edges to the test; a single number such as 150
// means a square.
const std::vector<Picture> kPictures = {
    {kBiomorph, {"--formula", "1", "--origin", "-2,-2", "--side", "4", "--size", "203x171"}, 203, 171},
    {kBiomorph, {"--formula", "2", "--origin", "-1.3,-0.7", "--side", "2.9", "--size", "97x131", "--exact"}, 97, 131},
    {kBiomorph, {"--formula", "5", "--origin", "-4,-3", "--side", "6.1", "--size", "61x47", "--supersample", "3"}, 61,
     47},
    {kRadiolar, {"--method", "1", "--origin", "-1.6,-1.4", "--side", "3.1", "--size", "150", "--exact"}, 150, 150},
    {kRadiolar, {"--method", "3", "--origin", "-0.9,-0.35", "--side", "0.7", "--size", "129x67"}, 129, 67},
};

// Renders each picture once as a whole and then cut by cut, and compares every pixel of a cut with
// the same place in the whole. The texts stored in the piece are checked as well.
TEST(Posters, CropsAndTilesAreTheWholePictureWhereTheyLie) {
  for (const Picture& picture : kPictures) {
    SCOPED_TRACE(picture.binary + " " + picture.options[1] + " " + picture.options.back());
    const auto folder = temp_folder("pieces");
    const auto logs = temp_folder("logs");
    render_whole(picture, folder / "whole.png", logs);
    const auto whole = testing_support::read_png((folder / "whole.png").string());
    ASSERT_TRUE(whole);
    struct Cut {
      std::vector<std::string> option;
      int x, y, width, height;
    };
    const int w = picture.width, h = picture.height;
    // Tile I/N runs from row (I-1)*h/N up to row I*h/N, each rounded down. With h = 171, tile 3/4
    // starts at row 85 and ends before 128, so it has 43 rows. The multiplication has to come
    // before the division, or the remainder would be lost.
    const std::vector<Cut> cuts = {
        {{"--crop", "0,0,1,1"}, 0, 0, 1, 1},
        {{"--crop", std::to_string(w - 5) + "," + std::to_string(h - 3) + ",5,3"}, w - 5, h - 3, 5, 3},
        {{"--crop", "3,7,17,29"}, 3, 7, 17, 29},
        {{"--tile", "1/4"}, 0, 0, w, h / 4},
        {{"--tile", "3/4"}, 0, 2 * h / 4, w, 3 * h / 4 - 2 * h / 4},
        {{"--tile", "7/7"}, 0, 6 * h / 7, w, h - 6 * h / 7},
    };
    for (const Cut& cut : cuts) {
      SCOPED_TRACE(cut.option[0] + " " + cut.option[1]);
      const auto file = folder / "piece.png";
      // Removes the previous cut's file, so that what is read below can only come from this run.
      std::filesystem::remove(file);
      const Ended ended = run(picture.binary, with(with({"--render", file.string()}, picture.options), cut.option), logs);
      ASSERT_EQ(ended.exit_status, 0) << ended.standard_error;
      const auto piece = testing_support::read_png(file.string());
      ASSERT_TRUE(piece);
      // The sizes must be right before the loop, which indexes the piece's pixels by the expected
      // width and height.
      ASSERT_EQ(piece->width, cut.width);
      ASSERT_EQ(piece->height, cut.height);
      int differing = 0;
      for (int y = 0; y < cut.height; ++y) {
        for (int x = 0; x < cut.width; ++x) {
          // Pixel x,y of the piece is pixel cut.x + x, cut.y + y of the whole, whose rows are w
          // long. For the crop at 3,7 of the picture 203 wide, the first pixel is number 7 * 203 +
          // 3 = 1424.
          differing += piece->pixels[static_cast<std::size_t>(y * cut.width + x)] !=
                       whole->pixels[static_cast<std::size_t>((cut.y + y) * w + cut.x + x)];
        }
      }
      EXPECT_EQ(differing, 0);
      const auto texts = testing_support::read_png_texts(file.string());
      // Gives the first text with this keyword, or "(none)", so that a missing text can be
      // expected like any other value.
      const auto text = [&](const std::string& keyword) {
        for (const auto& chunk : texts) {
          if (chunk.keyword == keyword) return chunk.text;
        }
        return std::string("(none)");
      };
      // A piece records the size of the whole picture, not its own; its own place and size are in
      // the Piece text.
      EXPECT_EQ(text("Size"), std::to_string(w) + "x" + std::to_string(h));
      EXPECT_EQ(text("Piece"), std::to_string(cut.x) + "," + std::to_string(cut.y) + "," + std::to_string(cut.width) +
                                   "," + std::to_string(cut.height));
      // Only a piece made with --tile carries this text; the same rows cut with --crop would not.
      EXPECT_EQ(text("Tile"), cut.option[0] == "--tile" ? cut.option[1] : "(none)");
    }
  }
}

// Renders `pieces` (each the options that make one) of `picture` into `folder`.
std::vector<std::string> render_pieces(const Picture& picture, const std::vector<std::vector<std::string>>& pieces,
                                       const std::filesystem::path& folder, const std::filesystem::path& logs) {
  std::vector<std::string> files;
  // The files come back in the order of the options, so callers can rely on pieces[1] being the
  // second tile.
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const std::string file = (folder / ("piece-" + std::to_string(i) + ".png")).string();
    const Ended ended = run(picture.binary, with(with({"--render", file, "--quiet"}, picture.options), pieces[i]), logs);
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_EQ(ended.exit_status, 0) << ended.standard_error;
    files.push_back(file);
  }
  return files;
}

// Cuts each picture in two ways, into bands and into a two by two grid, and joins the shuffled
// pieces. Equal bytes ask for more than equal pixels: the compressed data and the stored texts
// must match too.
TEST(Posters, JoinedPiecesInAnyOrderAreTheWholeFileByteForByte) {
  // A fixed seed, so a failing order can be repeated.
  std::mt19937 shuffle(7);
  for (const Picture& picture : kPictures) {
    SCOPED_TRACE(picture.binary + " " + picture.options[1] + " " + picture.options.back());
    const auto folder = temp_folder("join");
    const auto logs = temp_folder("logs");
    render_whole(picture, folder / "whole.png", logs);
    const int w = picture.width, h = picture.height;
    // The cut is off centre and the second part takes the remainder: a width of 203 splits into 67
    // and 136, a height of 171 into 85 and 86.
    const std::string mid_x = std::to_string(w / 3), mid_y = std::to_string(h / 2);
    const std::string rest_x = std::to_string(w - w / 3), rest_y = std::to_string(h - h / 2);
    const std::vector<std::vector<std::vector<std::string>>> layouts = {
        {{"--tile", "1/5"}, {"--tile", "2/5"}, {"--tile", "3/5"}, {"--tile", "4/5"}, {"--tile", "5/5"}},
        {{"--crop", "0,0," + mid_x + "," + mid_y},
         {"--crop", mid_x + ",0," + rest_x + "," + mid_y},
         {"--crop", "0," + mid_y + "," + mid_x + "," + rest_y},
         {"--crop", mid_x + "," + mid_y + "," + rest_x + "," + rest_y}},
    };
    for (const auto& layout : layouts) {
      std::vector<std::string> pieces = render_pieces(picture, layout, folder, logs);
      std::shuffle(pieces.begin(), pieces.end(), shuffle);
      const auto joined = folder / "joined.png";
      // --join refuses a file that is already there, so the result of the first layout has to go
      // before the second.
      std::filesystem::remove(joined);
      std::vector<std::string> command = {"--join", joined.string()};
      command.insert(command.end(), pieces.begin(), pieces.end());
      const Ended ended = run(picture.binary, command, logs);
      ASSERT_EQ(ended.exit_status, 0) << ended.standard_error;
      EXPECT_EQ(ended.standard_error, "");
      // Compared inside EXPECT_TRUE so that a failure prints this message and not the two binary
      // files.
      EXPECT_TRUE(bytes_of(joined) == bytes_of(folder / "whole.png")) << "the joined file differs from the whole";
      // The next layout uses the same names, starting again from piece-0.png.
      for (const std::string& piece : pieces) std::filesystem::remove(piece);
    }
  }
}

TEST(Posters, PiecesJoinIntoABigTiffAndADeepZoomPyramid) {
  // The poster module is a separate library beside the program, and a build can lack it; the test
  // is then skipped, not failed.
  if (!std::filesystem::exists(std::filesystem::path(kBiomorph).parent_path() / "biomorph-posters.so")) {
    GTEST_SKIP() << "this build has no poster module (libvips)";
  }
  const auto folder = temp_folder("vips");
  const auto logs = temp_folder("logs");
  const Picture& picture = kPictures[0];
  render_whole(picture, folder / "whole.png", logs);
  const std::vector<std::string> pieces =
      render_pieces(picture, {{"--tile", "1/3"}, {"--tile", "2/3"}, {"--tile", "3/3"}}, folder, logs);
  const auto whole = testing_support::read_png((folder / "whole.png").string());
  ASSERT_TRUE(whole);
  // The commands differ only in the name of the output, so its extension is what selects the
  // format.
  for (const char* name : {"poster.tif", "poster.dzi"}) {
    SCOPED_TRACE(name);
    std::vector<std::string> command = {"--join", (folder / name).string()};
    command.insert(command.end(), pieces.begin(), pieces.end());
    const Ended ended = run(kBiomorph, command, logs);
    ASSERT_EQ(ended.exit_status, 0) << ended.standard_error;
  }
  // The TIFF's full-size page, and the pyramid's largest level put together by libvips's
  // own tool, are the whole picture.
  const auto back = folder / "back.png";
  // [page=0] is libvips's way to pick the first page of a file, here the one in full size.
  ASSERT_EQ(run("/usr/bin/vips", {"copy", (folder / "poster.tif").string() + "[page=0]", back.string()}, logs)
                .exit_status,
            0);
  const auto tiff = testing_support::read_png(back.string());
  ASSERT_TRUE(tiff);
  EXPECT_EQ(tiff->pixels, whole->pixels);
  const std::string dzi = bytes_of(folder / "poster.dzi");
  EXPECT_NE(dzi.find("Width=\"203\""), std::string::npos) << dzi;
  EXPECT_NE(dzi.find("Height=\"171\""), std::string::npos) << dzi;
  // Deep Zoom numbers its levels by powers of two, with the full size at the top. The longer side,
  // 203, lies between 2^7 = 128 and 2^8 = 256, so that level is 8.
  EXPECT_TRUE(std::filesystem::exists(folder / "poster_files" / "8" / "0_0.png"));
  // A name that starts with a dot would be a working file left behind by the join.
  for (const std::string& name : files_in(folder)) EXPECT_NE(name[0], '.') << name;
}

// Prepares good pieces and several kinds of unusable input, then runs each bad command. Each must
// end with status 2 and a message that names the problem, create no output and leave an existing
// file alone.
TEST(Posters, BadPiecesAndBadJoinsAreRefusedNamingThePieceAndWriteNothing) {
  const auto folder = temp_folder("bad");
  const auto logs = temp_folder("logs");
  const Picture picture = kPictures[0];
  const std::vector<std::string> pieces =
      render_pieces(picture, {{"--tile", "1/3"}, {"--tile", "2/3"}, {"--tile", "3/3"}}, folder, logs);
  // Differs from the first picture only in its side, 4.5 for 4. Its tile 2/3 therefore fits the
  // gap exactly, and only the recorded region can give it away.
  const Picture other = {kBiomorph, {"--formula", "1", "--origin", "-2,-2", "--side", "4.5", "--size", "203x171"}, 203,
                         171};
  const std::string foreign = (folder / "foreign.png").string();
  ASSERT_EQ(run(kBiomorph, with(with({"--render", foreign, "--quiet"}, other.options), {"--tile", "2/3"}), logs).exit_status,
            0);
  // A valid PNG of the right picture, but rendered whole, so it has no place among pieces.
  const std::string whole = (folder / "plain.png").string();
  render_whole(picture, whole, logs);
  const std::string cut_short = (folder / "cut-short.png").string();
  {
    // The first two thirds of a good piece: it still begins like a PNG, but its end is missing.
    const std::string bytes = bytes_of(pieces[1]);
    // The temporary stream is closed at the end of the statement, so the file is complete on disk
    // before a program reads it.
    std::ofstream(cut_short, std::ios::binary) << bytes.substr(0, bytes.size() * 2 / 3);
  }
  const std::string existing = (folder / "existing.png").string();
  std::ofstream(existing) << "mine";

  struct Case {
    std::vector<std::string> arguments;  // after the binary
    std::string message;                 // a part of the message
  };
  // Shared by the cases: since none may create it, a file left by one would also fail those after
  // it.
  const std::string out = (folder / "out.png").string();
  const std::vector<Case> cases = {
      {with({"--render", out}, with(picture.options, {"--crop", "200,0,4,4"})), "reaches outside the 203x171 picture"},
      {with({"--render", out}, with(picture.options, {"--crop", "0,0,0,4"})), "has no pixels"},
      {with({"--render", out}, with(picture.options, {"--crop", "1,2,3"})), "--crop '1,2,3' is not X,Y,W,H"},
      {with({"--render", out}, with(picture.options, {"--tile", "0/3"})), "--tile '0/3' is not I/N"},
      {with({"--render", out}, with(picture.options, {"--tile", "4/3"})), "--tile '4/3' is not I/N"},
      {with({"--render", out}, with(picture.options, {"--tile", "1/3", "--crop", "0,0,1,1"})), "choose one of --crop and --tile"},
      {{"--join", out, pieces[0], pieces[2]}, "tile 2/3 is missing"},
      {{"--join", out, pieces[0], pieces[1], pieces[2], pieces[1]}, "are both tile 2/3"},
      {{"--join", out, pieces[0], foreign, pieces[2]}, "foreign.png' is a piece of another picture"},
      {{"--join", out, pieces[0], cut_short, pieces[2]}, "cut-short.png': cut short or damaged"},
      {{"--join", out, pieces[0], whole, pieces[2]}, "plain.png' is not a piece of a picture"},
      {{"--join", out, pieces[0], (folder / "nothing.png").string()}, "nothing.png': cannot read it"},
      {{"--join", existing, pieces[0], pieces[1], pieces[2]}, "is already there"},
      {{"--join", out}, "--join needs"},
  };
  for (const Case& test : cases) {
    std::string line;
    // Puts the full command in the trace, as the cases have no names of their own.
    for (const std::string& argument : test.arguments) line += " " + argument;
    SCOPED_TRACE(line);
    const Ended ended = run(kBiomorph, test.arguments, logs);
    EXPECT_EQ(ended.exit_status, 2) << ended.standard_error;
    // Only a part is searched for, because the messages can also contain the path of the temporary
    // folder.
    EXPECT_NE(ended.standard_error.find(test.message), std::string::npos) << ended.standard_error;
    EXPECT_FALSE(std::filesystem::exists(out));
    // Checked after every case, not only the one that names this file as its output.
    EXPECT_EQ(bytes_of(existing), "mine");
  }
  // Nothing half written is left behind either.
  for (const std::string& name : files_in(folder)) EXPECT_NE(name[0], '.') << name;
}

TEST(Posters, AMillionPixelsAcrossOrDownTakeTheMemoryOfAnOrdinaryPicture) {
  const auto folder = temp_folder("sizes");
  const auto logs = temp_folder("logs");
  // Renders one picture of the given size and returns the most memory the process used. The thread
  // count is fixed at 4, so the number of processors does not affect the comparison.
  const auto peak = [&](const std::string& size) {
    const auto file = folder / "big.png";
    std::filesystem::remove(file);
    const Ended ended = run(kBiomorph,
                            {"--render", file.string(), "--formula", "1", "--origin", "-2,-2", "--side", "4", "--size",
                             size, "--threads", "4", "--quiet"},
                            logs);
    EXPECT_EQ(ended.exit_status, 0) << ended.standard_error;
    return ended.peak_kilobytes;
  };
  // The yardstick: about 1 million pixels, against 64 million in each of the two long pictures.
  // Memory that grew with the pixel count would go far past the factor of 2 allowed below.
  const long ordinary = peak("1024x1024");
  // One picture has very long rows, the other very many rows, so neither the length of a row nor
  // the number of rows may drive the memory up.
  const long wide = peak("1000000x64");
  const long tall = peak("64x1000000");
  // Keeps the measured figures in the test report, even when the limits hold.
  RecordProperty("ordinary_kb", static_cast<int>(ordinary));
  RecordProperty("wide_kb", static_cast<int>(wide));
  RecordProperty("tall_kb", static_cast<int>(tall));
  EXPECT_LE(wide, 2 * ordinary) << "1000000x64 " << wide << " KB against 1024x1024 " << ordinary << " KB";
  EXPECT_LE(tall, 2 * ordinary) << "64x1000000 " << tall << " KB against 1024x1024 " << ordinary << " KB";
}

TEST(Posters, ARenderThatCannotFitOnItsDiskIsRefusedBeforeItStarts) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
  const auto folder = temp_folder("small-disk");
  // The mount covers the temporary folder with a file system of 256 KB, so the test does not
  // depend on the room on the real disk.
  if (mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=256k") != 0) GTEST_SKIP() << "cannot mount a tmpfs here";
  // Created outside the mounted folder, so the logs take none of its room and do not show up when
  // it is checked for files.
  const auto logs = temp_folder("logs");
  const Ended ended = run(kBiomorph,
                          {"--render", (folder / "poster.png").string(), "--formula", "1", "--origin", "-2,-2", "--side",
                           "4", "--size", "1000000", "--quiet"},
                          logs);
  // Status 1, unlike the 2 that refused arguments give: the command itself is valid, but the disk
  // has no room for a million by a million pixels.
  EXPECT_EQ(ended.exit_status, 1);
  EXPECT_NE(ended.standard_error.find("not enough room for"), std::string::npos) << ended.standard_error;
  // Not even a partly written file may remain.
  EXPECT_TRUE(files_in(folder).empty());
  // The checks above are EXPECTs, which let the test run on, so the file system is unmounted even
  // after a failure.
  umount(folder.c_str());
}

}  // namespace
