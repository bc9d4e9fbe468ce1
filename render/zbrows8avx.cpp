// The rasteriser's polygon code: the scanners of 8-bit targets, encoded for AVX.
#define ZB_UNIT_DEPTH 8
#define ZB_UNIT_AVX 1
#include "zbpolyunit.h"
