// The z-buffered rasteriser's rules: rows and spans, clipping, ties, masks, channels, wrapping and each target depth.
#include <math.h>
#include <gtest/gtest.h>
#include "testenv.h"
#include <allegro/internal/aintern.h>
#include "render/zbpoly3d.h"
#include "render/zbscan.h"

namespace {

struct Zb : public ::testing::Test {
   BITMAP *bmp = nullptr, *zbuf = nullptr;
   void SetUp() override { use(16, 64, 48); }
   void TearDown() override { release(); }
   void use(int depth, int w, int h)
   {
      release();
      TestInitAllegro();
      bmp = create_bitmap_ex(depth, w, h);
      zbuf = zb::create_zbuffer(w, h);
      clear_to_color(bmp, 0);
      clear_bitmap(zbuf);
   }
   void release()
   {
      if (bmp)
         destroy_bitmap(bmp);
      zb::destroy_zbuffer(zbuf);
      bmp = zbuf = nullptr;
   }
   float depth(int x, int y) { return ((float *)zbuf->line[y])[x]; }
   // Columns [first, last] of the pixels set on row y, or first = -1 for none.
   void row_span(int y, int *first, int *last)
   {
      *first = *last = -1;
      for (int x = 0; x < bmp->w; x++)
         if (getpixel(bmp, x, y)) {
            if (*first < 0)
               *first = x;
            *last = x;
         }
   }
};

V3D_f vert(float x, float y, float z = 4.0f, int c = 0xFFFF, float u = 0, float v = 0)
{
   V3D_f p;
   p.x = x; p.y = y; p.z = z; p.u = u; p.v = v; p.c = c;
   return p;
}

void quad(BITMAP *zbuf, BITMAP *bmp, int type, BITMAP *tex, V3D_f a, V3D_f b, V3D_f c, V3D_f d)
{
   zb::zb_quad3d_f(zbuf, bmp, type, tex, &a, &b, &c, &d);
}

TEST_F(Zb, TriangleRowsRoundHalfDownAndShortEdgeIsHorizontal)
{
   V3D_f a = vert(10, 10.2f), b = vert(50, 10.4f), c = vert(30, 20.5f);
   zb::zb_triangle3d_f(zbuf, bmp, POLYTYPE_FLAT, NULL, &a, &b, &c);
   for (int y = 0; y < 48; y++) {
      int f, l;
      row_span(y, &f, &l);
      EXPECT_EQ(f >= 0, y >= 10 && y <= 20) << "row " << y;
   }
}

TEST_F(Zb, SpanFromHalfToHalfFillsLeftInclusiveRightExclusive)
{
   quad(zbuf, bmp, POLYTYPE_FLAT, NULL, vert(5.5f, 2), vert(9.5f, 2), vert(9.5f, 12), vert(5.5f, 12));
   for (int y = 2; y < 12; y++) {
      int f, l;
      row_span(y, &f, &l);
      EXPECT_EQ(f, 5) << "row " << y;
      EXPECT_EQ(l, 8) << "row " << y;
   }
}

TEST_F(Zb, EqualDepthKeepsTheFirstPolygonAndNearerWins)
{
   V3D_f a = vert(4, 4, 5.0f, 0x1111), b = vert(40, 6, 5.0f, 0x1111), c = vert(20, 40, 5.0f, 0x1111);
   zb::zb_triangle3d_f(zbuf, bmp, POLYTYPE_FLAT, NULL, &a, &b, &c);
   a.c = 0x2222;
   zb::zb_triangle3d_f(zbuf, bmp, POLYTYPE_FLAT, NULL, &a, &b, &c);
   EXPECT_EQ(getpixel(bmp, 20, 15), 0x1111);
   a.z = b.z = c.z = 9.0f;   // farther
   a.c = 0x3333;
   zb::zb_triangle3d_f(zbuf, bmp, POLYTYPE_FLAT, NULL, &a, &b, &c);
   EXPECT_EQ(getpixel(bmp, 20, 15), 0x1111);
   a.z = b.z = c.z = 4.0f;   // nearer
   a.c = 0x4444;
   zb::zb_triangle3d_f(zbuf, bmp, POLYTYPE_FLAT, NULL, &a, &b, &c);
   EXPECT_EQ(getpixel(bmp, 20, 15), 0x4444);
   EXPECT_FLOAT_EQ(depth(20, 15), 0.25f);
}

// The same tie on the paths that fill a pixel at a time rather than four
// (every pixel of a 24-bit target, and spans under four pixels at the end of
// a row, where there is no room for a group of four) and on spans under four
// pixels drawn as one masked group. Every covered pixel keeps the first
// polygon, wide or narrow.
TEST_F(Zb, EqualDepthKeepsTheFirstPolygonPixelByPixelToo)
{
   struct Case {
      const char *name;
      int depth, type;
      float left, width;   // of the triangle's top edge, in pixels
   } cases[] = {
      {"24-bit flat", 24, POLYTYPE_FLAT, 10, 30},
      {"24-bit atex", 24, POLYTYPE_ATEX, 10, 30},
      {"16-bit atex, spans under 4 pixels at the row's end", 16, POLYTYPE_ATEX, 61, 3},
      {"16-bit flat, spans under 4 pixels at the row's end", 16, POLYTYPE_FLAT, 61, 3},
      {"16-bit atex, spans under 4 pixels as a group", 16, POLYTYPE_ATEX, 10, 3},
   };
   for (const Case &c : cases) {
      SCOPED_TRACE(c.name);
      use(c.depth, 64, 48);
      BITMAP *tex[2] = {create_bitmap_ex(c.depth, 16, 16), create_bitmap_ex(c.depth, 16, 16)};
      int colour[2] = {makecol_depth(c.depth, 200, 40, 10), makecol_depth(c.depth, 10, 40, 200)};
      for (int k = 0; k < 2; k++) {
         clear_to_color(tex[k], colour[k]);
         V3D_f a = vert(c.left, 4, 5.0f, colour[k], 0, 0), b = vert(c.left + c.width, 4, 5.0f, colour[k], 15, 0),
               d = vert(c.left + c.width / 2, 40, 5.0f, colour[k], 8, 15);
         zb::zb_triangle3d_f(zbuf, bmp, c.type, tex[k], &a, &b, &d);
      }
      int covered = 0;
      for (int y = 0; y < 48; y++)
         for (int x = 0; x < 64; x++) {
            int p = getpixel(bmp, x, y);
            if (p == 0)
               continue;
            covered++;
            EXPECT_EQ(p, colour[0]) << "pixel " << x << ", " << y;
         }
      EXPECT_GT(covered, 30);
      destroy_bitmap(tex[0]);
      destroy_bitmap(tex[1]);
   }
}

// Types 1 (gcol) and 2 (grgb) on 16 bits step red, green and blue apart, so
// a red-to-blue span never leaks into green.
TEST_F(Zb, GcolOn16BitsInterpolatesChannelsSeparately)
{
   int red = makecol16(255, 0, 0), blue = makecol16(0, 0, 255);
   quad(zbuf, bmp, POLYTYPE_GCOL, NULL, vert(0, 0, 4, red), vert(64, 0, 4, blue), vert(64, 8, 4, blue), vert(0, 8, 4, red));
   int lastr = 256, lastb = -1;
   for (int x = 0; x < 64; x++) {
      int c = getpixel(bmp, x, 4);
      EXPECT_EQ(getg16(c), 0) << x;
      EXPECT_LE(getr16(c), lastr) << x;
      EXPECT_GE(getb16(c), lastb) << x;
      lastr = getr16(c);
      lastb = getb16(c);
   }
   EXPECT_GT(getr16(getpixel(bmp, 32, 4)), 100);
   EXPECT_GT(getb16(getpixel(bmp, 32, 4)), 100);
   // Type 2 takes channels from bits 16..23, 8..15 and 0..7 of c instead.
   clear_bitmap(zbuf);
   quad(zbuf, bmp, POLYTYPE_GRGB, NULL, vert(0, 0, 4, 0xFF0000), vert(64, 0, 4, 0x0000FF), vert(64, 8, 4, 0x0000FF), vert(0, 8, 4, 0xFF0000));
   EXPECT_EQ(getpixel(bmp, 0, 4), red);
   EXPECT_EQ(getg16(getpixel(bmp, 32, 4)), 0);
}

// One span a row, between the first two edges in the order they joined: a
// polygon with a notch in its top draws only the part left of the notch on
// the rows the notch cuts, and the whole width below it.
TEST_F(Zb, NotchedPolygonDrawsTheFirstSpanOfEachRow)
{
   V3D_f v[5] = { vert(5, 5), vert(20, 30), vert(35, 5), vert(35, 40), vert(5, 40) };
   V3D_f *p[5] = { &v[0], &v[1], &v[2], &v[3], &v[4] };
   zb::zb_polygon3d_f(zbuf, bmp, POLYTYPE_FLAT, NULL, 5, p);
   for (int y = 0; y < 48; y++) {
      int f, l;
      row_span(y, &f, &l);
      // The notch's left side is at 5 + 15 (y - 5) / 25 on row y; on row 5
      // the span left of it has no width.
      if (y <= 5 || y >= 40) {
         EXPECT_EQ(f, -1) << "row " << y;
         continue;
      }
      EXPECT_EQ(f, 5) << "row " << y;
      if (y < 30) {
         int right = (int)(5 + 15.0 * (y - 5) / 25 + 0.5) - 1;
         EXPECT_NEAR(l, right, 1) << "row " << y;
         EXPECT_LT(l, 20) << "row " << y;
      }
      else
         EXPECT_EQ(l, 34) << "row " << y;
   }
}

// A polygon starting above the clip top draws from the clip top with every
// value as if drawn from its real top; wholly above, it draws nothing.
TEST_F(Zb, PolygonAboveClipTopStartsAtClipTopWithAdvancedValues)
{
   BITMAP *tex = create_bitmap_ex(16, 8, 8);
   for (int y = 0; y < 8; y++)
      for (int x = 0; x < 8; x++)
         putpixel(tex, x, y, 1 + x + 8 * y);
   V3D_f a = vert(3, 1.3f, 2.0f, makecol16(255, 0, 0), 0, 0), b = vert(60, 4, 6.0f, makecol16(0, 255, 0), 14, 3),
         c = vert(20, 46, 3.0f, makecol16(0, 0, 255), 5, 21);
   for (int type : { POLYTYPE_GCOL, POLYTYPE_ATEX }) {
      BITMAP *full = create_bitmap_ex(16, 64, 48);
      BITMAP *fullz = zb::create_zbuffer(64, 48);
      clear_to_color(full, 0);
      clear_bitmap(fullz);
      zb::zb_triangle3d_f(fullz, full, type, tex, &a, &b, &c);
      clear_to_color(bmp, 0);
      clear_bitmap(zbuf);
      set_clip_rect(bmp, 0, 17, 63, 47);
      zb::zb_triangle3d_f(zbuf, bmp, type, tex, &a, &b, &c);
      set_clip_rect(bmp, 0, 0, 63, 47);
      int drawn = 0;
      for (int y = 0; y < 48; y++)
         for (int x = 0; x < 64; x++) {
            if (y < 17) {
               EXPECT_EQ(getpixel(bmp, x, y), 0);
               continue;
            }
            ASSERT_EQ(getpixel(bmp, x, y), getpixel(full, x, y)) << "type " << type << " at " << x << "," << y;
            EXPECT_NEAR(depth(x, y), ((float *)fullz->line[y])[x], 1e-5f);
            drawn += getpixel(bmp, x, y) != 0;
         }
      EXPECT_GT(drawn, 300);
      destroy_bitmap(full);
      zb::destroy_zbuffer(fullz);
   }
   // Wholly above the clip top, and wholly below the clip bottom.
   clear_to_color(bmp, 0);
   clear_bitmap(zbuf);
   set_clip_rect(bmp, 0, 30, 63, 40);
   V3D_f p = vert(5, 2), q = vert(50, 10), r = vert(20, 29.4f);
   zb::zb_triangle3d_f(zbuf, bmp, POLYTYPE_FLAT, NULL, &p, &q, &r);
   V3D_f s = vert(5, 40.6f), t = vert(50, 44), u = vert(20, 47);
   zb::zb_triangle3d_f(zbuf, bmp, POLYTYPE_FLAT, NULL, &s, &t, &u);
   set_clip_rect(bmp, 0, 0, 63, 47);
   for (int y = 0; y < 48; y++) {
      int f, l;
      row_span(y, &f, &l);
      EXPECT_EQ(f, -1) << "row " << y;
   }
   destroy_bitmap(tex);
}

// The mask colour writes neither pixel nor depth, so a polygon behind drawn
// later still shows through.
TEST_F(Zb, MaskedTexelsLeaveDepthUntouched)
{
   BITMAP *tex = create_bitmap_ex(16, 8, 8);
   for (int y = 0; y < 8; y++)
      for (int x = 0; x < 8; x++)
         putpixel(tex, x, y, x < 4 ? 0xF81F : 0x07E0);
   // Near: texel column = pixel column / 4 over 32 pixels.
   quad(zbuf, bmp, POLYTYPE_ATEX_MASK, tex, vert(0, 0, 2, 0, 0, 0), vert(32, 0, 2, 0, 8, 0), vert(32, 16, 2, 0, 8, 8), vert(0, 16, 2, 0, 0, 8));
   EXPECT_EQ(getpixel(bmp, 5, 8), 0);
   EXPECT_EQ(depth(5, 8), 0.0f);
   EXPECT_EQ(getpixel(bmp, 20, 8), 0x07E0);
   EXPECT_FLOAT_EQ(depth(20, 8), 0.5f);
   quad(zbuf, bmp, POLYTYPE_FLAT, NULL, vert(0, 0, 8, 0x001F), vert(32, 0, 8), vert(32, 16, 8), vert(0, 16, 8));
   EXPECT_EQ(getpixel(bmp, 5, 8), 0x001F);
   EXPECT_FLOAT_EQ(depth(5, 8), 0.125f);
   EXPECT_EQ(getpixel(bmp, 20, 8), 0x07E0);
   destroy_bitmap(tex);
}

// Coordinates past the texture wrap by the masks, in u and in v.
TEST_F(Zb, TextureCoordinatesWrapByMasks)
{
   BITMAP *tex = create_bitmap_ex(16, 8, 4);
   for (int y = 0; y < 4; y++)
      for (int x = 0; x < 8; x++)
         putpixel(tex, x, y, 1 + x + 16 * y);
   // One texel per pixel: u runs 0..40 over 40 pixels, v 0..12 over 12 rows.
   quad(zbuf, bmp, POLYTYPE_ATEX, tex, vert(0, 0, 4, 0, 0, 0), vert(40, 0, 4, 0, 40, 0), vert(40, 12, 4, 0, 40, 12), vert(0, 12, 4, 0, 0, 12));
   for (int y = 0; y < 12; y++)
      for (int x = 0; x < 40; x++)
         EXPECT_EQ(getpixel(bmp, x, y), 1 + (x % 8) + 16 * (y % 4)) << x << "," << y;
   destroy_bitmap(tex);
}

// A perspective type over a span of constant depth takes the affine filler,
// and agrees with the affine type there (sizes chosen so that no texel centre
// lies on a texel boundary, where the two roundings may part).
TEST_F(Zb, PerspectiveAtConstantDepthMatchesAffine)
{
   BITMAP *tex = create_bitmap_ex(16, 8, 8);
   for (int y = 0; y < 8; y++)
      for (int x = 0; x < 8; x++)
         putpixel(tex, x, y, 1 + x + 8 * y);
   BITMAP *affine = create_bitmap_ex(16, 64, 48);
   clear_to_color(affine, 0);
   quad(zbuf, affine, POLYTYPE_ATEX, tex, vert(0, 0, 3, 0, 0, 0), vert(28, 0, 3, 0, 8, 0), vert(28, 30, 3, 0, 8, 8), vert(0, 30, 3, 0, 0, 8));
   clear_bitmap(zbuf);
   quad(zbuf, bmp, POLYTYPE_PTEX, tex, vert(0, 0, 3, 0, 0, 0), vert(28, 0, 3, 0, 8, 0), vert(28, 30, 3, 0, 8, 8), vert(0, 30, 3, 0, 0, 8));
   int textured = 0;
   for (int y = 0; y < 32; y++)
      for (int x = 0; x < 32; x++) {
         textured += getpixel(bmp, x, y) != 0;
         ASSERT_EQ(getpixel(bmp, x, y), getpixel(affine, x, y)) << x << "," << y;
      }
   EXPECT_EQ(textured, 28 * 30);
   // With depth varying, the perspective texels still come from the texture.
   clear_bitmap(zbuf);
   quad(zbuf, bmp, POLYTYPE_PTEX_MASK, tex, vert(0, 0, 2, 0, 0, 0), vert(32, 0, 9, 0, 8, 0), vert(32, 32, 9, 0, 8, 8), vert(0, 32, 2, 0, 0, 8));
   for (int y = 0; y < 32; y++)
      for (int x = 0; x < 32; x++) {
         int c = getpixel(bmp, x, y);
         EXPECT_TRUE(c >= 1 && c <= 64) << x << "," << y;
      }
   destroy_bitmap(affine);
   destroy_bitmap(tex);
}

// Lit texels are the library's blend of texel and blender colour at the
// light level col >> 16, whichever blender is set.
TEST_F(Zb, LitTexelsBlendAtTheLightLevel)
{
   BITMAP *tex = create_bitmap_ex(16, 8, 8);
   for (int y = 0; y < 8; y++)
      for (int x = 0; x < 8; x++)
         putpixel(tex, x, y, makecol16(x * 32, 255 - y * 32, 128));
   for (void (*set)(int, int, int, int) : { set_trans_blender, set_add_blender, set_multiply_blender }) {
      set(40, 80, 120, 0);
      clear_bitmap(zbuf);
      quad(zbuf, bmp, POLYTYPE_ATEX_LIT, tex, vert(0, 0, 4, 100, 0, 0), vert(16, 0, 4, 100, 8, 0), vert(16, 16, 4, 100, 8, 8), vert(0, 16, 4, 100, 0, 8));
      for (int y = 0; y < 16; y++)
         for (int x = 0; x < 16; x++) {
            int texel = getpixel(tex, ((x + 1) / 2) & 7, ((y + 1) / 2) & 7);   // texel centres: u = 0.5 + x / 2
            ASSERT_EQ(getpixel(bmp, x, y), (int)_blender_func16(texel, _blender_col_16, 100)) << x << "," << y;
         }
   }
   set_trans_blender(40, 80, 120, 0);
   destroy_bitmap(tex);
}

// A type's set-up is kept from one polygon to the next: whatever it was
// worked out from may change in between, and the next polygon is drawn as
// one of a type never drawn before would be. The reference is the console's
// drawing, opaque and without a mask, which draws the same through a set-up
// of its own.
TEST_F(Zb, KeptTypeSetUpFollowsTheClipTheTargetAndTheTexture)
{
   BITMAP *small = create_bitmap_ex(16, 4, 4), *other = create_bitmap_ex(16, 64, 48), *want = create_bitmap_ex(16, 64, 48);
   BITMAP *texa = create_bitmap_ex(16, 8, 8), *texb = create_bitmap_ex(16, 16, 4);
   for (int y = 0; y < 8; y++)
      for (int x = 0; x < 16; x++) {
         putpixel(texa, x, y, makecol16(x * 32, y * 32, 64));
         putpixel(texb, x, y, makecol16(255 - x * 16, 40, y * 60));
      }
   struct Change {
      const char *what;
      void (*apply)(BITMAP **target, BITMAP **tex, BITMAP *other, BITMAP *texb);
   } changes[] = {
      {"clip rectangle", [](BITMAP **t, BITMAP **, BITMAP *, BITMAP *) { set_clip_rect(*t, 10, 5, 40, 30); }},
      {"no clipping", [](BITMAP **t, BITMAP **, BITMAP *, BITMAP *) { set_clip_state(*t, 0); }},
      {"another target", [](BITMAP **t, BITMAP **, BITMAP *o, BITMAP *) { *t = o; }},
      {"another texture", [](BITMAP **, BITMAP **x, BITMAP *, BITMAP *b) { *x = b; }},
   };
   V3D_f a = vert(-5, 2, 3, makecol16(200, 100, 50), 0, 0), b = vert(60, 8, 5, makecol16(20, 250, 90), 15, 1),
         c = vert(30, 44, 8, makecol16(90, 10, 240), 3, 7);
   V3D_f *v[3] = {&a, &b, &c};
   for (int type : {POLYTYPE_FLAT, POLYTYPE_GCOL, POLYTYPE_ATEX})
      for (const Change &ch : changes) {
         SCOPED_TRACE(std::string(ch.what) + " type " + std::to_string(type));
         BITMAP *target = bmp, *tex = texa;
         set_clip_state(bmp, 1);
         set_clip_rect(bmp, 0, 0, 63, 47);
         zb::zb_polygon3d_f(zbuf, small, type, tex, 3, v);   // the set-up kept for a bitmap of another size
         zb::zb_polygon3d_f(zbuf, target, type, tex, 3, v);
         ch.apply(&target, &tex, other, texb);
         clear_to_color(target, 0);
         clear_bitmap(zbuf);
         zb::zb_polygon3d_f(zbuf, target, type, tex, 3, v);
         blit(target, want, 0, 0, 0, 0, 64, 48);
         clear_to_color(target, 0);
         clear_bitmap(zbuf);
         zb::zb_polygon3d_ex_f(zbuf, target, type, tex, NULL, zb::ZB_OPAQUE, 3, v);
         int wrong = 0;
         for (int y = 0; y < 48; y++)
            for (int x = 0; x < 64; x++)
               wrong += getpixel(want, x, y) != getpixel(target, x, y);
         EXPECT_EQ(wrong, 0);
         set_clip_state(bmp, 1);
         set_clip_rect(bmp, 0, 0, 63, 47);
      }
   destroy_bitmap(small);
   destroy_bitmap(other);
   destroy_bitmap(want);
   destroy_bitmap(texa);
   destroy_bitmap(texb);
}

// A clip rectangle with nothing inside it (left past right, or top past
// bottom) draws nothing, and the type's set-up kept from it does not outlast
// it: the next polygon inside a real one is drawn in full.
TEST_F(Zb, AnEmptyClipRectangleDrawsNothingAndTheNextOneDraws)
{
   BITMAP *tex = create_bitmap_ex(16, 8, 8), *want = create_bitmap_ex(16, 64, 48);
   clear_to_color(tex, makecol16(200, 40, 90));
   V3D_f a = vert(2, 2, 3, makecol16(200, 100, 50), 0, 0), b = vert(60, 8, 5, makecol16(20, 250, 90), 7, 1),
         c = vert(30, 44, 8, makecol16(90, 10, 240), 3, 7);
   V3D_f *v[3] = {&a, &b, &c};
   const int empty[2][4] = {{40, 5, 10, 30}, {10, 30, 40, 5}};   // x1, y1, x2, y2
   for (int type : {POLYTYPE_FLAT, POLYTYPE_GCOL, POLYTYPE_ATEX})
      for (const auto &e : empty) {
         SCOPED_TRACE("type " + std::to_string(type) + " clip " + std::to_string(e[0]) + "," + std::to_string(e[1]));
         clear_to_color(bmp, 0);
         clear_bitmap(zbuf);
         set_clip_rect(bmp, 0, 0, 63, 47);
         zb::zb_polygon3d_ex_f(zbuf, bmp, type, tex, NULL, zb::ZB_OPAQUE, 3, v);
         blit(bmp, want, 0, 0, 0, 0, 64, 48);
         clear_to_color(bmp, 0);
         clear_bitmap(zbuf);
         set_clip_rect(bmp, e[0], e[1], e[2], e[3]);
         zb::zb_polygon3d_f(zbuf, bmp, type, tex, 3, v);
         int drawn = 0;
         for (int y = 0; y < 48; y++)
            for (int x = 0; x < 64; x++)
               drawn += getpixel(bmp, x, y) != 0;
         EXPECT_EQ(drawn, 0);
         set_clip_rect(bmp, 0, 0, 63, 47);
         zb::zb_polygon3d_f(zbuf, bmp, type, tex, 3, v);
         int wrong = 0;
         for (int y = 0; y < 48; y++)
            for (int x = 0; x < 64; x++)
               wrong += getpixel(want, x, y) != getpixel(bmp, x, y);
         EXPECT_EQ(wrong, 0);
      }
   destroy_bitmap(tex);
   destroy_bitmap(want);
}

// The library's translucency blender, which the lit types work out in line
// when it is the one set, one pixel and four at a time: every texel and
// level against the library's own function on 15 and 16 bits, and many on
// 24 and 32.
TEST(ZbLit, TranslucencyWorkedOutInLineIsTheLibrarysToTheBit)
{
   TestInitAllegro();
   namespace s = zb::scan;
   int wrong = 0;
   for (unsigned y : { 0x0000u, 0xFFFFu, 0x5AA5u, 0x8410u })
      for (int level = 0; level < 256 && wrong < 5; level++)
         for (unsigned x = 0; x < 65536 && wrong < 5; x += 4) {
            __m128i t = _mm_setr_epi16((short)x, (short)(x + 1), (short)(x + 2), (short)(x + 3), 0, 0, 0, 0);
            __m128i lv = _mm_setr_epi32(level, (level + 85) & 255, (level + 170) & 255, 255 - level);
            alignas(16) unsigned short four16[8], four15[8];
            _mm_store_si128((__m128i *)four16, s::Depth16::trans4(_mm_set1_epi32((int)s::Depth16::spread(y)), lv, t));
            _mm_store_si128((__m128i *)four15, s::Depth15::trans4(_mm_set1_epi32((int)s::Depth15::spread(y & 0x7FFF)), lv, t));
            int lvs[4] = { level, (level + 85) & 255, (level + 170) & 255, 255 - level };
            for (int k = 0; k < 4; k++) {
               unsigned want16 = (unsigned)_blender_trans16(x + k, y, lvs[k]), want15 = (unsigned)_blender_trans15(x + k, y & 0x7FFF, lvs[k]);
               if (four16[k] != want16 || (unsigned)s::Depth16::trans(s::Depth16::spread(y), lvs[k], x + k) != want16 ||
                   four15[k] != want15 || (unsigned)s::Depth15::trans(s::Depth15::spread(y & 0x7FFF), lvs[k], x + k) != want15) {
                  ADD_FAILURE() << "texel " << x + k << " colour " << y << " level " << lvs[k];
                  wrong++;
               }
            }
         }
   unsigned seed = 5;
   auto next = [&seed]() { seed = seed * 1103515245u + 12345u; return seed >> 8; };
   for (int i = 0; i < 200000 && wrong < 5; i++) {
      unsigned x[4], y = i < 4 ? (i & 1 ? 0xFFFFFF : 0) : next() & 0xFFFFFF;
      int lv[4];
      for (int k = 0; k < 4; k++) {
         x[k] = i < 4 ? (i & 2 ? 0xFFFFFF : 0) : next() & 0xFFFFFF;
         lv[k] = k == 0 ? 0 : k == 1 ? 255 : (int)(next() & 255);
      }
      alignas(16) unsigned four[4];
      _mm_store_si128((__m128i *)four, s::Depth32::trans4(_mm_set1_epi32((int)y), _mm_loadu_si128((const __m128i *)lv),
                                                          _mm_loadu_si128((const __m128i *)x)));
      for (int k = 0; k < 4; k++) {
         unsigned want = (unsigned)_blender_trans24(x[k], y, lv[k]);
         if (four[k] != want || (unsigned)s::trans24(y, lv[k], (int)x[k]) != want) {
            ADD_FAILURE() << "24-bit texel " << x[k] << " colour " << y << " level " << lv[k];
            wrong++;
         }
      }
   }
}

// The library's translucency blender called through a function of our own
// (the same blend, but not the library's pointer, so it cannot be worked out
// in line).
unsigned long called_trans15(unsigned long x, unsigned long y, unsigned long n) { return _blender_trans15(x, y, n); }
unsigned long called_trans16(unsigned long x, unsigned long y, unsigned long n) { return _blender_trans16(x, y, n); }
unsigned long called_trans24(unsigned long x, unsigned long y, unsigned long n) { return _blender_trans24(x, y, n); }

// Every lit type on every true-colour depth draws the same picture with the
// blender worked out in line, four pixels at a time, as with it called for
// each pixel: light levels differing at the corners, depth varying.
TEST_F(Zb, LitTypesDrawTheSameWithTheBlenderInLineOrCalled)
{
   for (int d : { 15, 16, 24, 32 }) {
      use(d, 64, 48);
      BITMAP *tex = create_bitmap_ex(d, 16, 16), *called = create_bitmap_ex(d, 64, 48);
      BITMAP *calledz = zb::create_zbuffer(64, 48);
      for (int y = 0; y < 16; y++)
         for (int x = 0; x < 16; x++)
            putpixel(tex, x, y, (x + y) % 5 ? makecol_depth(d, x * 16, 255 - y * 16, (x * y * 7) & 255) : zb::scan::Depth32::MASKCOL);
      for (int type : { POLYTYPE_ATEX_LIT, POLYTYPE_PTEX_LIT, POLYTYPE_ATEX_MASK_LIT, POLYTYPE_PTEX_MASK_LIT }) {
         SCOPED_TRACE(testing::Message() << "depth " << d << " type " << type);
         V3D_f a = vert(2, 1.5f, 2, 10, 0, 0), b = vert(61.3f, 6, 7, 250, 37, 3), c = vert(20, 46, 3.5f, 140, 9, 29),
               e = vert(3, 40, 5, 0, -4, 21);
         V3D_f *v[4] = { &a, &b, &c, &e };
         set_trans_blender(40, 80, 120, 0);
         clear_to_color(bmp, 0);
         clear_bitmap(zbuf);
         zb::zb_polygon3d_f(zbuf, bmp, type, tex, 4, v);
         set_blender_mode(called_trans15, called_trans16, called_trans24, 40, 80, 120, 0);
         clear_to_color(called, 0);
         clear_bitmap(calledz);
         zb::zb_polygon3d_f(calledz, called, type, tex, 4, v);
         int lit = 0;
         for (int y = 0; y < 48; y++)
            for (int x = 0; x < 64; x++) {
               ASSERT_EQ(getpixel(bmp, x, y), getpixel(called, x, y)) << x << "," << y;
               lit += getpixel(bmp, x, y) != 0;
            }
         EXPECT_GT(lit, 1000);
      }
      set_trans_blender(40, 80, 120, 0);
      destroy_bitmap(tex);
      destroy_bitmap(called);
      zb::destroy_zbuffer(calledz);
   }
}

// The perspective types divide four pixels at a time on 32-bit targets and
// one at a time on 24-bit ones; z, u/z and v/z accumulate one pixel after
// another in both, so they fetch the same texels and store the same depths,
// to the bit.
TEST_F(Zb, PerspectiveTexelsAreTheSameFourWideAsOneByOne)
{
   BITMAP *tex[2] = { create_bitmap_ex(24, 32, 16), create_bitmap_ex(32, 32, 16) };
   for (int k = 0; k < 2; k++)
      for (int y = 0; y < 16; y++)
         for (int x = 0; x < 32; x++)
            putpixel(tex[k], x, y, (x * 3 + y) % 7 ? (x * 0x070503 + y * 0x0B0D11) & 0xFFFFFF : 0xFF00FF);
   BITMAP *bmp24 = create_bitmap_ex(24, 64, 48), *bmp32 = create_bitmap_ex(32, 64, 48);
   BITMAP *z24 = zb::create_zbuffer(64, 48), *z32 = zb::create_zbuffer(64, 48);
   set_trans_blender(40, 80, 120, 0);
   unsigned seed = 31;
   auto next = [&seed](float lo, float hi) {
      seed = seed * 1103515245u + 12345u;
      return lo + (hi - lo) * ((seed >> 8) & 0xFFFF) / 65536.0f;
   };
   for (int i = 0; i < 40; i++) {
      int n = 3 + i % 2;
      V3D_f p[4];
      V3D_f *v[4];
      for (int k = 0; k < n; k++) {
         // Corners round the centre in order, so the polygon is convex.
         float ang = (k + next(0, 0.6f)) * 2 * (float)M_PI / n, r = next(8, 40);
         p[k] = vert(32 + r * cosf(ang), 24 + r * sinf(ang), next(1.5f, 12), (int)next(0, 255), next(-20, 60), next(-20, 40));
         v[k] = &p[k];
      }
      for (int type : { POLYTYPE_PTEX, POLYTYPE_PTEX_MASK, POLYTYPE_PTEX_LIT, POLYTYPE_PTEX_MASK_LIT }) {
         clear_to_color(bmp24, 0);
         clear_to_color(bmp32, 0);
         clear_bitmap(z24);
         clear_bitmap(z32);
         zb::zb_polygon3d_f(z24, bmp24, type, tex[0], n, v);
         zb::zb_polygon3d_f(z32, bmp32, type, tex[1], n, v);
         for (int y = 0; y < 48; y++)
            for (int x = 0; x < 64; x++) {
               ASSERT_EQ(getpixel(bmp24, x, y), getpixel(bmp32, x, y)) << "polygon " << i << " type " << type << " at " << x << "," << y;
               ASSERT_EQ(((float *)z24->line[y])[x], ((float *)z32->line[y])[x]) << "polygon " << i << " type " << type;
            }
      }
   }
   destroy_bitmap(tex[0]);
   destroy_bitmap(tex[1]);
   destroy_bitmap(bmp24);
   destroy_bitmap(bmp32);
   zb::destroy_zbuffer(z24);
   zb::destroy_zbuffer(z32);
}

// The polygon code built for AVX, for AVX2 (sixteen-pixel groups on 16-bit
// targets, for polygons wide enough) and the plain x86-64 build draw the
// same pixels and depths, to the bit: every type and the console's drawing,
// on every depth, over polygons of 3 to 6 corners partly outside the target,
// narrow and wide.
TEST_F(Zb, EveryBuildOfThePolygonCodeDrawsTheSame)
{
   if (!zb::zb_avx_built())
      GTEST_SKIP() << "this build has no AVX copies";
   if (!__builtin_cpu_supports("avx"))
      GTEST_SKIP() << "no AVX here";
   int builds = __builtin_cpu_supports("avx2") ? 3 : 2;
   set_trans_blender(40, 80, 120, 0);
   PALETTE pal;
   for (int i = 0; i < 256; i++)
      pal[i].r = pal[i].g = pal[i].b = i / 4;
   select_palette(pal);
   RGB_MAP table;
   create_rgb_table(&table, pal, NULL);
   COLOR_MAP light;
   create_light_table(&light, pal, 0, 0, 0, NULL);
   RGB_MAP *savedrgb = rgb_map;
   COLOR_MAP *savedlight = color_map;
   rgb_map = &table;
   color_map = &light;
   unsigned char mask[32 * 16];
   for (int i = 0; i < 32 * 16; i++)
      mask[i] = (i * 7) % 5 == 0 ? zb::ZB_TEXEL_CLEAR : i % 3 == 0 ? zb::ZB_TEXEL_STP : 0;
   unsigned seed = 77;
   auto next = [&seed](float lo, float hi) {
      seed = seed * 1103515245u + 12345u;
      return lo + (hi - lo) * ((seed >> 8) & 0xFFFF) / 65536.0f;
   };
   for (int d : { 8, 15, 16, 24, 32 }) {
      BITMAP *tex = create_bitmap_ex(d, 32, 16), *out[3], *outz[3];
      for (int y = 0; y < 16; y++)
         for (int x = 0; x < 32; x++)
            putpixel(tex, x, y, (x + 2 * y) % 9 ? makecol_depth(d, x * 8, y * 16, (x * y) & 255) : zb::scan::Depth16::MASKCOL);
      for (int k = 0; k < 3; k++) {
         out[k] = create_bitmap_ex(d, 64, 48);
         outz[k] = zb::create_zbuffer(64, 48);
      }
      // Every plain type, then each console type at every rate, masked and not.
      struct Mode { int type, blend; bool masked; };
      std::vector<Mode> modes;
      for (int type = 0; type < ZB_NUM_POLYTYPES; type++)
         modes.push_back({ type, -2, false });
      for (int type : { POLYTYPE_FLAT, POLYTYPE_GCOL, POLYTYPE_GRGB, POLYTYPE_ATEX })
         for (int blend = zb::ZB_OPAQUE; blend <= zb::ZB_BLEND_QUARTER; blend++)
            for (bool masked : { false, true })
               modes.push_back({ type, blend, masked });
      for (int i = 0; i < 12; i++) {
         int n = 3 + i % 4;
         V3D_f p[6];
         V3D_f *v[6];
         float cx = next(-10, 74), cy = next(-10, 58);
         for (int k = 0; k < n; k++) {
            float ang = (k + next(0, 0.6f)) * 2 * (float)M_PI / n, r = next(6, 40);
            p[k] = vert(cx + r * cosf(ang), cy + r * sinf(ang), next(1.5f, 12), 0, next(-20, 60), next(-20, 40));
            p[k].c = d == 8 ? (int)next(0, 255) : makecol_depth(d, (int)next(0, 255), (int)next(0, 255), (int)next(0, 255));
            v[k] = &p[k];
         }
         for (const Mode &m : modes) {
            if (m.type >= POLYTYPE_ATEX_LIT)
               for (int k = 0; k < n; k++)
                  p[k].c = (int)next(0, 255);   // light levels
            for (int k = 0; k < builds; k++) {
               zb::zb_use_avx = k;
               clear_to_color(out[k], makecol_depth(d, 30, 60, 90));
               clear_bitmap(outz[k]);
               if (m.blend == -2)
                  zb::zb_polygon3d_f(outz[k], out[k], m.type, tex, n, v);
               else
                  zb::zb_polygon3d_ex_f(outz[k], out[k], m.type, tex, m.masked ? mask : NULL, m.blend, n, v);
            }
            for (int k = 1; k < builds; k++)
               for (int y = 0; y < 48; y++)
                  for (int x = 0; x < 64; x++) {
                     ASSERT_EQ(getpixel(out[0], x, y), getpixel(out[k], x, y)) << "build " << k << " depth " << d << " type "
                        << m.type << " blend " << m.blend << " polygon " << i << " at " << x << "," << y;
                     ASSERT_EQ(((float *)outz[0]->line[y])[x], ((float *)outz[k]->line[y])[x])
                        << "build " << k << " depth " << d << " type " << m.type;
                  }
         }
      }
      destroy_bitmap(tex);
      for (int k = 0; k < 3; k++) {
         destroy_bitmap(out[k]);
         zb::destroy_zbuffer(outz[k]);
      }
   }
   zb::zb_use_avx = -1;
   rgb_map = savedrgb;
   color_map = savedlight;
   unselect_palette();
}

// Each target depth fills a flat polygon with its pixel value, and gets its
// filler table, flags and bytes per pixel right.
TEST_F(Zb, EveryDepthFillsFlatPolygonWithItsPixelValue)
{
   struct { int depth, col; } cases[] = { { 8, 0xA7 }, { 15, 0x5A5A }, { 16, 0xC3A5 }, { 24, 0x123456 }, { 32, 0x7F123456 } };
   for (auto &c : cases) {
      use(c.depth, 64, 48);
      putpixel(bmp, 30, 10, 0x99);   // left of the span, must stay
      quad(zbuf, bmp, POLYTYPE_FLAT, NULL, vert(31, 10, 4, c.col), vert(40, 10, 4, c.col), vert(40, 20, 4, c.col), vert(31, 20, 4, c.col));
      EXPECT_EQ(getpixel(bmp, 31, 10), c.col) << c.depth;
      EXPECT_EQ(getpixel(bmp, 39, 19), c.col) << c.depth;
      EXPECT_EQ(getpixel(bmp, 40, 15), 0) << c.depth;
      EXPECT_EQ(getpixel(bmp, 30, 10), 0x99) << c.depth;
      EXPECT_FLOAT_EQ(depth(35, 15), 0.25f) << c.depth;
   }
   // An unknown depth index is clamped; a type past 10 is the last type.
   int flags;
   zb::PolySpan info;
   use(16, 8, 8);
   EXPECT_EQ(zb::_zb_get_scanline_filler(-3, &flags, &info, NULL, bmp), zb::_zb_poly_scanline_flat16);
   EXPECT_EQ(flags, zb::ZF_FLAT | zb::ZF_DEPTH);
   EXPECT_EQ(zb::_zb_get_scanline_filler(POLYTYPE_GCOL, &flags, &info, NULL, bmp), zb::_zb_poly_scanline_grgb16);
   EXPECT_EQ(flags, 148);
   BITMAP *tex = create_bitmap_ex(16, 32, 16);
   EXPECT_EQ(zb::_zb_get_scanline_filler(POLYTYPE_PTEX, &flags, &info, tex, bmp), zb::_zb_poly_scanline_ptex16);
   EXPECT_EQ(zb::_zb_optim_alternative_drawer, zb::_zb_poly_scanline_atex16);
   EXPECT_EQ(info.umask, 31);
   EXPECT_EQ(info.vmask, 15);
   EXPECT_EQ(info.vshift, 5);
   EXPECT_EQ(flags, 112);
   destroy_bitmap(tex);
   use(8, 8, 8);
   EXPECT_EQ(zb::_zb_get_scanline_filler(POLYTYPE_GCOL, &flags, &info, NULL, bmp), zb::_zb_poly_scanline_gcol8);
   EXPECT_EQ(flags, 18);
}

// Inputs that cannot be drawn safely draw nothing rather than read or write
// out of bounds.
TEST_F(Zb, UndrawableInputsDrawNothing)
{
   V3D_f a = vert(2, 2), b = vert(60, 4), c = vert(30, 40);
   V3D_f *v[3] = { &a, &b, &c };
   zb::zb_polygon3d_f(zbuf, bmp, POLYTYPE_ATEX, NULL, 3, v);   // texture type without texture
   BITMAP *tex8 = create_bitmap_ex(8, 8, 8);
   zb::zb_polygon3d_f(zbuf, bmp, POLYTYPE_ATEX, tex8, 3, v);   // texels of another size
   zb::zb_polygon3d_f(zbuf, bmp, POLYTYPE_FLAT, NULL, 2, v);   // too few vertices
   for (int y = 0; y < 48; y++) {
      int f, l;
      row_span(y, &f, &l);
      EXPECT_EQ(f, -1) << y;
   }
   // A depth buffer smaller than the target clips the drawing to itself.
   BITMAP *small = zb::create_zbuffer(16, 16);
   clear_bitmap(small);   // a new bitmap holds whatever the heap held
   zb::zb_polygon3d_f(small, bmp, POLYTYPE_FLAT, NULL, 3, v);
   EXPECT_EQ(getpixel(bmp, 30, 30), 0);
   EXPECT_NE(getpixel(bmp, 10, 5), 0);
   zb::destroy_zbuffer(small);
   destroy_bitmap(tex8);
}

// Many corners (a clipped polygon can have dozens) and rows far off any
// bitmap are drawn, or left out, without stepping outside the arithmetic.
TEST_F(Zb, ManyCornersAndFarRows)
{
   V3D_f ring[40];
   V3D_f *v[40];
   for (int i = 0; i < 40; i++) {
      float a = i * 2 * (float)M_PI / 40;
      ring[i] = vert(32 + 20 * cosf(a), 24 + 20 * sinf(a));
      v[i] = &ring[i];
   }
   zb::zb_polygon3d_f(zbuf, bmp, POLYTYPE_FLAT, NULL, 40, v);
   EXPECT_NE(getpixel(bmp, 32, 24), 0);
   EXPECT_EQ(getpixel(bmp, 2, 2), 0);

   clear_to_color(bmp, 0);
   V3D_f a = vert(10, -1e20f), b = vert(50, 1e20f), c = vert(30, 20), d = vert(40, NAN);
   V3D_f *far[3] = { &a, &b, &c };
   zb::zb_polygon3d_f(zbuf, bmp, POLYTYPE_FLAT, NULL, 3, far);
   V3D_f *nan[3] = { &a, &c, &d };
   zb::zb_polygon3d_f(zbuf, bmp, POLYTYPE_FLAT, NULL, 3, nan);
}

// The 16.16 vertex entry points round rows and x the same way as the float ones.
TEST_F(Zb, FixedVerticesMatchFloatVertices)
{
   BITMAP *ref = create_bitmap_ex(16, 64, 48);
   clear_to_color(ref, 0);
   V3D_f fa = vert(3.25f, 2.5f, 2, makecol16(255, 0, 0)), fb = vert(60.75f, 9.5f, 5, makecol16(0, 255, 0)),
         fc = vert(21.5f, 45.25f, 3, makecol16(0, 0, 255));
   zb::zb_triangle3d_f(zbuf, ref, POLYTYPE_GCOL, NULL, &fa, &fb, &fc);
   V3D xa = { ftofix(fa.x), ftofix(fa.y), ftofix(fa.z), 0, 0, fa.c };
   V3D xb = { ftofix(fb.x), ftofix(fb.y), ftofix(fb.z), 0, 0, fb.c };
   V3D xc = { ftofix(fc.x), ftofix(fc.y), ftofix(fc.z), 0, 0, fc.c };
   clear_bitmap(zbuf);
   zb::zb_triangle3d(zbuf, bmp, POLYTYPE_GCOL, NULL, &xa, &xb, &xc);
   for (int y = 0; y < 48; y++)
      for (int x = 0; x < 64; x++)
         ASSERT_EQ(getpixel(bmp, x, y), getpixel(ref, x, y)) << x << "," << y;
   destroy_bitmap(ref);
}

}
