// Fuzzes the line input (gets) with any keys a keyboard can give, 0 and a scan code
// included: every line stored holds at most 80 characters, none of them a control
// character but the tab, and the cursor never leaves the screen. The first two bytes
// place the cursor where the reading starts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "pc/machine.h"

namespace {

// A display that shows nothing and types the fuzzer's bytes as key codes.
class TypingPort : public pc::DisplayPort {
 public:
  TypingPort(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
  bool can_show_graphics() const override { return true; }
  void poll_keys(const pc::Screens&, pc::Keyboard&) override {}
  void pixel_plotted(const pc::Screens&, pc::Keyboard&) override {}
  void wait_for_key(const pc::Screens&, pc::Keyboard& keyboard) override {
    if (m_at >= m_size) {
      keyboard.end_input();
      return;
    }
    const std::uint8_t code = m_data[m_at++];
    if (code == 0 && m_at < m_size) keyboard.push_extended(m_data[m_at++]);
    else if (code == 0) keyboard.end_input();
    else keyboard.push(code);
  }

 private:
  const std::uint8_t* m_data;
  std::size_t m_size;
  std::size_t m_at = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  TypingPort port(data + 2, size - 2);
  pc::Machine machine(port);
  machine.gotoxy(1 + data[0] % 80, 1 + data[1] % 25);
  pc::LineBuffer buffer;
  while (machine.gets(buffer) != nullptr) {
    const std::size_t length = std::strlen(buffer);
    if (length > pc::kLineCapacity) std::abort();
    for (std::size_t i = 0; i < length; ++i) {
      const auto c = static_cast<unsigned char>(buffer[i]);
      if (c < 0x20 && c != '\t') std::abort();
    }
    if (machine.wherex() < 1 || machine.wherex() > 80 || machine.wherey() < 1 || machine.wherey() > 25) std::abort();
  }
  return 0;
}
