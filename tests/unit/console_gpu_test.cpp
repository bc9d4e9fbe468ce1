// The console's drawing chip against a slow per-pixel reference of its rules, and the worked cases of its drawing: fill rule, offset and area, size limit, dither, quad split, texel fetch, window, affine UVs, modulation, blending.
#include <math.h>
#include <stdint.h>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "render/console.h"

namespace {

/* ----------------------------------------------------------------------
   The reference: every pixel on its own, straight from the rules. A row y
   is covered from ymin to ymax - 1; in it, the exact x of the leftmost and
   rightmost edge crossings bound the pixels, the left one included, the
   right one not. Values are the planes through the three corners with
   gradients truncated to 12 fraction bits, taken at corner 0, +0.5, floored.
   ---------------------------------------------------------------------- */

struct RefState {
   int offx = 0, offy = 0;
   int ax0 = 0, ay0 = 0, ax1 = 1023, ay1 = 511;
   int drawmode = 0, dither = 0;
   int twmx = 0, twmy = 0, twox = 0, twoy = 0;
};

const int dithermatrix[4][4] = {{-4, 0, -3, 1}, {2, -2, 3, -1}, {-3, 1, -4, 0}, {3, -1, 2, -2}};

int sext11(int v) { return (v & 0x400) ? (v & 0x7FF) - 0x800 : (v & 0x7FF); }

long long floordiv(long long a, long long b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// A value of a plane at (x, y): 8 bits once floored.
int plane(const int *X, const int *Y, const int *a, long long det, int x, int y)
{
   long long gx = ((long long)(a[1] - a[0]) * (Y[2] - Y[0]) - (long long)(a[2] - a[0]) * (Y[1] - Y[0])) * 4096 / det;
   long long gy = ((long long)(a[2] - a[0]) * (X[1] - X[0]) - (long long)(a[1] - a[0]) * (X[2] - X[0])) * 4096 / det;
   return (int)floordiv(((long long)a[0] << 12) + gx * (x - X[0]) + gy * (y - Y[0]) + 2048, 4096);
}

int texel(const uint16_t *vram, int tsb, int cba, int u, int v)
{
   int px = (tsb & 15) * 64, py = ((tsb >> 4) & 1) * 256, mode = (tsb >> 7) & 3;
   int cx = (cba & 63) * 16, cy = (cba >> 6) & 511;
   if (mode == 0) {
      int hw = vram[(py + v) * 1024 + (px + u / 4) % 1024];
      return vram[cy * 1024 + (cx + ((hw >> (4 * (u & 3))) & 15)) % 1024];
   }
   if (mode == 1) {
      int hw = vram[(py + v) * 1024 + (px + u / 2) % 1024];
      return vram[cy * 1024 + (cx + ((hw >> (8 * (u & 1))) & 255)) % 1024];
   }
   return vram[(py + v) * 1024 + (px + u) % 1024];
}

int blend(int rate, int b, int f)
{
   switch (rate) {
   case 0: return (b + f) >> 1;
   case 1: return std::min(31, b + f);
   case 2: return std::max(0, b - f);
   default: return std::min(31, b + f / 4);
   }
}

struct Frame {
   int w, h;
   std::vector<uint16_t> px;
   Frame(int w_, int h_, uint16_t fill = 0) : w(w_), h(h_), px((size_t)w_ * h_, fill) {}
   uint16_t &at(int x, int y) { return px[(size_t)y * w + x]; }
};

void ref_triangle(const RefState &st, Frame &f, const uint16_t *vram, int flags, int tsb, int cba,
                  const GpuVertex &a, const GpuVertex &b, const GpuVertex &c)
{
   const GpuVertex *v[3] = {&a, &b, &c};
   int X[3], Y[3];
   for (int i = 0; i < 3; i++) {
      X[i] = sext11(v[i]->x) + st.offx;
      Y[i] = sext11(v[i]->y) + st.offy;
   }
   for (int i = 0; i < 3; i++)
      for (int j = 0; j < 3; j++)
         if (X[i] - X[j] >= 1024 || Y[i] - Y[j] >= 512)
            return;
   long long det = (long long)(X[1] - X[0]) * (Y[2] - Y[0]) - (long long)(X[2] - X[0]) * (Y[1] - Y[0]);
   if (det == 0)
      return;
   bool gouraud = flags & GPU_GOURAUD, textured = flags & GPU_TEXTURED, raw = textured && (flags & GPU_RAW);
   bool dithered = st.dither && !raw && (gouraud || textured);
   int rr[3], gg[3], bb[3], uu[3], vv[3];
   for (int i = 0; i < 3; i++) {
      rr[i] = v[i]->r & 255;
      gg[i] = v[i]->g & 255;
      bb[i] = v[i]->b & 255;
      uu[i] = v[i]->u & 255;
      vv[i] = v[i]->v & 255;
   }
   int ymin = std::min({Y[0], Y[1], Y[2]}), ymax = std::max({Y[0], Y[1], Y[2]});
   for (int y = ymin; y < ymax; y++) {
      // The crossings of the row with the edges, as fractions n / d, d > 0.
      bool any = false;
      long long ln = 0, ld = 1, rn = 0, rd = 1;
      for (int i = 0; i < 3; i++) {
         int j = (i + 1) % 3;
         if (Y[i] == Y[j] || y < std::min(Y[i], Y[j]) || y > std::max(Y[i], Y[j]))
            continue;
         long long d = Y[j] - Y[i], n = (long long)X[i] * d + (long long)(X[j] - X[i]) * (y - Y[i]);
         if (d < 0) {
            d = -d;
            n = -n;
         }
         if (!any || n * ld < ln * d) { ln = n; ld = d; }
         if (!any || n * rd > rn * d) { rn = n; rd = d; }
         any = true;
      }
      if (!any)
         continue;
      int wy = sext11(y);
      if (wy < st.ay0 || wy > st.ay1 || wy < 0 || wy >= f.h)
         continue;
      for (int x = (int)floordiv(ln, ld) - 1; x <= (int)floordiv(rn, rd) + 1; x++) {
         if (!(x * ld >= ln && x * rd < rn))
            continue;
         int wx = sext11(x);
         if (wx < st.ax0 || wx > st.ax1 || wx < 0 || wx >= f.w)
            continue;
         int cr = rr[0], cg = gg[0], cb = bb[0];
         if (gouraud) {
            cr = plane(X, Y, rr, det, x, y);
            cg = plane(X, Y, gg, det, x, y);
            cb = plane(X, Y, bb, det, x, y);
         }
         int d = dithered ? dithermatrix[wy & 3][wx & 3] : 0;
         int out, stp = 0, t = 0;
         if (textured) {
            int u = plane(X, Y, uu, det, x, y) & 255, tv = plane(X, Y, vv, det, x, y) & 255;
            u = (u & ~(st.twmx * 8)) | ((st.twox & st.twmx) * 8);
            tv = (tv & ~(st.twmy * 8)) | ((st.twoy & st.twmy) * 8);
            t = texel(vram, tsb, cba, u, tv);
            if (t == 0)
               continue;
            stp = t & 0x8000;
            if (raw) {
               out = t & 0x7FFF;
            } else {
               int ch[3] = {cr, cg, cb};
               out = 0;
               for (int k = 0; k < 3; k++) {
                  int tc = (t >> (5 * k)) & 31, o;
                  if (dithered)
                     o = std::min(31, std::max(0, (((tc * ch[k]) >> 4) + d) >> 3));
                  else
                     o = std::min(31, (tc * ch[k]) >> 7);
                  out |= o << (5 * k);
               }
            }
         } else {
            int ch[3] = {cr, cg, cb};
            out = 0;
            for (int k = 0; k < 3; k++)
               out |= (std::min(255, std::max(0, ch[k] + d)) >> 3) << (5 * k);
         }
         if ((flags & GPU_SEMITRANS) && (!textured || stp)) {
            int rate = ((textured ? tsb : st.drawmode) >> 5) & 3, bg = f.at(wx, wy), mixed = 0;
            for (int k = 0; k < 3; k++)
               mixed |= blend(rate, (bg >> (5 * k)) & 31, (out >> (5 * k)) & 31) << (5 * k);
            out = mixed;
         }
         f.at(wx, wy) = (uint16_t)(out | stp);
      }
   }
}

/* ----------------------------------------------------------------------
   Fixtures: a VRAM of hashed words (some 0x0000, some with bit 15), a
   background that shows every write and blend.
   ---------------------------------------------------------------------- */

uint32_t hash(uint32_t x)
{
   x ^= x >> 16;
   x *= 0x7feb352dU;
   x ^= x >> 15;
   x *= 0x846ca68bU;
   return x ^ (x >> 16);
}

std::vector<uint16_t> &noise_vram()
{
   static std::vector<uint16_t> vram;
   if (vram.empty()) {
      vram.resize(1024 * 512);
      for (int i = 0; i < 1024 * 512; i++) {
         uint32_t h = hash(i);
         vram[i] = (h & 15) == 0 ? 0 : (uint16_t)(h >> 8);
      }
   }
   return vram;
}

uint16_t background(int x, int y) { return (uint16_t)(hash(x * 977 + y * 131 + 5) & 0x7FFF); }

Frame background_frame(int w, int h)
{
   Frame f(w, h);
   for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++)
         f.at(x, y) = background(x, y);
   return f;
}

void apply(Gpu *g, const RefState &st)
{
   g->offx = st.offx;
   g->offy = st.offy;
   g->areax0 = st.ax0;
   g->areay0 = st.ay0;
   g->areax1 = st.ax1;
   g->areay1 = st.ay1;
   g->drawmode = st.drawmode;
   g->dither = st.dither;
   g->twmaskx = st.twmx;
   g->twmasky = st.twmy;
   g->twoffx = st.twox;
   g->twoffy = st.twoy;
}

struct Drawn {
   Frame fast, ref;
};

// The same polygon (3 or 4 corners) drawn by the GPU and by the reference over the same background.
Drawn draw_both(const RefState &st, int w, int h, const uint16_t *vram, int flags, int tsb, int cba,
                const std::vector<GpuVertex> &v)
{
   Drawn d{background_frame(w, h), background_frame(w, h)};
   Gpu g;
   GpuReset(&g, d.fast.px.data(), w, h, vram);
   apply(&g, st);
   if (v.size() == 3) {
      GpuTriangle(&g, flags, tsb, cba, &v[0], &v[1], &v[2]);
      ref_triangle(st, d.ref, vram, flags, tsb, cba, v[0], v[1], v[2]);
   } else {
      GpuQuad(&g, flags, tsb, cba, v.data());
      // Two triangles; a flat quad's colour is its first vertex's in both.
      GpuVertex second = v[1];
      if (!(flags & GPU_GOURAUD)) {
         second.r = v[0].r;
         second.g = v[0].g;
         second.b = v[0].b;
      }
      ref_triangle(st, d.ref, vram, flags, tsb, cba, v[0], v[1], v[2]);
      ref_triangle(st, d.ref, vram, flags, tsb, cba, second, v[2], v[3]);
   }
   return d;
}

std::string first_difference(const Frame &a, const Frame &b)
{
   for (int y = 0; y < a.h; y++)
      for (int x = 0; x < a.w; x++)
         if (a.px[(size_t)y * a.w + x] != b.px[(size_t)y * a.w + x]) {
            char s[96];
            snprintf(s, sizeof(s), "(%d, %d): drawn %04X, reference %04X", x, y, a.px[(size_t)y * a.w + x],
                     b.px[(size_t)y * a.w + x]);
            return s;
         }
   return "";
}

GpuVertex vx(int x, int y, int r = 0, int g = 0, int b = 0, int u = 0, int v = 0)
{
   GpuVertex p;
   p.x = x; p.y = y; p.r = r; p.g = g; p.b = b; p.u = u; p.v = v;
   return p;
}

// Every kind of polygon the chip draws, each against the reference.
struct Kind {
   const char *name;
   int flags, tsb, cba;
   int dither;
};

const Kind kinds[] = {
   {"flat", 0, 0, 0, 1},
   {"gouraud", GPU_GOURAUD, 0, 0, 1},
   {"gouraud, dither off", GPU_GOURAUD, 0, 0, 0},
   {"flat semi-transparent, rate 3", GPU_SEMITRANS, 0, 0, 1},
   {"gouraud semi-transparent, rate 1", GPU_GOURAUD | GPU_SEMITRANS, 0, 0, 1},
   {"4-bit", GPU_TEXTURED, 0x0005, 0x7814, 1},
   {"4-bit gouraud", GPU_TEXTURED | GPU_GOURAUD, 0x0015, 0x1F3F, 1},
   {"4-bit raw", GPU_TEXTURED | GPU_RAW, 0x0002, 0x4000, 1},
   {"8-bit", GPU_TEXTURED, 0x00BA, 0x783F, 1},
   {"8-bit gouraud, dither off", GPU_TEXTURED | GPU_GOURAUD, 0x0080, 0x0001, 0},
   {"15-bit", GPU_TEXTURED, 0x010F, 0, 1},
   {"15-bit raw, mode 3", GPU_TEXTURED | GPU_RAW, 0x0183, 0, 1},
   {"4-bit semi-transparent, rate 0", GPU_TEXTURED | GPU_SEMITRANS, 0x0008, 0x2345, 1},
   {"8-bit semi-transparent, rate 2", GPU_TEXTURED | GPU_GOURAUD | GPU_SEMITRANS, 0x00C3, 0x5A10, 1},
   {"15-bit raw semi-transparent, rate 3", GPU_TEXTURED | GPU_RAW | GPU_SEMITRANS, 0x01E1, 0, 1},
};

// Triangles that reach every branch of the edges: slivers, flat tops and
// bottoms, off the area, wrapped, too large, and the seeded rest.
std::vector<std::vector<GpuVertex>> shapes(uint32_t seed)
{
   std::vector<std::vector<GpuVertex>> s = {
      {vx(3, 2), vx(40, 9), vx(12, 37)},
      {vx(40, 9), vx(3, 2), vx(12, 37)},                  // the other winding
      {vx(5, 5), vx(60, 5), vx(30, 40)},                  // flat top
      {vx(30, 3), vx(5, 40), vx(60, 40)},                 // flat bottom
      {vx(0, 0), vx(70, 1), vx(1, 2)},                    // sliver along a row
      {vx(10, 0), vx(11, 47), vx(12, 2)},                 // sliver along a column
      {vx(-20, -15), vx(90, 10), vx(20, 70)},             // past every side of the area
      {vx(2000, 10), vx(2060, 12), vx(2030, 40)},         // 11-bit wrap: 2000 is -48
      {vx(-600, 5), vx(500, 6), vx(10, 30)},              // 1100 wide: not drawn
      {vx(5, 5), vx(20, 5), vx(35, 5)},                   // no area
      {vx(4, 4), vx(30, 8), vx(8, 30), vx(34, 34)},       // a quad
      {vx(50, 2), vx(70, 30), vx(20, 20), vx(45, 46)},    // a turned quad
   };
   for (int i = 0; i < 120; i++) {
      std::vector<GpuVertex> t;
      int corners = 3 + (int)(hash(seed + 7 * i) % 2);
      for (int k = 0; k < corners; k++) {
         uint32_t h = hash(seed * 31 + i * 5 + k);
         t.push_back(vx((int)(h % 130) - 20, (int)((h >> 8) % 100) - 15));
      }
      s.push_back(t);
   }
   // Colours and texels from the seed, over their whole range.
   for (size_t i = 0; i < s.size(); i++)
      for (size_t k = 0; k < s[i].size(); k++) {
         uint32_t h = hash(seed ^ (uint32_t)(i * 977 + k));
         GpuVertex &p = s[i][k];
         p.r = h & 255;
         p.g = (h >> 8) & 255;
         p.b = (h >> 16) & 255;
         p.u = (h >> 24) & 255;
         p.v = hash(h) & 255;
      }
   return s;
}

TEST(ConsoleGpu, EveryKindMatchesTheReference)
{
   const uint16_t *vram = noise_vram().data();
   int n = 0;
   for (const Kind &k : kinds) {
      std::vector<std::vector<GpuVertex>> all = shapes(1234 + n);
      for (size_t i = 0; i < all.size(); i++) {
         RefState st;
         st.ax0 = 2;
         st.ay0 = 3;
         st.ax1 = 64;
         st.ay1 = 45;
         st.dither = k.dither;
         st.drawmode = (n % 4) << 5;
         // Some with an offset and a texture window too.
         if (i % 3 == 1) {
            st.offx = -7;
            st.offy = 5;
         }
         if (i % 4 == 2) {
            st.twmx = 0x1E;
            st.twox = 4;
            st.twmy = 0x07;
            st.twoy = 0x15;
         }
         Drawn d = draw_both(st, 72, 50, vram, k.flags, k.tsb, k.cba, all[i]);
         std::string diff = first_difference(d.fast, d.ref);
         EXPECT_EQ(diff, "") << k.name << ", shape " << i;
      }
      n++;
   }
}

// A frame the size of VRAM, blank, as the worked cases draw into.
struct Full {
   Frame f{1024, 512};
   Gpu g;
   Full(const uint16_t *vram = nullptr)
   {
      GpuReset(&g, f.px.data(), 1024, 512, vram ? vram : noise_vram().data());
   }
   int written()
   {
      int n = 0;
      for (uint16_t p : f.px)
         n += p != 0;
      return n;
   }
};

TEST(ConsoleGpu, RightAndBottomEdgesAreNotDrawn)
{
   Full q;
   GpuVertex quad[4] = {vx(0, 0, 255), vx(4, 0, 255), vx(0, 4, 255), vx(4, 4, 255)};
   GpuQuad(&q.g, 0, 0, 0, quad);
   EXPECT_EQ(q.written(), 16);
   for (int y = 0; y < 4; y++)
      for (int x = 0; x < 4; x++)
         EXPECT_EQ(q.f.at(x, y), 0x001F) << x << ", " << y;

   Full t;
   GpuTriangle(&t.g, 0, 0, 0, &quad[0], &quad[1], &quad[2]);
   EXPECT_EQ(t.written(), 10);
   for (int y = 0; y < 4; y++)
      for (int x = 0; x < 5; x++)
         EXPECT_EQ(t.f.at(x, y) != 0, x < 4 - y) << x << ", " << y;
}

TEST(ConsoleGpu, OffsetMovesPolygonsButNotTheInclusiveArea)
{
   Full q;
   q.g.offx = 100;
   q.g.offy = 50;
   q.g.areax0 = 100;
   q.g.areay0 = 50;
   q.g.areax1 = 103;
   q.g.areay1 = 53;
   GpuVertex quad[4] = {vx(-4, -4, 255), vx(8, -4, 255), vx(-4, 8, 255), vx(8, 8, 255)};
   GpuQuad(&q.g, 0, 0, 0, quad);
   EXPECT_EQ(q.written(), 16);
   EXPECT_NE(q.f.at(103, 53), 0);
   EXPECT_NE(q.f.at(100, 50), 0);
}

TEST(ConsoleGpu, TrianglesTooLargeAreNotDrawn)
{
   struct Case {
      GpuVertex a, b, c;
      int pixels;   // written, -1: some
   } cases[] = {
      {vx(-512, 0, 255), vx(511, 0, 255), vx(0, 1, 255), 511},   // row 0, x 0 .. 510 after clipping
      {vx(-512, 0, 255), vx(512, 0, 255), vx(0, 1, 255), 0},     // 1024 wide
      {vx(0, 0, 255), vx(10, 0, 255), vx(0, 511, 255), -1},
      {vx(0, 0, 255), vx(10, 0, 255), vx(0, 512, 255), 0},       // 512 high
   };
   for (const Case &c : cases) {
      Full f;
      GpuTriangle(&f.g, 0, 0, 0, &c.a, &c.b, &c.c);
      if (c.pixels < 0)
         EXPECT_GT(f.written(), 0);
      else
         EXPECT_EQ(f.written(), c.pixels);
   }
   // Each half of a quad is its own triangle: here the diagonal v1-v2 is
   // the only side 1024 or more wide, so both halves are dropped.
   Full q;
   GpuVertex quad[4] = {vx(400, -100, 255), vx(1000, 0, 255), vx(-30, 200, 255), vx(500, 300, 255)};
   GpuQuad(&q.g, 0, 0, 0, quad);
   EXPECT_EQ(q.written(), 0);
}

TEST(ConsoleGpu, DitherOnGouraudOnly)
{
   struct Case {
      int flags, colour, dither;
      int row0[4], row1[4];
   } cases[] = {
      {GPU_GOURAUD, 104, 1, {12, 13, 12, 13}, {13, 12, 13, 12}},
      {GPU_GOURAUD, 100, 1, {12, 12, 12, 12}, {12, 12, 12, 12}},
      {GPU_GOURAUD, 104, 0, {13, 13, 13, 13}, {13, 13, 13, 13}},
      {0, 104, 1, {13, 13, 13, 13}, {13, 13, 13, 13}},   // flat: never dithered
   };
   for (const Case &c : cases) {
      Full f;
      f.g.dither = c.dither;
      int k = c.colour;
      GpuVertex a = vx(0, 0, k, k, k), b = vx(16, 0, k, k, k), d = vx(0, 16, k, k, k);
      GpuTriangle(&f.g, c.flags, 0, 0, &a, &b, &d);
      for (int x = 0; x < 4; x++) {
         EXPECT_EQ(f.f.at(x, 0), c.row0[x] * 0x421) << "row 0, x " << x << ", colour " << k;
         EXPECT_EQ(f.f.at(x, 1), c.row1[x] * 0x421) << "row 1, x " << x << ", colour " << k;
      }
   }
   // The dither goes by the frame's position, the offset added.
   Full f;
   f.g.dither = 1;
   f.g.offx = 1;
   GpuVertex a = vx(0, 0, 104, 104, 104), b = vx(16, 0, 104, 104, 104), d = vx(0, 16, 104, 104, 104);
   GpuTriangle(&f.g, GPU_GOURAUD, 0, 0, &a, &b, &d);
   EXPECT_EQ(f.f.at(1, 0), 13 * 0x421);
   EXPECT_EQ(f.f.at(2, 0), 12 * 0x421);
}

TEST(ConsoleGpu, QuadSplitsAlongV1V2)
{
   for (int dither = 0; dither < 2; dither++) {
      Frame fr(1024, 512, 0x7FFF);
      Gpu g;
      GpuReset(&g, fr.px.data(), 1024, 512, noise_vram().data());
      g.dither = dither;
      GpuVertex quad[4] = {vx(0, 0), vx(16, 0), vx(0, 16), vx(16, 16, 255, 255, 255)};
      GpuQuad(&g, GPU_GOURAUD, 0, 0, quad);
      // On the black v1-v2 diagonal: a split along v0-v3 would give grey.
      EXPECT_EQ(fr.at(8, 8), 0x0000) << "dither " << dither;
      // 223 at 8 bits; the dither offset there (-2) leaves 27.
      EXPECT_EQ(fr.at(15, 15), 0x6F7B) << "dither " << dither;
   }
   // Flat, the quad has the first vertex's colour all over, the second triangle too.
   {
      Frame fr(32, 32, 0x7FFF);
      Gpu g;
      GpuReset(&g, fr.px.data(), 32, 32, noise_vram().data());
      GpuVertex quad[4] = {vx(0, 0, 255), vx(16, 0, 0, 255), vx(0, 16, 0, 0, 255), vx(16, 16, 0, 255, 255)};
      GpuQuad(&g, 0, 0, 0, quad);
      for (int y = 0; y < 16; y++)
         for (int x = 0; x < 16; x++)
            EXPECT_EQ(fr.at(x, y), 0x001F) << x << ", " << y;
   }
   // The diagonal's pixels belong to one triangle only: a quad blended by
   // adding shows no seam of twice the colour.
   Frame fr(64, 64, 0x0000);
   Gpu g;
   GpuReset(&g, fr.px.data(), 64, 64, noise_vram().data());
   g.drawmode = 1 << 5;
   GpuVertex quad[4] = {vx(3, 2, 8, 8, 8), vx(50, 7, 8, 8, 8), vx(9, 44, 8, 8, 8), vx(41, 58, 8, 8, 8)};
   GpuQuad(&g, GPU_SEMITRANS, 0, 0, quad);
   for (uint16_t p : fr.px)
      EXPECT_TRUE(p == 0 || p == 0x0421) << std::hex << p;
}

// A VRAM blank but for what a case puts there.
struct Vram {
   std::vector<uint16_t> w = std::vector<uint16_t>(1024 * 512, 0);
   uint16_t &at(int x, int y) { return w[(size_t)y * 1024 + x]; }
};

TEST(ConsoleGpu, TexelsThroughPageAndClut)
{
   Vram vr;
   vr.at(641, 259) = 0x4321;
   for (int i = 0; i < 16; i++)
      vr.at(320 + i, 480) = (uint16_t)(0x1000 + i);
   // Raw, one texel a pixel: u 4 .. 7 at v 3 on pixels 0 .. 3 of row 0.
   Full f(vr.w.data());
   GpuVertex quad[4] = {vx(0, 0, 0, 0, 0, 4, 3), vx(4, 0, 0, 0, 0, 8, 3), vx(0, 1, 0, 0, 0, 4, 4),
                        vx(4, 1, 0, 0, 0, 8, 4)};
   GpuQuad(&f.g, GPU_TEXTURED | GPU_RAW, 0x001A, 0x7814, quad);
   for (int x = 0; x < 4; x++)
      EXPECT_EQ(f.f.at(x, 0), 0x1001 + x) << "u " << 4 + x;

   // 8-bit: u 5 is the high byte of VRAM (642, 256 + v).
   Vram v8;
   v8.at(642, 259) = 0x07AA;
   v8.at(320 + 7, 480) = 0x1234;
   Full g(v8.w.data());
   GpuVertex one[4] = {vx(0, 0, 0, 0, 0, 5, 3), vx(1, 0, 0, 0, 0, 6, 3), vx(0, 1, 0, 0, 0, 5, 4),
                       vx(1, 1, 0, 0, 0, 6, 4)};
   GpuQuad(&g.g, GPU_TEXTURED | GPU_RAW, 0x00BA, 0x7814, one);
   EXPECT_EQ(g.f.at(0, 0), 0x1234);
}

TEST(ConsoleGpu, TextureWindow)
{
   // A 15-bit page whose texel at u is u + 1 (never 0), read raw along one row.
   Vram vr;
   for (int u = 0; u < 256; u++)
      vr.at(u, 0) = (uint16_t)(u + 1);
   struct Case {
      int u, seen;
   } cases[] = {{200, 40}, {15, 47}, {16, 32}};
   for (const Case &c : cases) {
      Full f(vr.w.data());
      // E2h 0xE200101E: mask X 30, offset X 4.
      f.g.twmaskx = 0x101E & 31;
      f.g.twoffx = (0x101E >> 10) & 31;
      GpuVertex quad[4] = {vx(0, 0, 0, 0, 0, c.u, 0), vx(1, 0, 0, 0, 0, c.u + 1, 0), vx(0, 1, 0, 0, 0, c.u, 1),
                           vx(1, 1, 0, 0, 0, c.u + 1, 1)};
      GpuQuad(&f.g, GPU_TEXTURED | GPU_RAW, 0x0100, 0, quad);
      EXPECT_EQ(f.f.at(0, 0), c.seen + 1) << "u " << c.u;
   }
}

// A 15-bit page whose texel at (u, v) says u and v, with bit 15 so none is 0x0000.
Vram uv_page()
{
   Vram vr;
   for (int v = 0; v < 256; v++)
      for (int u = 0; u < 256; u++)
         vr.at(u, v) = (uint16_t)(0x8000 | u | (v & 127) << 8);
   return vr;
}

TEST(ConsoleGpu, AffineTexelsOnASquareQuad)
{
   Vram vr = uv_page();
   Full f(vr.w.data());
   GpuVertex quad[4] = {vx(0, 0, 0, 0, 0, 0, 0), vx(16, 0, 0, 0, 0, 16, 0), vx(0, 16, 0, 0, 0, 0, 16),
                        vx(16, 16, 0, 0, 0, 16, 16)};
   GpuQuad(&f.g, GPU_TEXTURED | GPU_RAW, 0x0100, 0, quad);
   for (int y = 0; y < 17; y++)
      for (int x = 0; x < 17; x++) {
         int p = f.f.at(x, y);
         if (x < 16 && y < 16)
            EXPECT_EQ(p, 0x8000 | x | y << 8) << x << ", " << y;
         else
            EXPECT_EQ(p, 0) << x << ", " << y;   // texel 16 never shows
      }
}

// The exact affine map of a triangle at pixel (x, y), solved in doubles.
void affine(const GpuVertex *t[3], int x, int y, double *u, double *v)
{
   double det = (double)(t[1]->x - t[0]->x) * (t[2]->y - t[0]->y) - (double)(t[2]->x - t[0]->x) * (t[1]->y - t[0]->y);
   double a = ((double)(x - t[0]->x) * (t[2]->y - t[0]->y) - (double)(t[2]->x - t[0]->x) * (y - t[0]->y)) / det;
   double b = ((double)(t[1]->x - t[0]->x) * (y - t[0]->y) - (double)(x - t[0]->x) * (t[1]->y - t[0]->y)) / det;
   *u = t[0]->u + a * (t[1]->u - t[0]->u) + b * (t[2]->u - t[0]->u);
   *v = t[0]->v + a * (t[1]->v - t[0]->v) + b * (t[2]->v - t[0]->v);
}

TEST(ConsoleGpu, AffineTexelsOnATiltedQuad)
{
   // A square texture on a trapezoid, as a floor seen at an angle: each
   // half maps linearly on the screen, so the texture kinks at v1-v2.
   Vram vr = uv_page();
   Full f(vr.w.data());
   GpuVertex q[4] = {vx(20, 0, 0, 0, 0, 0, 0), vx(44, 0, 0, 0, 0, 64, 0), vx(0, 40, 0, 0, 0, 0, 64),
                     vx(64, 40, 0, 0, 0, 64, 64)};
   GpuQuad(&f.g, GPU_TEXTURED | GPU_RAW, 0x0100, 0, q);
   const GpuVertex *first[3] = {&q[0], &q[1], &q[2]}, *second[3] = {&q[1], &q[2], &q[3]};
   int checked = 0, kinked = 0;
   for (int y = 0; y < 40; y++)
      for (int x = 0; x < 64; x++) {
         int p = f.f.at(x, y);
         if (p == 0)
            continue;
         // Which half covers it: the diagonal from v1 (44, 0) to v2 (0, 40).
         bool upper = (long)(x - 44) * 40 - (long)(0 - 44) * y < 0;
         double u, v, ou, ov;
         affine(upper ? first : second, x, y, &u, &v);
         affine(upper ? second : first, x, y, &ou, &ov);
         double fu = u + 0.5 - floor(u + 0.5), fv = v + 0.5 - floor(v + 0.5);
         if (fu < 0.01 || fu > 0.99 || fv < 0.01 || fv > 0.99)
            continue;   // too near a texel's edge for the truncated gradients
         EXPECT_EQ(p & 255, (int)floor(u + 0.5)) << x << ", " << y;
         EXPECT_EQ((p >> 8) & 127, (int)floor(v + 0.5) & 127) << x << ", " << y;
         checked++;
         kinked += (int)floor(ou + 0.5) != (p & 255) || (int)floor(ov + 0.5) != ((p >> 8) & 127);
      }
   EXPECT_GT(checked, 1000);
   EXPECT_GT(kinked, 100);   // the other half's map would show other texels
}

TEST(ConsoleGpu, ModulationAt64_128_255)
{
   // A 15-bit texel of 31 in every channel, modulated by a flat colour c.
   Vram vr;
   for (int u = 0; u < 8; u++)
      vr.at(u, 0) = 0x7FFF;
   vr.at(8, 0) = 0x0001;
   struct Case {
      int c, dither;
      int seen[4];
   } cases[] = {
      {64, 0, {15, 15, 15, 15}},  {128, 0, {31, 31, 31, 31}}, {255, 0, {31, 31, 31, 31}},
      {64, 1, {15, 15, 15, 15}},  {128, 1, {30, 31, 30, 31}}, {255, 1, {31, 31, 31, 31}},
   };
   for (const Case &c : cases) {
      Full f(vr.w.data());
      f.g.dither = c.dither;
      GpuVertex quad[4] = {vx(0, 0, c.c, c.c, c.c, 0, 0), vx(4, 0, c.c, c.c, c.c, 4, 0), vx(0, 1, c.c, c.c, c.c, 0, 1),
                           vx(4, 1, c.c, c.c, c.c, 4, 1)};
      GpuQuad(&f.g, GPU_TEXTURED, 0x0100, 0, quad);
      for (int x = 0; x < 4; x++)
         EXPECT_EQ(f.f.at(x, 0), c.seen[x] * 0x421) << "c " << c.c << " dither " << c.dither << " x " << x;
   }
   // A texel made 0 by its modulation is drawn, black; 0x0000 itself never.
   Frame fr(16, 4, 0x1234);
   Gpu g;
   GpuReset(&g, fr.px.data(), 16, 4, vr.w.data());
   GpuVertex quad[4] = {vx(0, 0, 64, 64, 64, 8, 0), vx(2, 0, 64, 64, 64, 10, 0), vx(0, 1, 64, 64, 64, 8, 1),
                        vx(2, 1, 64, 64, 64, 10, 1)};
   GpuQuad(&g, GPU_TEXTURED, 0x0100, 0, quad);
   EXPECT_EQ(fr.at(0, 0), 0x0000);   // texel 0x0001 at c 64
   EXPECT_EQ(fr.at(1, 0), 0x1234);   // texel 0x0000: nothing written
}

TEST(ConsoleGpu, BlendRatesUntextured)
{
   // B (16, 16, 16), F (8, 24, 31): the colour bytes that give F at 5 bits.
   const int rates[4] = {0x5E8C, 0x7FF8, 0x0008, 0x5ED2};
   for (int rate = 0; rate < 4; rate++) {
      Frame fr(8, 8, 0x4210);
      Gpu g;
      GpuReset(&g, fr.px.data(), 8, 8, noise_vram().data());
      g.drawmode = rate << 5;
      GpuVertex a = vx(0, 0, 64, 192, 248), b = vx(8, 0, 64, 192, 248), c = vx(0, 8, 64, 192, 248);
      GpuTriangle(&g, GPU_SEMITRANS, 0, 0, &a, &b, &c);
      EXPECT_EQ(fr.at(0, 0), rates[rate]) << "rate " << rate;
      // The same opaque: no blend.
      GpuTriangle(&g, 0, 0, 0, &a, &b, &c);
      EXPECT_EQ(fr.at(0, 0), 0x7F08) << "rate " << rate;
   }
   // Rate 0 of two odd values: (B + F) >> 1.
   Frame fr(8, 8, 0x7FFF);
   Gpu g;
   GpuReset(&g, fr.px.data(), 8, 8, noise_vram().data());
   GpuVertex a = vx(0, 0, 248, 248, 248), b = vx(8, 0, 248, 248, 248), c = vx(0, 8, 248, 248, 248);
   GpuTriangle(&g, GPU_SEMITRANS, 0, 0, &a, &b, &c);
   EXPECT_EQ(fr.at(0, 0), 0x7FFF);
}

TEST(ConsoleGpu, SemiTransparencyByTexelStp)
{
   // Raw 15-bit texels over B = 0x4210, each rate, the command semi-transparent or opaque.
   struct Case {
      int texel, rate, semi, seen;
   } cases[] = {
      {0x0000, 1, 1, 0x4210},   // never drawn
      {0x8000, 1, 1, 0xC210},   // blends: B + 0, bit 15 from the texel
      {0x7FFF, 1, 1, 0x7FFF},   // no STP: opaque
      {0x8000, 1, 0, 0x8000},   // opaque command: opaque black
      {0xFF08, 0, 1, 0xDE8C},   // F (8, 24, 31) at each rate, bit 15 kept
      {0xFF08, 1, 1, 0xFFF8},
      {0xFF08, 2, 1, 0x8008},
      {0xFF08, 3, 1, 0xDED2},
      {0x7F08, 0, 1, 0x7F08},   // without STP never blended, at any rate
      {0x7F08, 1, 1, 0x7F08},
      {0x7F08, 2, 1, 0x7F08},
      {0x7F08, 3, 1, 0x7F08},
      {0xFF08, 2, 0, 0xFF08},   // an opaque command never blends
   };
   for (const Case &c : cases) {
      Vram vr;
      vr.at(0, 0) = (uint16_t)c.texel;
      Frame fr(4, 4, 0x4210);
      Gpu g;
      GpuReset(&g, fr.px.data(), 4, 4, vr.w.data());
      GpuVertex quad[4] = {vx(0, 0), vx(1, 0), vx(0, 1), vx(1, 1)};
      GpuQuad(&g, GPU_TEXTURED | GPU_RAW | (c.semi ? GPU_SEMITRANS : 0), 0x0100 | c.rate << 5, 0, quad);
      EXPECT_EQ(fr.at(0, 0), c.seen) << std::hex << "texel " << c.texel << " rate " << c.rate << " semi " << c.semi;
   }
   // A textured polygon's page word stays the drawing mode: an untextured
   // semi-transparent polygon after it blends at its rate.
   Vram vr;
   vr.at(0, 0) = 0x7FFF;
   Frame fr(4, 4, 0x4210);
   Gpu g;
   GpuReset(&g, fr.px.data(), 4, 4, vr.w.data());
   GpuVertex t[4] = {vx(2, 2), vx(3, 2), vx(2, 3), vx(3, 3)};
   GpuQuad(&g, GPU_TEXTURED | GPU_RAW, 0x0100 | 2 << 5, 0, t);
   GpuVertex a = vx(0, 0, 64, 192, 248), b = vx(1, 0, 64, 192, 248), c = vx(0, 1, 64, 192, 248);
   GpuTriangle(&g, GPU_SEMITRANS, 0, 0, &a, &b, &c);
   EXPECT_EQ(fr.at(0, 0), 0x0008);
}

TEST(ConsoleGpu, PositionsWrapAt11Bits)
{
   // With the offset, columns below -1024 land 2048 to the right and rows
   // 2048 lower; the rest of the triangle stays where it is, off the frame.
   for (int kind = 0; kind < 2; kind++) {
      RefState st;
      st.offx = kind ? 0 : -1000;
      st.offy = kind ? -1000 : 0;
      std::vector<GpuVertex> t = {vx(-40, 20, 255, 0, 0), vx(40, 30, 0, 255, 0), vx(-10, 60, 0, 0, 255)};
      if (kind)
         t = {vx(20, -600, 255, 0, 0), vx(30, -520, 0, 255, 0), vx(60, -570, 0, 0, 255)};
      Drawn d = draw_both(st, 1024, 512, noise_vram().data(), GPU_GOURAUD, 0, 0, t);
      EXPECT_EQ(first_difference(d.fast, d.ref), "") << (kind ? "rows" : "columns");
      Frame plain = background_frame(1024, 512);
      EXPECT_NE(first_difference(d.fast, plain), "") << "nothing wrapped into the frame";
   }
}

}  // namespace
