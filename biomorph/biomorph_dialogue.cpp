/*
 * Builds the program's dialogue record on the first call and returns that same record on later
 * ones. The number of formulas and the drawing function are taken from the code, while the menu
 * text lists the formulas by hand.
 */
#include "biomorph/biomorph_dialogue.h"

#include <string>

#include "biomorph/formulas.h"
#include "dialogue/banner.h"
#include "biomorph/plotter.h"

namespace biomorph {

const Dialogue& dialogue() {
  // Static, so that the pointer from banner.c_str() stays valid after this call returns.
  static const std::string banner = make_banner({kBannerMakerLine, "", kBannerMakerName, kBannerStreet, kBannerTown, "",
                                                 "  BIOMORPHS: computer generated biological forms", kBannerMotto});
  static const Dialogue d = {
      banner.c_str(),
      99.0,
      -21.0,
      21.0,
      "\nRange should be between -20 and +20  ",
      99.0f,
      40.0f,
      "\n\nRange should be between 0 and 40",
      "\n\n"
      " Choose one of the following formulas--\n"
      " \n"
      " \n"
      " 1.  Z <- Z^3 + C\n"
      "  \n"
      " 2.  Z <- SIN(Z) + Z^2 + C\n"
      " \n"
      " 3.  Z <- SINH(Z) + Z^2 + C\n"
      " \n"
      " 4.  Z <- Z^5 + C\n"
      " \n"
      " 5.  Z <- SIN(Z) + E^Z + C\n"
      " \n"
      "               which choice ? ",
      Formulas::count,
      99,
      generator,
  };
  return d;
}

}  // namespace biomorph
