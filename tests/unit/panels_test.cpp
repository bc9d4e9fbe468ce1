// The colour panel, the colour sliders that set it, and the polygon property panel, read back from pixels.
#include "edittest.h"

namespace {

struct Panels : EditTest {
   LoopState ls;
   void SetUp() override {
      EditTest::SetUp();
      InitLoopState(&ls);
   }
   static int Px(int x, int y) { return getpixel(screen, x, y); }
   // The first row of column x of the colour panel on the screen in colour, or -1.
   static int ScreenTop(int x, int colour) {
      for (int y = 428; y < 560; y++)
         if (Px(x, y) == colour)
            return y;
      return -1;
   }
   // The screen region (sx, sy, w x h) is exactly what draw puts on a black bitmap of that size.
   static bool Shows(int sx, int sy, int w, int h, void (*draw)(BITMAP *)) {
      BITMAP *b = create_bitmap_ex(16, w, h);
      clear_bitmap(b);
      draw(b);
      bool same = TestScreenShows(sx, sy, b);
      destroy_bitmap(b);
      return same;
   }
};

TEST_F(Panels, ColourPanelBarsSwatchAndFrames)
{
   editcol[0] = editcol[1] = editcol[2] = 0.5f;
   DrawRGB();
   int red = makecol(255, 0, 0), green = makecol(0, 255, 0), blue = makecol(0, 0, 255);
   // In bmpRGB: each bar from row 74 down to 139.
   struct { int x, colour; } bars[] = {{1, red}, {10, red}, {21, green}, {30, green}, {41, blue}, {50, blue}};
   for (auto &b : bars) {
      EXPECT_EQ(getpixel(bmpRGB, b.x, 73), 0) << b.x;
      EXPECT_EQ(getpixel(bmpRGB, b.x, 74), b.colour) << b.x;
      EXPECT_EQ(getpixel(bmpRGB, b.x, 138), b.colour) << b.x;
   }
   EXPECT_EQ(getpixel(bmpRGB, 61, 11), makecol(127, 127, 127));
   EXPECT_EQ(getpixel(bmpRGB, 90, 138), makecol(127, 127, 127));
   // White frames round bars and swatch, black between them.
   for (int x : {0, 11, 20, 31, 40, 51, 60, 91}) {
      EXPECT_EQ(getpixel(bmpRGB, x, 10), 0xFFFF) << x;
      EXPECT_EQ(getpixel(bmpRGB, x, 139), 0xFFFF) << x;
   }
   EXPECT_EQ(getpixel(bmpRGB, 5, 10), 0xFFFF);
   EXPECT_EQ(getpixel(bmpRGB, 75, 139), 0xFFFF);
   EXPECT_EQ(getpixel(bmpRGB, 15, 100), 0);
   EXPECT_EQ(getpixel(bmpRGB, 95, 100), 0);

   // On the screen rows 8..139 land at 428: the tops at 494.
   EXPECT_EQ(ScreenTop(481, red), 494);
   EXPECT_EQ(ScreenTop(505, green), 494);
   EXPECT_EQ(ScreenTop(525, blue), 494);
   EXPECT_EQ(Px(485, 430), 0xFFFF);
   EXPECT_EQ(Px(481, 494), red);
   EXPECT_EQ(Px(541, 500), makecol(127, 127, 127));
   EXPECT_EQ(Px(480, 559), 0xFFFF);
   EXPECT_EQ(Px(480, 560), 0) << "bitmap row 140 is not copied";
   EXPECT_EQ(Px(572, 500), 0) << "92 columns copied, not more";
}

TEST_F(Panels, ColourPanelBarHeightsByValue)
{
   // The frames are drawn last, over the bars' ends at rows 10 and 139.
   struct { float v; int screentop; } cases[] = {
      {1.0f, 431},    // row 10, under the frame
      {0.999f, 431},  // 10.128 truncates to 10
      {0.5f, 494},
      {0.0f, 558},    // the two-row stub, rows 138 and 139
      {-0.5f, -1},    // from row 139 downwards: only the framed bottom row reaches the screen
      {-1e30f, -1},
      {1.5f, 428},    // above the frame, clipped at the top of the copy
      {1e30f, 428},
   };
   for (auto &c : cases) {
      editcol[0] = c.v;
      editcol[1] = editcol[2] = 0.0f;
      DrawRGB();
      EXPECT_EQ(ScreenTop(485, makecol(255, 0, 0)), c.screentop) << c.v;
      EXPECT_EQ(Px(485, 559), 0xFFFF) << c.v;
      EXPECT_EQ(Px(485, 560), 0) << c.v;
   }
}

TEST_F(Panels, ColourPanelSwatchHoldsChannelsOutsideTheRange)
{
   // A colour read from a file may lie outside 0..1; each channel stays its own.
   editcol[0] = 1.7f;
   editcol[1] = -0.2f;
   editcol[2] = 0.25f;
   DrawRGB();
   EXPECT_EQ(getpixel(bmpRGB, 70, 70), makecol(255, 0, 63));
}

TEST_F(Panels, SlidersMapRowsToValuesAndColumnsToChannels)
{
   struct { int x, y; float r, g, b; } cases[] = {
      {480, 559, 0.0f, 0.5f, 0.5f},
      {492, 432, 127 / 128.0f, 0.5f, 0.5f},
      {501, 527, 0.5f, 0.25f, 0.5f},
      {512, 559, 0.5f, 0.0f, 0.5f},
      {521, 432, 0.5f, 0.5f, 127 / 128.0f},
      {531, 527, 0.5f, 0.5f, 0.25f},
      {496, 432, 0.5f, 0.5f, 0.5f},   // between the red and green columns
      {516, 432, 0.5f, 0.5f, 0.5f},   // between green and blue
   };
   for (auto &c : cases) {
      editcol[0] = editcol[1] = editcol[2] = 0.5f;
      At(c.x, c.y);
      EXPECT_EQ(RunLeftZone(&ls, REDRAW_WINDOW1), REDRAW_WINDOW1) << "the mask stays";
      EXPECT_FLOAT_EQ(editcol[0], c.r) << c.x << "," << c.y;
      EXPECT_FLOAT_EQ(editcol[1], c.g) << c.x << "," << c.y;
      EXPECT_FLOAT_EQ(editcol[2], c.b) << c.x << "," << c.y;
   }
   // The panel follows: blue at 0.25 starts at bitmap row 106, screen row 526.
   At(531, 527);
   RunLeftZone(&ls, 0);
   EXPECT_EQ(ScreenTop(525, makecol(0, 0, 255)), 526);
   // The right button does the same.
   At(480, 559);
   RunRightZone(&ls, 0);
   EXPECT_EQ(editcol[0], 0.0f);
}

void DrawHeadingOfATriangle(BITMAP *b)
{
   textout_ex(b, font, "Poly Props        P", 0, 0, 0xFFE0, -1);
   for (int k = 1; k <= 6; k++)
      textprintf_ex(b, font, 296 + 16 * k - 152, 0, k <= 3 ? 0xFFE0 : 0x630C, -1, "%d", k);
}
void DrawHeadingOfNone(BITMAP *b)
{
   textout_ex(b, font, "Poly Props        P", 0, 0, 0xFFE0, -1);
   for (int k = 1; k <= 6; k++)
      textprintf_ex(b, font, 296 + 16 * k - 152, 0, 0x630C, -1, "%d", k);
}
static const char *lines[3];
void DrawLines(BITMAP *b)
{
   for (int i = 0; i < 3; i++)
      if (lines[i])
         textout_ex(b, font, lines[i], 0, 2 + 16 * i, 0xFFFF, -1);
}

TEST_F(Panels, PropertyPanelOfATriangle)
{
   AddV(0, 0, 0);
   AddV(1, 0, 0);
   AddV(0, 1, 0);
   int p = AddP({0, 1, 2});
   Poly &poly = mymodel.poly[p];
   poly.shade = 1;
   poly.gouraud = 0;
   poly.filling = 1;
   poly.colour[0] = 1.0f;
   for (int k = 0; k < 6; k++) {
      poly.vcolour[k][0] = 0.0f;
      poly.vcolour[k][1] = k / 5.0f;
      poly.vcolour[k][2] = 1.0f;
   }
   polyselected = p;
   DrawPolyProps();
   EXPECT_TRUE(Shows(152, 502, 250, 14, DrawHeadingOfATriangle));
   lines[0] = "shade";
   lines[1] = "flat";
   lines[2] = "colour grad";
   EXPECT_TRUE(Shows(172, 516, 100, 46, DrawLines));
   // Seven swatches, all six corners whatever the corner count.
   EXPECT_EQ(Px(299, 540), makecol(255, 0, 0));
   for (int i = 1; i <= 6; i++) {
      int x = 293 + 16 * i;
      EXPECT_EQ(Px(x + 1, 517), makecol(0, (int)(255 * ((i - 1) / 5.0f)), 255)) << i;
      EXPECT_EQ(Px(x + 11, 560), makecol(0, (int)(255 * ((i - 1) / 5.0f)), 255)) << i;
      EXPECT_EQ(Px(x, 516), 0xFFFF) << i;
      EXPECT_EQ(Px(x + 12, 561), 0xFFFF) << i;
      EXPECT_EQ(Px(x + 6, 561), 0xFFFF) << i;
   }
}

TEST_F(Panels, PropertyLinesByFlagValues)
{
   struct { int shade, gouraud, filling; const char *l0, *l1, *l2; } cases[] = {
      {0, 0, 0, "no shade", "flat", "solid"},
      {2, 5, 2, "no shade", "gouraud", "texture"},   // only 1 is shaded; any non-zero is gouraud
      {1, 1, 3, "shade", "gouraud", nullptr},         // no text for an unknown filling
      {-1, -1, -1, "no shade", "gouraud", nullptr},
   };
   AddP({0, 1, 2});
   polyselected = 0;
   for (auto &c : cases) {
      Poly &p = mymodel.poly[0];
      p.shade = (short)c.shade;
      p.gouraud = (short)c.gouraud;
      p.filling = (short)c.filling;
      DrawPolyProps();   // over the last one: the old lines must go
      lines[0] = c.l0;
      lines[1] = c.l1;
      lines[2] = c.l2;
      EXPECT_TRUE(Shows(172, 516, 100, 46, DrawLines)) << c.shade << " " << c.gouraud << " " << c.filling;
   }
}

TEST_F(Panels, PropertyPanelWithNoPolygonSelectedIsEmpty)
{
   AddP({0, 1, 2});
   mymodel.poly[0].colour[1] = 1.0f;
   mymodel.poly[0].vcolour[2][0] = 1.0f;
   polyselected = 0;
   DrawPolyProps();
   ASSERT_NE(Px(299, 540), 0);

   // Deselected (as after a load), and selected but past the polygons in use (as after "New").
   for (int sel : {-1, 0}) {
      polyselected = sel;
      if (sel == 0)
         mymodel.numpolys = 0;
      DrawPolyProps();
      EXPECT_TRUE(Shows(152, 502, 250, 14, DrawHeadingOfNone)) << sel;
      lines[0] = lines[1] = lines[2] = nullptr;
      EXPECT_TRUE(Shows(172, 516, 100, 46, DrawLines)) << sel;
      for (int i = 0; i <= 6; i++) {
         int x = 293 + 16 * i;
         EXPECT_EQ(Px(x + 5, 540), 0) << "swatch " << i << " is empty";
         EXPECT_EQ(Px(x, 540), 0xFFFF) << "swatch " << i << " keeps its frame";
      }
   }
}

}
