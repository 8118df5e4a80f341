/*
 * Builds the radiolar dialogue's single constant record on the first call to dialogue() and
 * returns a reference to that same record on later calls.
 */
#include "radiolar/radiolar_dialogue.h"

#include <string>

#include "dialogue/banner.h"
#include "radiolar/colourings.h"
#include "radiolar/plotter.h"

namespace radiolar {

const Dialogue& dialogue() {
  // Static like the record below, because the record is given banner.c_str(), a bare pointer into
  // this string's characters. Declared first, the string is ready before the record is built and
  // is destroyed after it.
  static const std::string banner =
      make_banner({kBannerMakerLine, "", kBannerMakerName, kBannerStreet, kBannerTown, "", kBannerMotto});
  static const Dialogue d = {
      banner.c_str(),
      19.0,
      -11.0,
      11.0,
      "\nRange should be between -10 and +10  ",
      30.0f,
      20.0f,
      "\n\nRange should be between 0 and 20",
      "\n\n"
      " The appearance of the radiolarian is markedly influenced by the choice\n"
      " of method use to color it.  Choose from one of the following --\n"
      " \n"
      " 1.  The original or discovery mode depends on whether either part of the\n"
      "     complex number remains less than 10 (converges) \n"
      " \n"
      " 2.  Alternatively on may color in a step-wise fashion depending whether\n"
      " \tthe entire complex number converges\n"
      " \n"
      " 3.  Use the modulus function to determine color.\n"
      " \n"
      "               which choice ? ",
      Methods::count,
      4,
      generator,
  };
  return d;
}

}  // namespace radiolar
