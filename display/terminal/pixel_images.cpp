#include "display/terminal/pixel_images.h"

#include <glib.h>
#include <zlib.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "display/png.h"

namespace display::terminal {
namespace {

constexpr std::size_t kKittyChunk = 4096;  // the protocol's largest base64 payload per escape

// The screen enlarged by `scale`, `height` rows (padding below in colour 0), as bytes of
// `channels` (3: RGB, 4: RGBA) each.
std::vector<std::uint8_t> enlarged(const pc::GraphicsScreen& screen, int scale, int height, int channels) {
  const int width = pc::kGraphicsWidth * scale;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width * height * scale * channels), 0);
  for (int y = 0; y < height * scale; ++y) {
    const int source_y = y / scale;
    std::uint8_t* row = &pixels[static_cast<std::size_t>(y * width * channels)];
    for (int x = 0; x < width; ++x) {
      const std::uint32_t rgb = source_y < pc::kGraphicsHeight ? pc::kPaletteRgb[screen.pixel(x / scale, source_y)]
                                                               : pc::kPaletteRgb[0];
      std::uint8_t* p = row + x * channels;
      p[0] = static_cast<std::uint8_t>(rgb >> 16);
      p[1] = static_cast<std::uint8_t>(rgb >> 8);
      p[2] = static_cast<std::uint8_t>(rgb);
      if (channels == 4) p[3] = 0xFF;
    }
  }
  return pixels;
}

std::string base64(const std::uint8_t* data, std::size_t length) {
  gchar* text = g_base64_encode(data, length);
  std::string out(text);
  g_free(text);
  return out;
}

// Appends one row of sixels of one colour, run-length coded, without the blank tail.
void append_sixel_run(std::string& out, const std::vector<std::uint8_t>& sixels) {
  std::size_t length = sixels.size();
  while (length > 0 && sixels[length - 1] == 0) --length;
  for (std::size_t x = 0; x < length;) {
    std::size_t run = 1;
    while (x + run < length && sixels[x + run] == sixels[x]) ++run;
    const char c = static_cast<char>('?' + sixels[x]);
    if (run > 3) {
      out += '!';
      out += std::to_string(run);
      out += c;
    } else {
      out.append(run, c);
    }
    x += run;
  }
}

}  // namespace

int choose_pixel_scale(GraphicsProtocol protocol, int width_px, int height_px, int cell_height_px) {
  if (width_px <= 0 || height_px <= 0) return 1;
  const int image_height = protocol == GraphicsProtocol::sixel ? kSixelHeight : pc::kGraphicsHeight;
  const int room = protocol == GraphicsProtocol::sixel ? height_px - std::max(cell_height_px, 1) : height_px;
  const int scale = std::min(width_px / pc::kGraphicsWidth, room / image_height);
  return std::clamp(scale, 1, 16);
}

std::string kitty_image(const pc::GraphicsScreen& screen, int scale) {
  const std::vector<std::uint8_t> rgb = enlarged(screen, scale, pc::kGraphicsHeight, 3);
  uLongf packed_size = compressBound(static_cast<uLong>(rgb.size()));
  std::vector<std::uint8_t> packed(packed_size);
  if (compress2(packed.data(), &packed_size, rgb.data(), static_cast<uLong>(rgb.size()), 6) != Z_OK) return {};
  const std::string payload = base64(packed.data(), packed_size);
  // One image and one placement, both numbered 1: each frame replaces the last in place.
  // C=1 leaves the cursor where it is; q=2 asks for no answers.
  std::string out;
  out.reserve(payload.size() + payload.size() / kKittyChunk * 16 + 128);
  for (std::size_t at = 0; at < payload.size() || at == 0; at += kKittyChunk) {
    const bool last = at + kKittyChunk >= payload.size();
    out += "\x1b_G";
    if (at == 0) {
      out += "a=T,f=24,o=z,i=1,p=1,q=2,C=1,s=" + std::to_string(pc::kGraphicsWidth * scale) +
             ",v=" + std::to_string(pc::kGraphicsHeight * scale) + ",";
    }
    out += last ? "m=0;" : "m=1;";
    out.append(payload, at, kKittyChunk);
    out += "\x1b\\";
    if (payload.empty()) break;
  }
  return out;
}

std::string sixel_image(const pc::GraphicsScreen& screen, int scale) {
  // Our own encoder: libchafa 1.12's sixels define up to 256 colour registers (a VT340
  // has 16) and gave white as 99 %, which xterm shows as FDFDFD. Four registers, each
  // the nearest the protocol's whole percentages come to the colour, keep it exact
  // wherever the protocol can be (black and white; 55 hex is 33 %, which shows as 54 hex).
  const int width = pc::kGraphicsWidth * scale;
  const int height = pc::kGraphicsHeight * scale;
  std::string out = "\x1bP0;1;0q\"1;1;" + std::to_string(width) + ";" + std::to_string(height);
  for (std::size_t colour = 0; colour < pc::kPaletteRgb.size(); ++colour) {
    out += '#' + std::to_string(colour) + ";2";
    for (int shift = 16; shift >= 0; shift -= 8) {
      const int channel = static_cast<int>((pc::kPaletteRgb[colour] >> shift) & 0xFF);
      out += ';' + std::to_string((channel * 100 + 127) / 255);
    }
  }
  std::vector<std::uint8_t> sixels(static_cast<std::size_t>(width));
  for (int band = 0; band * 6 < height; ++band) {
    bool first_colour = true;
    for (int colour = 0; colour < static_cast<int>(pc::kPaletteRgb.size()); ++colour) {
      bool any = false;
      for (int x = 0; x < width; ++x) {
        std::uint8_t bits = 0;
        for (int i = 0; i < 6; ++i) {
          const int y = band * 6 + i;
          if (y < height && screen.pixel(x / scale, y / scale) == colour) bits = static_cast<std::uint8_t>(bits | (1 << i));
        }
        sixels[static_cast<std::size_t>(x)] = bits;
        any = any || bits != 0;
      }
      if (!any) continue;
      if (!first_colour) out += '$';  // back to the band's start for the next colour
      first_colour = false;
      out += '#' + std::to_string(colour);
      append_sixel_run(out, sixels);
    }
    if ((band + 1) * 6 < height) out += '-';
  }
  out += "\x1b\\";
  return out;
}

std::string iterm_image(const pc::GraphicsScreen& screen, int scale) {
  IndexedImage image;
  image.width = pc::kGraphicsWidth * scale;
  image.height = pc::kGraphicsHeight * scale;
  image.palette_rgb.assign(pc::kPaletteRgb.begin(), pc::kPaletteRgb.end());
  image.indices.resize(static_cast<std::size_t>(image.width * image.height));
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      image.indices[static_cast<std::size_t>(y * image.width + x)] = screen.pixel(x / scale, y / scale);
    }
  }
  std::string error;
  const std::vector<std::uint8_t> png = encode_png(image, {}, error);
  if (png.empty()) return {};
  return "\x1b]1337;File=inline=1;size=" + std::to_string(png.size()) + ";width=" + std::to_string(image.width) +
         "px;height=" + std::to_string(image.height) + "px;preserveAspectRatio=0;doNotMoveCursor=1:" +
         base64(png.data(), png.size()) + "\a";
}

std::string pixel_image(GraphicsProtocol protocol, const pc::GraphicsScreen& screen, int scale) {
  switch (protocol) {
    case GraphicsProtocol::kitty: return kitty_image(screen, scale);
    case GraphicsProtocol::sixel: return sixel_image(screen, scale);
    case GraphicsProtocol::iterm: return iterm_image(screen, scale);
    case GraphicsProtocol::cells: break;
  }
  return {};
}

}  // namespace display::terminal
