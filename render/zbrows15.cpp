// The rasteriser's polygon code: the scanners of 15-bit targets, for any x86-64 processor.
#define ZB_UNIT_DEPTH 15
#define ZB_UNIT_AVX 0
#include "zbpolyunit.h"
