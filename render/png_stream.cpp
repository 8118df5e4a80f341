#include "render/png_stream.h"

#include <spng.h>

#include <cerrno>
#include <cstring>

#include "pc/graphics_screen.h"

namespace render {

PngStream::PngStream() = default;

PngStream::~PngStream() {
  if (m_ctx != nullptr) spng_ctx_free(m_ctx);
}

std::size_t PngStream::row_bytes(int width, PixelFormat format) {
  const auto pixels = static_cast<std::size_t>(width);
  return format == PixelFormat::rgb ? pixels * 3 : (pixels + 3) / 4;
}

int PngStream::write_to_file(spng_ctx*, void* user, void* data, std::size_t length) {
  auto* self = static_cast<PngStream*>(user);
  if (std::fwrite(data, 1, length, self->m_file) != length) {
    self->m_write_errno = errno != 0 ? errno : EIO;
    return SPNG_IO_ERROR;
  }
  return 0;
}

bool PngStream::start(std::FILE* file, int width, int height, PixelFormat format,
                      const std::vector<files::PngText>& texts, std::string& error) {
  m_file = file;
  m_row_bytes = row_bytes(width, format);
  m_ctx = spng_ctx_new(SPNG_CTX_ENCODER);
  if (m_ctx == nullptr) {
    error = "cannot start the PNG encoder";
    return false;
  }
  spng_set_png_stream(m_ctx, &PngStream::write_to_file, this);
  spng_ihdr ihdr{};
  ihdr.width = static_cast<std::uint32_t>(width);
  ihdr.height = static_cast<std::uint32_t>(height);
  if (format == PixelFormat::rgb) {
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
  } else {
    ihdr.bit_depth = 2;
    ihdr.color_type = SPNG_COLOR_TYPE_INDEXED;
    spng_plte plte{};
    plte.n_entries = static_cast<std::uint32_t>(pc::kPaletteRgb.size());
    for (std::size_t i = 0; i < pc::kPaletteRgb.size(); ++i) {
      plte.entries[i].red = static_cast<std::uint8_t>(pc::kPaletteRgb[i] >> 16);
      plte.entries[i].green = static_cast<std::uint8_t>(pc::kPaletteRgb[i] >> 8);
      plte.entries[i].blue = static_cast<std::uint8_t>(pc::kPaletteRgb[i]);
    }
    spng_set_ihdr(m_ctx, &ihdr);
    spng_set_plte(m_ctx, &plte);
  }
  if (format == PixelFormat::rgb) spng_set_ihdr(m_ctx, &ihdr);
  std::vector<spng_text> chunks(texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    std::snprintf(chunks[i].keyword, sizeof chunks[i].keyword, "%s", texts[i].keyword.c_str());
    chunks[i].type = SPNG_TEXT;
    chunks[i].length = texts[i].text.size();
    chunks[i].text = const_cast<char*>(texts[i].text.c_str());
  }
  if (!chunks.empty()) spng_set_text(m_ctx, chunks.data(), static_cast<std::uint32_t>(chunks.size()));
  const int result = spng_encode_image(m_ctx, nullptr, 0, SPNG_FMT_PNG, SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE);
  if (result != 0) {
    error = m_write_errno != 0 ? std::strerror(m_write_errno) : std::string("PNG: ") + spng_strerror(result);
    return false;
  }
  return true;
}

bool PngStream::write_row(const std::uint8_t* row, std::string& error) {
  const int result = spng_encode_row(m_ctx, row, m_row_bytes);
  if (result == 0 || result == SPNG_EOI) return true;
  error = m_write_errno != 0 ? std::strerror(m_write_errno) : std::string("PNG: ") + spng_strerror(result);
  return false;
}

}  // namespace render
