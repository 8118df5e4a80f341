#include "app/paced_display.h"

#include <thread>

#include "app/whole_number.h"

namespace app {
namespace {

// The longest single sleep: keys typed meanwhile are looked for at least this often.
constexpr std::chrono::microseconds kLongestSleep{5000};
// The pace is a rate: drawing further behind it than this (the process was stopped,
// or the machine was busy) is not made up afterwards by racing.
constexpr std::chrono::milliseconds kMostBehind{100};

// The PC's costs, estimated for a 4.77 MHz 8088 with its 8087 (a clock of 0.21 us)
// from the operations of each pass: a complex product (4 multiplications, 2 additions,
// the loads and stores of 8-byte operands over the 8-bit bus and the call) about 1,500
// cycles; a complex sum about 900; the modulus (two squares, a sum, a square root, the
// comparison and the call) about 1,100; the key test through DOS about 800; the loop
// about 300; a complex sine or hyperbolic sine (four library functions built on FPTAN
// and F2XM1, about 2,500 cycles each, and two products) about 11,000; the complex
// exponential about 8,000. Each pixel beyond its passes (its point, the key test
// before it, the colour test, putpixel) about 3,700 cycles.
constexpr double kCycleUs = 1.0 / 4.77;
constexpr double kProduct = 1500, kSum = 900, kModulus = 1100, kKeyTest = 800, kLoop = 300;
constexpr double kSine = 11000, kExponential = 8000, kPixel = 3700;
constexpr double kPassOverhead = kModulus + kKeyTest + kLoop;

}  // namespace

std::optional<Pace> parse_pace(const std::string& text) {
  if (text == "pc") return Pace{0, true};
  const std::optional<long> value = whole_number(text, 10'000'000);
  if (!value || *value < 1) return std::nullopt;
  return Pace{static_cast<double>(*value), false};
}

PcCost pc_cost(const plot::Operations& pass) {
  const double cycles = pass.products * kProduct + pass.sums * kSum + pass.sines * kSine +
                        pass.exponentials * kExponential + kPassOverhead;
  return {cycles * kCycleUs, kPixel * kCycleUs};
}

bool PaceModel::pixel_plotted() {
  const bool starts = !m_started;
  if (starts) {
    m_started = true;
    m_owed_us = 0;
  }
  // The pixel's own time; key tests have added their passes' time.
  m_owed_us += m_pace.pc ? m_cost.pixel_us - m_cost.pass_us : 1e6 / m_pace.pixels_per_second;
  return starts;
}

PacedDisplay::PacedDisplay(std::unique_ptr<display::Display> inner, Pace pace, bool poll_while_waiting)
    : m_inner(std::move(inner)), m_model(pace), m_poll_while_waiting(poll_while_waiting) {}

void PacedDisplay::pixel_plotted(const pc::Screens& screens, pc::Keyboard& keyboard) {
  m_inner->pixel_plotted(screens, keyboard);
  if (m_model.pixel_plotted()) m_start = Clock::now();
  for (;;) {
    if (keyboard.has_key() || keyboard.break_pending() || keyboard.input_ended()) {
      // A key stops the drawing at the next key test: no more waiting for this stretch.
      m_model.restart();
      return;
    }
    const auto due = m_start + std::chrono::microseconds(static_cast<long long>(m_model.owed_us()));
    const auto now = Clock::now();
    if (now - due > kMostBehind) m_start += now - due;  // the time lost does not count
    if (now >= due) return;
    std::this_thread::sleep_for(std::min<Clock::duration>(due - now, kLongestSleep));
    if (m_poll_while_waiting) m_inner->poll_keys(screens, keyboard);
  }
}

void PacedDisplay::wait_for_key(const pc::Screens& screens, pc::Keyboard& keyboard) {
  m_model.restart();
  m_inner->wait_for_key(screens, keyboard);
}

void PacedDisplay::mode_changed(const pc::Screens& screens) {
  m_model.restart();
  m_inner->mode_changed(screens);
}

}  // namespace app
