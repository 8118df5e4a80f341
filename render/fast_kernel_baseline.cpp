// The fast row function for the processor's baseline instruction set.
#define FAST_ROW_ENTRY colours_baseline
#include "render/fast_kernel_impl.h"
