/*
 * Leads the user through a text dialogue and hands the accepted values to the program's plotter.
 * Each round of the loop takes an origin and a side from get_c, then a choice from menu, and
 * passes their addresses to the generator in graphics mode. Typed replies go through Response, so
 * each is used before the next one overwrites it. Input that ends comes back as false or 0 and
 * leaves the loop, while run_dialogue binds the machine around the loop and turns a ProgramEnd
 * into its return value.
 */
#include "dialogue/dialogue.h"

#include "pc/console.h"

pc::LineBuffer Response;

namespace {

constexpr char kRealQuestion[] = "\n\nWhere do you want to start the real part? ";
constexpr char kImaginaryQuestion[] = "\n\nWhere do you want to start the imaginary part? ";
constexpr char kSideQuestion[] = "\nHow long a distance should the display cover ? ";
constexpr char kConfirmQuestion[] = "\nIs this ok (y/n) ? ";
constexpr char kConfirmAgain[] = "\rIs this ok (y/n) ? ";

bool is_yes(int key) { return key == 'y' || key == 'Y'; }
bool is_no(int key) { return key == 'n' || key == 'N'; }

// Asks one part of the origin at the saved cursor place until it lies strictly
// between the bounds. False when the input ended.
bool ask_origin_part(const Dialogue& d, const char* question, double& part) {
  const int x = pc::wherex();
  const int y = pc::wherey();
  // The test also decides whether the question appears at all: a part already inside the bounds on
  // entry is not asked for.
  while (part <= d.origin_lower || part >= d.origin_upper) {
    pc::gotoxy(x, y);
    pc::printf("%s", question);
    pc::printf("%s", d.origin_hint);
    if (pc::gets(Response) == nullptr) return false;
    part = pc::atof(Response);
  }
  return true;
}

}  // namespace

void logo(const Dialogue& dialogue) { pc::printf("%s", dialogue.banner); }

bool get_c(const Dialogue& d, complex* c, float* sde) {
  for (;;) {
    // Set anew each round: after an n, the values accepted before would satisfy the loops and
    // their questions would be skipped.
    complex start{d.origin_start, d.origin_start};
    *sde = d.side_start;
    if (!ask_origin_part(d, kRealQuestion, start.x)) return false;
    if (!ask_origin_part(d, kImaginaryQuestion, start.y)) return false;

    const int x = pc::wherex();
    const int y = pc::wherey();
    while (*sde <= 0 || *sde > d.side_upper) {
      pc::gotoxy(x, y);
      pc::printf("%s", d.side_hint);
      pc::printf("%s", kSideQuestion);
      if (pc::gets(Response) == nullptr) return false;
      *sde = static_cast<float>(pc::atof(Response));
    }

    pc::printf("\nThe origin is       real: %f", start.x);
    pc::printf("\n               imaginary: %f", start.y);
    pc::printf("\n     range to be graphed: %f", static_cast<double>(*sde));

    pc::printf("%s", kConfirmQuestion);
    int ch = pc::getch();
    while (!is_yes(ch) && !is_no(ch)) {
      // A negative key means that the input ended; being neither y nor n, it would otherwise be
      // asked about again.
      if (ch < 0) return false;
      pc::printf("%s", kConfirmAgain);
      ch = pc::getch();
    }
    if (is_yes(ch)) {
      *c = start;
      return true;
    }
  }
}

int menu(const Dialogue& d) {
  long z = d.menu_start;
  pc::printf("%s", d.menu_text);
  const int x = pc::wherex();
  const int y = pc::wherey();
  // The reply is checked as a long before it is narrowed to int. Entries count from 1, which
  // leaves 0 free to report ended input.
  while (z < 1 || z > d.menu_entries) {
    pc::gotoxy(x, y);
    if (pc::gets(Response) == nullptr) return 0;
    z = pc::atol(Response);
  }
  return static_cast<int>(z);
}

void run_main_loop(const Dialogue& d) {
  std::int16_t graphdriver = 1;
  std::int16_t graphmode = 1;
  int menu_choice = 0;
  float range = 0;
  complex c{0, 0};
  int again = 'y';
  while (again == 'y' || again == 'Y') {
    pc::clrscr();
    logo(d);
    if (!get_c(d, &c, &range)) return;
    pc::clrscr();
    menu_choice = menu(d);
    if (menu_choice == 0) return;
    pc::initgraph(&graphdriver, &graphmode, "");
    d.generator(&menu_choice, &c, &range);
    pc::restorecrtmode();
    pc::gotoxy(30, 12);
    pc::printf("Again ? ");
    if (pc::gets(Response) == nullptr) return;
    // Only the first character counts: "yes" goes on, "no" stops.
    again = static_cast<signed char>(Response[0]);
  }
}

std::optional<pc::EndReason> run_dialogue(pc::Machine& machine, const Dialogue& dialogue) {
  pc::bind(&machine);
  std::optional<pc::EndReason> ended;
  try {
    run_main_loop(dialogue);
  } catch (const pc::ProgramEnd& end) {
    ended = end.reason;
  }
  pc::bind(nullptr);
  return ended;
}
