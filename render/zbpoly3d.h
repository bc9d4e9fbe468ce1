// The z-buffered polygon rasteriser: convex polygons filled with a per-pixel 1/z depth test.
#ifndef VYK_ZBPOLY3D_H
#define VYK_ZBPOLY3D_H

#include <stdint.h>
#include <allegro.h>

// A namespace of its own: the library declares create_zbuffer and
// destroy_zbuffer for its own, different depth buffer.
namespace zb {

// Interpolation flags of a polygon type. The two flag tables in zbpoly3d.cpp
// and the five filler tables must agree on which interpolants a filler reads.
enum {
   ZF_FLAT = 1,     // one colour: vtx[0]->c
   ZF_GCOL = 2,     // c as one 16.16 value
   ZF_GRGB = 4,     // red, green, blue separately, each 0..255 as 16.16
   ZF_AFFINE = 8,   // u, v linearly as 16.16
   ZF_DEPTH = 16,   // 1/z as a float (every type)
   ZF_PERSP = 32,   // u/z, v/z as floats
   ZF_ALT = 64,     // a span of constant depth may use the affine filler
   ZF_SPLIT = 128   // with ZF_GRGB: split c with getr_depth() & co.
};

// The interpolants handed to a span filler; per-pixel steps in a polygon's
// span info, per-scanline steps inside an edge.
struct PolySpan {
   fixed u, v, du, dv;          // 16.16 texels
   fixed col, dcol;             // 16.16 colour or light level
   fixed r, g, b, dr, dg, db;   // 16.16, each channel 0..255
   float z, dz;                 // 1/z
   float fu, fv, dfu, dfv;      // u/z and v/z, scaled by 65536
   unsigned char *texture;      // first texel of the texture, NULL without one
   int umask, vmask, vshift;    // texture width - 1, height - 1, log2 of the row pitch
   int seg;                     // the target's memory segment
   const unsigned char *texmask;   // texel mask beside the texture (zb_polygon3d_ex_f), NULL without one
};

// One polygon edge.
struct PolyEdge {
   int top;             // first scanline covered
   int bottom;          // last scanline covered
   int x, dx;           // 14.18, biased by +0.5 - 2^-18 so x >> 18 rounds halves down
   int w;               // always 0; kept for the active-list key
   PolySpan dat;        // interpolants at the current scanline, steps per scanline
   PolyEdge *prev, *next;
};

// A span filler: (address of the first target pixel, width, span info); the
// depth of the first pixel is at zb_line.
typedef void (*ScanlineFiller)(uintptr_t addr, int w, PolySpan *info);

struct PolyTypeInfo {
   ScanlineFiller filler;        // the span filler of the type
   ScanlineFiller alternative;   // affine filler for constant-depth spans of a perspective type, else NULL
};

#define ZB_NUM_POLYTYPES 11   // the library's POLYTYPE_FLAT .. POLYTYPE_PTEX_MASK_LIT

// Filler tables indexed by polygon type, one per target depth.
extern const PolyTypeInfo polytype_info8[ZB_NUM_POLYTYPES];
extern const PolyTypeInfo polytype_info15[ZB_NUM_POLYTYPES];
extern const PolyTypeInfo polytype_info16[ZB_NUM_POLYTYPES];
extern const PolyTypeInfo polytype_info24[ZB_NUM_POLYTYPES];
extern const PolyTypeInfo polytype_info32[ZB_NUM_POLYTYPES];

// Flags by polygon type: 8-bit targets, and 15/16/24/32-bit targets.
extern const int zb_flags8[ZB_NUM_POLYTYPES];
extern const int zb_flags_truecolor[ZB_NUM_POLYTYPES];

extern float *zb_line;                                 // depth of the next pixel the filler tests
extern int zb_span_room;                               // pixels from the span start to the row end that a filler may
                                                       // read and write back unchanged; reset to 0 by the filler
extern ScanlineFiller _zb_optim_alternative_drawer;    // alternative filler of the polygon being drawn
extern int zb_use_avx;                                 // the polygon code in use: 2 encoded for AVX2 (16-bit targets
                                                       // with sixteen-pixel groups, others as 1), 1 encoded for AVX,
                                                       // 0 the plain x86-64 code, -1 (at start) asks the processor at
                                                       // the first polygon; without the AVX copies (zb_avx_built) the plain
extern BITMAP *zbuffer;                                // the editor's 800 x 600 depth buffer
bool zb_avx_built(void);   // whether this build has the AVX and AVX2 copies (the sanitizer builds have not)

// ---- The console's semi-transparency and texel masks. ----
// Blend rates of a semi-transparent polygon, the console's four (B the
// pixel already there, F the polygon's): each channel is held to its range,
// 0 and the top of its field (255 in 8-bit terms): on 16-bit targets red and
// blue are held to 0..31 in their 5 bits and green to 0..63 in its 6, and
// the half and the quarter round down in the field's own bits, which is what
// the console does with its 5-bit channels, with green keeping the sixth
// bit the target has; 15-bit targets are the console's own 5/5/5; 24- and
// 32-bit targets work on the 8-bit channels (the top byte of a 32-bit pixel
// is kept); 8-bit targets blend the palette's channels and map the result
// back through the library's rgb_map, which they need.
enum {
   ZB_OPAQUE = -1,         // not blended: depth tested and stored
   ZB_BLEND_HALF = 0,      // 0.5 B + 0.5 F
   ZB_BLEND_ADD = 1,       // B + F
   ZB_BLEND_SUB = 2,       // B - F
   ZB_BLEND_QUARTER = 3    // B + 0.25 F
};

// Bits of a texel mask byte. The console marks a texel's semi-transparency
// (STP) in the texel itself and makes texel 0x0000 transparent; the target's
// 16-bit texels cannot hold either, so a mask beside the texture does.
enum {
   ZB_TEXEL_STP = 1,     // the texel blends in a semi-transparent polygon
   ZB_TEXEL_CLEAR = 2    // never drawn (the console's texel 0x0000)
};

BITMAP *create_zbuffer(int w, int h);   // a 32-bit bitmap of floats, or NULL
void destroy_zbuffer(BITMAP *zbuf);

// Fill the convex polygon vtx[0] .. vtx[vc - 1] of polygon type 0..10 into bmp,
// testing and updating zbuf (which must be cleared to 0.0 before a frame).
void zb_polygon3d_f(BITMAP *zbuf, BITMAP *bmp, int type, BITMAP *texture, int vc, V3D_f *vtx[]);
void zb_polygon3d(BITMAP *zbuf, BITMAP *bmp, int type, BITMAP *texture, int vc, V3D *vtx[]);
void zb_triangle3d(BITMAP *zbuf, BITMAP *bmp, int type, BITMAP *texture, V3D *v1, V3D *v2, V3D *v3);
void zb_triangle3d_f(BITMAP *zbuf, BITMAP *bmp, int type, BITMAP *texture, V3D_f *v1, V3D_f *v2, V3D_f *v3);
void zb_quad3d(BITMAP *zbuf, BITMAP *bmp, int type, BITMAP *texture, V3D *v1, V3D *v2, V3D *v3, V3D *v4);
void zb_quad3d_f(BITMAP *zbuf, BITMAP *bmp, int type, BITMAP *texture, V3D_f *v1, V3D_f *v2, V3D_f *v3, V3D_f *v4);

// The same with the console's drawing, for types flat, gcol, grgb and atex
// (any other type draws nothing):
// - blend: ZB_BLEND_HALF .. ZB_BLEND_QUARTER draws a semi-transparent
//   polygon, which tests depth but never stores it (draw such polygons
//   after the opaque ones); ZB_OPAQUE, or any value outside 0..3, draws an
//   opaque one, which stores depth as zb_polygon3d_f does.
// - texmask (atex only, NULL for none): one byte of ZB_TEXEL_* bits per
//   texel, laid out as the texels are: texel (x, y) at byte (y << s) + x,
//   2^s the texture's width (a width that is not a power of two counts as
//   the largest power of two below it), so at least width x height bytes.
//   Texels marked clear are never drawn: neither pixel nor depth is
//   written. In a semi-transparent polygon the texels marked STP blend at
//   the rate and the others are drawn as they are; in an opaque one every
//   texel not clear is drawn as it is.
// - Without a mask every texel is drawn as it is: a semi-transparent
//   textured polygon then blends nothing, though it still stores no depth.
// A flat polygon's colour is vtx[0]->c as for zb_polygon3d_f. With ZB_OPAQUE
// and no mask this is zb_polygon3d_f. These have no fillers for callers
// that draw spans themselves.
void zb_polygon3d_ex_f(BITMAP *zbuf, BITMAP *bmp, int type, BITMAP *texture, const unsigned char *texmask, int blend, int vc,
                       V3D_f *vtx[]);
void zb_polygon3d_ex(BITMAP *zbuf, BITMAP *bmp, int type, BITMAP *texture, const unsigned char *texmask, int blend, int vc,
                     V3D *vtx[]);

// For callers that draw spans themselves: the filler of a type for bmp's
// depth (NULL when the type cannot be drawn: a texture type without a usable
// texture, a lit or 8-bit colour type without the library's colour tables);
// stores the flags and the texture fields of info and sets
// _zb_optim_alternative_drawer.
ScanlineFiller _zb_get_scanline_filler(int type, int *flags, PolySpan *info, BITMAP *texture, BITMAP *bmp);
// Advance every interpolant named by flags by gap pixels.
void _zb_clip_polygon_segment(PolySpan *info, int gap, int flags);

// The span fillers. Above 8 bits the gcol entry of a table holds the grgb filler.
void _zb_poly_scanline_dummy(uintptr_t addr, int w, PolySpan *info);
void _zb_poly_scanline_gcol8(uintptr_t addr, int w, PolySpan *info);

#define ZB_DECLARE_FILLERS(depth) \
   void _zb_poly_scanline_flat##depth(uintptr_t addr, int w, PolySpan *info); \
   void _zb_poly_scanline_grgb##depth(uintptr_t addr, int w, PolySpan *info); \
   void _zb_poly_scanline_atex##depth(uintptr_t addr, int w, PolySpan *info); \
   void _zb_poly_scanline_ptex##depth(uintptr_t addr, int w, PolySpan *info); \
   void _zb_poly_scanline_atex_mask##depth(uintptr_t addr, int w, PolySpan *info); \
   void _zb_poly_scanline_ptex_mask##depth(uintptr_t addr, int w, PolySpan *info); \
   void _zb_poly_scanline_atex_lit##depth(uintptr_t addr, int w, PolySpan *info); \
   void _zb_poly_scanline_ptex_lit##depth(uintptr_t addr, int w, PolySpan *info); \
   void _zb_poly_scanline_atex_mask_lit##depth(uintptr_t addr, int w, PolySpan *info); \
   void _zb_poly_scanline_ptex_mask_lit##depth(uintptr_t addr, int w, PolySpan *info);

ZB_DECLARE_FILLERS(8)
ZB_DECLARE_FILLERS(15)
ZB_DECLARE_FILLERS(16)
ZB_DECLARE_FILLERS(24)
ZB_DECLARE_FILLERS(32)

#undef ZB_DECLARE_FILLERS

}

#endif
