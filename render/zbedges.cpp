// The rasteriser's polygon code: the edges and the polygon's set-up, for any x86-64 processor.
#define ZB_UNIT_DEPTH 0
#define ZB_UNIT_AVX 0
#include "zbpolyunit.h"
