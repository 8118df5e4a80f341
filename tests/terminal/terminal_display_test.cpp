// The terminal display's pixel pictures as a terminal receives them: every byte it
// writes to a pseudo-terminal is read back and the kitty images in it are rebuilt, the
// first image and then each band that edits it, to be compared with the screen.
#include "display/terminal/terminal_display.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "base64_decode.h"
#include "pc/machine.h"
#include "plot/picture.h"

namespace display::terminal {
namespace {

// The kitty images as a terminal would show them after every command in `bytes`: each
// image at the cell where the cursor stood when it came (cells of `cell_width` x
// `cell_height` pixels), a later image of the same number in place of the earlier one,
// on a canvas whose top-left is the cell (`left`, `top`).
struct KittyCanvas {
  int cell_width = 0;
  int cell_height = 0;
  int width = 0;
  int height = 0;
  int left = 0;  // that cell, 0-based
  int top = 0;
  std::vector<std::uint32_t> pixels;
  int images = 0;
  int replaced = 0;
  std::map<int, std::pair<int, int>> placed;  // image number -> the cell it stands at

  void apply(const std::string& bytes) {
    std::map<std::string, std::string> keys;
    std::string payload;
    int column = 0;
    int row = 0;
    for (std::size_t at = 0; at < bytes.size(); ++at) {
      if (bytes.compare(at, 2, "\x1b[") == 0) {
        // A cursor position: CSI row ; column H.
        std::size_t end = at + 2;
        while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) ++end;
        if (end < bytes.size() && bytes[end] == 'H') {
          const std::string parameters = bytes.substr(at + 2, end - at - 2);
          row = std::stoi(parameters) - 1;
          column = std::stoi(parameters.substr(parameters.find(';') + 1)) - 1;
        }
        at = end;
        continue;
      }
      if (bytes.compare(at, 3, "\x1b_G") != 0) continue;
      const std::size_t end = bytes.find("\x1b\\", at);
      const std::size_t semicolon = bytes.find(';', at);
      const std::string control = bytes.substr(at + 3, (semicolon < end ? semicolon : end) - at - 3);
      for (std::size_t from = 0; from < control.size();) {
        const std::size_t comma = std::min(control.find(',', from), control.size());
        const std::string pair = control.substr(from, comma - from);
        keys[pair.substr(0, pair.find('='))] = pair.substr(pair.find('=') + 1);
        from = comma + 1;
      }
      if (semicolon < end) payload += bytes.substr(semicolon + 1, end - semicolon - 1);
      at = end + 1;
      if (keys["m"] == "1") continue;
      run(keys, payload, column, row);
      keys.clear();
      payload.clear();
    }
  }

  void run(std::map<std::string, std::string>& keys, const std::string& payload, int column, int row) {
    if (keys["a"] != "T") return;
    const int w = std::stoi(keys["s"]);
    const int h = std::stoi(keys["v"]);
    const std::vector<std::uint8_t> packed = base64_decode(payload);
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w * h * 3));
    uLongf size = static_cast<uLongf>(rgb.size());
    ASSERT_EQ(uncompress(rgb.data(), &size, packed.data(), static_cast<uLong>(packed.size())), Z_OK);
    const int number = std::stoi(keys["i"]);
    if (placed.count(number)) {
      ASSERT_EQ(placed[number], std::make_pair(column, row)) << "image " << number << " moved";
      ++replaced;
    }
    placed[number] = {column, row};
    ++images;
    const int x0 = (column - left) * cell_width;
    const int y0 = (row - top) * cell_height;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        if (x0 + x >= width || y0 + y >= height || x0 + x < 0 || y0 + y < 0) continue;
        const std::uint8_t* p = &rgb[static_cast<std::size_t>((y * w + x) * 3)];
        pixels[static_cast<std::size_t>((y0 + y) * width + x0 + x)] =
            (static_cast<std::uint32_t>(p[0]) << 16) | (p[1] << 8) | p[2];
      }
    }
  }
};

// A pseudo-terminal of `columns` x `rows` whose every byte written to the terminal side
// a thread reads back.
class PseudoTerminal {
 public:
  PseudoTerminal(int columns, int rows) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    if (::openpty(&m_master, &m_slave, nullptr, nullptr, &size) != 0) throw std::runtime_error("openpty failed");
    m_reader = std::thread([this] {
      char buffer[65536];
      for (ssize_t n; (n = ::read(m_master, buffer, sizeof buffer)) > 0;) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_received.append(buffer, static_cast<std::size_t>(n));
      }
    });
  }
  ~PseudoTerminal() {
    close_terminal_side();
    ::close(m_master);
  }
  int terminal_side() const { return m_slave; }
  // Bytes the terminal sends the program, as typed or as its mouse reports.
  void send(const std::string& bytes) const {
    if (::write(m_master, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
      throw std::runtime_error("write failed");
    }
  }
  std::string received() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_received;
  }
  // Everything written so far is read once the terminal side is closed.
  void close_terminal_side() {
    if (m_slave < 0) return;
    ::close(m_slave);
    m_slave = -1;
    m_reader.join();
  }

 private:
  int m_master = -1;
  int m_slave = -1;
  std::mutex m_mutex;
  std::string m_received;
  std::thread m_reader;
};

// The canvas of the screen at scale 4 on cells of 10 x 20 in 128 x 48 cells: 128 x 40
// cells, centred from the row 4.
KittyCanvas picture_at_scale_4_in_128_by_48_cells() {
  KittyCanvas canvas;
  canvas.cell_width = 10;
  canvas.cell_height = 20;
  canvas.width = 1280;
  canvas.height = 800;
  canvas.pixels.assign(static_cast<std::size_t>(canvas.width * canvas.height), 0);
  canvas.left = 0;
  canvas.top = 4;
  return canvas;
}

TerminalCapabilities kitty_with_cells_of_10_by_20() {
  TerminalCapabilities capabilities;
  capabilities.protocol = GraphicsProtocol::kitty;
  capabilities.depth = ColourDepth::true_colour;
  capabilities.cell_width_px = 10;
  capabilities.cell_height_px = 20;
  return capabilities;
}

TEST(TerminalDisplay, KittyPicturesAreTheScreenAfterTheBandsThatChanged) {
  PseudoTerminal pty(128, 48);
  {
    std::string error;
    auto session = TerminalSession::open(pty.terminal_side(), pty.terminal_side(), error);
    ASSERT_TRUE(session) << error;
    TerminalDisplay terminal(std::move(session), kitty_with_cells_of_10_by_20(), "");
    pc::Machine machine(terminal);
    std::int16_t driver = 1;
    std::int16_t mode = 1;
    machine.initgraph(&driver, &mode, "");
    machine.write(" 2.00\n\n-2.00 REAL PART");
    // Drawn in two halves with a frame between, as while drawing.
    for (int half = 0; half < 2; ++half) {
      for (int y = half * 75; y < half * 75 + 75; ++y) {
        for (int x = 51; x <= 200; ++x) machine.putpixel(x, y, (x * x + y * 3) % 4);
      }
      terminal.show(machine.screens());
      while (terminal.frames_pending()) terminal.show(machine.screens());
    }
    EXPECT_LE(terminal.frame_costs().largest_bytes, 64u * 1024u);
    terminal.shut_down(machine.screens());
    pty.close_terminal_side();
    // Scale 4 on cells of 10 x 20: the picture is 128 x 40 cells, black where no band
    // has been sent (the cells are black).
    KittyCanvas canvas = picture_at_scale_4_in_128_by_48_cells();
    canvas.apply(pty.received());
    EXPECT_GT(canvas.images, 0);
    const pc::GraphicsScreen& screen = machine.screens().graphics_screen();
    for (int y = 0; y < canvas.height; ++y) {
      for (int x = 0; x < canvas.width; ++x) {
        ASSERT_EQ(canvas.pixels[static_cast<std::size_t>(y * canvas.width + x)], pc::kPaletteRgb[screen.pixel(x / 4, y / 4)])
            << x << ", " << y;
      }
    }
  }
}

TEST(TerminalDisplay, AFrameSendsAtMostAbout60KBOfPixelsAndTheRestGoesInTheNext) {
  // A picture of noise changes every band at once and compresses badly: in kitty's and
  // sixel's protocols it is several frames' worth. A frame stops at the first band that
  // finds 60 KB already written, so none is larger than that and one band more (and
  // the cursor's moves); a frame's 5 ms can only end it sooner.
  constexpr std::size_t kBudget = 60 * 1024;
  constexpr std::size_t kMoves = 1024;
  constexpr int kColumns = 128, kRows = 48, kCellWidth = 10, kCellHeight = 20;
  for (const GraphicsProtocol protocol : {GraphicsProtocol::kitty, GraphicsProtocol::sixel, GraphicsProtocol::iterm}) {
    SCOPED_TRACE(static_cast<int>(protocol));
    PseudoTerminal pty(kColumns, kRows);
    std::size_t largest_band = 0;
    std::size_t largest_frame = 0;
    {
      std::string error;
      auto session = TerminalSession::open(pty.terminal_side(), pty.terminal_side(), error);
      ASSERT_TRUE(session) << error;
      TerminalCapabilities capabilities;
      capabilities.protocol = protocol;
      capabilities.depth = ColourDepth::true_colour;
      capabilities.cell_width_px = kCellWidth;
      capabilities.cell_height_px = kCellHeight;
      TerminalDisplay terminal(std::move(session), capabilities, "");
      pc::Machine machine(terminal);
      std::int16_t driver = 1;
      std::int16_t mode = 1;
      machine.initgraph(&driver, &mode, "");
      std::uint32_t noise = 12345;
      for (int y = 0; y < pc::kGraphicsHeight; ++y) {
        for (int x = 0; x < pc::kGraphicsWidth; ++x) {
          noise = noise * 1103515245u + 12345u;
          machine.putpixel(x, y, static_cast<int>((noise >> 16) & 3));
        }
      }
      do {
        terminal.show(machine.screens());
      } while (terminal.frames_pending());
      const PixelPlacement placement = choose_pixel_placement(protocol, kColumns, kRows, kColumns * kCellWidth,
                                                              kRows * kCellHeight, 0, 0);
      for (int band = 0; band < placement.bands(); ++band) {
        const std::string bytes = pixel_band(protocol, machine.screens().graphics_screen(), placement, band);
        largest_band = std::max(largest_band, bytes.size());
      }
      largest_frame = terminal.frame_costs().largest_bytes;
      terminal.shut_down(machine.screens());
    }
    pty.close_terminal_side();
    EXPECT_LE(largest_frame, kBudget + largest_band + kMoves) << "a band is at most " << largest_band << " bytes";
    if (protocol != GraphicsProtocol::iterm) {
      EXPECT_GT(pty.received().size(), 2 * (kBudget + largest_band + kMoves))
          << "the picture is not several frames' worth";
    }
  }
}

TEST(TerminalDisplay, TheBoxDraggedIsDrawnIntoTheImagesSentAndNeverOnTheScreen) {
  // kitty with mouse positions in pixels: cells of 10 x 20, 128 x 48 of them, the
  // picture at scale 4 from the cell row 4. A drag from the screen's pixel (60, 30) to
  // (120, 90) in the terminal's pixels (1-based, as xterm counts them) shows the box's
  // outline in red in the bands it crosses; a key typed gives the drag up and the
  // bands go back to the screen's pixels. The screen itself never holds the box.
  PseudoTerminal pty(128, 48);
  KittyCanvas canvas = picture_at_scale_4_in_128_by_48_cells();
  // Everything the display wrote so far, read whole: a mark written after it comes
  // back after it.
  std::size_t applied = 0;
  int marks = 0;
  const auto take_received = [&] {
    const std::string mark = "<mark " + std::to_string(++marks) + ">";
    ASSERT_EQ(::write(pty.terminal_side(), mark.data(), mark.size()), ssize_t(mark.size()));
    for (;;) {
      const std::string received = pty.received();
      const std::size_t at = received.find(mark, applied);
      if (at != std::string::npos) {
        canvas.apply(received.substr(applied, at - applied));
        applied = at + mark.size();
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  };
  const auto send = [&](const std::string& bytes) { pty.send(bytes); };
  const auto report = [](int button, int x, int y, char final) {
    // The terminal's pixel in the middle of the screen's pixel (x, y).
    return "\x1b[<" + std::to_string(button) + ";" + std::to_string(x * 4 + 2) + ";" + std::to_string(80 + y * 4 + 2) +
           final;
  };
  {
    std::string error;
    auto session = TerminalSession::open(pty.terminal_side(), pty.terminal_side(), error);
    ASSERT_TRUE(session) << error;
    TerminalCapabilities capabilities = kitty_with_cells_of_10_by_20();
    capabilities.mouse_pixels = true;
    TerminalDisplay terminal(std::move(session), capabilities, "");
    terminal.explore_within({-21, 21, 40, "biomorph", "formula"});
    pc::Machine machine(terminal);
    std::int16_t driver = 1;
    std::int16_t mode = 1;
    machine.initgraph(&driver, &mode, "");
    for (int y = 0; y < 150; ++y) {
      for (int x = 51; x <= 200; ++x) machine.putpixel(x, y, (x / 7 + y / 5) % 3);
    }
    const pc::GraphicsScreen& screen = machine.screens().graphics_screen();
    const auto pixels_before = screen.pixels();
    do {
      terminal.show(machine.screens());
    } while (terminal.frames_pending());
    terminal.picture_observer()->picture_stands({"biomorph", "z^3 + c", -2, -2, 4, {}, 1}, screen);
    // The program waits for the picture's key, as the programs do, on a thread of its own.
    std::thread program([&] { terminal.wait_for_key(machine.screens(), machine.keyboard()); });
    const auto until = [&](auto done, const char* what) {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (!done() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        take_received();
      }
      EXPECT_TRUE(done()) << what;
    };
    until([&] { return pty.received().find(std::string(kMouseOn) + kMousePixelsOn) != std::string::npos; },
          "mouse reporting with pixel positions");
    const auto shown = [&](int x, int y) {
      return canvas.pixels[static_cast<std::size_t>(y * 4 * canvas.width + x * 4)];
    };
    send(report(0, 60, 30, 'M') + report(32, 90, 60, 'M') + report(32, 120, 90, 'M'));
    until([&] { return shown(120, 90) == 0xFF0000 && shown(60, 90) == 0xFF0000; }, "the box's far corners");
    for (int y = 0; y < pc::kGraphicsHeight; ++y) {
      for (int x = 0; x < pc::kGraphicsWidth; ++x) {
        const bool edge =
            ((x == 60 || x == 120) && y >= 30 && y <= 90) || ((y == 30 || y == 90) && x >= 60 && x <= 120);
        EXPECT_EQ(shown(x, y), edge ? 0xFF0000u : pc::kPaletteRgb[screen.pixel(x, y)]) << x << ", " << y;
      }
    }
    EXPECT_EQ(screen.pixels(), pixels_before) << "the box went into the screen";
    // A key: the drag is given up, the box goes, and the wait ends.
    send("x");
    program.join();
    EXPECT_TRUE(machine.keyboard().has_key());
    EXPECT_EQ(screen.pixels(), pixels_before);
    terminal.shut_down(machine.screens());
  }
  take_received();
  for (int y = 0; y < canvas.height; ++y) {
    for (int x = 0; x < canvas.width; ++x) {
      const int sx = x / 4;
      const int sy = y / 4;
      const bool on_picture = sx >= 51 && sx <= 200 && sy < 150;
      ASSERT_EQ(canvas.pixels[static_cast<std::size_t>(y * canvas.width + x)],
                pc::kPaletteRgb[on_picture ? static_cast<std::size_t>((sx / 7 + sy / 5) % 3) : 0])
          << "after the key, at " << x << ", " << y;
    }
  }
}

}  // namespace
}  // namespace display::terminal
