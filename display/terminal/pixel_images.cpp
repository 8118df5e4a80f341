#include "display/terminal/pixel_images.h"

#include <chafa.h>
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

// libchafa's sixel canvas for one scale, kept between frames.
class SixelCanvas {
 public:
  explicit SixelCanvas(int scale) : m_scale(scale) {
    ChafaCanvasConfig* config = chafa_canvas_config_new();
    // Cells of 8s x 6s pixels, 40 x 34 of them: exactly the padded picture, so libchafa
    // never resamples it.
    chafa_canvas_config_set_cell_geometry(config, 8 * scale, 6 * scale);
    chafa_canvas_config_set_geometry(config, pc::kGraphicsWidth / 8, kSixelHeight / 6);
    chafa_canvas_config_set_pixel_mode(config, CHAFA_PIXEL_MODE_SIXELS);
    chafa_canvas_config_set_canvas_mode(config, CHAFA_CANVAS_MODE_TRUECOLOR);
    chafa_canvas_config_set_dither_mode(config, CHAFA_DITHER_MODE_NONE);
    chafa_canvas_config_set_preprocessing_enabled(config, FALSE);
    m_canvas = chafa_canvas_new(config);
    chafa_canvas_config_unref(config);
    // libchafa's own detection reads only the environment, and a plain TERM=xterm gets
    // no sixel sequences; the protocol was chosen already, so the full fallback is used.
    ChafaTermDb* db = chafa_term_db_get_default();
    m_term_info = chafa_term_db_get_fallback_info(db);
  }
  ~SixelCanvas() {
    chafa_term_info_unref(m_term_info);
    chafa_canvas_unref(m_canvas);
  }
  SixelCanvas(const SixelCanvas&) = delete;
  SixelCanvas& operator=(const SixelCanvas&) = delete;

  int scale() const { return m_scale; }
  std::string draw(const pc::GraphicsScreen& screen) {
    const std::vector<std::uint8_t> rgba = enlarged(screen, m_scale, kSixelHeight, 4);
    const int width = pc::kGraphicsWidth * m_scale;
    chafa_canvas_draw_all_pixels(m_canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, rgba.data(), width,
                                 kSixelHeight * m_scale, width * 4);
    GString* printed = chafa_canvas_print(m_canvas, m_term_info);
    std::string out(printed->str, printed->len);
    g_string_free(printed, TRUE);
    return out;
  }

 private:
  int m_scale;
  ChafaCanvas* m_canvas = nullptr;
  ChafaTermInfo* m_term_info = nullptr;
};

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
  static thread_local std::unique_ptr<SixelCanvas> canvas;
  if (!canvas || canvas->scale() != scale) canvas = std::make_unique<SixelCanvas>(scale);
  return canvas->draw(screen);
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
