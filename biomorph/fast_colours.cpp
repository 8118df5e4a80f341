// biomorph's formulas in --render's fast arithmetic, built once for each instruction set
// (render_fast_row_functions names the version FAST_ROW_ENTRY).
#include "biomorph/formulas.h"
#include "render/fast_kernel_impl.h"

namespace biomorph {
RENDER_FAST_ROW_FUNCTIONS(Formulas)
}  // namespace biomorph
