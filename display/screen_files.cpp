/*
 * Turns the machine's screens into text and PNG bytes and hands them to the file writers.
 * Snapshots and saved pictures both go through an IndexedImage into encode_png, whose empty result
 * is taken as failure and stops the work before the PNG file is written.
 */
#include "display/screen_files.h"

#include "display/screen_images.h"
#include "files/picture_texts.h"
#include "files/png.h"
#include "pc/code_page_437.h"

namespace display {

std::string grid_text(const pc::CellGrid& grid) {
  std::string out;
  for (int row = 1; row <= grid.rows(); ++row) {
    for (int column = 1; column <= grid.columns(); ++column) pc::append_cp437_as_utf8(out, grid.at(column, row));
    out.push_back('\n');
  }
  out += "cursor " + std::to_string(grid.cursor_column()) + " " + std::to_string(grid.cursor_row()) + "\n";
  return out;
}

bool write_snapshot(const pc::Screens& screens, const std::string& folder, const std::string& name,
                    std::string& error) {
  // The text is written before the picture is encoded, so a failed encoding leaves the new
  // NAME.txt beside whatever NAME.png was there.
  if (!files::write_file_replacing(files::join_path(folder, name + ".txt"), grid_text(screens.active_grid()), error)) {
    return false;
  }
  const std::vector<std::uint8_t> png = files::encode_png(screen_image(screens), {}, error);
  if (png.empty()) return false;
  return files::write_file_replacing(files::join_path(folder, name + ".png"),
                                     std::string_view(reinterpret_cast<const char*>(png.data()), png.size()), error);
}

std::vector<std::uint8_t> picture_png(const plot::PictureInfo& info, const pc::GraphicsScreen& screen,
                                      std::string& error) {
  return files::encode_png(graphics_image(screen),
                           files::picture_texts(info.program, info.method, info.origin_x, info.origin_y, info.side),
                           error);
}

std::string PictureSaver::save(const plot::PictureInfo& info, const pc::GraphicsScreen& screen, std::string& error) {
  const std::vector<std::uint8_t> png = picture_png(info, screen, error);
  // A picture that cannot be encoded never reaches m_files; the caller sees the same empty path as
  // for a failed write.
  if (png.empty()) return {};
  return m_files.write(std::string_view(reinterpret_cast<const char*>(png.data()), png.size()), error)
      .value_or(std::string());
}

}  // namespace display
