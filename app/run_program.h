// The command line of both programs: options, the choice of display, and the run of
// the dialogue on the emulated PC, with every way out leaving the display restored.
#pragma once

#include "dialogue/dialogue.h"
#include "render/render.h"

namespace app {

struct Program {
  const char* name;         // "biomorph"
  const char* summary;      // one line for --help
  const Dialogue* dialogue;
  const render::Plotter* plotter;  // the plotter's rules for --render
};

// Returns the exit status.
int run_program(int argc, char** argv, const Program& program);

}  // namespace app
