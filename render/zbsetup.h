// What the rasteriser's entry points and its polygon code share: wrapping arithmetic, truncations and the clip of a span's start.
#ifndef VYK_ZBSETUP_H
#define VYK_ZBSETUP_H

#include <emmintrin.h>
#include "zbpoly3d.h"

namespace zb {

// The set-up helpers are inlined into each flag set's instantiation of the
// polygon loop, so that their flag tests fold away.
#define ZB_INLINE inline __attribute__((always_inline))

#define ZB_NUM_PSXTYPES 4   // the console's drawing: flat, gcol, grgb, atex

// Wrapping integer arithmetic: fixed-point values of far off-screen or
// nonsensical vertices overflow, and must do so harmlessly.
static inline int wadd(int a, int b) { return (int)((unsigned)a + (unsigned)b); }
static inline int wsub(int a, int b) { return (int)((unsigned)a - (unsigned)b); }
static inline int wmul(int a, int b) { return (int)((unsigned)a * (unsigned)b); }

// Truncation toward zero; out of range gives INT_MIN rather than undefined behaviour.
static inline int dtrunc(double d) { return _mm_cvttsd_si32(_mm_set_sd(d)); }
static inline int ftrunc(float f) { return _mm_cvttss_si32(_mm_set_ss(f)); }

// Advance every interpolant named by flags by gap pixels (or rows).
static ZB_INLINE void clip_segment(PolySpan *info, int gap, int flags)
{
   if (flags & ZF_GCOL)
      info->col = wadd(info->col, wmul(gap, info->dcol));
   if (flags & ZF_GRGB) {
      info->r = wadd(info->r, wmul(gap, info->dr));
      info->g = wadd(info->g, wmul(gap, info->dg));
      info->b = wadd(info->b, wmul(gap, info->db));
   }
   if (flags & ZF_AFFINE) {
      info->u = wadd(info->u, wmul(gap, info->du));
      info->v = wadd(info->v, wmul(gap, info->dv));
   }
   if (flags & ZF_DEPTH)
      info->z += info->dz * gap;
   if (flags & ZF_PERSP) {
      info->fu += info->dfu * gap;
      info->fv += info->dfv * gap;
   }
}

}

#endif
