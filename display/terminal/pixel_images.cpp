#include "display/terminal/pixel_images.h"

#include <zlib.h>

#include <algorithm>
#include <vector>

#include "files/png.h"

namespace display::terminal {
namespace {

constexpr std::size_t kKittyChunk = 4096;  // the protocol's largest base64 payload per escape
constexpr int kLargestScale = 16;

// The palette index that the band shows at (x, y) of its own pixels: the enlarged
// screen (the box's outline over it), black beyond it.
struct BandPixels {
  const pc::GraphicsScreen& screen;
  const PixelPlacement& placement;
  const std::optional<BoxOutline>& box;
  int top_px;  // the band's first row in the enlarged image
  int width;
  int height;

  int at(int x, int y) const {
    const int sx = x / placement.scale;
    const int sy = (top_px + y) / placement.scale;
    if (sx >= pc::kGraphicsWidth || sy >= pc::kGraphicsHeight) return 0;
    const std::uint8_t pixel = screen.pixel(sx, sy) & 3;
    return box ? box->over(sx, sy, pixel) : pixel;
  }
  // How many of the shown colours the band may hold: the box's only with a box.
  int colours() const { return box ? 5 : 4; }
};

BandPixels band_pixels(const pc::GraphicsScreen& screen, const PixelPlacement& placement, int band,
                       const std::optional<BoxOutline>& box) {
  const int top = band * placement.band_height_px();
  return {screen, placement, box, top, placement.width_px(), placement.band_height_px()};
}

std::vector<std::uint8_t> band_rgb(const BandPixels& pixels) {
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(pixels.width * pixels.height * 3));
  std::uint8_t* p = rgb.data();
  for (int y = 0; y < pixels.height; ++y) {
    for (int x = 0; x < pixels.width; ++x) {
      const std::uint32_t colour = kShownRgb[static_cast<std::size_t>(pixels.at(x, y))];
      *p++ = static_cast<std::uint8_t>(colour >> 16);
      *p++ = static_cast<std::uint8_t>(colour >> 8);
      *p++ = static_cast<std::uint8_t>(colour);
    }
  }
  return rgb;
}

// kitty's escapes for one command whose payload is `data` compressed, in chunks.
std::string kitty_command(const std::string& keys, const std::vector<std::uint8_t>& data) {
  uLongf packed_size = compressBound(static_cast<uLong>(data.size()));
  std::vector<std::uint8_t> packed(packed_size);
  if (compress2(packed.data(), &packed_size, data.data(), static_cast<uLong>(data.size()), 1) != Z_OK) return {};
  const std::string payload = base64(packed.data(), packed_size);
  std::string out;
  for (std::size_t at = 0; at < payload.size(); at += kKittyChunk) {
    const bool last = at + kKittyChunk >= payload.size();
    out += "\x1b_G";
    if (at == 0) out += keys + ",";
    out += last ? "m=0;" : "m=1;";
    out.append(payload, at, kKittyChunk);
    out += "\x1b\\";
  }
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

std::string sixel_band(const BandPixels& pixels) {
  // Our own encoder: four registers (a fifth for the box), each the nearest the
  // protocol's whole percentages come to the colour, keep it exact wherever the protocol
  // can be (black and white; 55 hex is 33 %, which shows as 54 hex). P2 = 1: the rows
  // that a six-row band has beyond the image are left as they are.
  std::string out = "\x1bP0;1;0q\"1;1;" + std::to_string(pixels.width) + ";" + std::to_string(pixels.height);
  const int colours = pixels.colours();
  for (int colour = 0; colour < colours; ++colour) {
    out += '#' + std::to_string(colour) + ";2";
    for (int shift = 16; shift >= 0; shift -= 8) {
      const int channel = static_cast<int>((kShownRgb[static_cast<std::size_t>(colour)] >> shift) & 0xFF);
      out += ';' + std::to_string((channel * 100 + 127) / 255);
    }
  }
  std::vector<std::uint8_t> sixels(static_cast<std::size_t>(pixels.width));
  std::vector<std::uint8_t> row_colours(static_cast<std::size_t>(pixels.width * 6));
  for (int band = 0; band * 6 < pixels.height; ++band) {
    for (int i = 0; i < 6; ++i) {
      const int y = band * 6 + i;
      for (int x = 0; x < pixels.width; ++x) {
        row_colours[static_cast<std::size_t>(i * pixels.width + x)] =
            static_cast<std::uint8_t>(y < pixels.height ? pixels.at(x, y) : 0xFF);
      }
    }
    bool first_colour = true;
    for (int colour = 0; colour < colours; ++colour) {
      bool any = false;
      for (int x = 0; x < pixels.width; ++x) {
        std::uint8_t bits = 0;
        for (int i = 0; i < 6; ++i) {
          if (row_colours[static_cast<std::size_t>(i * pixels.width + x)] == colour) {
            bits = static_cast<std::uint8_t>(bits | (1 << i));
          }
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
    if ((band + 1) * 6 < pixels.height) out += '-';
  }
  out += "\x1b\\";
  return out;
}

std::string iterm_band(const BandPixels& pixels) {
  files::IndexedImage image;
  image.width = pixels.width;
  image.height = pixels.height;
  image.palette_rgb.assign(kShownRgb.begin(), kShownRgb.begin() + pixels.colours());
  image.indices.resize(static_cast<std::size_t>(image.width * image.height));
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      image.indices[static_cast<std::size_t>(y * image.width + x)] = static_cast<std::uint8_t>(pixels.at(x, y));
    }
  }
  std::string error;
  const std::vector<std::uint8_t> png = files::encode_png(image, {}, error);
  if (png.empty()) return {};
  return "\x1b]1337;File=inline=1;size=" + std::to_string(png.size()) + ";width=" + std::to_string(image.width) +
         "px;height=" + std::to_string(image.height) + "px;preserveAspectRatio=0;doNotMoveCursor=1:" +
         base64(png.data(), png.size()) + "\a";
}

}  // namespace

std::string base64(const std::uint8_t* data, std::size_t length) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((length + 2) / 3 * 4);
  for (std::size_t i = 0; i < length; i += 3) {
    const std::uint32_t a = data[i];
    const std::uint32_t b = i + 1 < length ? data[i + 1] : 0;
    const std::uint32_t c = i + 2 < length ? data[i + 2] : 0;
    const std::uint32_t v = (a << 16) | (b << 8) | c;
    out += kDigits[(v >> 18) & 63];
    out += kDigits[(v >> 12) & 63];
    out += i + 1 < length ? kDigits[(v >> 6) & 63] : '=';
    out += i + 2 < length ? kDigits[v & 63] : '=';
  }
  return out;
}

void PixelPlacement::screen_rows(int band, int& first, int& last) const {
  const int band_top = band * band_height_px();
  first = std::min(band_top / scale, pc::kGraphicsHeight);
  last = std::min((band_top + band_height_px() - 1) / scale, pc::kGraphicsHeight - 1);
}

PixelPlacement choose_pixel_placement(GraphicsProtocol protocol, int columns, int rows, int width_px, int height_px,
                                      int limit_width_px, int limit_height_px) {
  PixelPlacement placement;
  columns = std::max(columns, 1);
  rows = std::max(rows, 1);
  if (width_px <= 0 || height_px <= 0) {
    placement.columns = columns;
    placement.rows = rows;
    return placement;
  }
  placement.cell_width_px = std::max(1, width_px / columns);
  placement.cell_height_px = std::max(1, height_px / rows);
  const bool sixel = protocol == GraphicsProtocol::sixel;
  if (sixel) {
    if (limit_width_px <= 0) limit_width_px = kDefaultSixelLimitPx;
    if (limit_height_px <= 0) limit_height_px = kDefaultSixelLimitPx;
  }
  const int room_rows = sixel ? std::max(rows - 1, 1) : rows;
  const auto cells_for = [](int pixels, int cell) { return (pixels + cell - 1) / cell; };
  for (int scale = kLargestScale; scale >= 1; --scale) {
    const int image_columns = cells_for(pc::kGraphicsWidth * scale, placement.cell_width_px);
    const int image_rows = cells_for(pc::kGraphicsHeight * scale, placement.cell_height_px);
    const bool fits_window = image_columns <= columns && image_rows <= room_rows;
    const bool fits_limit = limit_width_px <= 0 || (image_columns * placement.cell_width_px <= limit_width_px &&
                                                    image_rows * placement.cell_height_px <= limit_height_px);
    if ((fits_window && fits_limit) || scale == 1) {
      placement.scale = scale;
      placement.columns = std::min(image_columns, columns);
      placement.rows = std::min(image_rows, room_rows);
      break;
    }
  }
  placement.left = (columns - placement.columns) / 2;
  placement.top = (room_rows - placement.rows) / 2;
  return placement;
}

std::string pixel_band(GraphicsProtocol protocol, const pc::GraphicsScreen& screen, const PixelPlacement& placement,
                       int band, const std::optional<BoxOutline>& box) {
  const BandPixels pixels = band_pixels(screen, placement, band, box);
  switch (protocol) {
    case GraphicsProtocol::kitty:
      // An image of its own for each band, numbered by the band, at the cursor (C=1
      // leaves the cursor there; q=2 asks for no answers): sent again, it replaces the
      // band's image. Konsole draws these, as kitty does; it draws no edits of an image.
      return kitty_command("a=T,i=" + std::to_string(band + 1) + ",p=1,q=2,C=1,f=24,o=z,s=" +
                               std::to_string(pixels.width) + ",v=" + std::to_string(pixels.height),
                           band_rgb(pixels));
    case GraphicsProtocol::sixel: return sixel_band(pixels);
    case GraphicsProtocol::iterm: return iterm_band(pixels);
    case GraphicsProtocol::cells: break;
  }
  return {};
}

}  // namespace display::terminal
