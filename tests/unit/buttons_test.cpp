// Hit tests of the button and zone tables against the pointer position.
#include <gtest/gtest.h>
#include "testenv.h"
#include "shell/shell.h"

namespace {

struct Tables : ::testing::Test {
   void SetUp() override {
      TestInitAllegro();
      numbuttons = InitButtons();
      numzones = InitZones();
   }
   static void At(int x, int y) {
      mouse_x = x;
      mouse_y = y;
   }
};

// The names the commands use stand for the rows they mean.
TEST_F(Tables, NamesAndTheirRows)
{
   EXPECT_EQ(numbuttons, NUMBUTTONDEFS);
   EXPECT_EQ(numzones, NUMZONEDEFS);
   struct { int button; const char *label; } labelled[] = {
      {BTN_NEW, "New"}, {BTN_QUIT, "Quit"}, {BTN_ADDVX, "Add Vx"}, {BTN_DELPY, "Del Py"}, {BTN_ROTATE, "Rotate"},
      {BTN_SNAPVERT, "SnapVert"}, {BTN_ARC, "Arc"}, {BTN_LOADLIST, "Load List"}, {BTN_LOADTEX, "Load Texture"},
      {BTN_SAVELIST, "Save List"}, {BTN_REVALL, "Rev All"}, {BTN_SHADEALL, "To All"}, {BTN_SEMITRANS, "SemiTran"},
      {BTN_TWOSIDED, "2-Sided"}, {BTN_TWOSIDEDALL, "To All"}, {BTN_VIEW1, ""}, {BTN_FULLSCREEN, ""},
   };
   for (auto &l : labelled)
      EXPECT_STREQ(mybutton[l.button].label, l.label) << "button " << l.button;
   // Each window's views and zooms side by side from left to right; window 2's right of window 1's.
   for (int i = 1; i < 3; i++)
      EXPECT_GT(mybutton[BTN_VIEW1 + i].x, mybutton[BTN_VIEW1 + i - 1].x);
   for (int i = 1; i < NUMZOOMS; i++)
      EXPECT_GT(mybutton[BTN_ZOOM2 + i].x, mybutton[BTN_ZOOM2 + i - 1].x);
   EXPECT_GT(mybutton[BTN_VIEW2].x, mybutton[BTN_VIEW1 + 2].x);
   // The shade's "To All" is 12 high, its siblings 14.
   EXPECT_EQ(mybutton[BTN_SHADEALL].h, 12);
   EXPECT_EQ(mybutton[BTN_GOURAUDALL].h, 14);
   EXPECT_EQ(mybutton[BTN_FULLSCREEN].imgon, mybutton[BTN_FULLSCREEN].imgoff);
}

TEST_F(Tables, ButtonUnderPointer)
{
   struct { int x, y, button; } cases[] = {
      {3, 385, BTN_VIEW1},      // top-left corner
      {35, 397, BTN_VIEW1},     // right and bottom edges hit: x + w, y + h
      {36, 397, -1},            // one past the right edge
      {35, 398, -1},            // one past the bottom edge
      {72, 410, -1},            // between "New" and "Add Vx"
      {76, 402, BTN_ADDVX},
      {0, 416, BTN_NEW},        // bottom edge of "New" ...
      {0, 418, BTN_LOAD},       // ... and the top of "Load"
      {680, 16, BTN_LOADLIST},  // inside zone 1 too
      {784, 76, BTN_LOADTEX},
      {152, 528, BTN_SHADE},
      {76, 528, BTN_SHADEALL},  // the shade's "To All" ends at 528 ...
      {76, 529, -1},            // ... one row short of its siblings
      {582, 536, BTN_FULLSCREEN},
      {799, 599, -1},
   };
   for (auto &c : cases) {
      At(c.x, c.y);
      EXPECT_EQ(getButton(numbuttons), c.button) << "at " << c.x << ", " << c.y;
   }
   // Only the first count buttons are tested.
   At(680, 16);
   EXPECT_EQ(getButton(BTN_LOADLIST), -1);
}

TEST_F(Tables, ZoneUnderPointer)
{
   struct { int x, y, zone; } cases[] = {
      {2, 2, ZONE_WINDOW1}, {397, 384, ZONE_WINDOW1}, {398, 200, -1}, {1, 2, -1},
      {402, 2, ZONE_WINDOW2}, {797, 384, ZONE_WINDOW2}, {797, 385, -1}, {680, 16, ZONE_WINDOW2},
      {480, 432, ZONE_SLIDERS}, {531, 559, ZONE_SLIDERS}, {532, 500, -1},
      {600, 400, ZONE_PERSP}, {799, 599, ZONE_PERSP},
      {294, 517, ZONE_SWATCHES}, {402, 562, ZONE_SWATCHES}, {403, 562, -1},
      {450, 390, -1},
   };
   for (auto &c : cases) {
      At(c.x, c.y);
      EXPECT_EQ(getZone(numzones), c.zone) << "at " << c.x << ", " << c.y;
   }
}

TEST_F(Tables, CreateButtonCopiesAndCutsTheLabel)
{
   Button saved = mybutton[99];
   char label[64];
   memset(label, 'x', sizeof(label) - 1);
   label[63] = 0;
   CreateButton(99, 1, 2, 3, 4, 5, 6, label);
   label[0] = 'y';
   EXPECT_EQ(mybutton[99].label[0], 'x');
   EXPECT_EQ(strlen(mybutton[99].label), sizeof(mybutton[99].label) - 1);
   EXPECT_EQ(mybutton[99].imgoff, 5);
   EXPECT_EQ(mybutton[99].imgon, 6);
   mybutton[99] = saved;
}

TEST_F(Tables, DrawButtonLabelColourByState)
{
   clear_to_color(screen, makecol(10, 20, 30));
   DrawButton(BTN_NEW, -1);
   // The yellow label of the pressed "New" somewhere on the button's row band.
   int yellow = 0;
   for (int y = 405; y < 414; y++)
      for (int x = 0; x < 72; x++)
         yellow += (getpixel(screen, x, y) == makecol(255, 255, 0));
   EXPECT_GT(yellow, 0);
   DrawButton(BTN_NEW, 0);
   int yellow2 = 0;
   for (int y = 405; y < 414; y++)
      for (int x = 0; x < 72; x++)
         yellow2 += (getpixel(screen, x, y) == makecol(255, 255, 0));
   EXPECT_EQ(yellow2, 0);
}

}
