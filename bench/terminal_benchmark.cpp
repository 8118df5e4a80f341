// The cost of showing a picture on the terminal display against the headless display:
// one whole biomorph picture drawn with each, the terminal on a pseudo-terminal whose
// output a thread reads away as a terminal emulator would.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "display/headless/headless_display.h"
#include "display/terminal/screen_frames.h"
#include "display/terminal/terminal_display.h"
#include "pc/machine.h"

namespace {

using namespace display::terminal;

// Draws a picture as a plotter does, with no arithmetic to speak of: a row of labels,
// then 150 x 150 pixels from the bottom row up, each after the key tests of its passes,
// then the key that ends it. What it measures is what the display adds.
void draw_picture(pc::Machine& machine) {
  std::int16_t driver = 1;
  std::int16_t mode = 1;
  machine.initgraph(&driver, &mode, "");
  machine.write(" 2.00\n\n\n-2.00 REAL PART - COMPLEX PLANE   2.00");
  for (int y = 1; y <= 150; ++y) {
    if (machine.kbhit()) break;
    for (int x = 1; x <= 150; ++x) {
      for (int pass = 0; pass < 11; ++pass) {
        if (machine.kbhit()) break;
      }
      machine.putpixel(x + 50, 150 - y, ((x * x + y * y) / 97) % 4 == 0 ? 3 : 0);
    }
  }
  machine.getche();
  machine.restorecrtmode();
}

void BM_PictureHeadless(benchmark::State& state) {
  for (auto _ : state) {
    display::HeadlessDisplay headless({}, {});
    pc::Machine machine(headless);
    draw_picture(machine);
  }
}
BENCHMARK(BM_PictureHeadless)->Unit(benchmark::kMillisecond);

// A pseudo-terminal of the given size whose output is read and thrown away.
class PseudoTerminal {
 public:
  PseudoTerminal(int columns, int rows) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    if (::openpty(&m_master, &m_slave, nullptr, nullptr, &size) != 0) std::abort();
    m_drain = std::thread([this] {
      char buffer[65536];
      while (::read(m_master, buffer, sizeof buffer) > 0) m_bytes += sizeof buffer;
    });
  }
  ~PseudoTerminal() {
    ::close(m_slave);
    m_drain.join();
    ::close(m_master);
  }
  int slave() const { return m_slave; }

 private:
  int m_master = -1;
  int m_slave = -1;
  std::atomic<long> m_bytes{0};
  std::thread m_drain;
};

// The terminal display, with the key that ends the picture given at once when the
// picture stands (after the display has shown it), as a quick typist would.
class TypistDisplay : public pc::DisplayPort {
 public:
  explicit TypistDisplay(TerminalDisplay& terminal) : m_terminal(terminal) {}
  bool can_show_graphics() const override { return true; }
  void poll_keys(const pc::Screens& screens, pc::Keyboard& keyboard) override {
    m_terminal.poll_keys(screens, keyboard);
  }
  void pixel_plotted(const pc::Screens& screens, pc::Keyboard& keyboard) override {
    m_terminal.pixel_plotted(screens, keyboard);
  }
  void wait_for_key(const pc::Screens& screens, pc::Keyboard& keyboard) override {
    m_terminal.show(screens);
    while (m_terminal.frames_pending()) m_terminal.show(screens);
    keyboard.push('x');
  }
  void mode_changed(const pc::Screens& screens) override { m_terminal.mode_changed(screens); }

 private:
  TerminalDisplay& m_terminal;
};

// The mean time of one picture on the headless display, for the ratio.
double headless_picture_seconds() {
  constexpr int kRuns = 20;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kRuns; ++i) {
    display::HeadlessDisplay headless({}, {});
    pc::Machine machine(headless);
    draw_picture(machine);
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / kRuns;
}

// Each picture's time against the headless display's, and the largest and longest frame.
void picture_on_terminal(benchmark::State& state, int columns, int rows, GraphicsProtocol protocol,
                         SymbolSet symbols = SymbolSet::quadrants) {
  PseudoTerminal pty(columns, rows);
  std::string error;
  auto session = TerminalSession::open(pty.slave(), pty.slave(), error);
  if (!session) {
    state.SkipWithError(error.c_str());
    return;
  }
  TerminalCapabilities capabilities;
  capabilities.protocol = protocol;
  capabilities.depth = ColourDepth::true_colour;
  capabilities.cell_width_px = 10;
  capabilities.cell_height_px = 20;
  capabilities.symbols = symbols;
  TerminalDisplay terminal(std::move(session), capabilities, "");
  TypistDisplay typist(terminal);
  const double headless = headless_picture_seconds();
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    pc::Machine machine(typist);
    draw_picture(machine);
  }
  const double each = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                      static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["x_headless"] = each / headless;
  state.counters["largest_frame_KB"] = static_cast<double>(terminal.frame_costs().largest_bytes) / 1024.0;
  state.counters["longest_frame_ms"] =
      std::chrono::duration<double, std::milli>(terminal.frame_costs().longest).count();
  pc::Machine machine(typist);
  terminal.shut_down(machine.screens());
}

// Character cells at the common sizes (sextants where the terminal draws them), the exact
// half blocks, and each pixel protocol in a terminal of 1280 x 960 pixels (kitty and
// iTerm2 at scale 4, sixel at 3 within its 1000 pixels).
void BM_PictureTerminalCells(benchmark::State& state) {
  picture_on_terminal(state, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                      GraphicsProtocol::cells, static_cast<SymbolSet>(state.range(2)));
}
BENCHMARK(BM_PictureTerminalCells)
    ->ArgNames({"columns", "rows", "symbols"})
    ->Args({80, 24, static_cast<int>(SymbolSet::quadrants)})
    ->Args({100, 40, static_cast<int>(SymbolSet::quadrants)})
    ->Args({200, 60, static_cast<int>(SymbolSet::sextants)})
    ->Args({320, 100, static_cast<int>(SymbolSet::quadrants)})
    ->Unit(benchmark::kMillisecond);

void BM_PictureTerminalSixel(benchmark::State& state) { picture_on_terminal(state, 128, 48, GraphicsProtocol::sixel); }
void BM_PictureTerminalKitty(benchmark::State& state) { picture_on_terminal(state, 128, 48, GraphicsProtocol::kitty); }
void BM_PictureTerminalIterm(benchmark::State& state) { picture_on_terminal(state, 128, 48, GraphicsProtocol::iterm); }
BENCHMARK(BM_PictureTerminalSixel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PictureTerminalKitty)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PictureTerminalIterm)->Unit(benchmark::kMillisecond);

// One key test with no key waiting: the cost the program pays 250,000 times a picture.
void BM_KeyTestWithoutKey(benchmark::State& state) {
  PseudoTerminal pty(80, 25);
  std::string error;
  auto session = TerminalSession::open(pty.slave(), pty.slave(), error);
  if (!session) {
    state.SkipWithError(error.c_str());
    return;
  }
  TerminalDisplay terminal(std::move(session), TerminalCapabilities{}, "");
  pc::Machine machine(terminal);
  for (auto _ : state) benchmark::DoNotOptimize(machine.kbhit());
  terminal.shut_down(machine.screens());
}
BENCHMARK(BM_KeyTestWithoutKey);

}  // namespace

BENCHMARK_MAIN();
