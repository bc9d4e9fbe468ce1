// The console's drawing chip: triangles and quads on a 15-bit frame, gouraud, affine textures from VRAM, dither and semi-transparency, no depth.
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
   int r, g, b;                  // a flat polygon's colour
   long long base[5], gx[5], gy[5];   // planes of red, green, blue, u and v
   // The rows: corners top, middle and bottom, the side of the long edge,
   // the rows walked, and where the pixels go.
   int x[3], y[3];
   int t, m, bot;
   int longleft;                 // the edge from top to bottom is the left one
   int ystart, yend;             // rows ystart .. yend - 1
   int wrapsx;                   // columns below -1024 reach the area, 2048 to the right
   int ax0, ax1, ay0, ay1;       // the drawing area within the frame, inclusive
   unsigned short *frame;
   int stride;
   int dithered;
};

enum { PR, PG, PB, PU, PV };

/* Texel: the 16-bit texel (u, v) of the page at page (its top row) and x
   px, through the CLUT's row at x cx. */
template <int TEX>
static inline unsigned Texel(const unsigned short *page, int px, const unsigned short *clut, int cx, int u, int v)
{
   const unsigned short *row = page + v * VRAMW;
   if (TEX == 4) {
      unsigned hw = row[(px + (u >> 2)) & (VRAMW - 1)];
      // The lowest nibble is the leftmost texel. A 16-colour CLUT starts at
      // x 1008 at most, so its entries never pass the row's end.
      return clut[cx + ((hw >> ((u & 3) << 2)) & 15)];
   }
   if (TEX == 8) {
      unsigned hw = row[(px + (u >> 1)) & (VRAMW - 1)];
      // A 256-colour CLUT near the right edge wraps round to x 0.
      return clut[(cx + ((hw >> ((u & 1) << 3)) & 255)) & (VRAMW - 1)];
   }
   return row[(px + u) & (VRAMW - 1)];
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

// The polygon's own, in locals no pixel written can change.
struct Polygon {
   const unsigned short *page, *clut;
   int px, cx, uand, uor, vand, vor;
   int r, g, b;
   unsigned gx[5];
};

/* Span: n pixels of one row, from frame buffer x fx of the row out on,
   the interpolants at the first in at[]; dither is the row's offsets. TEX
   0 (none), 4, 8, 16 (bits a texel); RAW textures drawn as stored; BLEND
   the rate, -1 opaque. */
template <int TEX, bool GOURAUD, bool RAW, int BLEND>
static inline void Span(const Polygon *q, unsigned short *out, int fx, int n, const unsigned *at, const signed char *dither)
{
   unsigned r = at[PR], g = at[PG], b = at[PB], u = at[PU], v = at[PV];
   // Inside the triangle every value lies between its corners' (the
   // truncated gradients stray by under a quarter): no channel leaves 0 .. 255.
   for (int i = 0; i < n; i++, fx++) {
      int cr, cg, cb;
      if (GOURAUD) {
         cr = (int)r >> 12;
         cg = (int)g >> 12;
         cb = (int)b >> 12;
         r += q->gx[PR];
         g += q->gx[PG];
         b += q->gx[PB];
      } else {
         cr = q->r;
         cg = q->g;
         cb = q->b;
      }
      unsigned pix, stp = 0;
      int d = dither[fx & 3] + 4;
      if (TEX) {
         unsigned t = Texel<TEX>(q->page, q->px, q->clut, q->cx, ((int)u >> 12 & q->uand) | q->uor,
                                 ((int)v >> 12 & q->vand) | q->vor);
         u += q->gx[PU];
         v += q->gx[PV];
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

// One edge's x, the ceiling of its exact x at the current row, stepped a row at a time without error.
struct Edge {
   int x;          // ceil(exact x)
   int rem;        // ceil(exact x) - exact x, in 1 / dy: 0 .. dy - 1
   int stepx, steprem, dy;
};

static inline int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// The edge from (xa, ya) to (xb, yb), yb > ya, at row y: within the size limit, so 32 bits hold its sums.
static void EdgeAt(Edge *e, int xa, int ya, int xb, int yb, int y)
{
   int dx = xb - xa, dy = yb - ya;
   int num = dx * (y - ya);
   int q = -FloorDiv(-num, dy);
   e->x = xa + q;
   e->rem = q * dy - num;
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

static inline int Max(int a, int b) { return a > b ? a : b; }
static inline int Min(int a, int b) { return a < b ? a : b; }

/* Fill: the triangle's rows: each row's exact edge crossings, ceiled, bound
   its pixels; the interpolants start at the row's first pixel. */
template <int TEX, bool GOURAUD, bool RAW, int BLEND>
static void Fill(const Setup *s)
{
   Polygon q;
   q.page = TEX ? s->vram + s->py * VRAMW : NULL;
   q.clut = s->clut;
   q.px = s->px;
   q.cx = s->cx;
   q.uand = s->uand;
   q.uor = s->uor;
   q.vand = s->vand;
   q.vor = s->vor;
   q.r = s->r;
   q.g = s->g;
   q.b = s->b;
   // Planes this kind interpolates; each row's value at x = 0, stepped a row at a time.
   const int first = GOURAUD ? PR : PU, last = TEX ? PV : PB;
   long long rowat[5] = {0, 0, 0, 0, 0};
   for (int k = first; k <= last; k++) {
      q.gx[k] = (unsigned)s->gx[k];
      rowat[k] = s->base[k] + s->gy[k] * s->ystart;
   }
   const int *x = s->x, *y = s->y;
   Edge lng, shrt;
   EdgeAt(&lng, x[s->t], y[s->t], x[s->bot], y[s->bot], s->ystart);
   int upper = s->ystart < y[s->m];
   if (upper)
      EdgeAt(&shrt, x[s->t], y[s->t], x[s->m], y[s->m], s->ystart);
   else
      EdgeAt(&shrt, x[s->m], y[s->m], x[s->bot], y[s->bot], s->ystart);

   for (int yy = s->ystart; yy < s->yend; yy++) {
      if (upper && yy == y[s->m]) {
         upper = 0;
         EdgeAt(&shrt, x[s->m], y[s->m], x[s->bot], y[s->bot], yy);
      }
      int wy = Sext11(yy);
      if (wy >= s->ay0 && wy <= s->ay1) {
         int xl = s->longleft ? lng.x : shrt.x, xr = s->longleft ? shrt.x : lng.x;
         unsigned short *out = s->frame + wy * s->stride;
         const signed char *dither = dithertab[s->dithered ? (wy & 3) : 4];
         // Columns wrap as rows do: those from -1024 up stay, those below land 2048 to the right.
         for (int wrap = 0; wrap <= s->wrapsx; wrap++) {
            int lo = wrap ? xl : Max(xl, -1024), hi = wrap ? Min(xr, -1024) : Min(xr, 1024);
            int shift = wrap ? 2048 : 0;
            int from = Max(lo + shift, s->ax0), to = Min(hi + shift, s->ax1 + 1);
            if (from >= to)
               continue;
            unsigned at[5] = {0, 0, 0, 0, 0};
            for (int k = first; k <= last; k++)
               at[k] = (unsigned)(rowat[k] + s->gx[k] * (from - shift));
            Span<TEX, GOURAUD, RAW, BLEND>(&q, out, from, to - from, at, dither);
         }
      }
      for (int k = first; k <= last; k++)
         rowat[k] += s->gy[k];
      EdgeStep(&lng);
      EdgeStep(&shrt);
   }
}

typedef void (*FillFn)(const Setup *);

template <int TEX, bool GOURAUD, bool RAW>
static FillFn FillOfRate(int blend)
{
   switch (blend) {
   case 0: return Fill<TEX, GOURAUD, RAW, 0>;
   case 1: return Fill<TEX, GOURAUD, RAW, 1>;
   case 2: return Fill<TEX, GOURAUD, RAW, 2>;
   case 3: return Fill<TEX, GOURAUD, RAW, 3>;
   }
   return Fill<TEX, GOURAUD, RAW, -1>;
}

template <int TEX>
static FillFn FillOfShading(bool gouraud, bool raw, int blend)
{
   if (raw)
      return gouraud ? FillOfRate<TEX, true, true>(blend) : FillOfRate<TEX, false, true>(blend);
   return gouraud ? FillOfRate<TEX, true, false>(blend) : FillOfRate<TEX, false, false>(blend);
}

/* Plane: a value's gradients over the triangle, truncated to 12 fraction
   bits, and its base with the rounding half in it, taken at vertex 0. The
   quotients are worked in double, which is quicker and as exact: numerator
   and divisor are whole numbers under 2^53, the quotient is rounded once,
   and a quotient short of a whole number by at least 1 / |det| (2^-20 at
   the most) is never rounded up to it. */
static inline long long Quotient(long long num, double det) { return (long long)((double)num / det); }

static void Plane(Setup *s, int k, const int *x, const int *y, const int *a, double det)
{
   long long gx = Quotient(((long long)(a[1] - a[0]) * (y[2] - y[0]) - (long long)(a[2] - a[0]) * (y[1] - y[0])) * 4096, det);
   long long gy = Quotient(((long long)(a[2] - a[0]) * (x[1] - x[0]) - (long long)(a[1] - a[0]) * (x[2] - x[0])) * 4096, det);
   s->gx[k] = gx;
   s->gy[k] = gy;
   s->base[k] = ((long long)a[0] << 12) + 2048 - gx * x[0] - gy * y[0];
}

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
   Setup s;
   int *x = s.x, *y = s.y;
   // The offset is an 11-bit field too.
   for (int i = 0; i < 3; i++) {
      x[i] = Sext11(v[i]->x) + Sext11(g->offx);
      y[i] = Sext11(v[i]->y) + Sext11(g->offy);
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
   // The drawing area, held inside the frame.
   s.ax0 = Max(g->areax0, 0);
   s.ax1 = Min(g->areax1, g->framew - 1);
   s.ay0 = Max(g->areay0, 0);
   s.ay1 = Min(g->areay1, g->frameh - 1);
   if (s.ax0 > s.ax1 || s.ay0 > s.ay1)
      return;

   // Top, middle and bottom corners; the long edge runs from top to bottom.
   int t = 0, m = 1, b = 2;
   if (y[m] < y[t]) { int k = t; t = m; m = k; }
   if (y[b] < y[m]) { int k = m; m = b; b = k; }
   if (y[m] < y[t]) { int k = t; t = m; m = k; }
   long long side = (long long)(x[m] - x[t]) * (y[b] - y[t]) - (long long)(x[b] - x[t]) * (y[m] - y[t]);
   s.t = t;
   s.m = m;
   s.bot = b;
   s.longleft = side > 0;
   // Rows wrap as 11-bit numbers: below -1024 a row lands at the bottom of
   // the 2048, and may meet the area; otherwise only the area's rows are walked.
   s.ystart = y[t];
   s.yend = y[b];
   if (y[t] >= -1024)
      s.ystart = Max(s.ystart, s.ay0);
   if (y[b] <= 1024)
      s.yend = Min(s.yend, s.ay1 + 1);
   if (s.ystart >= s.yend)
      return;
   // Only columns below -1024 wrap into the area; those above 1023 land left of 0.
   s.wrapsx = Min(Min(x[0], x[1]), x[2]) < -1024;
   s.frame = g->frame;
   s.stride = g->stride;

   int gouraud = (flags & GPU_GOURAUD) != 0;
   if (gouraud) {
      int c[3][3];
      for (int i = 0; i < 3; i++) {
         c[0][i] = v[i]->r & 255;
         c[1][i] = v[i]->g & 255;
         c[2][i] = v[i]->b & 255;
      }
      for (int k = 0; k < 3; k++)
         Plane(&s, PR + k, x, y, c[k], (double)det);
   }
   s.r = v0->r & 255;
   s.g = v0->g & 255;
   s.b = v0->b & 255;
   s.vram = s.clut = NULL;
   s.px = s.py = s.cx = s.uor = s.vor = 0;
   s.uand = s.vand = 0xFF;
   int tex = 0;
   if (textured) {
      int uv[2][3];
      for (int i = 0; i < 3; i++) {
         uv[0][i] = v[i]->u & 255;
         uv[1][i] = v[i]->v & 255;
      }
      Plane(&s, PU, x, y, uv[0], (double)det);
      Plane(&s, PV, x, y, uv[1], (double)det);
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
   // Dithered: gouraud-shaded or texture-modulated; never flat colour or raw texels.
   s.dithered = g->dither && !raw && (gouraud || textured);
   FillFn fill = tex == 4    ? FillOfShading<4>(gouraud, raw, blend)
                 : tex == 8  ? FillOfShading<8>(gouraud, raw, blend)
                 : tex == 16 ? FillOfShading<16>(gouraud, raw, blend)
                             : (gouraud ? FillOfRate<0, true, false>(blend) : FillOfRate<0, false, false>(blend));
   fill(&s);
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
