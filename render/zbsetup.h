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

// Everything the scanline loop needs of one polygon's target.
struct Target {
   BITMAP *bmp, *zbuf;
   int cl, cr, ct, cb;    // clip rectangle, right and bottom exclusive
   float fcl, fcr;        // cl and cr, exactly
   bool memory;           // rows through line[] rather than the bank switcher
   int roomright;         // end of the rows both bitmaps share in memory: fillers may touch up to it
};

// The edges of one polygon, ready for the scanline loop.
struct EdgeList {
   PolyEdge *inactive;   // ordered by top; of equal tops the later built first
   int ytop, ybottom;    // rows to draw
   bool twochains;       // exactly two edges cover every row from ytop to ybottom
   bool inside;          // every edge stays within the clip columns: no span needs clipping
   bool wide;            // the polygon spans WIDEPIXELS columns or more
};

// The scanline loop of a polygon type on a target depth, its filler kinds inlined.
typedef void (*Scanner)(const Target &t, const EdgeList &el, const PolySpan *tex, int col);

// The scanline loops of one target depth.
struct DepthScanners {
   Scanner plain[2][ZB_NUM_POLYTYPES];     // [the library's translucency blender set][type]
   Scanner psx[ZB_NUM_PSXTYPES][2][5];     // the console's drawing: [type][texel mask][rate + 1, 0 opaque]
};

// The edges of polygon vtx[0] .. vtx[vc - 1] clipped to the target's rows;
// false when there is nothing to draw.
template <class V>
using EdgeBuilder = bool (*)(const Target &t, int vc, V *vtx[], int depth, EdgeList *el);

// Polygons this wide or wider have spans long enough for sixteen-pixel
// groups to pay; narrower ones are drawn faster without them.
#define WIDEPIXELS 48.0f

// A polygon type set up for a target: what each of its polygons needs
// before its edges, kept from one polygon to the next of the same type.
struct TypeState {
   Target t;
   PolySpan info;                  // the texture fields
   int depth;                      // the target's colour depth
   Scanner scanner;
   Scanner wide;                   // the scanner for polygons at least WIDEPIXELS across, or NULL for the same
   EdgeBuilder<V3D_f> build_f[3];  // triangles, quads, any other number of corners
   EdgeBuilder<V3D> build_i[3];
};

}

#endif
