// The z-buffered rasteriser's entry points: the type and filler tables, a polygon type's set-up, and the choice of the polygon code (zbpolyunit.h) built for the processor.
#include <limits.h>
#include <math.h>
#include <stdlib.h>
#include <emmintrin.h>
#include <allegro.h>
#include <allegro/internal/aintern.h>
#include "zbpoly3d.h"
#include "zbsetup.h"

namespace zb {

BITMAP *zbuffer = NULL;                             // the editor's depth buffer, made at start-up
float *zb_line = NULL;                              // depth of the next pixel the filler tests
int zb_span_room = 0;                               // row room past the span for four-pixel groups, 0 = none
ScanlineFiller _zb_optim_alternative_drawer = NULL; // affine stand-in of the current perspective type

// Flags by polygon type; these must agree with what the fillers of the tables
// below read from the span info.
const int zb_flags8[ZB_NUM_POLYTYPES] = {
   ZF_FLAT | ZF_DEPTH,                       // flat
   ZF_GCOL | ZF_DEPTH,                       // gcol
   ZF_GRGB | ZF_DEPTH,                       // grgb
   ZF_AFFINE | ZF_DEPTH,                     // atex
   ZF_DEPTH | ZF_PERSP | ZF_ALT,             // ptex
   ZF_AFFINE | ZF_DEPTH,                     // atex_mask
   ZF_DEPTH | ZF_PERSP | ZF_ALT,             // ptex_mask
   ZF_GCOL | ZF_AFFINE | ZF_DEPTH,           // atex_lit
   ZF_GCOL | ZF_DEPTH | ZF_PERSP | ZF_ALT,   // ptex_lit
   ZF_GCOL | ZF_AFFINE | ZF_DEPTH,           // atex_mask_lit
   ZF_GCOL | ZF_DEPTH | ZF_PERSP | ZF_ALT    // ptex_mask_lit
};

// Above 8 bits gcol interpolates the split channels: a packed colour cannot
// be stepped as one number.
const int zb_flags_truecolor[ZB_NUM_POLYTYPES] = {
   ZF_FLAT | ZF_DEPTH,
   ZF_GRGB | ZF_DEPTH | ZF_SPLIT,
   ZF_GRGB | ZF_DEPTH,
   ZF_AFFINE | ZF_DEPTH,
   ZF_DEPTH | ZF_PERSP | ZF_ALT,
   ZF_AFFINE | ZF_DEPTH,
   ZF_DEPTH | ZF_PERSP | ZF_ALT,
   ZF_GCOL | ZF_AFFINE | ZF_DEPTH,
   ZF_GCOL | ZF_DEPTH | ZF_PERSP | ZF_ALT,
   ZF_GCOL | ZF_AFFINE | ZF_DEPTH,
   ZF_GCOL | ZF_DEPTH | ZF_PERSP | ZF_ALT
};

#define ZB_FILLER_TABLE(depth, gcol) { \
   { _zb_poly_scanline_flat##depth, NULL }, \
   { gcol, NULL }, \
   { _zb_poly_scanline_grgb##depth, NULL }, \
   { _zb_poly_scanline_atex##depth, NULL }, \
   { _zb_poly_scanline_ptex##depth, _zb_poly_scanline_atex##depth }, \
   { _zb_poly_scanline_atex_mask##depth, NULL }, \
   { _zb_poly_scanline_ptex_mask##depth, _zb_poly_scanline_atex_mask##depth }, \
   { _zb_poly_scanline_atex_lit##depth, NULL }, \
   { _zb_poly_scanline_ptex_lit##depth, _zb_poly_scanline_atex_lit##depth }, \
   { _zb_poly_scanline_atex_mask_lit##depth, NULL }, \
   { _zb_poly_scanline_ptex_mask_lit##depth, _zb_poly_scanline_atex_mask_lit##depth } }

const PolyTypeInfo polytype_info8[ZB_NUM_POLYTYPES] = ZB_FILLER_TABLE(8, _zb_poly_scanline_gcol8);
const PolyTypeInfo polytype_info15[ZB_NUM_POLYTYPES] = ZB_FILLER_TABLE(15, _zb_poly_scanline_grgb15);
const PolyTypeInfo polytype_info16[ZB_NUM_POLYTYPES] = ZB_FILLER_TABLE(16, _zb_poly_scanline_grgb16);
const PolyTypeInfo polytype_info24[ZB_NUM_POLYTYPES] = ZB_FILLER_TABLE(24, _zb_poly_scanline_grgb24);
const PolyTypeInfo polytype_info32[ZB_NUM_POLYTYPES] = ZB_FILLER_TABLE(32, _zb_poly_scanline_grgb32);

void _zb_poly_scanline_dummy(uintptr_t addr, int w, PolySpan *info) {}

BITMAP *create_zbuffer(int w, int h) { return create_bitmap_ex(32, w, h); }

void destroy_zbuffer(BITMAP *zbuf)
{
   if (zbuf)
      destroy_bitmap(zbuf);
}

static inline int depth_index(int depth)
{
   switch (depth) {
      case 15: return 1;
      case 16: return 2;
      case 24: return 3;
      case 32: return 4;
      default: return 0;
   }
}

static const PolyTypeInfo *const filler_tables[5] = { polytype_info8, polytype_info15, polytype_info16, polytype_info24, polytype_info32 };

// What every polygon of a type on a target depth (by depth_index) needs: its
// flags and the texture fields of info; false when it cannot be drawn (a
// texture type without a usable texture, a lit or 8-bit colour type without
// the library's colour tables). type is 0..10.
static inline bool type_setup(int type, int di, int depth, BITMAP *texture, BITMAP *bmp, int *flags, PolySpan *info)
{
   int f = di ? zb_flags_truecolor[type] : zb_flags8[type];
   *flags = f;
   info->texture = NULL;
   info->umask = info->vmask = info->vshift = 0;
   info->seg = bmp->seg;
   info->texmask = NULL;
   bool textured = (f & (ZF_AFFINE | ZF_PERSP)) != 0;
   if (!textured)
      return di || !(f & ZF_GRGB) || rgb_map;
   if (!texture || texture->w < 1 || texture->h < 1 || bitmap_color_depth(texture) != (di ? depth : 8))
      return false;   // a texel of another size would read past the texture
   // Rows of 2^vshift texels from the first row. A width or height that is
   // not a power of two is treated as the largest power of two below it, so
   // that the masks can never address past the texture.
   int s = MIN(31 - __builtin_clz((unsigned)texture->w), 16);
   int vs = MIN(31 - __builtin_clz((unsigned)texture->h), 16);
   info->texture = texture->line[0];
   info->umask = (1 << s) - 1;
   info->vmask = (1 << vs) - 1;
   info->vshift = s;
   if (!(f & ZF_GCOL))
      return true;
   switch (di) {   // lit
      case 0: return color_map != NULL;
      case 1: return _blender_func15 != NULL;
      case 2: return _blender_func16 != NULL;
      default: return _blender_func24 != NULL;
   }
}

ScanlineFiller _zb_get_scanline_filler(int type, int *flags, PolySpan *info, BITMAP *texture, BITMAP *bmp)
{
   int depth = bitmap_color_depth(bmp);
   int di = depth_index(depth);
   type = MID(0, type, ZB_NUM_POLYTYPES - 1);
   const PolyTypeInfo *t = &filler_tables[di][type];
   _zb_optim_alternative_drawer = t->alternative;
   return type_setup(type, di, depth, texture, bmp, flags, info) ? t->filler : NULL;
}

void _zb_clip_polygon_segment(PolySpan *info, int gap, int flags)
{
   clip_segment(info, gap, flags);
}

}

// The polygon code, built in the units of zbpolyunit.h: for any x86-64
// processor, and for processors with AVX, encoded for it and with SSE4.1's
// multiplies and blends, which runs several per cent faster. AVX brings no
// fused multiply-add, so both round every operation alike and draw the same
// pixels and depths.
namespace zb {
#define ZB_DECLARE_SET_UP(ns) \
   namespace ns { \
   void draw_set_up_f(BITMAP *zbuf, BITMAP *bmp, int type, int di, int depth, int flags, bool psx, int blend, bool masked, \
                      bool trans, PolySpan *info, int vc, V3D_f *vtx[]); \
   void draw_set_up_i(BITMAP *zbuf, BITMAP *bmp, int type, int di, int depth, int flags, bool psx, int blend, bool masked, \
                      bool trans, PolySpan *info, int vc, V3D *vtx[]); \
   }
ZB_DECLARE_SET_UP(poly)
#ifdef ZB_ONE_ENCODING
// The sanitizer builds, which took minutes a copy to compile, have only the
// plain code: the plain build's tests run both.
#define ZB_CHOOSE(avx, f) poly::f
#else
ZB_DECLARE_SET_UP(polyavx)
#define ZB_CHOOSE(avx, f) ((avx) ? polyavx::f : poly::f)
#endif
#undef ZB_DECLARE_SET_UP

static inline void draw_set_up(bool avx, BITMAP *zbuf, BITMAP *bmp, int type, int di, int depth, int flags, bool psx, int blend,
                               bool masked, bool trans, PolySpan *info, int vc, V3D_f *vtx[])
{
   ZB_CHOOSE(avx, draw_set_up_f)(zbuf, bmp, type, di, depth, flags, psx, blend, masked, trans, info, vc, vtx);
}

static inline void draw_set_up(bool avx, BITMAP *zbuf, BITMAP *bmp, int type, int di, int depth, int flags, bool psx, int blend,
                               bool masked, bool trans, PolySpan *info, int vc, V3D *vtx[])
{
   ZB_CHOOSE(avx, draw_set_up_i)(zbuf, bmp, type, di, depth, flags, psx, blend, masked, trans, info, vc, vtx);
}
#undef ZB_CHOOSE
}

namespace zb {

int zb_use_avx = -1;   // the AVX-encoded polygon code: 1 in use, 0 not, -1 not yet asked of the processor

bool zb_avx_built(void)
{
#ifdef ZB_ONE_ENCODING
   return false;
#else
   return true;
#endif
}

// Whether the blender the lit types use on a depth (by depth_index) is the
// library's translucency blender, which the TRANS kinds work out in line.
static bool trans_blender(int di)
{
   switch (di) {
      case 1: return _blender_func15 == _blender_trans15;
      case 2: return _blender_func16 == _blender_trans16;
      case 3: case 4: return _blender_func24 == _blender_trans24;
      default: return false;
   }
}

// psx: the console's drawing with texmask and blend (zb_polygon3d_ex_f).
template <class V>
static void draw_polygon(BITMAP *zbuf, BITMAP *bmp, int type, BITMAP *texture, bool psx, const unsigned char *texmask, int blend,
                         int vc, V *vtx[])
{
   if (vc < 3 || !zbuf || !bmp || !vtx)
      return;
   if (psx && (type < 0 || type >= ZB_NUM_PSXTYPES))
      return;
   PolySpan info;   // the texture fields, for the scanline loop
   int flags;
   int depth = bitmap_color_depth(bmp);
   int di = depth_index(depth);
   type = MID(0, type, ZB_NUM_POLYTYPES - 1);
   _zb_optim_alternative_drawer = filler_tables[di][type].alternative;
   if (!type_setup(type, di, depth, texture, bmp, &flags, &info))
      return;
   bool masked = false;
   if (psx) {
      if (blend < ZB_BLEND_HALF || blend > ZB_BLEND_QUARTER)
         blend = ZB_OPAQUE;
      masked = texmask && type == POLYTYPE_ATEX;
      if (blend != ZB_OPAQUE && !di && !rgb_map)
         return;   // an 8-bit blend maps its colours back through the table
      info.texmask = masked ? texmask : NULL;
   }
   bool trans = !psx && trans_blender(di);
   if (zb_use_avx < 0)
      zb_use_avx = zb_avx_built() && __builtin_cpu_supports("avx") ? 1 : 0;
   draw_set_up(zb_use_avx > 0 && zb_avx_built(), zbuf, bmp, type, di, depth, flags, psx, blend, masked, trans, &info, vc, vtx);
}

void zb_polygon3d_f(BITMAP *zbuf, BITMAP *bmp, int type, BITMAP *texture, int vc, V3D_f *vtx[])
{
   draw_polygon(zbuf, bmp, type, texture, false, NULL, ZB_OPAQUE, vc, vtx);
}

void zb_polygon3d(BITMAP *zbuf, BITMAP *bmp, int type, BITMAP *texture, int vc, V3D *vtx[])
{
   draw_polygon(zbuf, bmp, type, texture, false, NULL, ZB_OPAQUE, vc, vtx);
}

void zb_polygon3d_ex_f(BITMAP *zbuf, BITMAP *bmp, int type, BITMAP *texture, const unsigned char *texmask, int blend, int vc,
                       V3D_f *vtx[])
{
   draw_polygon(zbuf, bmp, type, texture, true, texmask, blend, vc, vtx);
}

void zb_polygon3d_ex(BITMAP *zbuf, BITMAP *bmp, int type, BITMAP *texture, const unsigned char *texmask, int blend, int vc,
                     V3D *vtx[])
{
   draw_polygon(zbuf, bmp, type, texture, true, texmask, blend, vc, vtx);
}

void zb_triangle3d(BITMAP *zbuf, BITMAP *bmp, int type, BITMAP *texture, V3D *v1, V3D *v2, V3D *v3)
{
   V3D *v[3] = { v1, v2, v3 };
   zb_polygon3d(zbuf, bmp, type, texture, 3, v);
}

void zb_triangle3d_f(BITMAP *zbuf, BITMAP *bmp, int type, BITMAP *texture, V3D_f *v1, V3D_f *v2, V3D_f *v3)
{
   V3D_f *v[3] = { v1, v2, v3 };
   zb_polygon3d_f(zbuf, bmp, type, texture, 3, v);
}

void zb_quad3d(BITMAP *zbuf, BITMAP *bmp, int type, BITMAP *texture, V3D *v1, V3D *v2, V3D *v3, V3D *v4)
{
   V3D *v[4] = { v1, v2, v3, v4 };
   zb_polygon3d(zbuf, bmp, type, texture, 4, v);
}

void zb_quad3d_f(BITMAP *zbuf, BITMAP *bmp, int type, BITMAP *texture, V3D_f *v1, V3D_f *v2, V3D_f *v3, V3D_f *v4)
{
   V3D_f *v[4] = { v1, v2, v3, v4 };
   zb_polygon3d_f(zbuf, bmp, type, texture, 4, v);
}

}
