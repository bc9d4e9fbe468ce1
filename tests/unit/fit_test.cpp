// Tests of pictures made ready for the console: scaled, turned into texels and CLUTs, packed onto pages, placed in VRAM.
#include <gtest/gtest.h>
#include <math.h>
#include <stdlib.h>
#include <set>
#include <string>
#include <vector>
#include "textures/fit.h"

namespace {

typedef std::vector<unsigned char> Rgba;

// A w x h picture made pixel by pixel.
template <class F> Rgba Picture(int w, int h, F pixel)
{
   Rgba p(4 * (size_t)w * h);
   for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++)
         pixel(x, y, &p[4 * ((size_t)y * w + x)]);
   return p;
}

void Set(unsigned char *p, int r, int g, int b, int a)
{
   p[0] = (unsigned char)r;
   p[1] = (unsigned char)g;
   p[2] = (unsigned char)b;
   p[3] = (unsigned char)a;
}

unsigned short Console(int r, int g, int b) { return (unsigned short)((r >> 3) | ((g >> 3) << 5) | ((b >> 3) << 10)); }

// A smooth picture of many colours, opaque.
Rgba Gradient(int w, int h)
{
   return Picture(w, h, [w, h](int x, int y, unsigned char *p) {
      Set(p, 255 * x / (w - 1), 255 * y / (h - 1), 128 + (int)(100 * sin(x * 0.05)), 255);
   });
}

// The picture's fields that every fitted picture must keep.
void ExpectSound(const FittedPicture &f)
{
   int n = f.w * f.h;
   if (f.bits == 16)
      return;
   ASSERT_GE(f.colours, 1);
   ASSERT_LE(f.colours, 1 << f.bits);
   for (int i = 0; i < n; i++) {
      ASSERT_LT(f.index[i], f.colours) << "texel " << i;
      ASSERT_EQ(f.value[i], f.clut[f.index[i]]) << "texel " << i;
   }
   for (int k = f.colours; k < 256; k++)
      ASSERT_EQ(f.clut[k], 0) << "entry " << k << " past the used ones";
}

}  // namespace

TEST(Fit, SizesAreScaledWholeToFitAndNeverEnlarged)
{
   struct Case {
      int w, h, maxw, maxh, fw, fh;
   } cases[] = {
      {32, 32, 256, 256, 32, 32},       {256, 256, 256, 256, 256, 256}, {300, 200, 256, 256, 256, 171},
      {200, 300, 256, 256, 171, 256},   {512, 512, 256, 256, 256, 256}, {1000, 10, 256, 256, 256, 3},
      {8192, 1, 256, 256, 256, 1},      {300, 200, 128, 128, 128, 85},  {300, 200, 256, 64, 96, 64},
   };
   for (const Case &c : cases) {
      int fw, fh;
      FitSize(c.w, c.h, c.maxw, c.maxh, &fw, &fh);
      EXPECT_EQ(fw, c.fw) << c.w << " x " << c.h;
      EXPECT_EQ(fh, c.fh) << c.w << " x " << c.h;
   }
}

TEST(Fit, AFewColoursKeepTheirOwnCLUTInFourBits)
{
   // 32 x 32: a clear corner, an opaque black, and three colours.
   Rgba p = Picture(32, 32, [](int x, int y, unsigned char *q) {
      if (x < 8 && y < 8)
         Set(q, 200, 10, 10, 20);   // clear, whatever its colour
      else if (x < 8)
         Set(q, 0, 0, 0, 255);
      else
         Set(q, x < 16 ? 255 : 0, y < 16 ? 255 : 0, 128, 200);
   });
   static FittedPicture f;
   ASSERT_EQ(FitPicture(p.data(), 32, 32, 256, 256, 0, 1, &f), 0);
   EXPECT_EQ(f.w, 32);
   EXPECT_EQ(f.h, 32);
   EXPECT_EQ(f.bits, 4);
   EXPECT_EQ(f.colours, 6);
   ExpectSound(f);
   EXPECT_EQ(f.clut[0], 0);
   EXPECT_EQ(f.index[0], 0);
   EXPECT_EQ(f.value[0], 0);
   EXPECT_EQ(f.value[32 * 20], 0x8000) << "a black that must show";
   EXPECT_EQ(f.value[32 * 20 + 9], Console(255, 0, 128)) << "a colour as it is";
   EXPECT_EQ(f.value[32 * 20 + 20], Console(0, 0, 128));
   for (int i = 0; i < 32 * 32; i++)
      EXPECT_EQ(f.index[i] == 0, (i % 32) < 8 && i / 32 < 8) << "texel " << i;

   // Asked for 8 or 16 bits, the same colours.
   ASSERT_EQ(FitPicture(p.data(), 32, 32, 256, 256, 8, 1, &f), 0);
   EXPECT_EQ(f.bits, 8);
   EXPECT_EQ(f.colours, 6);
   EXPECT_EQ(f.value[32 * 20 + 9], Console(255, 0, 128));
   ASSERT_EQ(FitPicture(p.data(), 32, 32, 256, 256, 16, 1, &f), 0);
   EXPECT_EQ(f.bits, 16);
   EXPECT_EQ(f.colours, 0);
   EXPECT_EQ(f.value[0], 0);
   EXPECT_EQ(f.value[32 * 20], 0x8000);
   EXPECT_EQ(f.value[32 * 20 + 9], Console(255, 0, 128));
}

TEST(Fit, SixteenColoursAreFourBitsWithTheClearOneCounted)
{
   struct Case {
      int colours;   // opaque ones
      bool clear;    // and a clear pixel
      int bits;
   } cases[] = {{16, false, 4}, {17, false, 8}, {15, true, 4}, {16, true, 8}};
   for (const Case &c : cases) {
      SCOPED_TRACE(std::to_string(c.colours) + (c.clear ? " and clear" : ""));
      Rgba p = Picture(20, 1, [&c](int x, int, unsigned char *q) {
         Set(q, 8 * (x % c.colours) + 8, 0, 0, c.clear && x == 19 ? 0 : 255);
      });
      static FittedPicture f;
      ASSERT_EQ(FitPicture(p.data(), 20, 1, 256, 256, 0, 1, &f), 0);
      EXPECT_EQ(f.bits, c.bits);
      EXPECT_EQ(f.colours, c.colours + (c.clear ? 1 : 0));
      ExpectSound(f);
      // The picture's own colours, each where it was.
      for (int x = 0; x < 20; x++)
         EXPECT_EQ(f.value[x], c.clear && x == 19 ? 0 : Console(8 * (x % c.colours) + 8, 0, 0)) << "x " << x;
   }
}

TEST(Fit, ManyColoursAreScaledAndQuantisedAfterTheClearEntry)
{
   // 300 x 200 of thousands of colours: 256 x 171 in 8 bits.
   Rgba p = Gradient(300, 200);
   static FittedPicture f, plain;
   ASSERT_EQ(FitPicture(p.data(), 300, 200, 256, 256, 0, 1, &f), 0);
   EXPECT_EQ(f.w, 256);
   EXPECT_EQ(f.h, 171);
   EXPECT_EQ(f.bits, 8);
   EXPECT_GT(f.colours, 200);
   ExpectSound(f);
   EXPECT_EQ(f.clut[0], 0);
   for (int i = 0; i < f.w * f.h; i++)
      ASSERT_NE(f.index[i], 0) << "an opaque texel on the clear entry";
   // Each texel near the picture's colour there, channel by channel.
   double off = 0;
   for (int y = 0; y < f.h; y++)
      for (int x = 0; x < f.w; x++) {
         const unsigned char *src = &p[4 * ((size_t)(y * 200 / 171) * 300 + x * 300 / 256)];
         unsigned v = f.value[y * f.w + x];
         for (int c = 0; c < 3; c++)
            off += fabs(((v >> (5 * c)) & 31) * 255.0 / 31.0 - src[c]);
      }
   EXPECT_LT(off / (3.0 * f.w * f.h), 8.0);
   // Dithered, the bands of a gradient in 16 colours break up: neighbours
   // differ far more often than in the nearest colours alone.
   ASSERT_EQ(FitPicture(p.data(), 300, 200, 256, 256, 4, 1, &f), 0);
   ASSERT_EQ(FitPicture(p.data(), 300, 200, 256, 256, 4, 0, &plain), 0);
   EXPECT_EQ(f.colours, 16);
   ExpectSound(f);
   int dithered = 0, nearest = 0;
   for (int y = 0; y < f.h; y++)
      for (int x = 1; x < f.w; x++) {
         dithered += f.index[y * f.w + x] != f.index[y * f.w + x - 1];
         nearest += plain.index[y * f.w + x] != plain.index[y * f.w + x - 1];
      }
   EXPECT_GT(dithered, 3 * nearest);
}

TEST(Fit, AlphaIsCutAtHalfAndTheClearPixelsTakeEntryZero)
{
   // Many colours; alpha from 0 to 255 across the picture.
   Rgba p = Picture(64, 64, [](int x, int y, unsigned char *q) {
      Set(q, 4 * x, 4 * y, (x * y) & 255, 4 * x + 2);
   });
   static FittedPicture f;
   ASSERT_EQ(FitPicture(p.data(), 64, 64, 256, 256, 4, 1, &f), 0);
   EXPECT_EQ(f.colours, 16);
   ExpectSound(f);
   EXPECT_EQ(f.clut[0], 0);
   for (int k = 1; k < 16; k++)
      EXPECT_NE(f.clut[k], 0) << "entry " << k << " is clear";
   for (int y = 0; y < 64; y++)
      for (int x = 0; x < 64; x++)
         EXPECT_EQ(f.index[y * 64 + x] == 0, 4 * x + 2 < 128) << x << ", " << y;

   // Scaled down, a clear pixel's colour does not darken its opaque neighbours.
   Rgba half = Picture(64, 64, [](int x, int, unsigned char *q) {
      if (x < 32)
         Set(q, 0, 0, 0, 0);
      else
         Set(q, 255, 0, 0, 255);
   });
   ASSERT_EQ(FitPicture(half.data(), 64, 64, 32, 32, 8, 1, &f), 0);
   EXPECT_EQ(f.w, 32);
   for (int y = 0; y < 32; y++)
      for (int x = 0; x < 32; x++) {
         unsigned short v = f.value[y * 32 + x];
         if (v != 0) {
            EXPECT_EQ(v, Console(255, 0, 0)) << x << ", " << y;
         }
      }
}

TEST(Fit, WrongSizesAndDepthsAreRefused)
{
   Rgba p = Gradient(8, 8);
   static FittedPicture f;
   struct Case {
      int w, h, maxw, maxh, bits;
   } cases[] = {{0, 8, 256, 256, 8}, {8, -1, 256, 256, 8}, {8, 8, 257, 256, 8}, {8, 8, 256, 0, 8},
                {8, 8, 256, 256, 2}, {8, 8, 256, 256, 24}, {FITMAXPICTURE + 1, 8, 256, 256, 8}};
   for (const Case &c : cases)
      EXPECT_EQ(FitPicture(p.data(), c.w, c.h, c.maxw, c.maxh, c.bits, 1, &f), -1)
         << c.w << " x " << c.h << " to " << c.maxw << " x " << c.maxh << " in " << c.bits;
}

namespace {

// Whether two rectangles of texels or words overlap.
bool Overlaps(int ax, int ay, int aw, int ah, int bx, int by, int bw, int bh)
{
   return ax < bx + bw && bx < ax + aw && ay < by + bh && by < ay + ah;
}

void ExpectPacked(const std::vector<AtlasPiece> &p, int pages, int side)
{
   for (size_t i = 0; i < p.size(); i++) {
      ASSERT_TRUE(p[i].page >= 0 && p[i].page < pages) << "piece " << i;
      ASSERT_TRUE(p[i].x >= 0 && p[i].y >= 0 && p[i].x + p[i].w <= side && p[i].y + p[i].h <= side)
         << "piece " << i << " off its page";
      for (size_t j = 0; j < i; j++)
         ASSERT_FALSE(p[i].page == p[j].page && Overlaps(p[i].x, p[i].y, p[i].w, p[i].h, p[j].x, p[j].y, p[j].w, p[j].h))
            << "pieces " << j << " and " << i;
   }
}

}  // namespace

TEST(Atlas, SmallPicturesShareAPageAndLargeOnesTakeTheirOwn)
{
   // Sixteen 32 x 32 pictures fill a quarter of one page.
   std::vector<AtlasPiece> p(16, AtlasPiece{32, 32, -1, -1, -1});
   EXPECT_EQ(PackAtlas(p.data(), 16, 256), 1);
   ExpectPacked(p, 1, 256);

   struct Case {
      std::vector<std::pair<int, int>> sizes;
      int pages;
   } cases[] = {
      {{{256, 256}, {32, 32}}, 2},
      {{{256, 171}, {256, 85}}, 1},
      {{{200, 200}, {100, 100}, {56, 56}, {128, 50}, {16, 200}}, 2},
      {{{128, 128}, {128, 128}, {128, 128}, {128, 128}, {1, 1}}, 2},
   };
   for (const Case &c : cases) {
      std::vector<AtlasPiece> q;
      for (const auto &s : c.sizes)
         q.push_back({s.first, s.second, -1, -1, -1});
      int pages = PackAtlas(q.data(), (int)q.size(), 256);
      EXPECT_EQ(pages, c.pages) << q.size() << " pieces";
      ExpectPacked(q, pages, 256);
   }
   // Many of every size: all placed, and no more pages than twice their area needs.
   std::vector<AtlasPiece> many;
   long area = 0;
   srand(7);
   for (int i = 0; i < 60; i++) {
      int w = 8 + rand() % 120, h = 8 + rand() % 120;
      many.push_back({w, h, -1, -1, -1});
      area += (long)w * h;
   }
   int pages = PackAtlas(many.data(), (int)many.size(), 256);
   ExpectPacked(many, pages, 256);
   EXPECT_LE(pages, 2 * (area + 65535) / 65536);

   std::vector<AtlasPiece> big = {{257, 10, -1, -1, -1}};
   EXPECT_EQ(PackAtlas(big.data(), 1, 256), -1);
   big = {{0, 10, -1, -1, -1}};
   EXPECT_EQ(PackAtlas(big.data(), 1, 256), -1);
}

TEST(Atlas, TexelsMoveWithTheirPicture)
{
   AtlasPiece p = {32, 16, 0, 64, 32};
   struct Case {
      float in[2], out[2];
   } cases[] = {{{0, 0}, {64, 32}}, {{255, 255}, {95, 47}}, {{127.5f, 0}, {80, 32}}, {{-3, 300}, {64, 47}}};
   for (const Case &c : cases) {
      float out[2];
      AtlasTexel(&p, c.in, out);
      EXPECT_EQ(out[0], c.out[0]) << c.in[0];
      EXPECT_EQ(out[1], c.out[1]) << c.in[1];
   }
}

namespace {

const VramRect framebuffers[2] = {{0, 0, 320, 240}, {0, 240, 320, 240}};

void ExpectPlaced(const std::vector<VramBlock> &b, const VramRect *keep, int nkeep)
{
   for (size_t i = 0; i < b.size(); i++) {
      if (b[i].x < 0)
         continue;
      ASSERT_TRUE(b[i].x + b[i].w <= VRAMW && b[i].y + b[i].h <= VRAMH && b[i].y >= 0) << "block " << i;
      if (b[i].clut) {
         EXPECT_EQ(b[i].x % 16, 0) << "CLUT " << i;
      } else {
         // The page it starts in reaches all of it.
         EXPECT_LE((b[i].x % 64 + b[i].w) * b[i].texels, 256) << "image " << i;
         EXPECT_LE(b[i].y % 256 + b[i].h, 256) << "image " << i;
      }
      for (int k = 0; k < nkeep; k++)
         EXPECT_FALSE(Overlaps(b[i].x, b[i].y, b[i].w, b[i].h, keep[k].x, keep[k].y, keep[k].w, keep[k].h))
            << "block " << i << " over frame buffer " << k;
      for (size_t j = 0; j < i; j++)
         EXPECT_FALSE(b[j].x >= 0 && Overlaps(b[i].x, b[i].y, b[i].w, b[i].h, b[j].x, b[j].y, b[j].w, b[j].h))
            << "blocks " << j << " and " << i;
   }
}

}  // namespace

TEST(Vram, PagesAndCLUTsGoAroundTheFrameBuffersAndEachOther)
{
   std::vector<VramBlock> b = {
      {64, 256, 0, 4, -1, -1},    // a whole 4-bit page
      {16, 1, 1, 0, -1, -1},      // its CLUT
      {128, 171, 0, 2, -1, -1},   // an 8-bit picture of 256 x 171
      {256, 1, 1, 0, -1, -1},     // its CLUT
      {64, 64, 0, 1, -1, -1},     // a 16-bit picture of 64 x 64
      {8, 32, 0, 4, -1, -1},      // a 4-bit picture of 32 x 32
      {16, 1, 1, 0, -1, -1},
   };
   EXPECT_EQ(PlaceInVram(b.data(), (int)b.size(), framebuffers, 2), 0);
   ExpectPlaced(b, framebuffers, 2);
   // The largest first, on the first page clear of the frame buffers; the CLUTs on the bottom row.
   EXPECT_EQ(b[2].x, 320);
   EXPECT_EQ(b[2].y, 0);
   EXPECT_EQ(b[0].x, 448);
   EXPECT_EQ(b[0].y, 0);
   EXPECT_EQ(b[3].y, 511);
   EXPECT_EQ(b[1].y, 511);

   // No frame buffers: the VRAM holds 32 whole 4-bit pages and no more.
   std::vector<VramBlock> full(34, VramBlock{64, 256, 0, 4, -1, -1});
   EXPECT_EQ(PlaceInVram(full.data(), 34, NULL, 0), 2);
   ExpectPlaced(full, NULL, 0);
   EXPECT_EQ(full[33].x, -1);
   EXPECT_EQ(full[33].y, -1);
   // Around the frame buffers, 22 of them.
   std::vector<VramBlock> around(24, VramBlock{64, 256, 0, 4, -1, -1});
   EXPECT_EQ(PlaceInVram(around.data(), 24, framebuffers, 2), 2);
   ExpectPlaced(around, framebuffers, 2);

   // What no page reaches, or VRAM cannot hold, finds no room.
   std::vector<VramBlock> wrong = {{65, 10, 0, 4, -1, -1}, {129, 10, 0, 2, -1, -1}, {10, 257, 0, 1, -1, -1},
                                   {1025, 1, 1, 0, -1, -1}, {10, 10, 0, 3, -1, -1}, {0, 10, 0, 1, -1, -1}};
   EXPECT_EQ(PlaceInVram(wrong.data(), (int)wrong.size(), framebuffers, 2), 6);
   for (const VramBlock &w : wrong)
      EXPECT_EQ(w.x, -1);
}
