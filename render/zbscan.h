// The z-buffered span fillers, written once and instantiated per target depth by zbscan8 .. zbscan32.
#ifndef VYK_ZBSCAN_H
#define VYK_ZBSCAN_H

#include <string.h>
#include <emmintrin.h>
#include <allegro.h>
#include <allegro/internal/aintern.h>
#include "zbpoly3d.h"

namespace zb {
namespace scan {

// Truncating float to int with the processor's defined out-of-range result
// (INT_MIN), so a wild texture coordinate wraps instead of being undefined.
static inline int ftrunc(float f) { return _mm_cvttss_si32(_mm_set_ss(f)); }

// Fixed-point steps wrap like the 32-bit registers they were designed for.
static inline int wadd(int a, int b) { return (int)((unsigned)a + (unsigned)b); }

// Four lanes a, a + d, a + 2d, a + 3d, and the step of four pixels.
// Built in vector registers: lane k gets d masked in for bit 0 of k and 2d for bit 1.
static inline __m128i ramp4(int a, int d)
{
   __m128i dv = _mm_set1_epi32(d);
   __m128i odd = _mm_and_si128(dv, _mm_setr_epi32(0, -1, 0, -1));
   __m128i high = _mm_and_si128(_mm_add_epi32(dv, dv), _mm_setr_epi32(0, 0, -1, -1));
   return _mm_add_epi32(_mm_set1_epi32(a), _mm_add_epi32(odd, high));
}
static inline __m128i quad4(int d) { return _mm_set1_epi32((int)(4u * (unsigned)d)); }

// Keep the low 16 bits of each 32-bit lane, packed into the low 8 bytes.
static inline __m128i pack16(__m128i x) { x = _mm_srai_epi32(_mm_slli_epi32(x, 16), 16); return _mm_packs_epi32(x, x); }

// ---- Target depths: pixel access, texels, colour packing, lighting. ----
// The four-pixel forms work on pixels packed as the target stores them
// (pack4 turns 32-bit lanes into that form), with masks of 32-bit lanes.

struct Depth8 {
   enum { BYTES = 1, SIMD = 1, RGB_SIMD = 0 };
   static const int MASKCOL = 0;
   static inline int texel(const unsigned char *t, int i) { return t[i]; }
   static inline void put(uintptr_t a, int c) { *(unsigned char *)a = (unsigned char)c; }
   static inline int rgb(int r, int g, int b) {
      // Masked so that colours outside 0..255 cannot index past the table.
      return ((unsigned char *)rgb_map->data)[(((r >> 19) << 10) + ((g >> 19) << 5) + (b >> 19)) & 0x7FFF];
   }
   static inline __m128i rgb4(__m128i r, __m128i g, __m128i b) { return r; }
   static inline int lit(int level, int t) { return color_map->data[level][t & 255]; }
   static inline bool tables_ready(bool needs_rgb, bool needs_light) { return (!needs_rgb || rgb_map) && (!needs_light || color_map); }
   static inline __m128i pack4(__m128i x) {
      x = _mm_and_si128(x, _mm_set1_epi32(0xFF));
      x = _mm_packs_epi32(x, x);
      return _mm_packus_epi16(x, x);
   }
   static inline __m128i texels4(const unsigned char *t, const unsigned *i) {
      return _mm_cvtsi32_si128(t[i[0]] | (t[i[1]] << 8) | (t[i[2]] << 16) | ((unsigned)t[i[3]] << 24));
   }
   static inline __m128i is_mask4(__m128i p) {
      p = _mm_cmpeq_epi8(p, _mm_setzero_si128());
      p = _mm_unpacklo_epi8(p, p);
      return _mm_unpacklo_epi16(p, p);
   }
   static inline void store4(uintptr_t a, __m128i pix, __m128i m) {
      m = _mm_packs_epi32(m, m);
      m = _mm_packs_epi16(m, m);
      int o;
      memcpy(&o, (void *)a, 4);
      __m128i old = _mm_cvtsi32_si128(o);
      o = _mm_cvtsi128_si32(_mm_or_si128(_mm_and_si128(m, pix), _mm_andnot_si128(m, old)));
      memcpy((void *)a, &o, 4);
   }
};

template <int BITS>
struct Depth1516 {
   enum { BYTES = 2, SIMD = 1, RGB_SIMD = 1 };
   static const int MASKCOL = (BITS == 15) ? 0x7C1F : 0xF81F;
   static inline int texel(const unsigned char *t, int i) { return ((const unsigned short *)t)[i]; }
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
   static inline __m128i is_mask4(__m128i p) {
      p = _mm_cmpeq_epi16(p, _mm_set1_epi16((short)MASKCOL));
      return _mm_unpacklo_epi16(p, p);
   }
   static inline void store4(uintptr_t a, __m128i pix, __m128i m) {
      __m128i old = _mm_loadl_epi64((const __m128i *)a);
      m = _mm_packs_epi32(m, m);
      _mm_storel_epi64((__m128i *)a, _mm_or_si128(_mm_and_si128(m, pix), _mm_andnot_si128(m, old)));
   }
};

struct Depth24 {
   enum { BYTES = 3, SIMD = 0, RGB_SIMD = 0 };
   static const int MASKCOL = 0xFF00FF;
   static inline int texel(const unsigned char *t, int i) { t += 3 * i; return t[0] | (t[1] << 8) | (t[2] << 16); }
   static inline void put(uintptr_t a, int c) {
      unsigned char *p = (unsigned char *)a;
      p[0] = (unsigned char)c; p[1] = (unsigned char)(c >> 8); p[2] = (unsigned char)(c >> 16);
   }
   static inline int rgb(int r, int g, int b) { return ((r >> 16) << _rgb_r_shift_24) | ((g >> 16) << _rgb_g_shift_24) | ((b >> 16) << _rgb_b_shift_24); }
   static inline __m128i rgb4(__m128i r, __m128i g, __m128i b) { return r; }
   static inline int lit(int level, int t) { return (int)_blender_func24(t, _blender_col_24, level); }
   static inline bool tables_ready(bool needs_rgb, bool needs_light) { return !needs_light || _blender_func24 != NULL; }
   static inline __m128i pack4(__m128i x) { return x; }
   static inline __m128i texels4(const unsigned char *t, const unsigned *i) { return _mm_setzero_si128(); }
   static inline __m128i is_mask4(__m128i p) { return p; }
   static inline void store4(uintptr_t a, __m128i pix, __m128i m) {}
};

struct Depth32 {
   enum { BYTES = 4, SIMD = 1, RGB_SIMD = 1 };
   static const int MASKCOL = 0xFF00FF;
   static inline int texel(const unsigned char *t, int i) { return ((const int *)t)[i]; }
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
   static inline bool tables_ready(bool needs_rgb, bool needs_light) { return !needs_light || _blender_func24 != NULL; }
   static inline __m128i pack4(__m128i x) { return x; }
   static inline __m128i texels4(const unsigned char *t, const unsigned *i) {
      const int *p = (const int *)t;
      return _mm_setr_epi32(p[i[0]], p[i[1]], p[i[2]], p[i[3]]);
   }
   static inline __m128i is_mask4(__m128i p) { return _mm_cmpeq_epi32(p, _mm_set1_epi32(MASKCOL)); }
   static inline void store4(uintptr_t a, __m128i pix, __m128i m) {
      __m128i old = _mm_loadu_si128((const __m128i *)a);
      _mm_storeu_si128((__m128i *)a, _mm_or_si128(_mm_and_si128(m, pix), _mm_andnot_si128(m, old)));
   }
};

typedef Depth1516<15> Depth15;
typedef Depth1516<16> Depth16;

// ---- Filler kinds: what a passing pixel receives. ----
// A kind takes what stays the same over a polygon when it is made (the
// texture, a flat colour), copies a span's interpolants into locals at
// begin, shades one pixel (shade1 returns false for a masked texel) and
// steps one pixel; kinds with SIMD also shade four lanes at once, narrowing
// the pass mask for masked texels, and step four. SKIP: the four-lane work
// is skipped when no lane passes the depth test, so hidden texels are never
// fetched. GROUP: the narrowest span worth one masked group of four rather
// than pixels one by one (a texel fetch a lane against a branch a pixel on
// the depth test, and on the mask colour).

template <class D>
struct Flat {
   enum { SIMD = 1, SKIP = 0, GROUP = 1 };
   int c;
   __m128i c4;
   Flat(const PolySpan *s) : c(s->col), c4(D::pack4(_mm_set1_epi32(c))) {}
   inline void begin(const PolySpan *s) {}
   inline bool shade1(int &out, float z) { out = c; return true; }
   inline void step1() {}
   inline void start4() {}
   inline __m128i shade4(__m128i &m, __m128 z) { return c4; }
   inline void step4() {}
   inline void sync() {}
};

// 8-bit only: col >> 16 is a palette index.
template <class D>
struct Gcol {
   enum { SIMD = 1, SKIP = 0, GROUP = 1 };
   int c, dc;
   __m128i c4, dc4;
   Gcol(const PolySpan *s) {}
   inline void begin(const PolySpan *s) { c = s->col; dc = s->dcol; }
   inline bool shade1(int &out, float z) { out = c >> 16; return true; }
   inline void step1() { c = wadd(c, dc); }
   inline void start4() { c4 = ramp4(c, dc); dc4 = quad4(dc); }
   inline __m128i shade4(__m128i &m, __m128 z) { return D::pack4(_mm_srai_epi32(c4, 16)); }
   inline void step4() { c4 = _mm_add_epi32(c4, dc4); }
   inline void sync() { c = _mm_cvtsi128_si32(c4); }
};

template <class D>
struct Grgb {
   enum { SIMD = D::RGB_SIMD, SKIP = 0, GROUP = 1 };
   int r, g, b, dr, dg, db;
   __m128i r4, g4, b4, dr4, dg4, db4;
   Grgb(const PolySpan *s) {}
   inline void begin(const PolySpan *s) { r = s->r; g = s->g; b = s->b; dr = s->dr; dg = s->dg; db = s->db; }
   inline bool shade1(int &out, float z) { out = D::rgb(r, g, b); return true; }
   inline void step1() { r = wadd(r, dr); g = wadd(g, dg); b = wadd(b, db); }
   inline void start4() {
      r4 = ramp4(r, dr); g4 = ramp4(g, dg); b4 = ramp4(b, db);
      dr4 = quad4(dr); dg4 = quad4(dg); db4 = quad4(db);
   }
   inline __m128i shade4(__m128i &m, __m128 z) { return D::pack4(D::rgb4(r4, g4, b4)); }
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

// Affine texture; MASK skips the mask colour, LIT lights by col >> 16.
template <class D, bool MASK, bool LIT>
struct Atex {
   enum { SIMD = !LIT, SKIP = 1, GROUP = MASK ? 2 : 3 };
   TexAddr t;
   int u, v, du, dv, c, dc;
   __m128i u4, v4, du4, dv4;
   Atex(const PolySpan *s) : t(s) {}
   inline void begin(const PolySpan *s) {
      u = s->u; v = s->v; du = s->du; dv = s->dv;
      c = LIT ? s->col : 0;
      dc = LIT ? s->dcol : 0;
   }
   inline bool shade1(int &out, float z) {
      int texel = D::texel(t.tex, t.index(u, v));
      if (MASK && texel == D::MASKCOL)
         return false;
      out = LIT ? D::lit((c >> 16) & 255, texel) : texel;
      return true;
   }
   inline void step1() { u = wadd(u, du); v = wadd(v, dv); if (LIT) c = wadd(c, dc); }
   inline void start4() { u4 = ramp4(u, du); v4 = ramp4(v, dv); du4 = quad4(du); dv4 = quad4(dv); }
   inline __m128i shade4(__m128i &m, __m128 z) {
      __m128i idx = t.index4(u4, v4);
      alignas(16) unsigned ix[4];   // never negative: both halves are masked
      _mm_store_si128((__m128i *)ix, idx);
      __m128i texel = D::texels4(t.tex, ix);
      if (MASK)
         m = _mm_andnot_si128(D::is_mask4(texel), m);
      return texel;
   }
   inline void step4() { u4 = _mm_add_epi32(u4, du4); v4 = _mm_add_epi32(v4, dv4); }
   inline void sync() { u = _mm_cvtsi128_si32(u4); v = _mm_cvtsi128_si32(v4); }
};

// Perspective texture: u = fu / z per pixel, divided only for pixels that
// pass the depth test. Scalar, so fu and fv accumulate exactly as stepped.
template <class D, bool MASK, bool LIT>
struct Ptex {
   enum { SIMD = 0, SKIP = 1, GROUP = 4 };
   TexAddr t;
   float fu, fv, dfu, dfv;
   int c, dc;
   Ptex(const PolySpan *s) : t(s) {}
   inline void begin(const PolySpan *s) {
      fu = s->fu; fv = s->fv; dfu = s->dfu; dfv = s->dfv;
      c = LIT ? s->col : 0;
      dc = LIT ? s->dcol : 0;
   }
   inline bool shade1(int &out, float z) {
      float q = 1.0f / z;
      int texel = D::texel(t.tex, t.index(ftrunc(fu * q), ftrunc(fv * q)));
      if (MASK && texel == D::MASKCOL)
         return false;
      out = LIT ? D::lit((c >> 16) & 255, texel) : texel;
      return true;
   }
   inline void step1() { fu += dfu; fv += dfv; if (LIT) c = wadd(c, dc); }
   inline void start4() {}
   inline __m128i shade4(__m128i &m, __m128 z) { return m; }
   inline void step4() {}
   inline void sync() {}
};

template <class D> using AtexPlain = Atex<D, false, false>;
template <class D> using AtexMask = Atex<D, true, false>;
template <class D> using AtexLit = Atex<D, false, true>;
template <class D> using AtexMaskLit = Atex<D, true, true>;
template <class D> using PtexPlain = Ptex<D, false, false>;
template <class D> using PtexMask = Ptex<D, true, false>;
template <class D> using PtexLit = Ptex<D, false, true>;
template <class D> using PtexMaskLit = Ptex<D, true, true>;

// Lanes of the last group of a span of 4n + 1 .. 4n + 4 pixels.
alignas(16) static const int lastlanes[4][4] = { { -1, 0, 0, 0 }, { -1, -1, 0, 0 }, { -1, -1, -1, 0 }, { -1, -1, -1, -1 } };

// ---- The one span loop. ----
// Depth first: a pixel passes when its 1/z is strictly greater than the
// buffer's, so of two equal depths the first drawn stays. Four pixels at a
// time where the kind and depth allow: depth lanes start from the first four
// accumulated values and then step by 4 dz, which agrees with one-by-one
// accumulation to float rounding; the integer interpolants step exactly.
// zl: depth of the first pixel; room: pixels from the span start that may be
// read and written back unchanged (0 = none past the span).
template <class K, class D>
static inline __attribute__((always_inline)) void span(K &k, float *zl, int room, uintptr_t addr, int w, const PolySpan *info)
{
   k.begin(info);
   float z = info->z, dz = info->dz;
   int i = 0;
   // Spans narrower than the kind's GROUP go one by one. Both ways give the
   // same values there, as the first four depth lanes are accumulated one by one.
   if (K::SIMD && D::SIMD && (w >= 4 || (room >= 4 && w >= K::GROUP))) {
      float z1 = z + dz, z2 = z1 + dz, z3 = z2 + dz;
      __m128 zv = _mm_setr_ps(z, z1, z2, z3);
      __m128 dz4 = _mm_set1_ps(dz * 4.0f);
      k.start4();
      auto group = [&](__m128 lanes) {
         __m128 d = _mm_loadu_ps(zl + i);
         __m128 pass = _mm_and_ps(_mm_cmpgt_ps(zv, d), lanes);
         if (!K::SKIP || _mm_movemask_ps(pass)) {
            __m128i m = _mm_castps_si128(pass);
            __m128i pix = k.shade4(m, zv);
            __m128 mf = _mm_castsi128_ps(m);
            _mm_storeu_ps(zl + i, _mm_or_ps(_mm_and_ps(mf, zv), _mm_andnot_ps(mf, d)));
            D::store4(addr + i * D::BYTES, pix, m);
         }
      };
      const __m128 all = _mm_castsi128_ps(_mm_set1_epi32(-1));
      int last = (w - 1) & ~3;   // the start of the last group
      if (room >= last + 4) {
         // Whole groups, then the last as one masked group: its lanes past
         // the span read and write back what is there, so no data-dependent
         // branch.
         for (; i < last; i += 4) {
            group(all);
            zv = _mm_add_ps(zv, dz4);
            k.step4();
         }
         group(_mm_load_ps((const float *)&lastlanes[(w - 1) & 3]));
         return;
      }
      for (; i + 4 <= w; i += 4) {
         group(all);
         zv = _mm_add_ps(zv, dz4);
         k.step4();
      }
      z = _mm_cvtss_f32(zv);
      k.sync();
   }
   for (; i < w; i++) {
      if (z > zl[i]) {
         int c;
         if (k.shade1(c, z)) {
            D::put(addr + i * D::BYTES, c);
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

}
}

// The fillers of one target depth, each a thin entry into the one loop above.
#define ZB_DEFINE_FILLER(name, depth, kind, D) \
   void _zb_poly_scanline_##name##depth(uintptr_t addr, int w, PolySpan *info) { scan::filler<kind, D>(addr, w, info); }

#define ZB_DEFINE_FILLERS(depth, D) \
   ZB_DEFINE_FILLER(flat, depth, scan::Flat<D>, D) \
   ZB_DEFINE_FILLER(grgb, depth, scan::Grgb<D>, D) \
   ZB_DEFINE_FILLER(atex, depth, scan::AtexPlain<D>, D) \
   ZB_DEFINE_FILLER(ptex, depth, scan::PtexPlain<D>, D) \
   ZB_DEFINE_FILLER(atex_mask, depth, scan::AtexMask<D>, D) \
   ZB_DEFINE_FILLER(ptex_mask, depth, scan::PtexMask<D>, D) \
   ZB_DEFINE_FILLER(atex_lit, depth, scan::AtexLit<D>, D) \
   ZB_DEFINE_FILLER(ptex_lit, depth, scan::PtexLit<D>, D) \
   ZB_DEFINE_FILLER(atex_mask_lit, depth, scan::AtexMaskLit<D>, D) \
   ZB_DEFINE_FILLER(ptex_mask_lit, depth, scan::PtexMaskLit<D>, D)

#endif
