// The geometry of pieces: their texts, the bands of --tile, and the check that a set
// of pieces covers a picture exactly once, naming what is wrong when it does not.
#include "render/pieces.h"

#include <gtest/gtest.h>

namespace render {
namespace {

// The four numbers are X,Y,W,H, and the whole text must match: a sign, an empty field, a trailing
// space or a fifth number each make it invalid.
TEST(Pieces, TextsReadBackAndRefuseWhatIsNotAPiece) {
  EXPECT_EQ(parse_piece("3,0,1000000,64"), (Piece{3, 0, 1000000, 64}));
  EXPECT_EQ(piece_text(Piece{3, 0, 1000000, 64}), "3,0,1000000,64");
  for (const char* bad : {"", "1,2,3", "1,2,3,4,5", "-1,0,2,2", "1,,2,2", "a,0,1,1", "0,0,1,1 ", "+1,0,1,1"}) {
    EXPECT_FALSE(parse_piece(bad)) << bad;
  }
  // Tiles count from 1 up to and including N, so 16/16 is valid while 0/16 and 17/16 are not.
  EXPECT_EQ(parse_tile("3/16")->index, 3);
  EXPECT_EQ(parse_tile("16/16")->count, 16);
  for (const char* bad : {"0/16", "17/16", "1/0", "3", "3/", "/3", "1/2/3", "-1/4"}) EXPECT_FALSE(parse_tile(bad)) << bad;
}

TEST(Pieces, TilesAreBandsOfRowsThatFollowEachOtherFromTheTop) {
  for (const long height : {1L, 7L, 16L, 257L, 1000000L}) {
    // The heights and counts include a picture of 1 row cut into 16 bands, where bands without
    // rows have to be accepted.
    for (const long count : {1L, 3L, 16L}) {
      // The first row not yet covered. Each band must start exactly there, which rules out both
      // gaps and overlaps.
      long next = 0;
      for (long index = 1; index <= count; ++index) {
        const Piece band = tile_piece(Tile{index, count}, 301, height);
        EXPECT_EQ(band.x, 0);
        EXPECT_EQ(band.width, 301);
        EXPECT_EQ(band.y, next) << height << " " << index << "/" << count;
        // The rows are shared out evenly: 7 rows in 3 bands allow at most 7 / 3 + 1 = 3 rows in
        // one.
        EXPECT_LE(band.height, height / count + 1);
        next = band.y + band.height;
      }
      // The last band must end at the bottom edge, so no remainder of the division is lost.
      EXPECT_EQ(next, height);
    }
  }
}

TEST(Pieces, CoverageNamesTheGapTheOverlapOrThePieceOutside) {
  struct Case {
    const char* what;
    std::vector<Piece> pieces;
    std::string message;  // empty: the pieces make the picture
  };
  const std::vector<Case> cases = {
      {"one whole", {{0, 0, 10, 6}}, ""},
      {"a grid, any order", {{5, 3, 5, 3}, {0, 0, 5, 3}, {0, 3, 5, 3}, {5, 0, 5, 3}}, ""},
      {"uneven rows", {{0, 0, 10, 1}, {0, 1, 4, 5}, {4, 1, 6, 2}, {4, 3, 6, 3}}, ""},
      {"missing corner", {{0, 0, 5, 3}, {0, 3, 5, 3}, {5, 0, 5, 3}}, "no piece covers 5,3,5,3 (X,Y,W,H): a piece is missing"},
      {"missing bottom", {{0, 0, 10, 4}}, "no piece covers 0,4,10,2 (X,Y,W,H): a piece is missing"},
      {"missing left", {{2, 0, 8, 6}}, "no piece covers 0,0,2,6 (X,Y,W,H): a piece is missing"},
      {"nothing", {}, "no piece covers 0,0,10,6 (X,Y,W,H): a piece is missing"},
      {"the same twice", {{0, 0, 10, 6}, {0, 0, 10, 6}}, "p0 and p1 overlap"},
      {"overlapping bands", {{0, 0, 10, 4}, {0, 3, 10, 3}}, "p0 and p1 overlap"},
      {"outside", {{0, 0, 10, 6}, {8, 0, 3, 6}}, "p1: the piece 8,0,3,6 reaches outside the 10x6 picture"},
      {"empty", {{0, 0, 10, 6}, {0, 0, 0, 6}}, "p1: the piece 0,0,0,6 has no pixels"},
  };
  for (const Case& test : cases) {
    std::vector<std::string> names;
    // The names run parallel to the pieces, and messages use them: p1 is the second piece given.
    for (std::size_t i = 0; i < test.pieces.size(); ++i) names.push_back(std::string("p").append(std::to_string(i)));
    // The picture is 10x6. A piece at x 8 that is 3 wide would end at 11, so it is reported as
    // outside, even though it also overlaps p0.
    EXPECT_EQ(check_coverage(test.pieces, names, 10, 6), test.message) << test.what;
  }
}

}  // namespace
}  // namespace render
