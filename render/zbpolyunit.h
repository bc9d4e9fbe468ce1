// One translation unit of the rasteriser's polygon code: the scanners of one target depth, or the edges and the polygon's set-up, in one instruction-set encoding.
// The includer defines ZB_UNIT_DEPTH (8, 15, 16, 24 or 32: zbrowsN.cpp, or 0 for the edges and set-up: zbedges.cpp) and
// ZB_UNIT_AVX (0: any x86-64 processor, namespace poly; 1: encoded for AVX with SSE4.1's
// multiplies and blends, namespace polyavx; 2: encoded for AVX2, with sixteen-pixel groups on
// 16-bit targets, namespace polyavx2, for zbrows16avx2.cpp only). Neither AVX nor AVX2 brings
// fused multiply-add (the AVX2 unit is built with -ffp-contract=off besides), so every copy
// rounds every operation alike and draws the same pixels and depths.
#include <limits.h>
#include <math.h>
#include <stdlib.h>
#include <type_traits>
#include <emmintrin.h>
#include <allegro.h>
#include <allegro/internal/aintern.h>
#include "zbpoly3d.h"
#include "zbsetup.h"
#include "zbscan.h"

#if ZB_UNIT_AVX
// The encoding for the code below only: the library's and the standard
// headers' inline functions above stay plain, so that a copy of one the
// linker keeps can run on any processor. GCC takes the encoding for a
// stretch of code; clang only for functions.
#if ZB_UNIT_AVX == 2
#ifdef __clang__
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
#define ZB_SCAN scanavx2
#define ZB_SCAN_AVX2
#define ZB_POLY polyavx2
#else
#ifdef __clang__
#pragma clang attribute push(__attribute__((target("avx"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx")
#endif
#define ZB_SCAN scanavx
#define ZB_POLY polyavx
#endif
#define ZB_SCAN_SSE41   // AVX brings SSE4.1's multiplies and blends
#include "zbscan.h"
#include "zbscanpoly.h"
#undef ZB_POLY
#undef ZB_SCAN
#undef ZB_SCAN_SSE41
#undef ZB_SCAN_AVX2
#ifdef __clang__
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#else
#define ZB_POLY poly
#define ZB_SCAN scan
#include "zbscanpoly.h"
#undef ZB_POLY
#undef ZB_SCAN
#endif
