// The console view of the model: its framing beside the perspective view's, the ordering table and its sorting faults, the near limit, culling, light and raw texels, the picture on a bitmap, and the VRAM the pages fill.
#include <math.h>
#include <string.h>
#include <vector>
#include <gtest/gtest.h>
#include "testenv.h"
#include "model/model.h"
#include "render/console.h"
#include "render/render.h"
#include "textures/textures.h"

namespace {

std::vector<uint16_t> vram(VRAMW *VRAMH);

struct Rgb {
   int r, g, b;
};

Rgb At(BITMAP *b, int x, int y)
{
   int c = getpixel(b, x, y);
   return {getr16(c), getg16(c), getb16(c)};
}

// A console colour as the picture shows it.
int Wide(int c) { return (c << 3) | (c >> 2); }
Rgb Shown(int value)
{
   int c = makecol16(Wide(value & 31), Wide((value >> 5) & 31), Wide((value >> 10) & 31));
   return {getr16(c), getg16(c), getb16(c)};
}

class ConsoleView : public ::testing::Test {
protected:
   ScriptedUi script;
   ConsoleSettings settings;
   BITMAP *pic = nullptr;

   void SetUp() override
   {
      TestUseScript(&script);
      ResetModel();
      TestBlankTexturePages();
      mycamera = Camera{{0.1f, 0.1f, -15.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}};
      myinst = Instance{0.0f, 0.0f, 0.0f};
      perspzoom = 10.0f;
      ConsoleDefaults(&settings);
      pic = create_bitmap_ex(16, 320, 240);
   }

   void TearDown() override
   {
      destroy_bitmap(pic);
      TestRestoreUi();
   }

   int Vert(float x, float y, float z)
   {
      Vertex *v = &mymodel.vert[mymodel.numverts];
      *v = Vertex{x, y, z, 0.5f, 0.5f, 0.5f, 0};
      return mymodel.numverts++;
   }

   /* A quad of the corners given counter-clockwise as the view sees them
      (x to the right, y up), facing the eye; filling 0 in one colour. */
   Poly *Quad(const std::vector<std::vector<float>> &c, Rgb colour)
   {
      Poly *p = &mymodel.poly[mymodel.numpolys++];
      *p = Poly{};
      p->numverts = (short)c.size();
      for (size_t k = 0; k < c.size(); k++) {
         p->vidx[k] = (short)Vert(c[k][0], c[k][1], c[k][2]);
         p->nidx[k] = -1;
      }
      p->colour[0] = colour.r / 255.0f;
      p->colour[1] = colour.g / 255.0f;
      p->colour[2] = colour.b / 255.0f;
      p->shade = 1;
      return p;
   }

   // The square of side 2 s at depth z, centre (x, y).
   Poly *Square(float x, float y, float z, float s, Rgb colour)
   {
      return Quad({{x - s, y - s, z}, {x + s, y - s, z}, {x + s, y + s, z}, {x - s, y + s, z}}, colour);
   }

   int Draw()
   {
      BuildVram(vram.data());
      return DrawConsoleView(&settings, vram.data(), pic);
   }
};

TEST_F(ConsoleView, FramesTheModelAsThePerspectiveViewDoes)
{
   // Asymmetric, so a flip or a shift shows; near the edges of the picture.
   Quad({{-3.0f, -1.2f, 0}, {2.0f, -1.2f, 0}, {2.0f, 2.5f, 0}, {-3.0f, 2.5f, 0}}, {200, 200, 200});
   myinst.roty = 20.0f;
   myinst.rotx = -10.0f;
   for (int w : {320, 640}) {
      destroy_bitmap(pic);
      pic = create_bitmap_ex(16, w, w * 3 / 4);
      settings.width = w;
      settings.height = w * 3 / 4;
      ASSERT_GT(Draw(), 0);
      std::vector<int> console = TestExtent(pic);
      BITMAP *editor = create_bitmap_ex(16, w, w * 3 / 4);
      ASSERT_EQ(DrawPerspFrame(editor, 0), 0);
      std::vector<int> own = TestExtent(editor);
      destroy_bitmap(editor);
      // The console's positions are whole pixels, floored through its sums.
      for (int k = 0; k < 4; k++)
         EXPECT_NEAR(console[k], own[k], 1) << "side " << k << " at " << w;
   }
}

TEST_F(ConsoleView, PolygonsGoByTheirAverageDepthNotByModelOrder)
{
   for (int order = 0; order < 2; order++) {
      ResetModel();
      if (order) {
         Square(0, 0, 3, 2, {255, 0, 0});      // far and large
         Square(0, 0, -3, 0.5f, {0, 255, 0});  // near and small
      } else {
         Square(0, 0, -3, 0.5f, {0, 255, 0});
         Square(0, 0, 3, 2, {255, 0, 0});
      }
      Draw();
      Rgb c = At(pic, 160, 120);
      EXPECT_GT(c.g, 100) << "order " << order;
      EXPECT_EQ(c.r, 0) << "order " << order;
      EXPECT_GT(At(pic, 160, 90).r, 100) << "the far square around the near one";
   }
}

TEST_F(ConsoleView, ALargeTiltedPolygonShowsTheSortingFault)
{
   // A long floor-like quad from z -4 (bottom) to 12 (top): its average
   // depth is 4. A small square behind its near end, at z -1, averages
   // nearer, so the ordering table draws it over the quad; the depth buffer
   // of the perspective view keeps the quad in front.
   Quad({{-3, -2, -4}, {3, -2, -4}, {3, 2, 12}, {-3, 2, 12}}, {255, 0, 0});
   Square(0, -1.6f, -1, 0.3f, {0, 255, 0});
   Draw();
   // Where the square shows in the console view.
   int sx = -1, sy = -1;
   for (int y = 0; y < 240 && sx < 0; y++)
      for (int x = 0; x < 320; x++)
         if (At(pic, x, y).g > 100) {
            sx = x;
            sy = y;
            break;
         }
   ASSERT_GE(sx, 0) << "the square is not drawn over the quad";
   BITMAP *editor = create_bitmap_ex(16, 320, 240);
   DrawPerspFrame(editor, 0);
   int c = getpixel(editor, sx + 2, sy + 2);
   destroy_bitmap(editor);
   EXPECT_GT(getr16(c), 100) << "the perspective view shows the quad in front";
   EXPECT_EQ(getg16(c), 0);
}

TEST_F(ConsoleView, CornersNearerThanTheLimitDropThePolygon)
{
   // The eye is at z -10; H is about 300 at this width, so the limit H / 2
   // is about 150 console units, 2.3 model units.
   int h = ConsoleH(&settings);
   ASSERT_GT(h, 250);
   ASSERT_LT(h, 350);
   float limit = h / 2 / 64.0f;
   struct Case {
      float nearest;   // model units from the eye of the nearest corner
      int nearlimit;
      int drawn;
   } cases[] = {
      {limit + 0.1f, 0, 1},
      {limit - 0.1f, 0, 0},
      {limit - 0.1f, 100, 1},   // a limit of its own
      {0.5f, 0, 0},
   };
   for (const Case &c : cases) {
      ResetModel();
      Quad({{-1, -1, -10 + c.nearest}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}}, {255, 255, 255});
      settings.nearlimit = c.nearlimit;
      EXPECT_EQ(Draw(), c.drawn) << "nearest " << c.nearest << " limit " << c.nearlimit;
      EXPECT_EQ(consolestats.nearer, 1 - c.drawn);
   }
}

TEST_F(ConsoleView, BackFacesCulledUnlessTwoSided)
{
   Poly *p = Quad({{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}}, {255, 255, 255});   // clockwise: facing away
   EXPECT_EQ(Draw(), 0);
   EXPECT_EQ(consolestats.culled, 1);
   p->twosided = 1;
   EXPECT_EQ(Draw(), 1);
   // From behind it is lit by the light at the eye not at all: ambient only.
   Rgb c = At(pic, 160, 120);
   EXPECT_NEAR(c.r, 255 * 77 / 256, 8);
}

TEST_F(ConsoleView, LitByItsNormal)
{
   // Face-on, a light of 180 and ambient 77 give just over 1.0: the colour as it is.
   Square(0, 0, 0, 1, {200, 100, 40});
   settings.dither = 0;
   Draw();
   Rgb c = At(pic, 160, 120);
   EXPECT_EQ(c.r >> 3, 200 >> 3);
   EXPECT_EQ(c.g >> 3, 100 >> 3);
   EXPECT_EQ(c.b >> 3, 40 >> 3);
   // Turned 60 degrees, half the light: 0.3 + 0.35 of it.
   myinst.roty = 256.0f / 6;
   Draw();
   c = At(pic, 160, 120);
   EXPECT_NEAR(c.r, 200 * (77 + 90) / 256, 9);
   // No light: ambient alone; an unlit polygon its own colour whatever the light.
   for (int k = 0; k < 3; k++)
      settings.lightcolour[k] = 0;
   Draw();
   EXPECT_NEAR(At(pic, 160, 120).r, 200 * 77 / 256, 9);
   mymodel.poly[0].unlit = 1;
   Draw();
   EXPECT_EQ(At(pic, 160, 120).r >> 3, 200 >> 3);
}

// Page 0 one 15-bit colour, every texel drawn; a face-on textured square over it.
struct TexturedSquare : ConsoleView {
   void Make(int value)
   {
      psxtex[0].mode = 2;
      strcpy(psxtex[0].name, "test");
      int depth = bitmap_color_depth(tim[0]);
      int c = makecol_depth(depth, (value & 31) << 3, ((value >> 5) & 31) << 3, ((value >> 10) & 31) << 3);
      clear_to_color(tim[0], c);
      memset(texmask[0], TexelBits((unsigned)value), sizeof(texmask[0]));
      Poly *p = Square(0, 0, 0, 1.5f, {255, 255, 255});
      p->filling = 2;
      const float uv[4][2] = {{0, 255}, {255, 255}, {255, 0}, {0, 0}};
      memcpy(p->texvert, uv, sizeof(uv));
   }
};

TEST_F(TexturedSquare, LitTexelsAsStoredAndDitheredUnlitOnesRaw)
{
   const int value = 20 | 12 << 5 | 6 << 10;
   Make(value);
   ASSERT_EQ(TexelValue(0, 7, 7), value);
   Rgb texel = Shown(value);
   settings.dither = 0;
   Draw();
   for (int x = 158; x < 162; x++) {
      Rgb c = At(pic, x, 120);
      EXPECT_EQ(c.r, texel.r) << x;
      EXPECT_EQ(c.g, texel.g) << x;
      EXPECT_EQ(c.b, texel.b) << x;
   }
   // Dither on: a step darker where the dither's offset is negative, 8 of 16 places.
   settings.dither = 1;
   Draw();
   int darker = 0;
   for (int y = 120; y < 124; y++)
      for (int x = 160; x < 164; x++)
         darker += At(pic, x, y).r < texel.r;
   EXPECT_EQ(darker, 8);
   // Unlit: drawn raw, never dithered.
   mymodel.poly[0].unlit = 1;
   Draw();
   for (int y = 120; y < 124; y++)
      for (int x = 160; x < 164; x++)
         EXPECT_EQ(At(pic, x, y).r, texel.r);
}

TEST_F(TexturedSquare, TransparentTexelsShowWhatLiesBehind)
{
   Make(0x0000);
   Square(0, 0, 2, 2.5f, {0, 0, 255});   // behind
   Draw();
   EXPECT_GT(At(pic, 160, 120).b, 100);
}

TEST_F(ConsoleView, PictureMagnifiedByWholePixelsOrShrunkToFit)
{
   // Before the camera, which stands 0.1 right of and above the axis.
   Square(0.1f, 0.1f, 0, 1, {255, 255, 255});
   struct Case {
      int w, h, tw, th;
      int x, y, pw, ph;   // where the picture lands and its size
   } cases[] = {
      {320, 240, 800, 600, 80, 60, 640, 480},   // 2 x 2
      {640, 480, 800, 600, 80, 60, 640, 480},   // as it is
      {640, 240, 800, 600, 80, 60, 640, 480},   // 1 x 2: the television's tall pixels
      {256, 240, 800, 600, 16, 60, 768, 480},   // 3 x 2, nearest 4:3
      {320, 240, 200, 200, 0, 25, 200, 150},    // the window: shrunk
   };
   for (const Case &c : cases) {
      BITMAP *t = create_bitmap_ex(16, c.tw, c.th);
      clear_to_color(t, 0xFFFF);
      settings.width = c.w;
      settings.height = c.h;
      BuildVram(vram.data());
      ASSERT_GE(DrawConsoleView(&settings, vram.data(), t), 1);
      std::vector<int> e = TestExtent(t);
      // The white square lies in the middle; everything outside the picture is black.
      EXPECT_EQ(getpixel(t, c.x - 1 < 0 ? 0 : c.x - 1, c.y - 1 < 0 ? 0 : c.y - 1), 0) << c.w << " x " << c.h;
      EXPECT_EQ(getpixel(t, c.tw - 1, c.th - 1), 0);
      EXPECT_GE(e[0], c.x);
      EXPECT_GE(e[1], c.y);
      EXPECT_LT(e[2], c.x + c.pw);
      EXPECT_LT(e[3], c.y + c.ph);
      EXPECT_NEAR((e[0] + e[2]) / 2.0, c.x + c.pw / 2.0, 2) << c.w << " x " << c.h;
      EXPECT_NEAR((e[1] + e[3]) / 2.0, c.y + c.ph / 2.0, 2) << c.w << " x " << c.h;
      destroy_bitmap(t);
   }
}

TEST_F(ConsoleView, AnyCameraAndSettingsDrawInsideTheFrame)
{
   // Behind, inside and far beyond the model; vertices past the console's
   // 16 bits; the projection distance and the near limit at their ends.
   // Positions saturate and wrap, big triangles are dropped: nothing is
   // written outside the frame (the sanitizer build checks).
   Square(0, 0, 0, 1, {255, 255, 255});
   Quad({{-600, -1, 3}, {600, -1, 3}, {600, 1, 3}, {-600, 1, 3}}, {0, 255, 0});
   Quad({{-1, -1, -9.9f}, {1, -1, -9.9f}, {1, 1, 5}, {-1, 1, 5}}, {0, 0, 255});
   for (Poly *p = &mymodel.poly[0]; p < &mymodel.poly[mymodel.numpolys]; p++)
      p->twosided = 1;
   for (float zoom : {0.01f, 0.5f, 9.95f, 1000.0f, 1e7f})
      for (int h : {0, 1, 65535})
         for (int nearlimit : {0, 1})
            for (int w : {256, 640}) {
               perspzoom = zoom;
               settings.h = h;
               settings.nearlimit = nearlimit;
               settings.width = w;
               settings.height = w == 640 ? 480 : 240;
               EXPECT_GE(Draw(), 0);
            }
}

TEST_F(ConsoleView, SettingsOutsideTheConsolesAreRefused)
{
   ConsoleSettings bad = settings;
   bad.width = 300;
   EXPECT_NE(ConsoleSettingsFault(&bad), nullptr);
   clear_to_color(pic, 0x1234);
   EXPECT_EQ(DrawConsoleView(&bad, vram.data(), pic), -1);
   EXPECT_EQ(getpixel(pic, 0, 0), 0x1234);
   bad = settings;
   bad.ambient[1] = 256;
   EXPECT_NE(ConsoleSettingsFault(&bad), nullptr);
   EXPECT_EQ(ConsoleSettingsFault(&settings), nullptr);
   for (int w : {256, 320, 368, 512, 640})
      for (int h : {240, 480})
         EXPECT_TRUE(ConsoleResolution(w, h));
   EXPECT_FALSE(ConsoleResolution(320, 256));
}

/* The VRAM the pages fill, read back through each page's words as the
   console reads it, gives every texel of the page. */
int Fetch(const std::vector<uint16_t> &v, int tsb, int cba, int u, int w)
{
   int px = (tsb & 15) * 64, py = ((tsb >> 4) & 1) * 256, mode = (tsb >> 7) & 3;
   int cx = (cba & 63) * 16, cy = (cba >> 6) & 511;
   if (mode == 0)
      return v[cy * 1024 + cx + ((v[(py + w) * 1024 + px + u / 4] >> (4 * (u & 3))) & 15)];
   if (mode == 1)
      return v[cy * 1024 + ((cx + ((v[(py + w) * 1024 + px + u / 2] >> (8 * (u & 1))) & 255)) & 1023)];
   return v[(py + w) * 1024 + ((px + u) & 1023)];
}

TEST_F(ConsoleView, VramHoldsEveryPageAsTheConsoleReadsIt)
{
   struct Case {
      int mode, colours, vramx, vramy, clutx, cluty;
   } cases[] = {
      {0, 15, 320, 0, 0, 480},   // 15 and the transparent index
      {9, 200, 512, 256, 16, 500},
      {2, 5000, 640, 0, 0, 0},
   };
   for (const Case &c : cases) {
      TestBlankTexturePages();
      TexturePage *t = &psxtex[3];
      t->mode = c.mode;
      t->vramx = c.vramx;
      t->vramy = c.vramy;
      t->clutx = c.clutx;
      t->cluty = c.cluty;
      strcpy(t->name, "test");
      int depth = bitmap_color_depth(tim[3]);
      for (int y = 0; y < 256; y++)
         for (int x = 0; x < 256; x++) {
            int k = (x * 7 + y * 13) % c.colours;
            int r = (k * 37) & 31, g = (k * 11) & 31, b = (k * 5 + 1) & 31;
            putpixel(tim[3], x, y, makecol_depth(depth, r << 3, g << 3, b << 3));
            texmask[3][y * 256 + x] = (unsigned char)TexelBits(r | g << 5 | b << 10);
         }
      BuildVram(vram.data());
      int tsb = PageTSB(t), cba = PageCBA(t), wrong = 0;
      for (int y = 0; y < 256; y++)
         for (int x = 0; x < 256; x++)
            wrong += Fetch(vram, tsb, cba, x, y) != TexelValue(3, x, y);
      EXPECT_EQ(wrong, 0) << "mode " << c.mode;
   }
}

TEST_F(ConsoleView, VramHoldsATimsOwnBlocks)
{
   ASSERT_EQ(LoadTexture(VYK_SOURCE_DIR "/examples/crate.TIM", 0), 0);
   BuildVram(vram.data());
   const TexturePage *t = &psxtex[0];
   int tsb = PageTSB(t), cba = PageCBA(t), wrong = 0;
   for (int y = 0; y < pagesource[0].h; y++)
      for (int x = 0; x < pagesource[0].w; x++)
         wrong += Fetch(vram, tsb, cba, x, y) != TexelValue(0, x, y);
   EXPECT_EQ(wrong, 0);
}

}  // namespace
