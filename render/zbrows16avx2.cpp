// The rasteriser's polygon code: the scanners of 16-bit targets, encoded for AVX2 with sixteen-pixel groups.
#define ZB_UNIT_DEPTH 16
#define ZB_UNIT_AVX 2
#include "zbpolyunit.h"
