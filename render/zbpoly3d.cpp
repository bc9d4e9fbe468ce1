// The z-buffered rasteriser's entry points: the type and filler tables, a polygon type's set-up, and the choice of the polygon code (zbpolyunit.h) built for the processor.
#include <limits.h>
#include <math.h>
#include <stddef.h>
#include <stdlib.h>
#include <string.h>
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
// multiplies and blends, which runs several per cent faster; the 16-bit
// scanners once more for AVX2, with sixteen-pixel groups for wide polygons.
// Neither brings fused multiply-add, so every copy rounds every operation
// alike and draws the same pixels and depths.
namespace zb {
#define ZB_DECLARE_SET_UP(ns) \
   namespace ns { \
   bool set_up_type(TypeState *s, BITMAP *zbuf, BITMAP *bmp, int type, int di, int depth, int flags, bool psx, int blend, \
                    bool masked, bool trans, const PolySpan *info); \
   }
ZB_DECLARE_SET_UP(poly)
#ifndef ZB_ONE_ENCODING
ZB_DECLARE_SET_UP(polyavx)
// On processors with AVX2, 16-bit targets (the editor's) get the scanners
// of the AVX2 copy beside the AVX copy's edges, which are the same.
namespace polyavx2 {
extern const DepthScanners scanners16;
}
#endif
#undef ZB_DECLARE_SET_UP
}

namespace zb {

int zb_use_avx = -1;   // the encoded polygon code: 2 AVX2, 1 AVX, 0 plain, -1 not yet asked of the processor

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

// What the set-up of a polygon type was worked out from: the call's own
// arguments, what it reads of the target, the depth buffer and the texture
// (a bitmap made where a freed one was is not taken for it unless it reads
// the same), the library's tables and blenders, and the encoding; as pairs
// of 64-bit words in vector registers, so that every polygon's key is
// tested in a few instructions and one branch. (Words stored one by one and
// read back two at a time would wait for the stores.)
enum { KEYPAIRS = 10 };
struct TypeKey {
   __m128i pair[KEYPAIRS];
};

static_assert(offsetof(BITMAP, h) == offsetof(BITMAP, w) + 4 && offsetof(BITMAP, cr) == offsetof(BITMAP, cl) + 4 &&
                 offsetof(BITMAP, cb) == offsetof(BITMAP, ct) + 4,
              "a bitmap's sizes and clip edges are taken two a word");

// Two adjacent ints as one word.
static inline int64_t ints(const int *p)
{
   int64_t v;
   memcpy(&v, p, sizeof v);
   return v;
}

static inline __m128i words(const void *a, const void *b) { return _mm_set_epi64x((int64_t)(intptr_t)b, (int64_t)(intptr_t)a); }
static inline __m128i words(int64_t a, int64_t b) { return _mm_set_epi64x(b, a); }

// type 0..10, blend ZB_OPAQUE or a rate, encoding 0..2.
static ZB_INLINE TypeKey make_key(int type, int blend, int encoding, bool psx, const unsigned char *texmask, BITMAP *bmp,
                                  BITMAP *zbuf, BITMAP *texture)
{
   TypeKey k;
   int64_t call = (int64_t)type | (int64_t)(blend + 1) << 8 | (int64_t)encoding << 16 | (int64_t)psx << 24 |
                  (int64_t)(unsigned)bmp->seg << 32;
   k.pair[0] = words(bmp, zbuf);
   k.pair[1] = words(texture, psx ? texmask : NULL);
   k.pair[2] = words(call, (int64_t)bmp->id);
   k.pair[3] = words(bmp->vtable, texture ? texture->vtable : NULL);
   k.pair[4] = words(ints(&bmp->w), ints(&zbuf->w));
   k.pair[5] = words(ints(&bmp->cl), ints(&bmp->ct));
   k.pair[6] = words(texture ? ints(&texture->w) : 0, (int64_t)(intptr_t)(texture && texture->h > 0 ? texture->line[0] : NULL));
   k.pair[7] = words(rgb_map, color_map);
   k.pair[8] = words((void *)_blender_func15, (void *)_blender_func16);
   k.pair[9] = words((void *)_blender_func24, NULL);
   return k;
}

static ZB_INLINE bool same_key(const TypeKey &a, const TypeKey &b)
{
   __m128i d = _mm_setzero_si128();
   for (int i = 0; i < KEYPAIRS; i++)
      d = _mm_or_si128(d, _mm_xor_si128(a.pair[i], _mm_loadu_si128(&b.pair[i])));
   return _mm_movemask_epi8(_mm_cmpeq_epi8(d, _mm_setzero_si128())) == 0xFFFF;
}

// Each type's set-up as last worked out, plain and the console's drawing,
// kept for the next polygon of that type on the same target: a model's
// polygons come in long runs of one type, or a few types in turn. A key
// never worked out names no target, so no call matches it.
static struct {
   TypeKey key;
   TypeState state;
   ScanlineFiller alternative;   // the type's affine stand-in on the target's depth
   bool drawable;
} typestates[2][ZB_NUM_POLYTYPES];

// Works the set-up of a type out (as for make_key): false when it cannot be drawn.
static bool set_up(int type, int blend, int encoding, bool psx, const unsigned char *texmask, BITMAP *bmp, BITMAP *zbuf,
                   BITMAP *texture, TypeState *state)
{
   int depth = bitmap_color_depth(bmp), di = depth_index(depth);
   PolySpan info;   // the texture fields, for the scanline loop
   int flags;
   if (!type_setup(type, di, depth, texture, bmp, &flags, &info))
      return false;
   bool masked = false;
   if (psx) {
      masked = texmask && type == POLYTYPE_ATEX;
      if (blend != ZB_OPAQUE && !di && !rgb_map)
         return false;   // an 8-bit blend maps its colours back through the table
      info.texmask = masked ? texmask : NULL;
   }
   bool trans = !psx && trans_blender(di);
#ifndef ZB_ONE_ENCODING
   if (encoding) {
      if (!polyavx::set_up_type(state, zbuf, bmp, type, di, depth, flags, psx, blend, masked, trans, &info))
         return false;
      if (encoding == 2 && di == 2) {
         const DepthScanners &d = polyavx2::scanners16;
         state->wide = psx ? d.psx[type][masked][blend + 1] : d.plain[trans][type];
      }
      return true;
   }
#endif
   return poly::set_up_type(state, zbuf, bmp, type, di, depth, flags, psx, blend, masked, trans, &info);
}

// A type's kept set-up worked out again (as for make_key), out of line: its
// key is made once more here, so that the test's registers need not be
// kept for this rare path.
static __attribute__((noinline)) void renew_type(int type, int blend, int encoding, bool psx, const unsigned char *texmask,
                                                 BITMAP *bmp, BITMAP *zbuf, BITMAP *texture)
{
   auto &kept = typestates[psx][type];
   kept.key = make_key(type, blend, encoding, psx, texmask, bmp, zbuf, texture);
   kept.alternative = filler_tables[depth_index(bitmap_color_depth(bmp))][type].alternative;
   kept.drawable = set_up(type, blend, encoding, psx, texmask, bmp, zbuf, texture, &kept.state);
}

static inline EdgeBuilder<V3D_f> builder(const TypeState &s, int k, V3D_f **) { return s.build_f[k]; }
static inline EdgeBuilder<V3D> builder(const TypeState &s, int k, V3D **) { return s.build_i[k]; }

// psx: the console's drawing with texmask and blend (zb_polygon3d_ex_f).
template <class V>
static void draw_polygon(BITMAP *zbuf, BITMAP *bmp, int type, BITMAP *texture, bool psx, const unsigned char *texmask, int blend,
                         int vc, V *vtx[])
{
   if (vc < 3 || !zbuf || !bmp || !vtx)
      return;
   if (psx && (type < 0 || type >= ZB_NUM_PSXTYPES))
      return;
   if (zb_use_avx < 0)
      zb_use_avx = !zb_avx_built() ? 0 : __builtin_cpu_supports("avx2") ? 2 : __builtin_cpu_supports("avx") ? 1 : 0;
   int ktype = MID(0, type, ZB_NUM_POLYTYPES - 1);
   int kblend = psx && blend >= ZB_BLEND_HALF && blend <= ZB_BLEND_QUARTER ? blend : ZB_OPAQUE;
   int kencoding = zb_avx_built() ? MID(0, zb_use_avx, 2) : 0;
   TypeKey key = make_key(ktype, kblend, kencoding, psx, texmask, bmp, zbuf, texture);
   auto &kept = typestates[psx][ktype];
   if (!same_key(key, kept.key))
      renew_type(ktype, kblend, kencoding, psx, texmask, bmp, zbuf, texture);
   _zb_optim_alternative_drawer = kept.alternative;
   if (!kept.drawable)
      return;
   const TypeState &s = kept.state;
   EdgeList el;
   if (!builder(s, vc == 3 ? 0 : vc == 4 ? 1 : 2, vtx)(s.t, vc, vtx, s.depth, &el))
      return;
   // The loop was designed to run flat polygons with the x87 unit at 24-bit
   // precision, rounding toward zero. Under SSE nothing needs switching: float
   // arithmetic is single precision already, and every float-to-int
   // conversion here and in the fillers is an explicit truncation (cvtt*),
   // which is what that rounding mode gave. Depth steps of flat polygons
   // round to nearest instead of toward zero, at most an ulp a step.
   if (!s.t.memory) {
      bmp_select(bmp);   // empty where the platform has no segments
   }
   (s.wide && el.wide ? s.wide : s.scanner)(s.t, el, &s.info, vtx[0]->c);
   if (!s.t.memory)
      bmp_unwrite_line(bmp);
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
