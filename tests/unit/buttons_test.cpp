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

TEST_F(Tables, CountsAndLabels)
{
   EXPECT_EQ(numbuttons, 67);
   EXPECT_EQ(numzones, 5);
   EXPECT_STREQ(mybutton[30].label, "New");
   EXPECT_STREQ(mybutton[53].label, "Load Texture");
   EXPECT_STREQ(mybutton[0].label, "");
   // Button 58 is 12 high, its siblings 14.
   EXPECT_EQ(mybutton[58].h, 12);
   EXPECT_EQ(mybutton[59].h, 14);
   EXPECT_EQ(mybutton[57].imgon, mybutton[57].imgoff);
   EXPECT_STREQ(mybutton[61].label, "SemiTran");
   EXPECT_STREQ(mybutton[63].label, "2-Sided");
   EXPECT_STREQ(mybutton[66].label, "To All");
}

TEST_F(Tables, ButtonUnderPointer)
{
   struct { int x, y, button; } cases[] = {
      {3, 385, 0},        // top-left corner
      {35, 397, 0},       // right and bottom edges hit: x + w, y + h
      {36, 397, -1},      // one past the right edge
      {35, 398, -1},      // one past the bottom edge
      {72, 410, -1},      // between "New" and "Add Vx"
      {76, 402, 34},
      {0, 416, 30},       // bottom edge of "New" ...
      {0, 418, 31},       // ... and the top of "Load"
      {680, 16, 52},      // inside zone 1 too
      {784, 76, 53},
      {152, 528, 48},
      {76, 528, 58},      // "To All" 58 ends at 528 ...
      {76, 529, -1},      // ... one row short of its siblings
      {582, 536, 57},
      {799, 599, -1},
   };
   for (auto &c : cases) {
      At(c.x, c.y);
      EXPECT_EQ(getButton(numbuttons), c.button) << "at " << c.x << ", " << c.y;
   }
   // Only the first count buttons are tested.
   At(680, 16);
   EXPECT_EQ(getButton(52), -1);
}

TEST_F(Tables, ZoneUnderPointer)
{
   struct { int x, y, zone; } cases[] = {
      {2, 2, 0}, {397, 384, 0}, {398, 200, -1}, {1, 2, -1},
      {402, 2, 1}, {797, 384, 1}, {797, 385, -1}, {680, 16, 1},
      {480, 432, 2}, {531, 559, 2}, {532, 500, -1},
      {600, 400, 3}, {799, 599, 3},
      {294, 517, 4}, {402, 562, 4}, {403, 562, -1},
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
   DrawButton(30, -1);
   // The yellow label of the pressed "New" somewhere on the button's row band.
   int yellow = 0, black = 0;
   for (int y = 405; y < 414; y++)
      for (int x = 0; x < 72; x++) {
         int c = getpixel(screen, x, y);
         yellow += (c == makecol(255, 255, 0));
         black += (c == 0);
      }
   EXPECT_GT(yellow, 0);
   DrawButton(30, 0);
   int yellow2 = 0;
   for (int y = 405; y < 414; y++)
      for (int x = 0; x < 72; x++)
         yellow2 += (getpixel(screen, x, y) == makecol(255, 255, 0));
   EXPECT_EQ(yellow2, 0);
}

}
