// Draws one program's pictures for a fixed list of squares (the golden pictures' and a
// few hundred more from a seeded generator, or those of a file from edge_points.py) and prints each picture's 150 x 150 colours,
// one line a picture, with the time it took. Built natively (80-bit long double) and for
// WebAssembly (long double as quadruple precision, or double), so that compare.py can
// count the pixels where the page's arithmetic gives another colour.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "pc/console.h"
#include "pc/display_port.h"
#include "pc/numbers.h"
#include PICTURES_PLOTTER_HEADER

namespace {

// Shows nothing and has no keys: the picture is drawn whole.
class NoDisplay : public pc::DisplayPort {
 public:
  bool can_show_graphics() const override { return true; }
  void poll_keys(const pc::Screens&, pc::Keyboard&) override {}
  void pixel_plotted(const pc::Screens&, pc::Keyboard&) override {}
  void wait_for_key(const pc::Screens&, pc::Keyboard& keyboard) override { keyboard.end_input(); }
};

struct Square {
  int choice;
  std::string x, y, side;  // as typed
};

// The squares, the same on every platform: the random ones come from mt19937's raw
// output only, which the standard fixes, and are written as decimal text.
// Their centres lie within `reach` of 0 in both parts, where the figures are.
std::vector<Square> squares(int choices, const std::vector<Square>& golden, int random_count, double reach) {
  std::vector<Square> all = golden;
  std::mt19937 random(20260101);
  auto pick = [&](std::uint32_t n) { return static_cast<int>(random() % n); };
  for (int i = 0; i < random_count; ++i) {
    Square s;
    s.choice = 1 + i % choices;
    // Sides from 8 down to 8 / 2^16: whole views and deep zooms alike.
    const int halvings = pick(17);
    const double side = 8.0 / static_cast<double>(1 << halvings);
    char text[64];
    std::snprintf(text, sizeof text, "%.9g", side);
    s.side = text;
    const auto steps = static_cast<std::uint32_t>(2 * reach * 1e6);
    std::snprintf(text, sizeof text, "%.6f", -reach + pick(steps) / 1e6 - side / 2);
    s.x = text;
    std::snprintf(text, sizeof text, "%.6f", -reach + pick(steps) / 1e6 - side / 2);
    s.y = text;
    all.push_back(s);
  }
  return all;
}

}  // namespace

// The squares of one program from a file of edge_points.py's lines.
std::vector<Square> squares_from(const char* path, const char* program) {
  std::vector<Square> all;
  std::FILE* file = std::fopen(path, "r");
  if (file == nullptr) return all;
  char name[32], x[64], y[64], side[64];
  int choice = 0;
  while (std::fscanf(file, "%31s %d %63s %63s %63s", name, &choice, x, y, side) == 5) {
    if (std::string(name) == program) all.push_back({choice, x, y, side});
  }
  std::fclose(file);
  return all;
}

int main(int argc, char** argv) {
#ifdef PICTURES_BIOMORPH
  const int choices = 5;
  const std::vector<Square> golden = {{1, "-2", "-2", "4"}, {2, "-3", "-3", "6"}, {3, "-3", "-3", "6"},
                                      {4, "-1.5", "-1.5", "3"}, {5, "-4", "-4", "8"}};
  const int random_count = 200;
  const double reach = 2.5;
#else
  const int choices = 3;
  const std::vector<Square> golden = {{1, "-2", "-2", "4"}, {2, "-2", "-2", "4"}, {3, "-2", "-2", "4"}};
  const int random_count = 100;
  const double reach = 1.5;
#endif
#ifdef PICTURES_BIOMORPH
  const char* program = "biomorph";
#else
  const char* program = "radiolar";
#endif
  // With a file of squares, those; else the golden pictures' and the random ones.
  const std::vector<Square> chosen =
      argc > 1 ? squares_from(argv[1], program) : squares(choices, golden, random_count, reach);
  for (const Square& s : chosen) {
    NoDisplay display;
    pc::Machine machine(display);
    pc::bind(&machine);
    std::int16_t driver = 1, mode = 1;
    pc::initgraph(&driver, &mode, "");
    complex origin{pc::atof(s.x.c_str()), pc::atof(s.y.c_str())};
    float side = static_cast<float>(pc::atof(s.side.c_str()));
    int choice = s.choice;
    const auto start = std::chrono::steady_clock::now();
    PICTURES_NAMESPACE::generator(&choice, &origin, &side);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::string colours;
    for (int y = 0; y < 150; ++y) {
      for (int x = 51; x <= 200; ++x) colours.push_back(static_cast<char>('0' + machine.graphics_screen().pixel(x, y)));
    }
    pc::bind(nullptr);
    std::printf("%d %s %s %s %.3f %s\n", s.choice, s.x.c_str(), s.y.c_str(), s.side.c_str(), ms, colours.c_str());
  }
  return 0;
}
