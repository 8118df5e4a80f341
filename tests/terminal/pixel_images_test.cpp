/*
 * Checks the images that show a pc::GraphicsScreen on terminals with pixel graphics.
 * choose_pixel_placement picks the scale and position, and pixel_band encodes one band, a strip
 * one text row high, for kitty, sixel or iTerm2. The tests draw a known picture, decode the bytes
 * with the small readers here, and compare pixel by pixel with expected_rgb, which computes the
 * enlarged picture independently. A last table checks the placement by itself.
 */
#include "display/terminal/pixel_images.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include "base64_decode.h"
#include "png_reading.h"

namespace display::terminal {
namespace {

// The formula mixes all four colours at close range, so an image that is shifted, mirrored or
// wrongly scaled does not match by chance. The label goes in text row 25 so that the lower bands
// contain text as well.
void draw_test_picture(pc::GraphicsScreen& screen) {
  for (int y = 0; y < pc::kGraphicsHeight; ++y) {
    for (int x = 0; x < pc::kGraphicsWidth; ++x) screen.set_pixel(x, y, (x / 3 + y / 5 + (x * y) % 7) % 4);
  }
  screen.text().move_cursor(2, 25);
  for (char c : std::string("LABEL")) screen.text().put(static_cast<std::uint8_t>(c));
}

// The colour a placement shows at (x, y) of its image: the enlarged screen, black beyond.
std::uint32_t expected_rgb(const pc::GraphicsScreen& screen, const PixelPlacement& placement, int x, int y) {
  // Whole division maps a block of scale x scale image pixels to one screen pixel: at scale 2,
  // columns 6 and 7 both show screen column 3.
  const int sx = x / placement.scale;
  const int sy = y / placement.scale;
  // The range is tested before the pixel is read, because the image can reach past the 320 x 200
  // screen to fill whole cells.
  return sx < 320 && sy < 200 ? pc::kPaletteRgb[screen.pixel(sx, sy)] : 0;
}

// A placement of scale 2 on cells of 7 x 15 pixels, so that bands cut through pixels.
PixelPlacement test_placement() {
  // 700 / 100 and 450 / 30 give the cell size. Scale 2 needs 640 x 400 pixels and fits, while
  // scale 3 would need 960 x 600. The two zeros mean that no image limit is known.
  return choose_pixel_placement(GraphicsProtocol::kitty, 100, 30, 700, 450, 0, 0);
}

// Finds one value in a list such as a=T,i=1 and returns an empty string if the key is absent. The
// comma put before both the list and the key stops a match in the middle of another entry.
std::string key_value(const std::string& keys, const std::string& key) {
  const std::size_t at = ("," + keys).find("," + key + "=");
  if (at == std::string::npos) return {};
  const std::size_t end = keys.find(',', at);
  // The position counts in the list with the extra comma, which makes it the index of the key
  // itself in the plain list. For i in a=T,i=1 it is 4, so the value starts at 4 + 1 + 1 = 6.
  return keys.substr(at + key.size() + 1, end == std::string::npos ? std::string::npos : end - at - key.size() - 1);
}

TEST(KittyBand, IsAnImageOfItsOwnExactlyInSmallChunks) {
  pc::GraphicsScreen screen;
  draw_test_picture(screen);
  const PixelPlacement placement = test_placement();
  ASSERT_EQ(placement.scale, 2);
  // The first, a middle and the last band. Band 26 covers image rows 390 to 404, and rows 400 to
  // 404 lie below the 400 rows of the picture, so they must be black.
  for (int band : {0, 13, 26}) {
    SCOPED_TRACE(band);
    const std::string bytes = pixel_band(GraphicsProtocol::kitty, screen, placement, band);
    std::string payload;
    std::string keys;
    std::size_t at = 0;
    bool last_seen = false;
    while ((at = bytes.find("\x1b_G", at)) != std::string::npos) {
      const std::size_t semicolon = bytes.find(';', at);
      const std::size_t end = bytes.find("\x1b\\", at);
      ASSERT_NE(end, std::string::npos);
      const std::string control = bytes.substr(at + 3, semicolon - at - 3);
      // Only the first chunk describes the image; the later ones just continue its data.
      if (keys.empty()) keys = control;
      // The kitty protocol allows at most 4096 bytes of base64 in a chunk.
      EXPECT_LE(end - semicolon - 1, 4096u);
      // Overwritten for each chunk, so it ends up true only if the final one says that no more
      // follow.
      last_seen = control.find("m=0") != std::string::npos;
      payload += bytes.substr(semicolon + 1, end - semicolon - 1);
      at = end;
    }
    EXPECT_TRUE(last_seen);
    // Transmitted and shown at the cursor, numbered by the band, so that the next
    // image of the band replaces it; the cursor stays.
    EXPECT_EQ(key_value(keys, "a"), "T");
    EXPECT_EQ(key_value(keys, "i"), std::to_string(band + 1));
    EXPECT_EQ(key_value(keys, "C"), "1");
    EXPECT_EQ(key_value(keys, "o"), "z");
    const int top = band * 15;
    // A missing size would give an empty string, on which stoi throws, so the test fails here too.
    const int width = std::stoi(key_value(keys, "s"));
    const int height = std::stoi(key_value(keys, "v"));
    EXPECT_EQ(width, placement.width_px());
    EXPECT_EQ(height, 15);
    const std::vector<std::uint8_t> packed = base64_decode(payload);
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width * height * 3));
    // Goes in as the room available and comes out as the bytes written. Data that is too long
    // makes uncompress fail, and data that is too short is caught by the size check after it.
    uLongf size = static_cast<uLongf>(rgb.size());
    ASSERT_EQ(uncompress(rgb.data(), &size, packed.data(), static_cast<uLong>(packed.size())), Z_OK);
    ASSERT_EQ(size, rgb.size());
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const std::uint8_t* p = &rgb[static_cast<std::size_t>((y * width + x) * 3)];
        const std::uint32_t shown = (static_cast<std::uint32_t>(p[0]) << 16) | (p[1] << 8) | p[2];
        ASSERT_EQ(shown, expected_rgb(screen, placement, x, top + y)) << x << ", " << y;
      }
    }
  }
}

// A sixel image decoded to colour registers: enough of the format to check what is sent.
struct SixelPicture {
  int width = 0;
  int height = 0;
  std::vector<int> registers;          // per pixel, -1 where nothing was drawn
  int drawn_below = 0;                 // pixels set below the declared height (a terminal would draw them)
  std::map<int, std::array<int, 3>> percentages;  // register -> red, green, blue in percent
};

// Reads the image as a stream of commands that move a pen: x is the column, band the current strip
// of six pixel rows, and colour the selected register. That band is sixel's own strip, not the
// text row band of pixel_band.
SixelPicture decode_sixel(const std::string& bytes) {
  SixelPicture picture;
  std::size_t at = bytes.find('q', bytes.find("\x1bP"));
  const std::size_t end = bytes.find("\x1b\\", at);
  int x = 0, band = 0, colour = 0;
  // Reads decimal digits and stops at the first other character; with no digits it returns 0 and
  // does not move.
  auto number = [&]() {
    int n = 0;
    while (at < end && bytes[at] >= '0' && bytes[at] <= '9') n = n * 10 + (bytes[at++] - '0');
    return n;
  };
  // A data character holds six vertical pixels as its distance from the question mark, lowest bit
  // at the top. A tilde is 63 and sets all six, while B is 3 and sets the upper two. Clear bits
  // leave the pixel as it was.
  auto plot = [&](char c, int count) {
    const int bits = c - '?';
    for (int i = 0; i < count; ++i, ++x) {
      for (int b = 0; b < 6; ++b) {
        if (!(bits & (1 << b))) continue;
        const int y = band * 6 + b;
        if (x < picture.width && y < picture.height) {
          picture.registers[static_cast<std::size_t>(y * picture.width + x)] = colour;
        } else {
          // Columns beyond the declared width are counted here as well as rows beyond the height.
          ++picture.drawn_below;
        }
      }
    }
  };
  ++at;
  while (at < end) {
    const char c = bytes[at];
    if (c == '"') {
      ++at;
      // The first two numbers describe the pixel's aspect ratio and are read only to get past
      // them.
      number(); ++at; number(); ++at;
      picture.width = number(); ++at;
      picture.height = number();
      // Must come before any pixel data: until then the size is 0 x 0 and each pixel would count
      // as outside.
      picture.registers.assign(static_cast<std::size_t>(picture.width * picture.height), -1);
    } else if (c == '#') {
      ++at;
      colour = number();
      // A register number by itself selects a colour; with parameters behind it, it also defines
      // one. Type 2 means red, green and blue in percent, and other definitions are not recorded.
      if (at < end && bytes[at] == ';') {
        std::vector<int> p;
        while (at < end && bytes[at] == ';') {
          ++at;
          p.push_back(number());
        }
        if (p.size() == 4 && p[0] == 2) picture.percentages[colour] = {p[1], p[2], p[3]};
      }
    } else if (c == '!') {
      ++at;
      // A repeat count followed by the character to repeat, so !12~ fills twelve full columns.
      const int count = number();
      plot(bytes[at++], count);
    } else if (c == '$') {
      // Back to the left edge of the same strip, so that the next colour can be laid over it.
      x = 0;
      ++at;
    } else if (c == '-') {
      x = 0;
      ++band;
      ++at;
    } else if (c >= '?' && c <= '~') {
      plot(c, 1);
      ++at;
    } else {
      // Skipping an unknown character keeps the loop from standing still.
      ++at;
    }
  }
  return picture;
}

TEST(SixelBand, IsItsRowsOfTheScreenEnlargedExactlyInFourRegisters) {
  pc::GraphicsScreen screen;
  draw_test_picture(screen);
  const PixelPlacement placement = test_placement();
  for (int band : {0, 13, 26}) {
    SCOPED_TRACE(band);
    const SixelPicture picture = decode_sixel(pixel_band(GraphicsProtocol::sixel, screen, placement, band));
    ASSERT_EQ(picture.width, placement.width_px());
    ASSERT_EQ(picture.height, 15);
    // Four registers, fit for a VT340's 16, each its colour to the nearest whole percent.
    ASSERT_EQ(picture.percentages.size(), 4u);
    for (const auto& [reg, percent] : picture.percentages) {
      // Stops the test before the number is used as an index into the palette.
      ASSERT_LT(reg, 4);
      const std::uint32_t rgb = pc::kPaletteRgb[static_cast<std::size_t>(reg)];
      // A channel of 0x55 is 85 * 100 / 255 = 33.3, so 33, and 0xAA is 66.7, so 67.
      EXPECT_EQ(percent[0], static_cast<int>(std::lround(((rgb >> 16) & 0xFF) * 100 / 255.0))) << reg;
      EXPECT_EQ(percent[1], static_cast<int>(std::lround(((rgb >> 8) & 0xFF) * 100 / 255.0))) << reg;
      EXPECT_EQ(percent[2], static_cast<int>(std::lround((rgb & 0xFF) * 100 / 255.0))) << reg;
    }
    // Every pixel of the band is drawn in the register of its colour, and none below it.
    for (int y = 0; y < 15; ++y) {
      for (int x = 0; x < picture.width; ++x) {
        const int reg = picture.registers[static_cast<std::size_t>(y * picture.width + x)];
        const std::uint32_t expected = expected_rgb(screen, placement, x, band * 15 + y);
        // An undrawn pixel holds -1, which must be ruled out before the value is used as an index
        // below.
        ASSERT_NE(reg, -1) << x << ", " << y;
        ASSERT_EQ(pc::kPaletteRgb[static_cast<std::size_t>(reg)], expected) << x << ", " << y;
      }
    }
  }
}

// The bands, each drawn at its own top as a terminal draws them (the rows they leave
// unset stay as they were), make the enlarged screen exactly, whatever the cell height
// (every offset of a band against the six-pixel rows of sixel) and the scale, and in
// whatever order they are sent (the picture is drawn from the bottom up).
TEST(SixelBand, BandsJoinAtEveryOffsetOfTheSixPixelRows) {
  pc::GraphicsScreen screen;
  draw_test_picture(screen);
  for (int cell_height = 5; cell_height <= 24; ++cell_height) {
    for (int scale = 1; scale <= 4; ++scale) {
      SCOPED_TRACE("cell height " + std::to_string(cell_height) + ", scale " + std::to_string(scale));
      // The rows the picture needs, rounded up, plus one that sixel leaves free at the bottom. At
      // scale 1 and height 13 this is 212 / 13 = 16, plus 1, so 17.
      const int rows = (200 * scale + cell_height - 1) / cell_height + 1;
      // The window is just wide enough for the wanted scale: at scale 1 it has 42 columns of 8
      // pixels, so 336, which holds 320 but not 640. The large limits lift the 1000 pixels assumed
      // when no limit is given, which scale 4 with its 1280 would exceed.
      const PixelPlacement placement =
          choose_pixel_placement(GraphicsProtocol::sixel, 330 * scale / 8 + 1, rows, (330 * scale / 8 + 1) * 8,
                                 rows * cell_height, 8000, 8000);
      ASSERT_EQ(placement.scale, scale);
      ASSERT_EQ(placement.band_height_px(), cell_height);
      const int width = placement.width_px();
      const int height = placement.bands() * cell_height;
      std::vector<int> canvas(static_cast<std::size_t>(width * height), -1);
      for (int band = placement.bands() - 1; band >= 0; --band) {
        const SixelPicture picture = decode_sixel(pixel_band(GraphicsProtocol::sixel, screen, placement, band));
        ASSERT_EQ(picture.height, cell_height);
        ASSERT_EQ(picture.drawn_below, 0) << "band " << band;
        for (int y = 0; y < picture.height; ++y) {
          for (int x = 0; x < picture.width; ++x) {
            const int reg = picture.registers[static_cast<std::size_t>(y * picture.width + x)];
            // Undrawn pixels leave the canvas alone, so a band may leave rows to its neighbour,
            // and the -1 check below finds a row that neither of them drew.
            if (reg >= 0) canvas[static_cast<std::size_t>((band * cell_height + y) * width + x)] = reg;
          }
        }
      }
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
          const int reg = canvas[static_cast<std::size_t>(y * width + x)];
          ASSERT_NE(reg, -1) << x << ", " << y;
          ASSERT_EQ(pc::kPaletteRgb[static_cast<std::size_t>(reg)], expected_rgb(screen, placement, x, y))
              << x << ", " << y;
        }
      }
    }
  }
}

TEST(ItermBand, IsAnInlinePngOfTheBandsSize) {
  pc::GraphicsScreen screen;
  const PixelPlacement placement = test_placement();
  const std::string bytes = pixel_band(GraphicsProtocol::iterm, screen, placement, 3);
  // Searching backwards from position 0 can match only at the start, so this tests a prefix.
  EXPECT_EQ(bytes.rfind("\x1b]1337;File=inline=1;", 0), 0u);
  EXPECT_NE(bytes.find("width=" + std::to_string(placement.width_px()) + "px;height=15px"), std::string::npos);
  // The closing BEL is still in this text, but base64_decode skips it because it is not in the
  // alphabet.
  const std::vector<std::uint8_t> png = base64_decode(bytes.substr(bytes.find(':') + 1));
  ASSERT_GT(png.size(), 8u);
  EXPECT_EQ(png[1], 'P');
  EXPECT_EQ(bytes.back(), '\a');
}

// The box dragged over the picture, drawn into the band's image: its outline red (a
// fifth sixel register, a fifth colour of the PNG), every other pixel the screen's.
TEST(PixelBand, TheBoxsOutlineIsRedInTheImage) {
  pc::GraphicsScreen screen;
  draw_test_picture(screen);
  const PixelPlacement placement = test_placement();
  // The top edge at screen row 10 becomes image rows 20 and 21 at scale 2, inside band 1, which
  // covers rows 15 to 29. Bands 2 and 5 start at rows 30 and 75, below that edge.
  const BoxOutline box{60, 10, 150, 80};
  const auto expected = [&](int x, int y) {
    // The edge is tested in screen pixels, so the outline grows with the scale, and it takes
    // precedence over the picture beneath it.
    return box.on_edge(x / placement.scale, y / placement.scale) ? 0xFF0000u : expected_rgb(screen, placement, x, y);
  };
  for (const int band : {1, 2, 5}) {  // across the top edge, down the sides only
    SCOPED_TRACE(band);
    const SixelPicture sixel = decode_sixel(pixel_band(GraphicsProtocol::sixel, screen, placement, band, box));
    ASSERT_EQ(sixel.percentages.size(), 5u);
    EXPECT_EQ(sixel.percentages.at(4), (std::array<int, 3>{100, 0, 0}));
    for (int y = 0; y < 15; ++y) {
      for (int x = 0; x < sixel.width; ++x) {
        const int reg = sixel.registers[static_cast<std::size_t>(y * sixel.width + x)];
        ASSERT_EQ(kShownRgb[static_cast<std::size_t>(reg)], expected(x, band * 15 + y)) << x << ", " << y;
      }
    }
    const std::string iterm = pixel_band(GraphicsProtocol::iterm, screen, placement, band, box);
    const std::size_t payload = iterm.find(':') + 1;  // up to the closing BEL
    const std::vector<std::uint8_t> png = base64_decode(iterm.substr(payload, iterm.size() - payload - 1));
    // The PNG reader takes a path, so the image passes through a file. The process id and the band
    // in its name keep test programs running side by side from overwriting each other's files.
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("iterm-band-" + std::to_string(::getpid()) + "-" + std::to_string(band) + ".png")).string();
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before it is read.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    const std::optional<testing_support::RgbImage> image = testing_support::read_png(path);
    // Removed before the result is asserted, so that an unreadable image does not leave the file
    // behind.
    std::remove(path.c_str());
    ASSERT_TRUE(image);
    for (int y = 0; y < image->height; ++y) {
      for (int x = 0; x < image->width; ++x) {
        ASSERT_EQ(image->pixels[static_cast<std::size_t>(y * image->width + x)], expected(x, band * 15 + y))
            << x << ", " << y;
      }
    }
  }
}

TEST(ChoosePixelPlacement, LargestWholeScaleWithinTheWindowAndTheLimitCentred) {
  struct Case {
    const char* name;
    GraphicsProtocol protocol;
    int columns, rows, width, height, limit_width, limit_height;
    int scale, left, top;
  };
  // In the first row 320 pixels take 54 columns of 6, so left is (80 - 54) / 2 = 13. In the
  // second, sixel has 24 usable rows of 16 pixels, 384 in all, too few for the 400 of scale 2.
  // With 215 columns scale 4 needs 1280 pixels, which exceeds the sixel limit but not kitty's
  // window. An unknown or too small window falls back to scale 1 in the corner.
  const Case cases[] = {
      {"sixel at 80 x 25 of 6 x 13", GraphicsProtocol::sixel, 80, 25, 480, 325, 0, 0, 1, 13, 4},
      {"sixel leaves the bottom row", GraphicsProtocol::sixel, 160, 25, 1280, 400, 0, 0, 1, 60, 5},
      {"xterm's limit of 1000 pixels", GraphicsProtocol::sixel, 215, 66, 1290, 1122, 1000, 858, 3, 27, 14},
      {"no answer: 1000 pixels assumed", GraphicsProtocol::sixel, 215, 66, 1290, 1122, 0, 0, 3, 27, 14},
      {"kitty has no limit", GraphicsProtocol::kitty, 215, 66, 1290, 1122, 0, 0, 4, 0, 9},
      {"pixel size unknown", GraphicsProtocol::kitty, 100, 40, 0, 0, 0, 0, 1, 0, 0},
      {"too small for scale 1", GraphicsProtocol::kitty, 80, 24, 200, 100, 0, 0, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PixelPlacement placement = choose_pixel_placement(c.protocol, c.columns, c.rows, c.width, c.height,
                                                            c.limit_width, c.limit_height);
    EXPECT_EQ(placement.scale, c.scale);
    EXPECT_EQ(placement.left, c.left);
    EXPECT_EQ(placement.top, c.top);
    // Holds for the fallback rows too: even there the image must not run past the right edge.
    EXPECT_LE(placement.left + placement.columns, c.columns);
  }
}

}  // namespace
}  // namespace display::terminal
