// The rasteriser's polygon code: the edges and the polygon's set-up, encoded for AVX.
#define ZB_UNIT_DEPTH 0
#define ZB_UNIT_AVX 1
#include "zbpolyunit.h"
