// The z-buffered span fillers, written once and instantiated per target depth by zbscan8 .. zbscan32.
#ifndef VYK_ZBSCAN_H
#define VYK_ZBSCAN_H

#include <string.h>
#include <emmintrin.h>
#include <smmintrin.h>
#include <immintrin.h>
#include <allegro.h>
#include <allegro/internal/aintern.h>
#include "zbpoly3d.h"

#define ZB_ALWAYS inline __attribute__((always_inline))

// The fillers of one target depth, each a thin entry into the one loop below.
#define ZB_DEFINE_FILLER(name, depth, kind, D) \
   void _zb_poly_scanline_##name##depth(uintptr_t addr, int w, PolySpan *info) { scan::filler<kind, D>(addr, w, info); }
#define ZB_DEFINE_LIT_FILLER(name, depth, kind, D) \
   void _zb_poly_scanline_##name##depth(uintptr_t addr, int w, PolySpan *info) { scan::lit_filler<kind<D, true>, kind<D, false>, D>(addr, w, info); }

#define ZB_DEFINE_FILLERS(depth, D) \
   ZB_DEFINE_FILLER(flat, depth, scan::Flat<D>, D) \
   ZB_DEFINE_FILLER(grgb, depth, scan::Grgb<D>, D) \
   ZB_DEFINE_FILLER(atex, depth, scan::AtexPlain<D>, D) \
   ZB_DEFINE_FILLER(ptex, depth, scan::PtexPlain<D>, D) \
   ZB_DEFINE_FILLER(atex_mask, depth, scan::AtexMask<D>, D) \
   ZB_DEFINE_FILLER(ptex_mask, depth, scan::PtexMask<D>, D) \
   ZB_DEFINE_LIT_FILLER(atex_lit, depth, scan::AtexLit, D) \
   ZB_DEFINE_LIT_FILLER(ptex_lit, depth, scan::PtexLit, D) \
   ZB_DEFINE_LIT_FILLER(atex_mask_lit, depth, scan::AtexMaskLit, D) \
   ZB_DEFINE_LIT_FILLER(ptex_mask_lit, depth, scan::PtexMaskLit, D)

#endif

// The filler kinds and the span loop, in namespace ZB_SCAN: scan unless the
// includer names another, as zbpoly3d.cpp does to build them once more for
// another instruction set.
#ifndef ZB_SCAN
#ifndef VYK_ZBSCAN_KINDS
#define VYK_ZBSCAN_KINDS
#define ZB_SCAN scan
#define ZB_SCAN_BODY
#define ZB_SCAN_DEFAULT
#endif
#else
#define ZB_SCAN_BODY
#endif

#ifdef ZB_SCAN_BODY
#undef ZB_SCAN_BODY

namespace zb {
namespace ZB_SCAN {

// Truncating float to int with the processor's defined out-of-range result
// (INT_MIN), so a wild texture coordinate wraps instead of being undefined.
static inline int ftrunc(float f) { return _mm_cvttss_si32(_mm_set_ss(f)); }

// Fixed-point steps wrap like the 32-bit registers they were designed for.
static inline int wadd(int a, int b) { return (int)((unsigned)a + (unsigned)b); }

// Four lanes a, a + d, a + 2d, a + 3d, and the step of four pixels.
// Built in vector registers: lane k gets d masked in for bit 0 of k and 2d for bit 1.
static inline __m128i ramp4(int a, int d)
{
#ifdef ZB_SCAN_SSE41
   return _mm_add_epi32(_mm_set1_epi32(a), _mm_mullo_epi32(_mm_set1_epi32(d), _mm_setr_epi32(0, 1, 2, 3)));
#endif
   __m128i dv = _mm_set1_epi32(d);
   __m128i odd = _mm_and_si128(dv, _mm_setr_epi32(0, -1, 0, -1));
   __m128i high = _mm_and_si128(_mm_add_epi32(dv, dv), _mm_setr_epi32(0, 0, -1, -1));
   return _mm_add_epi32(_mm_set1_epi32(a), _mm_add_epi32(odd, high));
}
static inline __m128i quad4(int d) { return _mm_set1_epi32((int)(4u * (unsigned)d)); }

// Keep the low 16 bits of each 32-bit lane, packed into the low 8 bytes.
static inline __m128i pack16(__m128i x) { x = _mm_srai_epi32(_mm_slli_epi32(x, 16), 16); return _mm_packs_epi32(x, x); }

// Bytes of a where the mask m is set (each byte all ones or all zeros), of b elsewhere.
static inline __m128i select(__m128i m, __m128i a, __m128i b)
{
#ifdef ZB_SCAN_SSE41
   return _mm_blendv_epi8(b, a, m);
#endif
   return _mm_or_si128(_mm_and_si128(m, a), _mm_andnot_si128(m, b));
}
static inline __m128 select(__m128 m, __m128 a, __m128 b)
{
#ifdef ZB_SCAN_SSE41
   return _mm_blendv_ps(b, a, m);
#endif
   return _mm_or_ps(_mm_and_ps(m, a), _mm_andnot_ps(m, b));
}

// The low 32 bits of each lane's product, which SSE2 has no one instruction for.
static inline __m128i mullo32(__m128i a, __m128i b)
{
#ifdef ZB_SCAN_SSE41
   return _mm_mullo_epi32(a, b);
#endif
   __m128i even = _mm_mul_epu32(a, b);
   __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32));
   return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)), _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
}

// Bytes at four indices, one a 32-bit lane.
static inline __m128i bytes4(const unsigned char *p, const unsigned *i)
{
   return _mm_setr_epi32(p[i[0]], p[i[1]], p[i[2]], p[i[3]]);
}

// ---- Semi-transparency: background B and foreground F by the console's rates. ----
// A channel is held at 0 and at its field's top, so it never spills into
// its neighbour; the half and the quarter round down in the field's own bits.
template <int RATE>
static inline int blend_channel(int b, int f, int top)
{
   switch (RATE) {
      case ZB_BLEND_HALF: return (b + f) >> 1;
      case ZB_BLEND_ADD: return b + f < top ? b + f : top;
      case ZB_BLEND_SUB: return b > f ? b - f : 0;
      default: return b + (f >> 2) < top ? b + (f >> 2) : top;
   }
}

// The same on a field of WIDTH bits at bit SHIFT of eight 16-bit lanes: the
// field is moved to the top of its lane, where the processor's saturating
// sums hold it, and back.
template <int RATE, int SHIFT, int WIDTH>
static inline __m128i blend_field16(__m128i b, __m128i f)
{
   const int up = 16 - SHIFT - WIDTH;
   const __m128i top = _mm_set1_epi16((short)(0xFFFF << (16 - WIDTH)));
   __m128i bt = _mm_and_si128(_mm_slli_epi16(b, up), top);
   __m128i ft = _mm_and_si128(_mm_slli_epi16(f, up), top);
   __m128i r;
   switch (RATE) {
      // The rounding half that avg adds falls below the field.
      case ZB_BLEND_HALF: r = _mm_avg_epu16(bt, ft); break;
      case ZB_BLEND_ADD: r = _mm_adds_epu16(bt, ft); break;
      case ZB_BLEND_SUB: r = _mm_subs_epu16(bt, ft); break;
      default: r = _mm_adds_epu16(bt, _mm_and_si128(_mm_srli_epi16(ft, 2), top)); break;
   }
   return _mm_srli_epi16(_mm_and_si128(r, top), up);
}

// ---- Target depths: pixel access, texels, colour packing, lighting, blending. ----
// The four-pixel forms work on pixels packed as the target stores them
// (pack4 turns 32-bit lanes into that form), with masks of 32-bit lanes.
// LIT_TRANS: the library's own translucency blender, which the lit types
// use, can be worked out here instead of called (trans, trans4), to the bit;
// BLEND_SIMD: blend4 exists.

struct Depth8 {
   enum { BYTES = 1, SIMD = 1, RGB_SIMD = 0, LIT_TRANS = 0, LIT_SIMD = 0, BLEND_SIMD = 0 };
   static const int MASKCOL = 0;
   static inline int texel(const unsigned char *t, int i) { return t[i]; }
   static inline int get(uintptr_t a) { return *(unsigned char *)a; }
   static inline void put(uintptr_t a, int c) { *(unsigned char *)a = (unsigned char)c; }
   static inline int rgb(int r, int g, int b) {
      // Masked so that colours outside 0..255 cannot index past the table.
      return ((unsigned char *)rgb_map->data)[(((r >> 19) << 10) + ((g >> 19) << 5) + (b >> 19)) & 0x7FFF];
   }
   static inline __m128i rgb4(__m128i r, __m128i g, __m128i b) { return r; }
   static inline int lit(int level, int t) { return color_map->data[level][t & 255]; }
   static inline bool trans_set() { return false; }
   static inline unsigned trans_colour() { return 0; }
   static inline int trans(unsigned y, int level, int t) { return lit(level, t); }
   static inline __m128i trans4(__m128i y, __m128i level, __m128i t) { return t; }
   // Blends go through the palette's 6-bit channels and back through rgb_map.
   template <int RATE>
   static inline int blend1(int b, int f) {
      const RGB &p = _current_palette[b & 255], &q = _current_palette[f & 255];
      int r = blend_channel<RATE>(p.r, q.r, 63), g = blend_channel<RATE>(p.g, q.g, 63), bl = blend_channel<RATE>(p.b, q.b, 63);
      return rgb_map->data[r >> 1][g >> 1][bl >> 1];
   }
   template <int RATE>
   static inline __m128i blend4(__m128i b, __m128i f) { return f; }
   static inline __m128i load4(uintptr_t a) { return _mm_setzero_si128(); }
   static inline bool tables_ready(bool needs_rgb, bool needs_light) { return (!needs_rgb || rgb_map) && (!needs_light || color_map); }
   static inline __m128i pack4(__m128i x) {
      x = _mm_and_si128(x, _mm_set1_epi32(0xFF));
      x = _mm_packs_epi32(x, x);
      return _mm_packus_epi16(x, x);
   }
   static inline __m128i texels4(const unsigned char *t, const unsigned *i) {
      return _mm_cvtsi32_si128(t[i[0]] | (t[i[1]] << 8) | (t[i[2]] << 16) | ((unsigned)t[i[3]] << 24));
   }
   static inline __m128i lanes4(__m128i m) {
      m = _mm_packs_epi32(m, m);
      return _mm_packs_epi16(m, m);
   }
   static inline __m128i is_mask4(__m128i p) {
      p = _mm_cmpeq_epi8(p, _mm_setzero_si128());
      p = _mm_unpacklo_epi8(p, p);
      return _mm_unpacklo_epi16(p, p);
   }
   static inline void store4(uintptr_t a, __m128i pix, __m128i m) {
      m = lanes4(m);
      int o;
      memcpy(&o, (void *)a, 4);
      __m128i old = _mm_cvtsi32_si128(o);
      o = _mm_cvtsi128_si32(select(m, pix, old));
      memcpy((void *)a, &o, 4);
   }
};

template <int BITS>
struct Depth1516 {
   enum { BYTES = 2, SIMD = 1, RGB_SIMD = 1, LIT_TRANS = 1, LIT_SIMD = 1, BLEND_SIMD = 1 };
   static const int MASKCOL = (BITS == 15) ? 0x7C1F : 0xF81F;
   // The library's translucency blender spreads the channels of a pixel
   // over 32 bits, so that each has room above it for the sum.
   static const unsigned SPREAD = (BITS == 15) ? 0x3E07C1F : 0x7E0F81F;
   static const int MID = BITS - 10;   // width of the middle field
   static inline int texel(const unsigned char *t, int i) { return ((const unsigned short *)t)[i]; }
   static inline int get(uintptr_t a) { return *(unsigned short *)a; }
   static inline void put(uintptr_t a, int c) { *(unsigned short *)a = (unsigned short)c; }
   static inline int rshift() { return BITS == 15 ? _rgb_r_shift_15 : _rgb_r_shift_16; }
   static inline int gshift() { return BITS == 15 ? _rgb_g_shift_15 : _rgb_g_shift_16; }
   static inline int bshift() { return BITS == 15 ? _rgb_b_shift_15 : _rgb_b_shift_16; }
   static inline int rgb(int r, int g, int b) {
      return ((r >> 19) << rshift()) | ((g >> (BITS == 15 ? 19 : 18)) << gshift()) | ((b >> 19) << bshift());
   }
   static inline __m128i rgb4(__m128i r, __m128i g, __m128i b) {
      r = _mm_sll_epi32(_mm_srai_epi32(r, 19), _mm_cvtsi32_si128(rshift()));
      g = _mm_sll_epi32(_mm_srai_epi32(g, BITS == 15 ? 19 : 18), _mm_cvtsi32_si128(gshift()));
      b = _mm_sll_epi32(_mm_srai_epi32(b, 19), _mm_cvtsi32_si128(bshift()));
      return _mm_or_si128(_mm_or_si128(r, g), b);
   }
   static inline int lit(int level, int t) {
      return BITS == 15 ? (int)_blender_func15(t, _blender_col_15, level) : (int)_blender_func16(t, _blender_col_16, level);
   }
   static inline bool trans_set() { return BITS == 15 ? _blender_func15 == _blender_trans15 : _blender_func16 == _blender_trans16; }
   static inline unsigned spread(unsigned x) { return ((x & 0xFFFF) | (x << 16)) & SPREAD; }
   static inline unsigned trans_colour() { return spread(BITS == 15 ? _blender_col_15 : _blender_col_16); }
   // The library's blender at level 0..255 with the spread blender colour y:
   // 32 steps, (level + 1) / 8, from y to the texel.
   static inline int trans(unsigned y, int level, int t) {
      unsigned n = ((unsigned)level + 1) >> 3;
      unsigned r = ((((spread(t) - y) * n) >> 5) + y) & SPREAD;
      return (int)((r & 0xFFFF) | (r >> 16));
   }
   static inline __m128i trans4(__m128i y, __m128i level, __m128i t) {
      const __m128i spreadmask = _mm_set1_epi32((int)SPREAD);
      __m128i x = _mm_unpacklo_epi16(t, _mm_setzero_si128());
      x = _mm_and_si128(_mm_or_si128(x, _mm_slli_epi32(x, 16)), spreadmask);
      __m128i n = _mm_srli_epi32(_mm_add_epi32(level, _mm_set1_epi32(1)), 3);
      __m128i r = _mm_srli_epi32(mullo32(_mm_sub_epi32(x, y), n), 5);
      r = _mm_and_si128(_mm_add_epi32(r, y), spreadmask);
      return pack16(_mm_or_si128(r, _mm_srli_epi32(r, 16)));
   }
   // Fields of 5, MID and 5 bits from bit 0, whichever channel each holds.
   template <int RATE>
   static inline int blend1(int b, int f) {
      int lo = blend_channel<RATE>(b & 31, f & 31, 31);
      int mid = blend_channel<RATE>((b >> 5) & ((1 << MID) - 1), (f >> 5) & ((1 << MID) - 1), (1 << MID) - 1);
      int hi = blend_channel<RATE>((b >> (5 + MID)) & 31, (f >> (5 + MID)) & 31, 31);
      return lo | (mid << 5) | (hi << (5 + MID));
   }
   template <int RATE>
   static inline __m128i blend4(__m128i b, __m128i f) {
      return _mm_or_si128(_mm_or_si128(blend_field16<RATE, 0, 5>(b, f), blend_field16<RATE, 5, MID>(b, f)),
                          blend_field16<RATE, 5 + MID, 5>(b, f));
   }
   static inline __m128i load4(uintptr_t a) { return _mm_loadl_epi64((const __m128i *)a); }
   static inline bool tables_ready(bool needs_rgb, bool needs_light) {
      return !needs_light || (BITS == 15 ? _blender_func15 != NULL : _blender_func16 != NULL);
   }
   static inline __m128i pack4(__m128i x) { return pack16(x); }
   static inline __m128i texels4(const unsigned char *t, const unsigned *i) {
      const unsigned short *p = (const unsigned short *)t;
      __m128i x = _mm_cvtsi32_si128(p[i[0]]);
      x = _mm_insert_epi16(x, p[i[1]], 1);
      x = _mm_insert_epi16(x, p[i[2]], 2);
      return _mm_insert_epi16(x, p[i[3]], 3);
   }
   static inline __m128i lanes4(__m128i m) { return _mm_packs_epi32(m, m); }
   static inline __m128i is_mask4(__m128i p) {
      p = _mm_cmpeq_epi16(p, _mm_set1_epi16((short)MASKCOL));
      return _mm_unpacklo_epi16(p, p);
   }
   static inline void store4(uintptr_t a, __m128i pix, __m128i m) {
      __m128i old = _mm_loadl_epi64((const __m128i *)a);
      _mm_storel_epi64((__m128i *)a, select(lanes4(m), pix, old));
   }
};

// The library's 24-bit translucency blender, which the 32-bit lit types use
// too: 256 steps, level + 1 from level 1 up, from y to the texel.
static inline int trans24(unsigned y, int level, int t)
{
   unsigned n = (unsigned)level + (level != 0), x = (unsigned)t;
   unsigned rb = ((((x & 0xFF00FF) - (y & 0xFF00FF)) * n) >> 8) + y;
   unsigned g = ((((x & 0xFF00) - (y & 0xFF00)) * n) >> 8) + (y & 0xFF00);
   return (int)((rb & 0xFF00FF) | (g & 0xFF00));
}

// Each of the three bytes of a channel-per-byte pixel.
template <int RATE>
static inline int blend_bytes(int b, int f)
{
   int out = 0;
   for (int s = 0; s < 24; s += 8)
      out |= blend_channel<RATE>((b >> s) & 255, (f >> s) & 255, 255) << s;
   return out;
}

struct Depth24 {
   enum { BYTES = 3, SIMD = 0, RGB_SIMD = 0, LIT_TRANS = 1, LIT_SIMD = 0, BLEND_SIMD = 0 };
   static const int MASKCOL = 0xFF00FF;
   static inline int texel(const unsigned char *t, int i) { t += 3 * i; return t[0] | (t[1] << 8) | (t[2] << 16); }
   static inline int get(uintptr_t a) { return texel((const unsigned char *)a, 0); }
   static inline void put(uintptr_t a, int c) {
      unsigned char *p = (unsigned char *)a;
      p[0] = (unsigned char)c; p[1] = (unsigned char)(c >> 8); p[2] = (unsigned char)(c >> 16);
   }
   static inline int rgb(int r, int g, int b) { return ((r >> 16) << _rgb_r_shift_24) | ((g >> 16) << _rgb_g_shift_24) | ((b >> 16) << _rgb_b_shift_24); }
   static inline __m128i rgb4(__m128i r, __m128i g, __m128i b) { return r; }
   static inline int lit(int level, int t) { return (int)_blender_func24(t, _blender_col_24, level); }
   static inline bool trans_set() { return _blender_func24 == _blender_trans24; }
   static inline unsigned trans_colour() { return (unsigned)_blender_col_24; }
   static inline int trans(unsigned y, int level, int t) { return trans24(y, level, t); }
   static inline __m128i trans4(__m128i y, __m128i level, __m128i t) { return t; }
   template <int RATE>
   static inline int blend1(int b, int f) { return blend_bytes<RATE>(b, f); }
   template <int RATE>
   static inline __m128i blend4(__m128i b, __m128i f) { return f; }
   static inline __m128i load4(uintptr_t a) { return _mm_setzero_si128(); }
   static inline bool tables_ready(bool needs_rgb, bool needs_light) { return !needs_light || _blender_func24 != NULL; }
   static inline __m128i pack4(__m128i x) { return x; }
   static inline __m128i texels4(const unsigned char *t, const unsigned *i) { return _mm_setzero_si128(); }
   static inline __m128i lanes4(__m128i m) { return m; }
   static inline __m128i is_mask4(__m128i p) { return p; }
   static inline void store4(uintptr_t a, __m128i pix, __m128i m) {}
};

struct Depth32 {
   enum { BYTES = 4, SIMD = 1, RGB_SIMD = 1, LIT_TRANS = 1, LIT_SIMD = 1, BLEND_SIMD = 1 };
   static const int MASKCOL = 0xFF00FF;
   static inline int texel(const unsigned char *t, int i) { return ((const int *)t)[i]; }
   static inline int get(uintptr_t a) { return *(int *)a; }
   static inline void put(uintptr_t a, int c) { *(int *)a = c; }
   static inline int rgb(int r, int g, int b) { return ((r >> 16) << _rgb_r_shift_32) | ((g >> 16) << _rgb_g_shift_32) | ((b >> 16) << _rgb_b_shift_32); }
   static inline __m128i rgb4(__m128i r, __m128i g, __m128i b) {
      r = _mm_sll_epi32(_mm_srai_epi32(r, 16), _mm_cvtsi32_si128(_rgb_r_shift_32));
      g = _mm_sll_epi32(_mm_srai_epi32(g, 16), _mm_cvtsi32_si128(_rgb_g_shift_32));
      b = _mm_sll_epi32(_mm_srai_epi32(b, 16), _mm_cvtsi32_si128(_rgb_b_shift_32));
      return _mm_or_si128(_mm_or_si128(r, g), b);
   }
   // The 32-bit lit fillers share the 24-bit blender, as the library's own do.
   static inline int lit(int level, int t) { return (int)_blender_func24(t, _blender_col_32, level); }
   static inline bool trans_set() { return _blender_func24 == _blender_trans24; }
   static inline unsigned trans_colour() { return (unsigned)_blender_col_32; }
   static inline int trans(unsigned y, int level, int t) { return trans24(y, level, t); }
   static inline __m128i trans4(__m128i y, __m128i level, __m128i t) {
      __m128i n = _mm_sub_epi32(level, _mm_cmpgt_epi32(level, _mm_setzero_si128()));
      const __m128i rbmask = _mm_set1_epi32(0xFF00FF), gmask = _mm_set1_epi32(0xFF00);
      __m128i rb = mullo32(_mm_sub_epi32(_mm_and_si128(t, rbmask), _mm_and_si128(y, rbmask)), n);
      rb = _mm_add_epi32(_mm_srli_epi32(rb, 8), y);
      __m128i yg = _mm_and_si128(y, gmask);
      __m128i g = mullo32(_mm_sub_epi32(_mm_and_si128(t, gmask), yg), n);
      g = _mm_add_epi32(_mm_srli_epi32(g, 8), yg);
      return _mm_or_si128(_mm_and_si128(rb, rbmask), _mm_and_si128(g, gmask));
   }
   template <int RATE>
   static inline int blend1(int b, int f) { return blend_bytes<RATE>(b, f) | (b & (int)0xFF000000); }
   // The three channel bytes by the processor's saturating byte sums; the
   // top byte, which holds no colour, keeps the background's.
   template <int RATE>
   static inline __m128i blend4(__m128i b, __m128i f) {
      const __m128i colour = _mm_set1_epi32(0xFFFFFF);
      __m128i fc = _mm_and_si128(f, colour), r;
      switch (RATE) {
         case ZB_BLEND_HALF:   // avg rounds up: take back the half it added
            r = _mm_sub_epi8(_mm_avg_epu8(b, fc), _mm_and_si128(_mm_xor_si128(b, fc), _mm_set1_epi8(1)));
            break;
         case ZB_BLEND_ADD: r = _mm_adds_epu8(b, fc); break;
         case ZB_BLEND_SUB: r = _mm_subs_epu8(b, fc); break;
         default: r = _mm_adds_epu8(b, _mm_and_si128(_mm_srli_epi16(fc, 2), _mm_set1_epi8(0x3F))); break;
      }
      return select(colour, r, b);
   }
   static inline __m128i load4(uintptr_t a) { return _mm_loadu_si128((const __m128i *)a); }
   static inline bool tables_ready(bool needs_rgb, bool needs_light) { return !needs_light || _blender_func24 != NULL; }
   static inline __m128i pack4(__m128i x) { return x; }
   static inline __m128i texels4(const unsigned char *t, const unsigned *i) {
      const int *p = (const int *)t;
      return _mm_setr_epi32(p[i[0]], p[i[1]], p[i[2]], p[i[3]]);
   }
   static inline __m128i lanes4(__m128i m) { return m; }
   static inline __m128i is_mask4(__m128i p) { return _mm_cmpeq_epi32(p, _mm_set1_epi32(MASKCOL)); }
   static inline void store4(uintptr_t a, __m128i pix, __m128i m) {
      __m128i old = _mm_loadu_si128((const __m128i *)a);
      _mm_storeu_si128((__m128i *)a, select(m, pix, old));
   }
};

typedef Depth1516<15> Depth15;
typedef Depth1516<16> Depth16;

// ---- Filler kinds: what a passing pixel receives. ----
// A kind takes what stays the same over a polygon when it is made (the
// texture, a flat colour), copies a span's interpolants into locals at
// begin, shades one pixel at address a (shade1 returns false for a pixel
// it leaves alone) and steps one pixel; kinds with SIMD also shade four
// lanes at once, narrowing the pass mask for pixels left alone, and step
// four. SKIP: the four-lane work is skipped when no lane passes the depth
// test, so hidden texels are never fetched.
// ZWRITE: a passing pixel stores its depth. OWNZ: the kind accumulates the
// depth of its four lanes itself, one pixel after another (start4z, next4z,
// zsync) instead of stepping them by four. NARROW: shade4 may narrow the
// pass mask.

template <class D>
struct Flat {
   enum { SIMD = 1, SKIP = 0, ZWRITE = 1, OWNZ = 0, NARROW = 0 };
   int c;
   __m128i c4;
   Flat(const PolySpan *s) : c(s->col), c4(D::pack4(_mm_set1_epi32(c))) {}
   inline void begin(const PolySpan *s) {}
   inline bool shade1(int &out, float z, uintptr_t a) { out = c; return true; }
   inline void step1() {}
   inline void start4() {}
   inline void steps4() {}
   inline __m128i shade4(__m128i &m, __m128 z, uintptr_t a) { return c4; }
   inline void step4() {}
   inline void sync() {}
};

// 8-bit only: col >> 16 is a palette index.
template <class D>
struct Gcol {
   enum { SIMD = 1, SKIP = 0, ZWRITE = 1, OWNZ = 0, NARROW = 0 };
   int c, dc;
   __m128i c4, dc4;
   Gcol(const PolySpan *s) {}
   inline void begin(const PolySpan *s) { c = s->col; dc = s->dcol; }
   inline bool shade1(int &out, float z, uintptr_t a) { out = c >> 16; return true; }
   inline void step1() { c = wadd(c, dc); }
   inline void start4() { c4 = ramp4(c, dc); }
   inline void steps4() { dc4 = quad4(dc); }
   inline __m128i shade4(__m128i &m, __m128 z, uintptr_t a) { return D::pack4(_mm_srai_epi32(c4, 16)); }
   inline void step4() { c4 = _mm_add_epi32(c4, dc4); }
   inline void sync() { c = _mm_cvtsi128_si32(c4); }
};

template <class D>
struct Grgb {
   enum { SIMD = D::RGB_SIMD, SKIP = 0, ZWRITE = 1, OWNZ = 0, NARROW = 0 };
   int r, g, b, dr, dg, db;
   __m128i r4, g4, b4, dr4, dg4, db4;
   Grgb(const PolySpan *s) {}
   inline void begin(const PolySpan *s) { r = s->r; g = s->g; b = s->b; dr = s->dr; dg = s->dg; db = s->db; }
   inline bool shade1(int &out, float z, uintptr_t a) { out = D::rgb(r, g, b); return true; }
   inline void step1() { r = wadd(r, dr); g = wadd(g, dg); b = wadd(b, db); }
   inline void start4() { r4 = ramp4(r, dr); g4 = ramp4(g, dg); b4 = ramp4(b, db); }
   inline void steps4() { dr4 = quad4(dr); dg4 = quad4(dg); db4 = quad4(db); }
   inline __m128i shade4(__m128i &m, __m128 z, uintptr_t a) { return D::pack4(D::rgb4(r4, g4, b4)); }
   inline void step4() { r4 = _mm_add_epi32(r4, dr4); g4 = _mm_add_epi32(g4, dg4); b4 = _mm_add_epi32(b4, db4); }
   inline void sync() { r = _mm_cvtsi128_si32(r4); g = _mm_cvtsi128_si32(g4); b = _mm_cvtsi128_si32(b4); }
};

// The texel addressing shared by the textured kinds: rows of 2^vshift texels.
struct TexAddr {
   const unsigned char *tex;
   int umask, vmask, vshift;
   __m128i umask4, vmask4, vdown;   // the masks in four lanes; the shift that brings v to its row
   TexAddr(const PolySpan *s)
      : tex(s->texture), umask(s->umask), vmask(s->vmask << s->vshift), vshift(s->vshift), umask4(_mm_set1_epi32(umask)),
        vmask4(_mm_set1_epi32(vmask)), vdown(_mm_cvtsi32_si128(16 - vshift)) {}
   inline int index(int u, int v) const { return ((v >> (16 - vshift)) & vmask) + ((u >> 16) & umask); }
   inline __m128i index4(__m128i u, __m128i v) const {
      return _mm_add_epi32(_mm_and_si128(_mm_sra_epi32(v, vdown), vmask4), _mm_and_si128(_mm_srai_epi32(u, 16), umask4));
   }
};

// The light of the lit types: level (col >> 16) & 255 stepped along the
// span, applied by the library's blender (TRANS: the library's own
// translucency blender, worked out here) or by the 8-bit colour map.
template <class D, bool LIT, bool TRANS>
struct Lighting {
   int c = 0, dc = 0;
   unsigned y;
   __m128i c4, dc4, y4, levelmask;
   Lighting() : y(TRANS ? D::trans_colour() : 0), y4(_mm_set1_epi32((int)y)), levelmask(_mm_set1_epi32(255)) {}
   inline void begin(const PolySpan *s) { if (LIT) { c = s->col; dc = s->dcol; } }
   inline void step1() { if (LIT) c = wadd(c, dc); }
   inline void start4() { if (LIT) c4 = ramp4(c, dc); }
   inline void steps4() { if (LIT) dc4 = quad4(dc); }
   inline void step4() { if (LIT) c4 = _mm_add_epi32(c4, dc4); }
   inline void sync() { if (LIT) c = _mm_cvtsi128_si32(c4); }
   inline int apply1(int texel) const {
      if (!LIT)
         return texel;
      return TRANS ? D::trans(y, (c >> 16) & 255, texel) : D::lit((c >> 16) & 255, texel);
   }
   inline __m128i apply4(__m128i texels) const {
      return LIT ? D::trans4(y4, _mm_and_si128(_mm_srai_epi32(c4, 16), levelmask), texels) : texels;
   }
};

// Affine texture; MASK skips the mask colour, LIT lights by col >> 16.
template <class D, bool MASK, bool LIT, bool TRANS>
struct Atex {
   enum { SIMD = !LIT || (TRANS && D::LIT_SIMD), SKIP = 1, ZWRITE = 1, OWNZ = 0, NARROW = MASK };
   TexAddr t;
   Lighting<D, LIT, TRANS> light;
   int u, v, du, dv;
   __m128i u4, v4, du4, dv4;
   alignas(16) unsigned ix[4];   // the last four texel indices, never negative: both halves are masked
   Atex(const PolySpan *s) : t(s) {}
   inline void begin(const PolySpan *s) {
      u = s->u; v = s->v; du = s->du; dv = s->dv;
      light.begin(s);
   }
   inline bool shade1(int &out, float z, uintptr_t a) {
      int texel = D::texel(t.tex, t.index(u, v));
      if (MASK && texel == D::MASKCOL)
         return false;
      out = light.apply1(texel);
      return true;
   }
   inline void step1() { u = wadd(u, du); v = wadd(v, dv); light.step1(); }
   inline void start4() { u4 = ramp4(u, du); v4 = ramp4(v, dv); light.start4(); }
   inline void steps4() { du4 = quad4(du); dv4 = quad4(dv); light.steps4(); }
   inline __m128i shade4(__m128i &m, __m128 z, uintptr_t a) {
      _mm_store_si128((__m128i *)ix, t.index4(u4, v4));
      __m128i texel = D::texels4(t.tex, ix);
      if (MASK)
         m = _mm_andnot_si128(D::is_mask4(texel), m);
      return light.apply4(texel);
   }
   inline void step4() { u4 = _mm_add_epi32(u4, du4); v4 = _mm_add_epi32(v4, dv4); light.step4(); }
   inline void sync() { u = _mm_cvtsi128_si32(u4); v = _mm_cvtsi128_si32(v4); light.sync(); }
};

// Perspective texture: u = fu / z per pixel. z, fu and fv accumulate one
// pixel after another exactly as the one-by-one loop steps them, four
// pixels' worth at a time in one vector [z, fu, fv, -]; only the division
// and what follows it run four lanes wide, so every texel is the one the
// one-by-one loop would fetch.
template <class D, bool MASK, bool LIT, bool TRANS>
struct Ptex {
   enum { SIMD = !LIT || (TRANS && D::LIT_SIMD), SKIP = 1, ZWRITE = 1, OWNZ = 1, NARROW = MASK };
   TexAddr t;
   Lighting<D, LIT, TRANS> light;
   float fu, fv, dfu, dfv;
   __m128 acc, step, fu4, fv4;
   Ptex(const PolySpan *s) : t(s) {}
   inline void begin(const PolySpan *s) {
      fu = s->fu; fv = s->fv; dfu = s->dfu; dfv = s->dfv;
      light.begin(s);
   }
   inline bool shade1(int &out, float z, uintptr_t a) {
      float q = 1.0f / z;
      int texel = D::texel(t.tex, t.index(ftrunc(fu * q), ftrunc(fv * q)));
      if (MASK && texel == D::MASKCOL)
         return false;
      out = light.apply1(texel);
      return true;
   }
   inline void step1() { fu += dfu; fv += dfv; light.step1(); }
   inline void start4z(float z, float dz) {
      acc = _mm_setr_ps(z, fu, fv, 0.0f);
      step = _mm_setr_ps(dz, dfu, dfv, 0.0f);
      light.start4();
   }
   inline void steps4() { light.steps4(); }
   inline __m128 next4z() {
      __m128 p0 = acc, p1 = _mm_add_ps(p0, step), p2 = _mm_add_ps(p1, step), p3 = _mm_add_ps(p2, step);
      acc = _mm_add_ps(p3, step);
      __m128 t0 = _mm_unpacklo_ps(p0, p1), t1 = _mm_unpacklo_ps(p2, p3);   // z0 z1 fu0 fu1, z2 z3 fu2 fu3
      __m128 t2 = _mm_unpackhi_ps(p0, p1), t3 = _mm_unpackhi_ps(p2, p3);   // fv0 fv1 - -, fv2 fv3 - -
      fu4 = _mm_movehl_ps(t1, t0);
      fv4 = _mm_movelh_ps(t2, t3);
      return _mm_movelh_ps(t0, t1);
   }
   inline float zsync() { return _mm_cvtss_f32(acc); }
   inline __m128i shade4(__m128i &m, __m128 z, uintptr_t a) {
      __m128 q = _mm_div_ps(_mm_set1_ps(1.0f), z);
      __m128i u = _mm_cvttps_epi32(_mm_mul_ps(fu4, q)), v = _mm_cvttps_epi32(_mm_mul_ps(fv4, q));
      alignas(16) unsigned ix[4];
      _mm_store_si128((__m128i *)ix, t.index4(u, v));
      __m128i texel = D::texels4(t.tex, ix);
      if (MASK)
         m = _mm_andnot_si128(D::is_mask4(texel), m);
      return light.apply4(texel);
   }
   inline void step4() { light.step4(); }
   inline void sync() {
      alignas(16) float f[4];
      _mm_store_ps(f, acc);
      fu = f[1];
      fv = f[2];
      light.sync();
   }
};

template <class D> using AtexPlain = Atex<D, false, false, false>;
template <class D> using AtexMask = Atex<D, true, false, false>;
template <class D, bool TRANS> using AtexLit = Atex<D, false, true, TRANS>;
template <class D, bool TRANS> using AtexMaskLit = Atex<D, true, true, TRANS>;
template <class D> using PtexPlain = Ptex<D, false, false, false>;
template <class D> using PtexMask = Ptex<D, true, false, false>;
template <class D, bool TRANS> using PtexLit = Ptex<D, false, true, TRANS>;
template <class D, bool TRANS> using PtexMaskLit = Ptex<D, true, true, TRANS>;

// ---- The console's drawing: semi-transparency and texel masks. ----

// A flat or gradient colour blended into the background at RATE, testing
// depth but not storing it.
template <class S, class D, int RATE>
struct Blend : S {
   enum { SIMD = S::SIMD && D::BLEND_SIMD, SKIP = 1, ZWRITE = 0, OWNZ = 0, NARROW = 0 };
   Blend(const PolySpan *s) : S(s) {}
   inline bool shade1(int &out, float z, uintptr_t a) {
      S::shade1(out, z, a);
      out = D::template blend1<RATE>(D::get(a), out);
      return true;
   }
   inline __m128i shade4(__m128i &m, __m128 z, uintptr_t a) { return D::template blend4<RATE>(D::load4(a), S::shade4(m, z, a)); }
};

// An affine texture with the texel mask of the span info: texels marked
// clear are never drawn; at RATE 0..3 (a semi-transparent polygon) the
// texels marked STP blend and the others are drawn as they are, and no
// depth is stored; at RATE -1 every other texel is drawn and stores its
// depth. MASKED false: no mask, every texel drawn as it is (at RATE 0..3
// still without storing depth).
template <class D, int RATE, bool MASKED>
struct AtexPsx : Atex<D, false, false, false> {
   typedef Atex<D, false, false, false> S;
   enum { SIMD = D::SIMD && (RATE < 0 || !MASKED || D::BLEND_SIMD), SKIP = 1, ZWRITE = RATE < 0, OWNZ = 0, NARROW = MASKED };
   const unsigned char *tm;
   __m128i clear4, stp4;
   AtexPsx(const PolySpan *s) : S(s), tm(s->texmask), clear4(_mm_set1_epi32(ZB_TEXEL_CLEAR)), stp4(_mm_set1_epi32(ZB_TEXEL_STP)) {}
   inline bool shade1(int &out, float z, uintptr_t a) {
      int i = this->t.index(this->u, this->v);
      int bits = MASKED ? tm[i] : 0;
      if (bits & ZB_TEXEL_CLEAR)
         return false;
      out = D::texel(this->t.tex, i);
      if (RATE >= 0 && (bits & ZB_TEXEL_STP))
         out = D::template blend1<RATE < 0 ? 0 : RATE>(D::get(a), out);
      return true;
   }
   inline __m128i shade4(__m128i &m, __m128 z, uintptr_t a) {
      __m128i texel = S::shade4(m, z, a);
      if (!MASKED)
         return texel;
      __m128i bits = bytes4(tm, this->ix);
      m = _mm_andnot_si128(_mm_cmpeq_epi32(_mm_and_si128(bits, clear4), clear4), m);
      if (RATE < 0)
         return texel;
      __m128i stp = D::lanes4(_mm_cmpeq_epi32(_mm_and_si128(bits, stp4), stp4));
      __m128i mixed = D::template blend4<RATE < 0 ? 0 : RATE>(D::load4(a), texel);
      return select(stp, mixed, texel);
   }
};

// Lanes of the last group of a span of 4n + 1 .. 4n + 4 pixels.
alignas(16) static const int lastlanes[4][4] = { { -1, 0, 0, 0 }, { -1, -1, 0, 0 }, { -1, -1, -1, 0 }, { -1, -1, -1, -1 } };

// ---- The one span loop. ----
// Depth first: a pixel passes when its 1/z is strictly greater than the
// buffer's, so of two equal depths the first drawn stays. Four pixels at a
// time where the kind and depth allow: depth lanes start from the first four
// accumulated values and then step by 4 dz, which agrees with one-by-one
// accumulation to float rounding (kinds that own their depth accumulate it
// one by one); the integer interpolants step exactly.
// zl: depth of the first pixel; room: pixels from the span start that may be
// read and written back unchanged (0 = none past the span).
template <class K, class D>
static ZB_ALWAYS void span(K &k, float *zl, int room, uintptr_t addr, int w, const PolySpan *info)
{
   k.begin(info);
   float z = info->z, dz = info->dz;
   int i = 0;
   // Spans under four pixels are one masked group too where the row has room
   // for four, as lanes cost less than a branch a pixel on the depth test;
   // else they go one by one. Both ways give the same values, as the first
   // four depth lanes are accumulated one by one. The room, nearly always
   // there, is asked first: the width alone is a coin toss to the branch
   // predictor.
   if (K::SIMD && D::SIMD && (room >= 4 || w >= 4)) {
      __m128 zv = _mm_setzero_ps(), dz4 = _mm_setzero_ps();
      if constexpr (K::OWNZ)
         k.start4z(z, dz);
      else {
         float z1 = z + dz, z2 = z1 + dz, z3 = z2 + dz;
         zv = _mm_setr_ps(z, z1, z2, z3);
         k.start4();
      }
      // lanes: the group's lanes within the span, or null for all four.
      auto group = [&](const float *lanes) __attribute__((always_inline)) {
         if constexpr (K::OWNZ)
            zv = k.next4z();
         __m128 d = _mm_loadu_ps(zl + i);
         __m128 pass = _mm_cmpgt_ps(zv, d);
         if (lanes)
            pass = _mm_and_ps(pass, _mm_load_ps(lanes));
         if (!K::SKIP || _mm_movemask_ps(pass)) {
            __m128i m = _mm_castps_si128(pass);
            uintptr_t a = addr + i * D::BYTES;
            __m128i pix = k.shade4(m, zv, a);
            if (K::ZWRITE) {
               // Where every lane may store, the passing depths are the greater ones.
               __m128 mf = _mm_castsi128_ps(m);
               _mm_storeu_ps(zl + i, !lanes && !K::NARROW ? _mm_max_ps(zv, d) : select(mf, zv, d));
            }
            D::store4(a, pix, m);
         }
      };
      // The steps of four pixels, worked out only for spans of more than one group.
      auto steps = [&]() __attribute__((always_inline)) {
         if constexpr (!K::OWNZ)
            dz4 = _mm_set1_ps(dz * 4.0f);
         k.steps4();
      };
      auto next = [&]() __attribute__((always_inline)) {
         i += 4;
         if constexpr (!K::OWNZ)
            zv = _mm_add_ps(zv, dz4);
         k.step4();
      };
#ifdef ZB_SCAN_AVX2
      // Sixteen pixels a group on 16-bit targets, where the span has them:
      // the depths are the four groups of four as the loop below steps them
      // (each the last plus 4 dz), tested and stored eight at a time, and the
      // pixels stored sixteen at a time; the kind shades four at a time as
      // ever, skipping four that all fail when it may.
      if constexpr (D::BYTES == 2 && !K::OWNZ) {
         if (w >= 16) {
            steps();
            do {
               __m128 zq[4];
               zq[0] = zv;
               zq[1] = _mm_add_ps(zq[0], dz4);
               zq[2] = _mm_add_ps(zq[1], dz4);
               zq[3] = _mm_add_ps(zq[2], dz4);
               __m256 za = _mm256_set_m128(zq[1], zq[0]), zb = _mm256_set_m128(zq[3], zq[2]);
               __m256 da = _mm256_loadu_ps(zl + i), db = _mm256_loadu_ps(zl + i + 8);
               __m256 pa = _mm256_cmp_ps(za, da, _CMP_GT_OQ), pb = _mm256_cmp_ps(zb, db, _CMP_GT_OQ);
               if (!K::SKIP || _mm256_movemask_ps(_mm256_or_ps(pa, pb))) {
                  __m128i m[4] = { _mm_castps_si128(_mm256_castps256_ps128(pa)), _mm_castps_si128(_mm256_extractf128_ps(pa, 1)),
                                   _mm_castps_si128(_mm256_castps256_ps128(pb)), _mm_castps_si128(_mm256_extractf128_ps(pb, 1)) };
                  __m128i pix[4];
                  uintptr_t a = addr + i * D::BYTES;
                  for (int q = 0; q < 4; q++) {
                     pix[q] = _mm_setzero_si128();
                     if (!K::SKIP || _mm_movemask_ps(_mm_castsi128_ps(m[q])))
                        pix[q] = k.shade4(m[q], zq[q], a + 4 * D::BYTES * q);
                     if (q < 3)
                        k.step4();
                  }
                  if (K::ZWRITE) {
                     // Where every lane may store, the passing depths are the greater ones.
                     if (!K::NARROW) {
                        _mm256_storeu_ps(zl + i, _mm256_max_ps(za, da));
                        _mm256_storeu_ps(zl + i + 8, _mm256_max_ps(zb, db));
                     } else {
                        __m256 ma = _mm256_set_m128(_mm_castsi128_ps(m[1]), _mm_castsi128_ps(m[0]));
                        __m256 mb = _mm256_set_m128(_mm_castsi128_ps(m[3]), _mm_castsi128_ps(m[2]));
                        _mm256_storeu_ps(zl + i, _mm256_blendv_ps(da, za, ma));
                        _mm256_storeu_ps(zl + i + 8, _mm256_blendv_ps(db, zb, mb));
                     }
                  }
                  __m256i p16 = _mm256_set_m128i(_mm_unpacklo_epi64(pix[2], pix[3]), _mm_unpacklo_epi64(pix[0], pix[1]));
                  __m256i m16 = _mm256_set_m128i(_mm_unpacklo_epi64(D::lanes4(m[2]), D::lanes4(m[3])),
                                                 _mm_unpacklo_epi64(D::lanes4(m[0]), D::lanes4(m[1])));
                  __m256i old = _mm256_loadu_si256((const __m256i *)a);
                  _mm256_storeu_si256((__m256i *)a, _mm256_blendv_epi8(old, p16, m16));
               } else {
                  k.step4();
                  k.step4();
                  k.step4();
               }
               k.step4();
               zv = _mm_add_ps(zq[3], dz4);
               i += 16;
            } while (i + 16 <= w);
         }
      }
#endif
      int last = (w - 1) & ~3;   // the start of the last group
      if (room >= last + 4) {
         // Whole groups, then the last as one masked group: its lanes past
         // the span read and write back what is there, so no data-dependent
         // branch.
#ifdef ZB_SCAN_AVX2
         // From where the sixteen-pixel groups left off, if they left any.
         if (i < last) {
            steps();
            while (i < last) {
               group(NULL);
               next();
            }
         }
         if (i <= last)
            group((const float *)&lastlanes[(w - 1) & 3]);
#else
         if (last) {
            steps();
            do {
               group(NULL);
               next();
            } while (i < last);
         }
         group((const float *)&lastlanes[(w - 1) & 3]);
#endif
         return;
      }
      steps();
      while (i + 4 <= w) {   // next() steps i
         group(NULL);
         next();
      }
      if constexpr (K::OWNZ)
         z = k.zsync();
      else
         z = _mm_cvtss_f32(zv);
      k.sync();
   }
   for (; i < w; i++) {
      if (z > zl[i]) {
         int c;
         uintptr_t a = addr + i * D::BYTES;
         if (k.shade1(c, z, a)) {
            D::put(a, c);
            if (K::ZWRITE)
               zl[i] = z;
         }
      }
      z += dz;
      k.step1();
   }
}

// A filler called through the tables: the depth position and row room come
// from the module state.
template <class K, class D>
static void filler(uintptr_t addr, int w, PolySpan *info)
{
   int room = zb_span_room;
   zb_span_room = 0;
   K k(info);
   span<K, D>(k, zb_line, room, addr, w, info);
   zb_line += w;
}

// A lit filler: the library's own translucency blender worked out in line
// (KT), any other blender called (KC).
template <class KT, class KC, class D>
static void lit_filler(uintptr_t addr, int w, PolySpan *info)
{
   if (D::LIT_TRANS && D::trans_set())
      filler<KT, D>(addr, w, info);
   else
      filler<KC, D>(addr, w, info);
}

}
}

#ifdef ZB_SCAN_DEFAULT
#undef ZB_SCAN_DEFAULT
#undef ZB_SCAN
#endif
#endif
