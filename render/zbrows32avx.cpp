// The rasteriser's polygon code: the scanners of 32-bit targets, encoded for AVX.
#define ZB_UNIT_DEPTH 32
#define ZB_UNIT_AVX 1
#include "zbpolyunit.h"
