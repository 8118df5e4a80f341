#include "display/terminal/pixel_images.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <map>

namespace display::terminal {
namespace {

void draw_test_picture(pc::GraphicsScreen& screen) {
  for (int y = 0; y < pc::kGraphicsHeight; ++y) {
    for (int x = 0; x < pc::kGraphicsWidth; ++x) screen.set_pixel(x, y, (x / 3 + y / 5 + (x * y) % 7) % 4);
  }
  screen.text().move_cursor(2, 25);
  for (char c : std::string("LABEL")) screen.text().put(static_cast<std::uint8_t>(c));
}

std::vector<std::uint8_t> base64_decode(const std::string& text) {
  std::vector<std::uint8_t> out;
  int bits = 0;
  unsigned value = 0;
  for (char c : text) {
    int digit;
    if (c >= 'A' && c <= 'Z') digit = c - 'A';
    else if (c >= 'a' && c <= 'z') digit = c - 'a' + 26;
    else if (c >= '0' && c <= '9') digit = c - '0' + 52;
    else if (c == '+') digit = 62;
    else if (c == '/') digit = 63;
    else continue;
    value = (value << 6) | static_cast<unsigned>(digit);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<std::uint8_t>(value >> bits));
    }
  }
  return out;
}

TEST(KittyImage, IsTheScreenEnlargedExactlyAndSmall) {
  pc::GraphicsScreen screen;
  draw_test_picture(screen);
  for (int scale : {1, 2}) {
    SCOPED_TRACE(scale);
    const std::string bytes = kitty_image(screen, scale);
    // Gather the payload of every chunk; the first carries the keys.
    std::string payload;
    std::string keys;
    std::size_t at = 0;
    bool last_seen = false;
    while ((at = bytes.find("\x1b_G", at)) != std::string::npos) {
      const std::size_t semicolon = bytes.find(';', at);
      const std::size_t end = bytes.find("\x1b\\", at);
      ASSERT_NE(end, std::string::npos);
      const std::string control = bytes.substr(at + 3, semicolon - at - 3);
      if (keys.empty()) keys = control;
      EXPECT_LE(end - semicolon - 1, 4096u);
      last_seen = control.find("m=0") != std::string::npos;
      payload += bytes.substr(semicolon + 1, end - semicolon - 1);
      at = end;
    }
    EXPECT_TRUE(last_seen);
    EXPECT_NE(keys.find("f=24"), std::string::npos);
    EXPECT_NE(keys.find("o=z"), std::string::npos);
    EXPECT_NE(keys.find("s=" + std::to_string(320 * scale)), std::string::npos);
    EXPECT_NE(keys.find("v=" + std::to_string(200 * scale)), std::string::npos);
    const std::vector<std::uint8_t> packed = base64_decode(payload);
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(320 * scale * 200 * scale * 3));
    uLongf size = static_cast<uLongf>(rgb.size());
    ASSERT_EQ(uncompress(rgb.data(), &size, packed.data(), static_cast<uLong>(packed.size())), Z_OK);
    ASSERT_EQ(size, rgb.size());
    for (int y = 0; y < 200 * scale; ++y) {
      for (int x = 0; x < 320 * scale; ++x) {
        const std::uint8_t* p = &rgb[static_cast<std::size_t>((y * 320 * scale + x) * 3)];
        const std::uint32_t shown = (static_cast<std::uint32_t>(p[0]) << 16) | (p[1] << 8) | p[2];
        ASSERT_EQ(shown, pc::kPaletteRgb[screen.pixel(x / scale, y / scale)]) << x << ", " << y;
      }
    }
  }
}

// A sixel image decoded to colour registers: enough of the format to check what libchafa sends.
struct SixelPicture {
  int width = 0;
  int height = 0;
  std::vector<int> registers;          // per pixel, -1 where nothing was drawn
  std::map<int, std::array<int, 3>> percentages;  // register -> red, green, blue in percent
};

SixelPicture decode_sixel(const std::string& bytes) {
  SixelPicture picture;
  std::size_t at = bytes.find('q', bytes.find("\x1bP"));
  const std::size_t end = bytes.find("\x1b\\", at);
  int x = 0, band = 0, colour = 0;
  auto number = [&]() {
    int n = 0;
    while (at < end && bytes[at] >= '0' && bytes[at] <= '9') n = n * 10 + (bytes[at++] - '0');
    return n;
  };
  auto plot = [&](char c, int count) {
    const int bits = c - '?';
    for (int i = 0; i < count; ++i, ++x) {
      for (int b = 0; b < 6; ++b) {
        if (!(bits & (1 << b))) continue;
        const int y = band * 6 + b;
        if (x < picture.width && y < picture.height) {
          picture.registers[static_cast<std::size_t>(y * picture.width + x)] = colour;
        }
      }
    }
  };
  ++at;
  while (at < end) {
    const char c = bytes[at];
    if (c == '"') {
      ++at;
      number(); ++at; number(); ++at;
      picture.width = number(); ++at;
      picture.height = number();
      picture.registers.assign(static_cast<std::size_t>(picture.width * picture.height), -1);
    } else if (c == '#') {
      ++at;
      colour = number();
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
      const int count = number();
      plot(bytes[at++], count);
    } else if (c == '$') {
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
      ++at;
    }
  }
  return picture;
}

TEST(SixelImage, IsTheScreenEnlargedExactlyInFourRegisters) {
  pc::GraphicsScreen screen;
  draw_test_picture(screen);
  for (int scale : {1, 2}) {
    SCOPED_TRACE(scale);
    const SixelPicture picture = decode_sixel(sixel_image(screen, scale));
    ASSERT_EQ(picture.width, 320 * scale);
    ASSERT_EQ(picture.height, 200 * scale);
    // Four registers, fit for a VT340's 16, each its colour to the nearest whole percent.
    ASSERT_EQ(picture.percentages.size(), 4u);
    for (const auto& [reg, percent] : picture.percentages) {
      ASSERT_LT(reg, 4);
      const std::uint32_t rgb = pc::kPaletteRgb[static_cast<std::size_t>(reg)];
      EXPECT_EQ(percent[0], static_cast<int>(std::lround(((rgb >> 16) & 0xFF) * 100 / 255.0))) << reg;
      EXPECT_EQ(percent[1], static_cast<int>(std::lround(((rgb >> 8) & 0xFF) * 100 / 255.0))) << reg;
      EXPECT_EQ(percent[2], static_cast<int>(std::lround((rgb & 0xFF) * 100 / 255.0))) << reg;
    }
    // Every pixel is drawn in the register of its colour.
    for (int y = 0; y < 200 * scale; ++y) {
      for (int x = 0; x < 320 * scale; ++x) {
        const int reg = picture.registers[static_cast<std::size_t>(y * picture.width + x)];
        const int expected = screen.pixel(x / scale, y / scale);
        ASSERT_NE(reg, -1) << x << ", " << y;
        ASSERT_EQ(reg, expected) << x << ", " << y;
      }
    }
  }
}

TEST(ItermImage, IsAnInlinePngOfTheScaledSize) {
  pc::GraphicsScreen screen;
  const std::string bytes = iterm_image(screen, 2);
  EXPECT_EQ(bytes.rfind("\x1b]1337;File=inline=1;", 0), 0u);
  EXPECT_NE(bytes.find("width=640px;height=400px"), std::string::npos);
  const std::vector<std::uint8_t> png = base64_decode(bytes.substr(bytes.find(':') + 1));
  ASSERT_GT(png.size(), 8u);
  EXPECT_EQ(png[1], 'P');
  EXPECT_EQ(bytes.back(), '\a');
}

TEST(ChoosePixelScale, LargestWholeScaleThatFits) {
  struct Case {
    GraphicsProtocol protocol;
    int width, height, cell_height, expected;
  };
  const Case cases[] = {
      {GraphicsProtocol::sixel, 480, 325, 13, 1}, {GraphicsProtocol::sixel, 1280, 600, 16, 2},
      {GraphicsProtocol::sixel, 1280, 420, 16, 1}, {GraphicsProtocol::kitty, 1280, 600, 20, 3},
      {GraphicsProtocol::kitty, 0, 0, 0, 1},        {GraphicsProtocol::kitty, 200, 100, 10, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    EXPECT_EQ(choose_pixel_scale(c.protocol, c.width, c.height, c.cell_height), c.expected);
  }
}

}  // namespace
}  // namespace display::terminal
