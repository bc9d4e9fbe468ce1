// The rasteriser's polygon code: the scanners of 8-bit targets, for any x86-64 processor.
#define ZB_UNIT_DEPTH 8
#define ZB_UNIT_AVX 0
#include "zbpolyunit.h"
