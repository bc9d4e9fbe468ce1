// The rasteriser's polygon code: the scanners of 15-bit targets, encoded for AVX.
#define ZB_UNIT_DEPTH 15
#define ZB_UNIT_AVX 1
#include "zbpolyunit.h"
