// The fast row function for AVX2 (four doubles a vector); built with -march=haswell -maes
// and only called when the processor has AVX2.
#define FAST_ROW_ENTRY colours_avx2
#include "render/fast_kernel_impl.h"
