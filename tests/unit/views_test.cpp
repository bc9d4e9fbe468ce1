// The edit windows drawn into the memory screen: projections, grid, selection, cursor, texture page view, zoom buttons.
#include <gtest/gtest.h>
#include <chrono>
#include <math.h>
#include "testenv.h"
#include "model/model.h"
#include "render/render.h"
#include "shell/shell.h"
#include "textures/textures.h"

namespace {

struct Views : ::testing::Test {
   ScriptedUi script;
   void SetUp() override {
      TestUseScript(&script);
      numbuttons = InitButtons();
      mymodel.numverts = 0;
      mymodel.numpolys = 0;
      numselected = 0;
      polyselected = -1;
      grid = 0;
      gridcol = 0x630C;
      // The cursor sprite well away from what the tests look at.
      cursor[0] = cursor[1] = cursor[2] = 100.0f;
      edwin[1] = EditWindow{2, 1.0f, 0.0f, 0.0f};
      edwin[2] = EditWindow{2, 1.0f, 0.0f, 0.0f};
      TestBlankTexturePages();
      // Nothing unsaved: the counts line carries no mark.
      UndoClear();
   }
   void TearDown() override { TestRestoreUi(); }

   static int AddV(float x, float y, float z, float r = 0.5f, float g = 0.5f, float b = 0.5f) {
      Vertex &v = mymodel.vert[mymodel.numverts];
      v = Vertex{x, y, z, r, g, b};
      return mymodel.numverts++;
   }
   static void AddP(std::initializer_list<int> corners) {
      Poly &p = mymodel.poly[mymodel.numpolys++];
      p.numverts = (short)corners.size();
      int k = 0;
      for (int c : corners)
         p.vidx[k++] = (short)c;
   }
   static int Px(int x, int y) { return getpixel(screen, x, y); }
   // The screen region (sx, sy, w x h) is exactly text drawn at (tx, ty) in colour on black.
   static bool ShowsText(int sx, int sy, int w, int h, const char *text, int tx, int ty, int colour) {
      BITMAP *b = create_bitmap_ex(16, w, h);
      clear_bitmap(b);
      textout_ex(b, font, text, tx, ty, colour, -1);
      bool same = TestScreenShows(sx, sy, b);
      destroy_bitmap(b);
      return same;
   }
   static int CountColour(int x0, int y0, int w, int h, int colour) {
      int n = 0;
      for (int y = y0; y < y0 + h; y++)
         for (int x = x0; x < x0 + w; x++)
            n += Px(x, y) == colour;
      return n;
   }
   // A 3 x 3 ring of colour centred on screen pixel (x, y), with its centre open.
   static void ExpectRing(int x, int y, int colour) {
      for (int dy = -1; dy <= 1; dy++)
         for (int dx = -1; dx <= 1; dx++) {
            if (dx == 0 && dy == 0)
               EXPECT_EQ(Px(x, y), 0) << "centre of the ring at " << x << ", " << y;
            else
               EXPECT_EQ(Px(x + dx, y + dy), colour) << "ring at " << x << ", " << y << " offset " << dx << ", " << dy;
         }
   }
};

TEST_F(Views, VertexRingLandsOnTheProjectedPixelInEitherWindow)
{
   // Green 127.5 and blue 63.75 truncate to 127 and 63, which pack unlike 128 and 64.
   AddV(1.0f, 0.0f, 0.0f, 1.0f, 0.5f, 0.25f);
   int c = makecol(255, 127, 63);
   ASSERT_NE(c, makecol(255, 128, 64));
   DrawView(1);
   ExpectRing(212, 202, c);
   DrawView(2);
   ExpectRing(612, 202, c);
   // Each view picks its own axes: (1, 2, 3) is at h = 1, v = 3 in X-Z and h = 3, v = 2 in Z-Y.
   mymodel.numverts = 0;
   AddV(1.0f, 2.0f, 3.0f, 1.0f, 1.0f, 1.0f);
   edwin[1].view = 1;
   DrawView(1);
   ExpectRing(212, 172, 0xFFFF);
   edwin[1].view = 3;
   DrawView(1);
   ExpectRing(232, 182, 0xFFFF);
   // The zoom scales: X-Y at zoom 2 puts (1, 2) 20 right and 40 up.
   edwin[1] = EditWindow{2, 2.0f, 0.0f, 0.0f};
   DrawView(1);
   ExpectRing(222, 162, 0xFFFF);
}

TEST_F(Views, ScaledCoordinatesTruncateTowardZero)
{
   struct { float h, v; int x, y; } cases[] = {
      {-0.05f, 0.0f, 202, 202},    // sh = -0.5: the centre column, not one to the left
      {0.05f, 0.0f, 202, 202},
      {-0.15f, 0.0f, 201, 202},    // sh = -1.5 -> -1
      {0.0f, -0.05f, 202, 202},    // sv = -0.5: the centre row
      {0.0f, 0.15f, 202, 201},     // sv = 1.5 -> 1, one row up
      {0.0f, -0.15f, 202, 203},
   };
   for (auto &c : cases) {
      mymodel.numverts = 0;
      AddV(c.h, c.v, 0.0f, 1.0f, 1.0f, 1.0f);
      DrawView(1);
      SCOPED_TRACE(testing::Message() << "vertex at " << c.h << ", " << c.v);
      ExpectRing(c.x, c.y, 0xFFFF);
   }
   // The scale goes on as h x zoom x 10: 0.9 x 3 x 10 is 26.99999 in floats and
   // truncates to 26, where 0.9 x 30 would round up to 27.
   edwin[1].zoom = 3.0f;
   mymodel.numverts = 0;
   AddV(0.9f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f);
   DrawView(1);
   ExpectRing(228, 202, 0xFFFF);
}

TEST_F(Views, GridIsFortyOneDotsEachWayOneUnitApart)
{
   grid = -1;
   gridcol = makecol(0, 255, 0);
   // Zoom 0.2: dots 2 pixels apart over 81 x 81 pixels round the centre.
   edwin[1].zoom = 0.2f;
   DrawView(1);
   EXPECT_EQ(Px(202 - 40, 202 - 40), gridcol);
   EXPECT_EQ(Px(202 + 40, 202 + 40), gridcol);
   EXPECT_EQ(Px(202 - 40, 202 + 20), gridcol);
   EXPECT_EQ(Px(202 - 39, 202 + 20), 0);   // between two dots
   EXPECT_EQ(Px(202 - 42, 202), 0);        // past the last dot
   EXPECT_EQ(Px(202 + 42, 202), 0);
   EXPECT_EQ(Px(202, 202 - 42), 0);
   // Every dot but the 5 x 5 that share the ring's square.
   EXPECT_EQ(CountColour(2, 2, 396, 383, gridcol) - CountColour(197, 197, 11, 11, gridcol), 41 * 41 - 5 * 5);
   // The ring of radius 3 round the origin.
   EXPECT_EQ(Px(205, 202), gridcol);
   EXPECT_EQ(Px(202, 199), gridcol);

   // Zoom 5: 50 pixels apart; most dots fall outside the image and nothing leaks past it.
   clear_bitmap(screen);
   edwin[1].zoom = 5.0f;
   DrawView(1);
   EXPECT_EQ(Px(202 + 150, 202 - 150), gridcol);
   EXPECT_EQ(Px(202 - 200, 202 - 200), gridcol);   // (-4, 4): the image's top-left pixel
   EXPECT_EQ(Px(202 + 50, 202 + 50), gridcol);
   EXPECT_EQ(Px(202 + 25, 202), 0);
   EXPECT_EQ(CountColour(398, 0, 402, 400, gridcol), 0);   // (4, j) would be at x 402
   EXPECT_EQ(CountColour(0, 385, 800, 215, gridcol), 0);   // (i, -4) would be at y 402
   // Columns -4 .. 3 and rows -3 .. 4 are inside the 396 x 383 image.
   EXPECT_EQ(CountColour(2, 2, 396, 383, gridcol) - CountColour(197, 197, 11, 11, gridcol), 8 * 8 - 1);

   // No grid without the switch.
   clear_bitmap(screen);
   grid = 0;
   DrawView(1);
   EXPECT_EQ(CountColour(2, 2, 396, 383, gridcol), 0);
}

TEST_F(Views, PolygonsAreWhiteOutlinesAndSelectedVerticesGetAnOrangeFrame)
{
   int a = AddV(0, 0, 0), b = AddV(5, 0, 0), c = AddV(0, 5, 0);
   int lone = AddV(-4, -3, 0);
   AddP({a, b, c});
   selected[0] = b;
   numselected = 1;
   DrawView(1);
   EXPECT_EQ(Px(227, 202), 0xFFFF);   // side a-b
   EXPECT_EQ(Px(227, 177), 0xFFFF);   // side b-c, midway
   EXPECT_EQ(Px(202, 177), 0xFFFF);   // closing side c-a
   EXPECT_EQ(Px(212, 192), 0);        // never filled
   int orange = makecol(255, 64, 0);
   // b at (250, 200) in the buffer: a 5 x 5 frame round its 3 x 3 ring.
   for (int k = -2; k <= 2; k++) {
      EXPECT_EQ(Px(252 + k, 200), orange);
      EXPECT_EQ(Px(252 + k, 204), orange);
      EXPECT_EQ(Px(250, 202 + k), orange);
      EXPECT_EQ(Px(254, 202 + k), orange);
   }
   EXPECT_EQ(Px(251, 201), makecol(127, 127, 127));   // the vertex's own ring inside
   // The unselected vertex has no frame.
   EXPECT_EQ(Px(162 - 2, 232 - 2), 0);
   ExpectRing(162, 232, makecol(127, 127, 127));
   EXPECT_EQ(CountColour(2, 2, 396, 383, orange), 16);
   (void)lone;
}

TEST_F(Views, FarAndBrokenCoordinatesDoNotDerailTheDrawing)
{
   // A corner a billion units away still gives its side's visible part, in its direction.
   int a = AddV(0, 0, 0), b = AddV(1e9f, 0, 0), c = AddV(0, 1, 0);
   AddV(NAN, NAN, NAN);
   AddV(-3e38f, 3e38f, 0);
   AddP({a, b, c});
   selected[0] = 3;
   selected[1] = 4;
   numselected = 2;
   auto t0 = std::chrono::steady_clock::now();
   DrawView(1);
   double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
   EXPECT_LT(secs, 0.5);
   EXPECT_EQ(Px(302, 202), 0xFFFF);
   EXPECT_EQ(Px(396, 202), 0xFFFF);
   // The side from the far corner back to (0, 1) rises one row in 1e10 pixels: flat here.
   EXPECT_EQ(Px(302, 192), 0xFFFF);

   // A far corner up and to the right at half the slope: the visible part keeps that slope.
   mymodel.numverts = mymodel.numpolys = 0;
   numselected = 0;
   a = AddV(0, 0, 0);
   b = AddV(1e9f, 5e8f, 0);
   c = AddV(0, -1, 0);
   AddP({a, b, c});
   DrawView(1);
   EXPECT_EQ(Px(302, 152), 0xFFFF);
   EXPECT_EQ(Px(382, 112), 0xFFFF);
}

TEST_F(Views, CursorSpriteIsCentredOnTheCursorIgnoringOffsets)
{
   if (!datafile)
      GTEST_SKIP() << "no vyk.dat in this build";
   BITMAP *spr = (BITMAP *)datafile[47].dat;
   cursor[0] = 3.0f;
   cursor[1] = 9.0f;
   cursor[2] = -2.0f;
   edwin[1] = EditWindow{1, 1.0f, 0.0f, 0.0f};   // X-Z: h = 3, v = -2
   DrawView(1);
   int left = 2 + 30 + 192, top = 2 + 192 + 20;
   int mask = bitmap_mask_color(spr), seen = 0;
   for (int y = 0; y < spr->h; y++)
      for (int x = 0; x < spr->w; x++) {
         int p = getpixel(spr, x, y);
         if (p == mask)
            continue;
         seen++;
         ASSERT_EQ(Px(left + x, top + y), p) << "sprite pixel " << x << ", " << y;
      }
   EXPECT_GT(seen, 0);
}

TEST_F(Views, CursorReadOutAndCountsLine)
{
   AddV(0, 0, 0);
   AddV(1, 0, 0);
   AddV(0, 1, 0);
   AddP({0, 1, 2});
   cursor[0] = 1.5f;
   cursor[1] = -2.25f;
   cursor[2] = 100.0f;
   DrawView(2);
   BITMAP *b = create_bitmap_ex(16, 64, 24);
   clear_bitmap(b);
   textout_ex(b, font, "X 1.500", 0, 0, 0xFFE0, -1);
   textout_ex(b, font, "Y -2.250", 0, 8, 0xFFE0, -1);
   textout_ex(b, font, "Z 100.000", 0, 16, 0xFFE0, -1);
   int diff = 0;
   for (int y = 0; y < 24; y++)
      for (int x = 0; x < 64; x++)
         diff += getpixel(b, x, y) != Px(480 + x, 402 + y);
   destroy_bitmap(b);
   EXPECT_EQ(diff, 0);
   EXPECT_GT(CountColour(480, 402, 64, 24, 0xFFE0), 0);
   EXPECT_TRUE(ShowsText(0, 572, 600, 16, "3 Vertices and 1 Polygons", 2, 0, 0xFFE0));
}

TEST_F(Views, TexturePageModeLinesAndClutLines)
{
   edwin[2].view = 4;
   struct { int mode; const char *line; bool clut; } cases[] = {
      {2, "(16-bit)", false},
      {0, "(4-bit)", true},
      {8, "(4-bit)", true},
      {9, "(8-bit)", true},
      {5, "(mode 5?)", true},
      {-1, "(mode -1?)", true},
   };
   for (auto &c : cases) {
      SCOPED_TRACE(c.line);
      clear_bitmap(screen);
      psxtex[0].mode = c.mode;
      DrawView(2);
      EXPECT_TRUE(ShowsText(402 + 300, 2 + 240, 96, 8, c.line, 0, 0, 0x630C));
      int cluts = CountColour(402 + 280, 2 + 208, 110, 24, 0x630C);
      if (c.clut)
         EXPECT_GT(cluts, 0);
      else
         EXPECT_EQ(cluts, 0);
   }
   // The page information of the current page.
   currtex = 3;
   psxtex[3] = TexturePage{"null", 192, 256, 64, 128, 16, 481, 9, 0};
   clear_bitmap(screen);
   DrawView(2);
   EXPECT_TRUE(ShowsText(402 + 280, 2 + 128, 110, 8, "tex page: 3", 0, 0, 0x630C));
   EXPECT_TRUE(ShowsText(402 + 280, 2 + 144, 110, 8, " image x: 192", 0, 0, 0x630C));
   EXPECT_TRUE(ShowsText(402 + 280, 2 + 160, 110, 8, " image y: 256", 0, 0, 0x630C));
   EXPECT_TRUE(ShowsText(402 + 280, 2 + 176, 110, 8, " image w: 64", 0, 0, 0x630C));
   EXPECT_TRUE(ShowsText(402 + 280, 2 + 192, 110, 8, " image h: 128", 0, 0, 0x630C));
   EXPECT_TRUE(ShowsText(402 + 280, 2 + 208, 110, 8, "  clut x: 16", 0, 0, 0x630C));
   EXPECT_TRUE(ShowsText(402 + 280, 2 + 224, 110, 8, "  clut y: 481", 0, 0, 0x630C));
   // Page numbers: the current one white, the others grey.
   EXPECT_TRUE(ShowsText(402 + 4 + 72, 2 + 310, 20, 8, "3", 0, 0, 0xFFFF));
   EXPECT_TRUE(ShowsText(402 + 4 + 48, 2 + 310, 20, 8, "2", 0, 0, 0x630C));
}

// A BMP or PCX page shows what the picture takes in VRAM in the page's mode
// (a TIM's own numbers would be left from what the page held before) and its
// file's depth; a TIM loaded over it shows its own again.
TEST_F(Views, APicturePageShowsItsSizeAndDepth)
{
   edwin[2].view = 4;
   currtex = 5;
   const std::string image = std::string(VYK_SOURCE_DIR) + "/tests/data/image/";
   std::string wide = TestSavePicture(TestTempPath("wide.bmp"), 320, 240, makecol(0, 255, 0));
   std::string indexed = TestTempPath("indexed.bmp");
   BITMAP *b8 = create_bitmap_ex(8, 16, 16);
   clear_to_color(b8, 3);
   save_bitmap(indexed.c_str(), b8, default_palette);
   destroy_bitmap(b8);
   struct {
      std::string file;
      int mode, w, h;
      const char *line;
   } cases[] = {
      {image + "small4.bmp", 0, 3, 6, " 4-bit BMP"},      // 12 pixels, four a unit
      {image + "os2.bmp", 8, 3, 6, " 4-bit BMP"},
      {image + "small1.bmp", 9, 6, 6, " 1-bit BMP"},      // two a unit
      {indexed, 2, 16, 16, " 8-bit BMP"},                // one a unit
      {image + "small32.bmp", 9, 6, 6, " 32-bit BMP"},
      {image + "small8.pcx", 2, 12, 6, " 8-bit PCX"},
      {image + "small24.pcx", 0, 3, 6, " 24-bit PCX"},
      {wide, 0, 64, 192, " 24-bit BMP"},                  // its 320 x 240 scaled whole to 256 x 192
   };
   for (auto &c : cases) {
      SCOPED_TRACE(c.file);
      psxtex[5].mode = c.mode;
      psxtex[5].imagew = psxtex[5].imageh = 99;
      testing::internal::CaptureStderr();
      ASSERT_EQ(LoadTexture(c.file.c_str(), 5), 0);
      testing::internal::GetCapturedStderr();
      clear_bitmap(screen);
      DrawView(2);
      EXPECT_TRUE(ShowsText(402 + 280, 2 + 176, 110, 8, (" image w: " + std::to_string(c.w)).c_str(), 0, 0, 0x630C));
      EXPECT_TRUE(ShowsText(402 + 280, 2 + 192, 110, 8, (" image h: " + std::to_string(c.h)).c_str(), 0, 0, 0x630C));
      EXPECT_TRUE(ShowsText(402 + 280, 2 + 256, 110, 8, c.line, 0, 0, 0x630C));
   }
   // The width follows the mode the dialog gives the page.
   psxtex[5].mode = 9;
   clear_bitmap(screen);
   DrawView(2);
   EXPECT_TRUE(ShowsText(402 + 280, 2 + 176, 110, 8, " image w: 128", 0, 0, 0x630C));

   testing::internal::CaptureStderr();
   ASSERT_EQ(LoadTexture((std::string(VYK_SOURCE_DIR) + "/tests/data/tim/ball16c.tim").c_str(), 5), 0);
   testing::internal::GetCapturedStderr();
   clear_bitmap(screen);
   DrawView(2);
   EXPECT_TRUE(ShowsText(402 + 280, 2 + 176, 110, 8, " image w: 4", 0, 0, 0x630C));
   EXPECT_TRUE(ShowsText(402 + 280, 2 + 192, 110, 8, " image h: 16", 0, 0, 0x630C));
   EXPECT_EQ(CountColour(402 + 280, 2 + 256, 110, 8, 0x630C), 0) << "no picture line for a TIM";
}

TEST_F(Views, TexturePageShowsThePageTheStripAndTheTextureOutline)
{
   edwin[2].view = 4;
   edwin[1].view = 2;
   currtex = 2;
   putpixel(tim[2], 200, 9, makecol(255, 0, 0));
   putpixel(tim[0], 201, 9, makecol(0, 0, 255));   // another page: not shown
   putpixel(tim_map, 50, 5, makecol(0, 255, 0));
   AddV(0, 0, 0);
   AddV(1, 0, 0);
   AddV(0, 1, 0);
   AddP({0, 1, 2});
   Poly &p = mymodel.poly[0];
   float tv[3][2] = {{10, 10}, {100, 10}, {10, 100}};
   memcpy(p.texvert, tv, sizeof(tv));
   polyselected = 0;
   // Its outline follows its own page: over another page it is not drawn.
   p.texture = 5;
   DrawView(2);
   EXPECT_EQ(Px(402 + 55, 2 + 10), 0);
   p.texture = 2;
   DrawView(2);
   EXPECT_EQ(Px(402 + 200, 2 + 9), makecol(255, 0, 0));
   EXPECT_EQ(Px(402 + 201, 2 + 9), 0);
   EXPECT_EQ(Px(402 + 50, 2 + 320 + 5), makecol(0, 255, 0));
   // Sides darken in drawing order: 220, 200, then the closing side 180.
   EXPECT_EQ(Px(402 + 55, 2 + 10), makecol(220, 220, 220));
   EXPECT_EQ(Px(402 + 55, 2 + 55), makecol(200, 200, 200));
   EXPECT_EQ(Px(402 + 10, 2 + 55), makecol(180, 180, 180));
   // XOR rings round the corners: white on black, inverted over a side.
   EXPECT_EQ(Px(402 + 8, 2 + 10), 0xFFFF);
   EXPECT_EQ(Px(402 + 10, 2 + 8), 0xFFFF);
   EXPECT_EQ(Px(402 + 12, 2 + 10), makecol(220, 220, 220) ^ 0xFFFF);
   // Solid drawing again afterwards: a pixel put twice stays.
   putpixel(buffer, 0, 0, 0xFFFF);
   putpixel(buffer, 0, 0, 0xFFFF);
   EXPECT_EQ(getpixel(buffer, 0, 0), 0xFFFF);
   // A hexagon's closing side is 120.
   clear_bitmap(screen);
   p.numverts = 6;
   float hex[6][2] = {{10, 200}, {50, 200}, {60, 220}, {50, 240}, {10, 240}, {0, 220}};
   memcpy(p.texvert, hex, sizeof(hex));
   DrawView(2);
   EXPECT_EQ(Px(402 + 30, 2 + 200), makecol(220, 220, 220));
   EXPECT_EQ(Px(402 + 30, 2 + 240), makecol(160, 160, 160));
   EXPECT_EQ(Px(402 + 5, 2 + 210), makecol(120, 120, 120));
   // The left window still shows its projection of the same model.
   clear_bitmap(screen);
   DrawView(1);
   EXPECT_EQ(Px(207, 202), 0xFFFF);
}

TEST_F(Views, TexturePageRedrawsItsThreeButtons)
{
   if (!datafile)
      GTEST_SKIP() << "no vyk.dat in this build";
   edwin[2].view = 4;
   DrawView(2);
   for (int b = BTN_LOADLIST; b <= BTN_SAVELIST; b++)
      EXPECT_GT(CountColour(mybutton[b].x, mybutton[b].y, mybutton[b].w, mybutton[b].h, 0), 0)
         << "button " << b;
   for (int b = BTN_LOADLIST; b <= BTN_SAVELIST; b++)
      EXPECT_LT(CountColour(mybutton[b].x, mybutton[b].y, mybutton[b].w, mybutton[b].h, 0),
                mybutton[b].w * mybutton[b].h / 2)
         << "button " << b << " is mostly black";
   // A projected window does not draw them.
   clear_bitmap(screen);
   edwin[2].view = 2;
   DrawView(2);
   const Button &tex = mybutton[BTN_LOADTEX];
   EXPECT_EQ(CountColour(tex.x, tex.y, tex.w, tex.h, 0), tex.w * tex.h);
}

TEST_F(Views, SetZoomReturnsTheWindowAndDrawsItsNineButtons)
{
   struct { int button; float zoom; int window; } cases[] = {
      {BTN_ZOOM1, 0.2f, 1}, {BTN_ZOOM1 + 6, 3.0f, 1}, {BTN_ZOOM1 + 8, 5.0f, 1},
      {BTN_ZOOM2, 0.2f, 2}, {BTN_ZOOM2 + 4, 1.0f, 2}, {BTN_ZOOM2 + 8, 5.0f, 2},
   };
   for (auto &c : cases) {
      edwin[1].zoom = edwin[2].zoom = 7.0f;
      EXPECT_EQ(SetZoom(c.button, c.zoom), c.window) << "button " << c.button;
      EXPECT_FLOAT_EQ(edwin[c.window].zoom, c.zoom);
      EXPECT_FLOAT_EQ(edwin[3 - c.window].zoom, 7.0f);
   }
   if (!datafile)
      GTEST_SKIP() << "no vyk.dat: the faces cannot be compared";
   // The chosen button pressed, its siblings normal, the other window's untouched.
   clear_bitmap(screen);
   const int chosen = BTN_ZOOM1 + 6;
   SetZoom(chosen, 3.0f);
   for (int b = BTN_ZOOM1; b < BTN_ZOOM2 + NUMZOOMS; b++) {
      const Button &bt = mybutton[b];
      BITMAP *face = (BITMAP *)datafile[b == chosen ? bt.imgon : bt.imgoff].dat;
      BITMAP *want = create_bitmap_ex(16, face->w, face->h);
      clear_bitmap(want);
      draw_sprite(want, face, 0, 0);
      int diff = 0;
      for (int y = 0; y < face->h; y++)
         for (int x = 0; x < face->w; x++)
            diff += getpixel(want, x, y) != Px(bt.x + x, bt.y + y);
      destroy_bitmap(want);
      if (b <= 14)
         EXPECT_EQ(diff, 0) << "button " << b;
      else
         EXPECT_EQ(CountColour(bt.x, bt.y, face->w, face->h, 0), face->w * face->h) << "button " << b;
   }
}

TEST_F(Views, RefreshViewsRedrawsFramesAndWindowsButNotTheButtonStrip)
{
   AddV(1, 0, 0, 1, 1, 1);
   clear_to_color(screen, makecol(0, 0, 255));
   RefreshViews();
   EXPECT_EQ(Px(0, 0), makecol(0, 128, 255));
   EXPECT_EQ(Px(1, 1), makecol(0, 64, 128));
   EXPECT_EQ(Px(799, 0), makecol(0, 64, 128));
   ExpectRing(212, 202, 0xFFFF);
   ExpectRing(612, 202, 0xFFFF);
   // The upper 384 rows are redrawn; the view buttons' strip from row 385 keeps what it had.
   EXPECT_EQ(Px(398, 383), makecol(0, 128, 255));
   EXPECT_EQ(Px(200, 390), makecol(0, 0, 255));
   EXPECT_EQ(Px(399, 395), makecol(0, 0, 255));
   EXPECT_EQ(script.vsyncs, 0) << "drawing waits for nothing: the main loop's pass shows it after its one wait";
}

}  // namespace
