// The rasteriser's polygon code: the scanners of 16-bit targets, encoded for AVX.
#define ZB_UNIT_DEPTH 16
#define ZB_UNIT_AVX 1
#include "zbpolyunit.h"
