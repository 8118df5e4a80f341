// radiolar's colouring methods in --render's fast arithmetic, built once for each instruction set
// (render_fast_row_functions names the version FAST_ROW_ENTRY).
#include "radiolar/colourings.h"
#include "render/fast_kernel_impl.h"

namespace radiolar {
RENDER_FAST_ROW_FUNCTIONS(Methods)
}  // namespace radiolar
