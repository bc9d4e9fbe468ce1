// The console's drawing in the z-buffered rasteriser: the four semi-transparency rates, texel masks, and depth tested but not stored.
#include <algorithm>
#include <vector>
#include <gtest/gtest.h>
#include "testenv.h"
#include "render/zbpoly3d.h"

namespace {

using zb::ZB_OPAQUE;
using zb::ZB_BLEND_HALF;
using zb::ZB_BLEND_ADD;
using zb::ZB_BLEND_SUB;
using zb::ZB_BLEND_QUARTER;
using zb::ZB_TEXEL_STP;
using zb::ZB_TEXEL_CLEAR;

V3D_f vert(float x, float y, float z, int c = 0, float u = 0, float v = 0)
{
   V3D_f p;
   p.x = x; p.y = y; p.z = z; p.u = u; p.v = v; p.c = c;
   return p;
}

void draw(BITMAP *zbuf, BITMAP *bmp, int type, BITMAP *tex, const unsigned char *mask, int blend, std::vector<V3D_f> v)
{
   std::vector<V3D_f *> p;
   for (V3D_f &q : v)
      p.push_back(&q);
   zb::zb_polygon3d_ex_f(zbuf, bmp, type, tex, mask, blend, (int)p.size(), p.data());
}

float depth(BITMAP *zbuf, int x, int y) { return ((float *)zbuf->line[y])[x]; }

// What a channel of top + 1 levels becomes: B the pixel there, F the polygon's.
int expect_channel(int rate, int b, int f, int top)
{
   switch (rate) {
      case ZB_BLEND_HALF: return (b + f) / 2;
      case ZB_BLEND_ADD: return std::min(b + f, top);
      case ZB_BLEND_SUB: return std::max(b - f, 0);
      default: return std::min(b + f / 4, top);
   }
}

// The same for a whole pixel whose channels are fields of the given widths
// from bit 0 up; bits above the fields come from B.
int expect_pixel(int rate, int b, int f, const std::vector<int> &widths)
{
   int out = 0, shift = 0;
   for (int w : widths) {
      int top = (1 << w) - 1;
      out |= expect_channel(rate, (b >> shift) & top, (f >> shift) & top, top) << shift;
      shift += w;
   }
   return out | (b & ~((1 << shift) - 1));
}

std::vector<int> fields(int depth)
{
   switch (depth) {
      case 15: return { 5, 5, 5 };
      case 16: return { 5, 6, 5 };
      default: return { 8, 8, 8 };
   }
}

const int rates[4] = { ZB_BLEND_HALF, ZB_BLEND_ADD, ZB_BLEND_SUB, ZB_BLEND_QUARTER };

// Every 16-bit background under a flat polygon of colours that reach both
// ends of every channel: sums held at the top (31 for red and blue, 63 for
// green), differences at 0, halves and quarters rounded down in the field;
// depth tested, never stored.
TEST(ZbBlend, RatesOn16BitsHoldEachChannelAtBothEnds)
{
   TestInitAllegro();
   BITMAP *back = create_bitmap_ex(16, 256, 256), *bmp = create_bitmap_ex(16, 256, 256);
   BITMAP *zbuf = zb::create_zbuffer(256, 256);
   for (int y = 0; y < 256; y++)
      for (int x = 0; x < 256; x++)
         putpixel(back, x, y, y * 256 + x);
   const int colours[] = { 0x0000, 0xFFFF, 0x8410, 0x7BEF, 0xF800, 0x07E0, 0x001F, 0x0821, 0x1863, 0xA554 };
   for (int rate : rates)
      for (int f : colours) {
         SCOPED_TRACE(testing::Message() << "rate " << rate << " colour " << std::hex << f);
         blit(back, bmp, 0, 0, 0, 0, 256, 256);
         clear_bitmap(zbuf);
         draw(zbuf, bmp, POLYTYPE_FLAT, NULL, NULL, rate, { vert(0, 0, 4, f), vert(256, 0, 4), vert(256, 256, 4), vert(0, 256, 4) });
         int wrong = 0;
         for (int y = 0; y < 256 && wrong < 5; y++)
            for (int x = 0; x < 256 && wrong < 5; x++) {
               int b = y * 256 + x, want = expect_pixel(rate, b, f, fields(16));
               if (getpixel(bmp, x, y) != want || depth(zbuf, x, y) != 0.0f) {
                  ADD_FAILURE() << "background " << std::hex << b << ": " << getpixel(bmp, x, y) << " want " << want;
                  wrong++;
               }
            }
      }
   destroy_bitmap(back);
   destroy_bitmap(bmp);
   zb::destroy_zbuffer(zbuf);
}

// A background of many colours (every value of each channel along a row)
// for the narrow-span tests below.
void fill_background(BITMAP *bmp, unsigned seed)
{
   for (int y = 0; y < bmp->h; y++)
      for (int x = 0; x < bmp->w; x++) {
         seed = seed * 1103515245u + 12345u;
         int c = (int)(seed >> 8);
         if (x % 7 == 0)
            c = 0;
         else if (x % 7 == 1)
            c = -1;
         putpixel(bmp, x, y, c & (bitmap_color_depth(bmp) == 32 ? 0xFFFFFF : (1 << bitmap_color_depth(bmp)) - 1));
      }
}

// Triangles whose rows are 1 to 40 pixels wide, so that spans end in every
// lane of a four-pixel group and narrow ones go pixel by pixel.
const std::vector<std::vector<float>> triangles = {
   { 2, 1, 45, 3, 20, 30 },
   { 30.5f, 2.2f, 31.7f, 33, 1, 18.4f },
   { 40, 31, 3, 35.5f, 44, 40 },
   { 1, 5, 46.5f, 5.5f, 10, 12 },
};

// The other target depths blend their own channels: 15 bits the console's
// 5/5/5, 24 and 32 bits each 8-bit channel (a 32-bit pixel keeps the
// background's top byte), in the four-pixel groups and one by one alike.
TEST(ZbBlend, EveryTargetDepthBlendsItsChannels)
{
   TestInitAllegro();
   for (int d : { 15, 16, 24, 32 }) {
      BITMAP *bmp = create_bitmap_ex(d, 48, 44), *back = create_bitmap_ex(d, 48, 44);
      BITMAP *zbuf = zb::create_zbuffer(48, 44);
      fill_background(back, 99 + d);
      if (d == 32)   // a top byte in every pixel, which blending must keep
         for (int y = 0; y < 44; y++)
            for (int x = 0; x < 48; x++)
               putpixel(back, x, y, getpixel(back, x, y) | (x << 24));
      int f = makecol_depth(d, 200, 30, 255);
      for (int rate : rates)
         for (const std::vector<float> &t : triangles) {
            SCOPED_TRACE(testing::Message() << "depth " << d << " rate " << rate << " triangle " << t[0]);
            blit(back, bmp, 0, 0, 0, 0, 48, 44);
            clear_bitmap(zbuf);
            // Where the flat opaque type draws is where the blend must.
            BITMAP *cover = create_bitmap_ex(d, 48, 44);
            BITMAP *coverz = zb::create_zbuffer(48, 44);
            clear_to_color(cover, 0);
            clear_bitmap(coverz);
            std::vector<V3D_f> v = { vert(t[0], t[1], 3, f), vert(t[2], t[3], 5, f), vert(t[4], t[5], 9, f) };
            draw(coverz, cover, POLYTYPE_FLAT, NULL, NULL, ZB_OPAQUE, v);
            draw(zbuf, bmp, POLYTYPE_FLAT, NULL, NULL, rate, v);
            int drawn = 0, wrong = 0;
            for (int y = 0; y < 44 && wrong < 5; y++)
               for (int x = 0; x < 48 && wrong < 5; x++) {
                  int b = getpixel(back, x, y);
                  bool in = depth(coverz, x, y) != 0.0f;
                  drawn += in;
                  int want = in ? expect_pixel(rate, b, f, fields(d)) : b;
                  if (getpixel(bmp, x, y) != want) {
                     ADD_FAILURE() << x << "," << y << ": " << std::hex << getpixel(bmp, x, y) << " want " << want;
                     wrong++;
                  }
               }
            EXPECT_GT(drawn, 100);
            destroy_bitmap(cover);
            zb::destroy_zbuffer(coverz);
         }
      destroy_bitmap(bmp);
      destroy_bitmap(back);
      zb::destroy_zbuffer(zbuf);
   }
}

// On 8-bit targets a blend works on the palette's channels and maps the
// result back through rgb_map; without that table nothing is drawn.
TEST(ZbBlend, EightBitTargetsBlendThroughThePalette)
{
   TestInitAllegro();
   PALETTE pal;
   for (int i = 0; i < 256; i++) {
      pal[i].r = ((i >> 5) & 7) * 9;
      pal[i].g = ((i >> 2) & 7) * 9;
      pal[i].b = (i & 3) * 21;
   }
   select_palette(pal);
   RGB_MAP table;
   create_rgb_table(&table, pal, NULL);
   RGB_MAP *saved = rgb_map;
   BITMAP *bmp = create_bitmap_ex(8, 32, 16), *zbuf = zb::create_zbuffer(32, 16);
   clear_bitmap(zbuf);
   rgb_map = NULL;
   clear_to_color(bmp, 0x49);
   draw(zbuf, bmp, POLYTYPE_FLAT, NULL, NULL, ZB_BLEND_ADD, { vert(0, 0, 4, 0x24), vert(32, 0, 4), vert(32, 16, 4), vert(0, 16, 4) });
   EXPECT_EQ(getpixel(bmp, 5, 5), 0x49);
   rgb_map = &table;
   for (int rate : rates) {
      clear_to_color(bmp, 0x49);   // 2, 2, 1 in the palette's steps
      draw(zbuf, bmp, POLYTYPE_FLAT, NULL, NULL, rate, { vert(0, 0, 4, 0xB6), vert(32, 0, 4), vert(32, 16, 4), vert(0, 16, 4) });
      int r = expect_channel(rate, pal[0x49].r, pal[0xB6].r, 63), g = expect_channel(rate, pal[0x49].g, pal[0xB6].g, 63),
          b = expect_channel(rate, pal[0x49].b, pal[0xB6].b, 63);
      EXPECT_EQ(getpixel(bmp, 5, 5), table.data[r >> 1][g >> 1][b >> 1]) << "rate " << rate;
      EXPECT_EQ(depth(zbuf, 5, 5), 0.0f);
   }
   rgb_map = saved;
   unselect_palette();
   destroy_bitmap(bmp);
   zb::destroy_zbuffer(zbuf);
}

// Gradients and textures blend exactly the colours their opaque types
// would draw at the same pixels.
TEST(ZbBlend, GradientsAndTexturesBlendWhatTheOpaqueTypesDraw)
{
   TestInitAllegro();
   BITMAP *tex = create_bitmap_ex(16, 16, 16);
   for (int y = 0; y < 16; y++)
      for (int x = 0; x < 16; x++)
         putpixel(tex, x, y, makecol16(x * 17, 255 - y * 16, (x * y * 11) & 255));
   BITMAP *back = create_bitmap_ex(16, 48, 44), *bmp = create_bitmap_ex(16, 48, 44), *opaque = create_bitmap_ex(16, 48, 44);
   BITMAP *zbuf = zb::create_zbuffer(48, 44), *opaquez = zb::create_zbuffer(48, 44);
   fill_background(back, 7);
   for (int type : { POLYTYPE_GCOL, POLYTYPE_GRGB, POLYTYPE_ATEX })
      for (int rate : rates)
         for (const std::vector<float> &t : triangles) {
            SCOPED_TRACE(testing::Message() << "type " << type << " rate " << rate << " triangle " << t[0]);
            bool packed = type == POLYTYPE_GCOL;
            std::vector<V3D_f> v = { vert(t[0], t[1], 3, packed ? makecol16(255, 0, 40) : 0xFF0028, 0, 0),
                                     vert(t[2], t[3], 5, packed ? makecol16(0, 255, 0) : 0x00FF00, 30, 2),
                                     vert(t[4], t[5], 9, packed ? makecol16(20, 90, 255) : 0x145AFF, 7, 25) };
            clear_to_color(opaque, 0);
            clear_bitmap(opaquez);
            draw(opaquez, opaque, type, tex, NULL, ZB_OPAQUE, v);
            blit(back, bmp, 0, 0, 0, 0, 48, 44);
            clear_bitmap(zbuf);
            draw(zbuf, bmp, type, tex, NULL, rate, v);
            int wrong = 0;
            for (int y = 0; y < 44 && wrong < 5; y++)
               for (int x = 0; x < 48 && wrong < 5; x++) {
                  int b = getpixel(back, x, y);
                  int want = depth(opaquez, x, y) != 0.0f ? expect_pixel(rate, b, getpixel(opaque, x, y), fields(16)) : b;
                  if (type == POLYTYPE_ATEX)   // no texel mask: texels are drawn as they are
                     want = depth(opaquez, x, y) != 0.0f ? getpixel(opaque, x, y) : b;
                  if (getpixel(bmp, x, y) != want || depth(zbuf, x, y) != 0.0f) {
                     ADD_FAILURE() << x << "," << y << ": " << std::hex << getpixel(bmp, x, y) << " want " << want;
                     wrong++;
                  }
               }
         }
   destroy_bitmap(tex);
   destroy_bitmap(back);
   destroy_bitmap(bmp);
   destroy_bitmap(opaque);
   zb::destroy_zbuffer(zbuf);
   zb::destroy_zbuffer(opaquez);
}

// A semi-transparent polygon is hidden behind nearer depth and does not
// hide what comes after it: two of them over each other blend twice.
TEST(ZbBlend, DepthIsTestedButNeverStored)
{
   TestInitAllegro();
   BITMAP *bmp = create_bitmap_ex(16, 40, 20), *zbuf = zb::create_zbuffer(40, 20);
   clear_to_color(bmp, 0);
   clear_bitmap(zbuf);
   int grey = makecol16(64, 64, 64);
   // Opaque at depth 4 over the left half.
   draw(zbuf, bmp, POLYTYPE_FLAT, NULL, NULL, ZB_OPAQUE, { vert(0, 0, 4, grey), vert(20, 0, 4), vert(20, 20, 4), vert(0, 20, 4) });
   // Semi-transparent at depth 6, behind it on the left, alone on the right.
   int red = makecol16(128, 0, 0);
   draw(zbuf, bmp, POLYTYPE_FLAT, NULL, NULL, ZB_BLEND_ADD, { vert(0, 0, 6, red), vert(40, 0, 6), vert(40, 20, 6), vert(0, 20, 6) });
   EXPECT_EQ(getpixel(bmp, 10, 10), grey);
   EXPECT_EQ(getpixel(bmp, 30, 10), red);
   EXPECT_FLOAT_EQ(depth(zbuf, 10, 10), 0.25f);
   EXPECT_EQ(depth(zbuf, 30, 10), 0.0f);
   // At the same depth as the opaque one it fails the test too: the first drawn keeps a tie.
   draw(zbuf, bmp, POLYTYPE_FLAT, NULL, NULL, ZB_BLEND_ADD, { vert(0, 0, 4, red), vert(40, 0, 4), vert(40, 20, 4), vert(0, 20, 4) });
   EXPECT_EQ(getpixel(bmp, 10, 10), grey);
   EXPECT_EQ(getpixel(bmp, 30, 10), makecol16(255, 0, 0));   // the right half blended twice, held at the top
   // Nearer, it blends over the opaque one and leaves its depth.
   draw(zbuf, bmp, POLYTYPE_FLAT, NULL, NULL, ZB_BLEND_HALF, { vert(0, 0, 2, red), vert(40, 0, 2), vert(40, 20, 2), vert(0, 20, 2) });
   EXPECT_EQ(getpixel(bmp, 10, 10), expect_pixel(ZB_BLEND_HALF, grey, red, fields(16)));
   EXPECT_FLOAT_EQ(depth(zbuf, 10, 10), 0.25f);
   destroy_bitmap(bmp);
   zb::destroy_zbuffer(zbuf);
}

// The texel mask: clear texels (the console's 0x0000) are never drawn and
// store no depth; in a semi-transparent polygon only texels marked STP
// blend, the others are drawn as they are; without a mask every texel is
// drawn as it is.
TEST(ZbTexelMask, ClearTexelsAreSkippedAndOnlyStpTexelsBlend)
{
   TestInitAllegro();
   // 8 x 4 texels, one per 4 x 4 pixels of a 32 x 16 quad; the mask is
   // addressed as the texture: row y starts at byte 8 y.
   BITMAP *tex = create_bitmap_ex(16, 8, 4);
   unsigned char mask[32];
   for (int y = 0; y < 4; y++)
      for (int x = 0; x < 8; x++) {
         putpixel(tex, x, y, (x + y) % 3 == 0 ? 0x0000 : makecol16(8 + x * 30, 200 - y * 40, 100));
         mask[y * 8 + x] = (x + y) % 3 == 0 ? ZB_TEXEL_CLEAR : x % 2 ? ZB_TEXEL_STP : 0;
      }
   BITMAP *bmp = create_bitmap_ex(16, 36, 20), *zbuf = zb::create_zbuffer(36, 20);
   int back = makecol16(40, 100, 200);
   std::vector<V3D_f> quadv = { vert(0, 0, 4, 0, 0, 0), vert(32, 0, 4, 0, 8, 0), vert(32, 16, 4, 0, 8, 4), vert(0, 16, 4, 0, 0, 4) };
   struct Case {
      const char *name;
      const unsigned char *mask;
      int blend;
   } cases[] = {
      { "opaque, masked", mask, ZB_OPAQUE },
      { "semi-transparent, masked", mask, ZB_BLEND_ADD },
      { "semi-transparent, quarter", mask, ZB_BLEND_QUARTER },
      { "semi-transparent, no mask", NULL, ZB_BLEND_SUB },
      { "opaque, no mask", NULL, ZB_OPAQUE },
   };
   for (const Case &c : cases) {
      SCOPED_TRACE(c.name);
      clear_to_color(bmp, back);
      clear_bitmap(zbuf);
      draw(zbuf, bmp, POLYTYPE_ATEX, tex, c.mask, c.blend, quadv);
      for (int y = 0; y < 16; y++)
         for (int x = 0; x < 32; x++) {
            // Texel centres: pixel x samples u = 0.5 + x / 4, wrapping at 8.
            int tx = ((x + 2) / 4) & 7, ty = ((y + 2) / 4) & 3, texel = getpixel(tex, tx, ty), bits = c.mask ? c.mask[ty * 8 + tx] : 0;
            int want = texel;
            if (bits & ZB_TEXEL_CLEAR)
               want = back;
            else if (c.blend != ZB_OPAQUE && (bits & ZB_TEXEL_STP))
               want = expect_pixel(c.blend, back, texel, fields(16));
            float wantz = c.blend == ZB_OPAQUE && !(bits & ZB_TEXEL_CLEAR) ? 0.25f : 0.0f;
            ASSERT_EQ(getpixel(bmp, x, y), want) << x << "," << y;
            ASSERT_EQ(depth(zbuf, x, y), wantz) << x << "," << y;
         }
   }
   destroy_bitmap(tex);
   destroy_bitmap(bmp);
   zb::destroy_zbuffer(zbuf);
}

// Only flat, gcol, grgb and atex have the console's drawing; a rate outside
// 0..3 is opaque, and opaque without a mask is the plain call.
TEST(ZbBlend, OtherTypesDrawNothingAndOtherRatesAreOpaque)
{
   TestInitAllegro();
   BITMAP *tex = create_bitmap_ex(16, 8, 8);
   clear_to_color(tex, 0x1234);
   BITMAP *bmp = create_bitmap_ex(16, 20, 20), *zbuf = zb::create_zbuffer(20, 20);
   std::vector<V3D_f> v = { vert(0, 0, 4, 0x4321, 0, 0), vert(20, 0, 4, 0x4321, 8, 0), vert(20, 20, 4, 0x4321, 8, 8) };
   clear_to_color(bmp, 0);
   clear_bitmap(zbuf);
   for (int type : { POLYTYPE_PTEX, POLYTYPE_ATEX_MASK, POLYTYPE_ATEX_LIT, -1, 11 })
      draw(zbuf, bmp, type, tex, NULL, ZB_BLEND_HALF, v);
   EXPECT_EQ(getpixel(bmp, 15, 5), 0);
   for (int rate : { -7, 4, 100 }) {
      clear_to_color(bmp, 0x0841);
      clear_bitmap(zbuf);
      draw(zbuf, bmp, POLYTYPE_FLAT, NULL, NULL, rate, v);
      EXPECT_EQ(getpixel(bmp, 15, 5), 0x4321) << rate;
      EXPECT_FLOAT_EQ(depth(zbuf, 15, 5), 0.25f) << rate;
   }
   destroy_bitmap(tex);
   destroy_bitmap(bmp);
   zb::destroy_zbuffer(zbuf);
}

}
