// The dialogue that both programs share: the main loop with its banner, the entry of
// the origin and side length, and the choice menu. Each program supplies its own texts,
// limits, start values and plotter in a Dialogue.
#pragma once

#include <optional>

#include "complex/complex.h"
#include "pc/machine.h"

// The one line buffer into which every typed reply is read.
extern pc::LineBuffer Response;

struct Dialogue {
  const char* banner;
  // Parameter entry.
  double origin_start;          // both parts start here, outside the accepted range
  double origin_lower;          // a part is accepted strictly between these
  double origin_upper;
  const char* origin_hint;
  float side_start;
  float side_upper;             // the side is accepted above 0 and at most this
  const char* side_hint;
  // Menu.
  const char* menu_text;
  int menu_entries;
  long menu_start;
  int (*generator)(int* choice, complex* c_passed, float* side);
};

// Prints the banner.
void logo(const Dialogue& dialogue);

// Asks for the origin and the side length until the user confirms them. Returns false
// when the input ended first; `c` is then unchanged.
bool get_c(const Dialogue& dialogue, complex* c, float* sde);

// Shows the menu and returns the accepted choice, or 0 when the input ended first.
int menu(const Dialogue& dialogue);

// One picture a cycle until the answer to "Again ? " does not begin with y or Y, or
// the input ends.
void run_main_loop(const Dialogue& dialogue);

// Runs the main loop with `machine` as the program's console until it ends: nothing
// when the dialogue ended, or why the machine ended the program (break key, graphics).
std::optional<pc::EndReason> run_dialogue(pc::Machine& machine, const Dialogue& dialogue);
