// The console's drawing chip: triangles and quads on a 15-bit frame, gouraud, affine textures from VRAM, dither and semi-transparency, no depth.
#include <string.h>
#include "console.h"

/* The 4 x 4 dither: the offset added to an 8-bit value before it drops to
   5 bits, by the pixel's frame buffer y & 3 (rows) and x & 3. A row of
   zeros stands for dither off, so every polygon takes the same path. */
static const signed char dithertab[5][4] = {
   {-4, 0, -3, 1},
   {2, -2, 3, -1},
   {-3, 1, -4, 0},
   {3, -1, 2, -2},
   {0, 0, 0, 0},
};

/* A value of the 8-bit scale, dither offset added, to 5 bits: floored,
   held to 0 .. 31. Indexed by the value + 4, the lowest offset; a
   modulated texel reaches 31 x 255 / 16 = 494, and 3 more with dither. */
static unsigned char to5[4 + 494 + 3 + 1];
static int to5ready = 0;

static void MakeTo5(void)
{
   for (int i = 0; i < (int)sizeof(to5); i++) {
      int v = (i - 4) >> 3;
      to5[i] = (unsigned char)(v < 0 ? 0 : v > 31 ? 31 : v);
   }
   to5ready = 1;
}

static inline int Sext11(int v) { return ((v & 0x7FF) ^ 0x400) - 0x400; }

void GpuReset(Gpu *g, unsigned short *frame, int w, int h, const unsigned short *vram)
{
   *g = Gpu{};
   g->frame = frame;
   g->stride = w;
   g->framew = w;
   g->frameh = h;
   g->vram = vram;
   g->areax1 = w - 1;
   g->areay1 = h - 1;
}

/* What a triangle's pixels need, worked out once for the polygon. Colours
   and texels are planes over the screen: value = base + gx x + gy y, with
   12 fraction bits; the gradients are truncated to them and the base holds
   the +0.5 that the value then loses by flooring. */
struct Setup {
   const unsigned short *vram;
   int px, py;                   // texture page corner in VRAM
   const unsigned short *clut;   // the CLUT's row in VRAM
   int cx;                       // and its x
   int uand, uor, vand, vor;     // the texture window, as masks on the 8-bit texel
   int rate;                     // semi-transparency rate 0 .. 3
   int r, g, b;                  // a flat polygon's colour
   long long base[5], gx[5], gy[5];   // planes of red, green, blue, u and v
};

enum { PR, PG, PB, PU, PV };

template <int TEX>
static inline unsigned Texel(const Setup *s, int u, int v)
{
   const unsigned short *row = s->vram + (s->py + v) * VRAMW;
   if (TEX == 4) {
      unsigned hw = row[(s->px + (u >> 2)) & (VRAMW - 1)];
      // The lowest nibble is the leftmost texel. A 16-colour CLUT starts at
      // x 1008 at most, so its entries never pass the row's end.
      return s->clut[s->cx + ((hw >> ((u & 3) << 2)) & 15)];
   }
   if (TEX == 8) {
      unsigned hw = row[(s->px + (u >> 1)) & (VRAMW - 1)];
      // A 256-colour CLUT near the right edge wraps round to x 0.
      return s->clut[(s->cx + ((hw >> ((u & 1) << 3)) & 255)) & (VRAMW - 1)];
   }
   return row[(s->px + u) & (VRAMW - 1)];
}

// One channel of the background b and the new f, both 5-bit, at a rate.
template <int RATE>
static inline int Blend(int b, int f)
{
   if (RATE == 0)
      return (b + f) >> 1;
   if (RATE == 1)
      return b + f > 31 ? 31 : b + f;
   if (RATE == 2)
      return b - f < 0 ? 0 : b - f;
   return b + (f >> 2) > 31 ? 31 : b + (f >> 2);
}

/* Row: n pixels of one row, from frame buffer x fx on the row out, whose
   interpolants are those at screen position (x, y). dither is the row's
   offsets. TEX 0 (none), 4, 8, 16 (bits a texel); RAW textures drawn as
   stored; BLEND the rate, -1 opaque. */
template <int TEX, bool GOURAUD, bool RAW, int BLEND>
static void Row(const Setup *s, unsigned short *out, int fx, int n, int x, int y, const signed char *dither)
{
   unsigned r = 0, g = 0, b = 0, u = 0, v = 0;
   unsigned dr = 0, dg = 0, db = 0, du = 0, dv = 0;
   if (GOURAUD) {
      r = (unsigned)(s->base[PR] + s->gx[PR] * x + s->gy[PR] * y);
      g = (unsigned)(s->base[PG] + s->gx[PG] * x + s->gy[PG] * y);
      b = (unsigned)(s->base[PB] + s->gx[PB] * x + s->gy[PB] * y);
      dr = (unsigned)s->gx[PR];
      dg = (unsigned)s->gx[PG];
      db = (unsigned)s->gx[PB];
   }
   if (TEX) {
      u = (unsigned)(s->base[PU] + s->gx[PU] * x + s->gy[PU] * y);
      v = (unsigned)(s->base[PV] + s->gx[PV] * x + s->gy[PV] * y);
      du = (unsigned)s->gx[PU];
      dv = (unsigned)s->gx[PV];
   }
   // Inside the triangle every value lies between its corners' (the
   // truncated gradients stray by under a quarter): no channel leaves 0 .. 255.
   for (int i = 0; i < n; i++, fx++) {
      int cr, cg, cb;
      if (GOURAUD) {
         cr = (int)r >> 12;
         cg = (int)g >> 12;
         cb = (int)b >> 12;
         r += dr;
         g += dg;
         b += db;
      } else {
         cr = s->r;
         cg = s->g;
         cb = s->b;
      }
      unsigned pix, stp = 0;
      int d = dither[fx & 3] + 4;
      if (TEX) {
         unsigned t = Texel<TEX>(s, ((int)u >> 12 & s->uand) | s->uor, ((int)v >> 12 & s->vand) | s->vor);
         u += du;
         v += dv;
         // 0x0000 is never drawn; bit 15 is what blends.
         if (t == 0)
            continue;
         stp = t & 0x8000;
         if (RAW) {
            pix = t & 0x7FFF;
         } else {
            pix = to5[(((t & 31) * cr) >> 4) + d] | to5[((((t >> 5) & 31) * cg) >> 4) + d] << 5 |
                  to5[((((t >> 10) & 31) * cb) >> 4) + d] << 10;
         }
      } else {
         pix = to5[cr + d] | to5[cg + d] << 5 | to5[cb + d] << 10;
      }
      // Untextured, every pixel blends; textured, only texels with bit 15.
      if (BLEND >= 0 && (!TEX || stp)) {
         unsigned bg = out[fx];
         pix = Blend<BLEND & 3>(bg & 31, pix & 31) | Blend<BLEND & 3>((bg >> 5) & 31, (pix >> 5) & 31) << 5 |
               Blend<BLEND & 3>((bg >> 10) & 31, (pix >> 10) & 31) << 10;
      }
      out[fx] = (unsigned short)(pix | stp);
   }
}

typedef void (*RowFn)(const Setup *, unsigned short *, int, int, int, int, const signed char *);

template <int TEX, bool GOURAUD, bool RAW>
static RowFn RowOfRate(int blend)
{
   switch (blend) {
   case 0: return Row<TEX, GOURAUD, RAW, 0>;
   case 1: return Row<TEX, GOURAUD, RAW, 1>;
   case 2: return Row<TEX, GOURAUD, RAW, 2>;
   case 3: return Row<TEX, GOURAUD, RAW, 3>;
   }
   return Row<TEX, GOURAUD, RAW, -1>;
}

template <int TEX>
static RowFn RowOfShading(bool gouraud, bool raw, int blend)
{
   if (raw)
      return gouraud ? RowOfRate<TEX, true, true>(blend) : RowOfRate<TEX, false, true>(blend);
   return gouraud ? RowOfRate<TEX, true, false>(blend) : RowOfRate<TEX, false, false>(blend);
}

// One edge's x, the ceiling of its exact x at the current row, stepped a row at a time without error.
struct Edge {
   int x;          // ceil(exact x)
   int rem;        // ceil(exact x) - exact x, in 1 / dy: 0 .. dy - 1
   int stepx, steprem, dy;
};

static inline int FloorDiv(long long a, long long b) { return (int)(a >= 0 ? a / b : -((-a + b - 1) / b)); }

// The edge from (xa, ya) to (xb, yb), yb > ya, at row y.
static void EdgeAt(Edge *e, int xa, int ya, int xb, int yb, int y)
{
   int dx = xb - xa, dy = yb - ya;
   long long num = (long long)dx * (y - ya);
   int q = -FloorDiv(-num, dy);
   e->x = xa + q;
   e->rem = (int)((long long)q * dy - num);
   e->stepx = FloorDiv(dx, dy);
   e->steprem = dx - e->stepx * dy;
   e->dy = dy;
}

static inline void EdgeStep(Edge *e)
{
   e->x += e->stepx;
   e->rem -= e->steprem;
   if (e->rem < 0) {
      e->rem += e->dy;
      e->x++;
   }
}

/* Plane: a value's gradients over the triangle, truncated to 12 fraction
   bits, and its base with the rounding half in it, taken at vertex 0. */
static void Plane(Setup *s, int k, const int *x, const int *y, const int *a, long long det)
{
   long long gx = ((long long)(a[1] - a[0]) * (y[2] - y[0]) - (long long)(a[2] - a[0]) * (y[1] - y[0])) * 4096 / det;
   long long gy = ((long long)(a[2] - a[0]) * (x[1] - x[0]) - (long long)(a[1] - a[0]) * (x[2] - x[0])) * 4096 / det;
   s->gx[k] = gx;
   s->gy[k] = gy;
   s->base[k] = ((long long)a[0] << 12) + 2048 - gx * x[0] - gy * y[0];
}

static inline int Max(int a, int b) { return a > b ? a : b; }
static inline int Min(int a, int b) { return a < b ? a : b; }

/* GpuTriangle: covers the pixels whose own integer position lies inside,
   left and top edges included, right and bottom ones not, so triangles
   that share an edge never both draw a pixel of it. Positions wrap as
   11-bit numbers once the offset is added; a triangle 1024 or more wide or
   512 or more high is not drawn at all. */
void GpuTriangle(Gpu *g, int flags, int tsb, int cba, const GpuVertex *v0, const GpuVertex *v1, const GpuVertex *v2)
{
   if (!to5ready)
      MakeTo5();
   const GpuVertex *v[3] = {v0, v1, v2};
   int x[3], y[3];
   for (int i = 0; i < 3; i++) {
      x[i] = Sext11(v[i]->x) + g->offx;
      y[i] = Sext11(v[i]->y) + g->offy;
   }
   int textured = (flags & GPU_TEXTURED) != 0;
   // A textured polygon's page word stays the drawing mode after it.
   if (textured)
      g->drawmode = tsb & 0x1FF;
   for (int i = 0; i < 3; i++) {
      int j = i == 2 ? 0 : i + 1;
      if (x[i] - x[j] >= 1024 || x[j] - x[i] >= 1024 || y[i] - y[j] >= 512 || y[j] - y[i] >= 512)
         return;
   }
   long long det = (long long)(x[1] - x[0]) * (y[2] - y[0]) - (long long)(x[2] - x[0]) * (y[1] - y[0]);
   if (det == 0)
      return;

   Setup s;
   int gouraud = (flags & GPU_GOURAUD) != 0;
   if (gouraud) {
      int c[3][3];
      for (int i = 0; i < 3; i++) {
         c[0][i] = v[i]->r & 255;
         c[1][i] = v[i]->g & 255;
         c[2][i] = v[i]->b & 255;
      }
      for (int k = 0; k < 3; k++)
         Plane(&s, PR + k, x, y, c[k], det);
   }
   s.r = v0->r & 255;
   s.g = v0->g & 255;
   s.b = v0->b & 255;
   int tex = 0;
   if (textured) {
      int uv[2][3];
      for (int i = 0; i < 3; i++) {
         uv[0][i] = v[i]->u & 255;
         uv[1][i] = v[i]->v & 255;
      }
      Plane(&s, PU, x, y, uv[0], det);
      Plane(&s, PV, x, y, uv[1], det);
      int mode = (tsb >> 7) & 3;
      tex = mode == 0 ? 4 : mode == 1 ? 8 : 16;
      s.vram = g->vram;
      s.px = (tsb & 15) * 64;
      s.py = ((tsb >> 4) & 1) * 256;
      s.cx = (cba & 63) * 16;
      s.clut = g->vram + ((cba >> 6) & 511) * VRAMW;
      s.uand = 0xFF & ~((g->twmaskx & 31) << 3);
      s.uor = (g->twoffx & g->twmaskx & 31) << 3;
      s.vand = 0xFF & ~((g->twmasky & 31) << 3);
      s.vor = (g->twoffy & g->twmasky & 31) << 3;
   }
   int blend = -1;
   if (flags & GPU_SEMITRANS)
      blend = ((textured ? tsb : g->drawmode) >> 5) & 3;
   int raw = textured && (flags & GPU_RAW);
   RowFn row = tex == 4    ? RowOfShading<4>(gouraud, raw, blend)
               : tex == 8  ? RowOfShading<8>(gouraud, raw, blend)
               : tex == 16 ? RowOfShading<16>(gouraud, raw, blend)
                           : (gouraud ? RowOfRate<0, true, false>(blend) : RowOfRate<0, false, false>(blend));
   // Dithered: gouraud-shaded or texture-modulated; never flat colour or raw texels.
   int dithered = g->dither && !raw && (gouraud || textured);

   // The drawing area, held inside the frame.
   int ax0 = Max(g->areax0, 0), ax1 = Min(g->areax1, g->framew - 1);
   int ay0 = Max(g->areay0, 0), ay1 = Min(g->areay1, g->frameh - 1);
   if (ax0 > ax1 || ay0 > ay1)
      return;

   // Top, middle and bottom corners; the long edge runs from top to bottom.
   int t = 0, m = 1, b = 2;
   if (y[m] < y[t]) { int k = t; t = m; m = k; }
   if (y[b] < y[m]) { int k = m; m = b; b = k; }
   if (y[m] < y[t]) { int k = t; t = m; m = k; }
   long long side = (long long)(x[m] - x[t]) * (y[b] - y[t]) - (long long)(x[b] - x[t]) * (y[m] - y[t]);
   int longleft = side > 0;

   // Rows wrap as 11-bit numbers: below -1024 a row lands at the bottom of
   // the 2048, and may meet the area; otherwise only the area's rows are walked.
   int ystart = y[t], yend = y[b];
   if (y[t] >= -1024)
      ystart = Max(ystart, ay0);
   if (y[b] <= 1024)
      yend = Min(yend, ay1 + 1);
   if (ystart >= yend)
      return;
   Edge lng, shrt;
   EdgeAt(&lng, x[t], y[t], x[b], y[b], ystart);
   int upper = ystart < y[m];
   if (upper)
      EdgeAt(&shrt, x[t], y[t], x[m], y[m], ystart);
   else
      EdgeAt(&shrt, x[m], y[m], x[b], y[b], ystart);

   for (int yy = ystart; yy < yend; yy++) {
      if (upper && yy == y[m]) {
         upper = 0;
         EdgeAt(&shrt, x[m], y[m], x[b], y[b], yy);
      }
      int wy = Sext11(yy);
      if (wy >= ay0 && wy <= ay1) {
         int xl = longleft ? lng.x : shrt.x, xr = longleft ? shrt.x : lng.x;
         unsigned short *out = g->frame + wy * g->stride;
         const signed char *dither = dithertab[dithered ? (wy & 3) : 4];
         // Columns wrap as rows do: those from -1024 up stay, those below land 2048 to the right.
         for (int wrap = 0; wrap < 2; wrap++) {
            int lo = wrap ? xl : Max(xl, -1024), hi = wrap ? Min(xr, -1024) : Min(xr, 1024);
            int shift = wrap ? 2048 : 0;
            int from = Max(lo + shift, ax0), to = Min(hi + shift, ax1 + 1);
            if (from < to)
               row(&s, out, from, to - from, from - shift, yy, dither);
         }
      }
      EdgeStep(&lng);
      EdgeStep(&shrt);
   }
}

void GpuQuad(Gpu *g, int flags, int tsb, int cba, const GpuVertex v[4])
{
   GpuTriangle(g, flags, tsb, cba, &v[0], &v[1], &v[2]);
   // A flat quad has the one colour of its command, the first vertex's.
   GpuVertex first = v[1];
   first.r = v[0].r;
   first.g = v[0].g;
   first.b = v[0].b;
   GpuTriangle(g, flags, tsb, cba, (flags & GPU_GOURAUD) ? &v[1] : &first, &v[2], &v[3]);
}
