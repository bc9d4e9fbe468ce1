// The main loop's stages: key latches, held and clicked buttons, zones, and the redraw mask.
#include <gtest/gtest.h>
#include "testenv.h"
#include "model/model.h"
#include "render/render.h"
#include "shell/shell.h"

namespace {

struct Loop : ::testing::Test {
   ScriptedUi script;
   LoopState ls;
   void SetUp() override {
      TestUseScript(&script);
      numbuttons = InitButtons();
      numzones = InitZones();
      InitLoopState(&ls);
      memset((void *)key, 0, KEY_MAX);
      key_shifts = 0;
      memset(&mymodel, 0, sizeof(mymodel));
      numselected = 0;
      polyselected = -1;
      perspzoom = 15.0f;
      edwin[1] = EditWindow{1, 1.0f, 0.0f, 0.0f};
      edwin[2] = EditWindow{2, 1.0f, 0.0f, 0.0f};
      grid = snaptogrid = snaptovert = 0;
   }
   void TearDown() override {
      memset((void *)key, 0, KEY_MAX);
      key_shifts = 0;
      TestRestoreUi();
   }
   static void At(int x, int y) {
      mouse_x = x;
      mouse_y = y;
   }
   static void AtButton(int b) { At(mybutton[b].x + 2, mybutton[b].y + 2); }
   // One pass of the left button over the pointer: zones, held buttons, then clicks.
   int LeftPass(int mask = 0) {
      mask = RunLeftZone(&ls, mask);
      mask = RunHeld(mask);
      if (ls.leftbefore != 1)
         mask = RunClick(&ls, mask);
      return mask;
   }
};

TEST_F(Loop, SpaceActsOncePerPressAndShiftSelectsAll)
{
   mymodel.numverts = 4;
   key_shifts = KB_SHIFT_FLAG;
   key[KEY_SPACE] = 1;
   EXPECT_EQ(RunKeys(&ls, 0), REDRAW_WINDOWS);
   EXPECT_EQ(numselected, 4);
   for (int i = 0; i < 4; i++)
      EXPECT_EQ(selected[i], i);
   numselected = 0;
   // Still held: the latch keeps it from acting again.
   EXPECT_EQ(RunKeys(&ls, 0), 0);
   EXPECT_EQ(numselected, 0);
   key[KEY_SPACE] = 0;
   EXPECT_EQ(RunKeys(&ls, 0), 0);
   key[KEY_SPACE] = 1;
   EXPECT_EQ(RunKeys(&ls, 0), REDRAW_WINDOWS);
   EXPECT_EQ(numselected, 4);
}

TEST_F(Loop, BackspaceDropsTheLastSelectedOncePerPressAndStaysArmedWhenEmpty)
{
   key[KEY_BACKSPACE] = 1;
   // Empty selection: nothing, and the latch stays armed ...
   EXPECT_EQ(RunKeys(&ls, 0), 0);
   // ... so selecting while the key is held lets it act at once.
   numselected = 2;
   EXPECT_EQ(RunKeys(&ls, 0), REDRAW_WINDOWS);
   EXPECT_EQ(numselected, 1);
   EXPECT_EQ(RunKeys(&ls, 0), 0);
   EXPECT_EQ(numselected, 1);
   key[KEY_BACKSPACE] = 0;
   RunKeys(&ls, 0);
   key[KEY_BACKSPACE] = 1;
   RunKeys(&ls, 0);
   EXPECT_EQ(numselected, 0);
}

TEST_F(Loop, KeysInOrderAndTheLastAssignmentWins)
{
   key[KEY_PGDN] = 1;
   key[KEY_C] = 1;
   numselected = 3;
   EXPECT_EQ(RunKeys(&ls, REDRAW_WINDOW1), REDRAW_WINDOWS);   // C comes after Page Down in the table
   EXPECT_FLOAT_EQ(perspzoom, 15.0f * 1.05f);
   EXPECT_EQ(numselected, 0);
   key[KEY_C] = 0;
   key[KEY_PGDN] = 0;
   key[KEY_PGUP] = 1;
   EXPECT_EQ(RunKeys(&ls, REDRAW_WINDOW1), REDRAW_PERSP);
}

TEST_F(Loop, EscAsksAndCancelGoesOn)
{
   key[KEY_ESC] = 1;
   script.alerts = {2};
   RunKeys(&ls, 0);
   ASSERT_EQ(script.alertsasked.size(), 1u);
   EXPECT_EQ(script.alertsasked[0], "Are you sure you want to quit?");
   EXPECT_EQ(script.rested, 700u);   // 200 before the question, 500 after "Cancel"
}

// The key that answers a question has done its work there: C chose
// "Cancel" in the quit question and is still held when the editor looks
// again, so it must not clear the selection too, in this pass or the next,
// until it is released and pressed anew.
TEST_F(Loop, AKeyThatAnsweredAQuestionDoesNotActAfterIt)
{
   numselected = 2;
   key[KEY_ESC] = 1;
   script.alerts = {2};
   // The alert is answered with C: it is down when the alert returns.
   int (*answer)(const char *, const char *, const char *, const char *, const char *, int, int) = ui.alert;
   static int (*scripted)(const char *, const char *, const char *, const char *, const char *, int, int);
   scripted = answer;
   ui.alert = [](const char *s1, const char *s2, const char *s3, const char *b1, const char *b2, int c1, int c2) {
      key[KEY_ESC] = 0;
      key[KEY_C] = 1;
      return scripted(s1, s2, s3, b1, b2, c1, c2);
   };
   RunKeys(&ls, 0);
   ui.alert = answer;
   EXPECT_EQ(numselected, 2) << "C answered the question, it did not clear the selection";
   EXPECT_EQ(RunKeys(&ls, 0), 0);
   EXPECT_EQ(numselected, 2);
   key[KEY_C] = 0;
   RunKeys(&ls, 0);
   key[KEY_C] = 1;
   EXPECT_EQ(RunKeys(&ls, 0), REDRAW_WINDOWS);
   EXPECT_EQ(numselected, 0);
}

// F, F4 and Esc act once per press: their key repeat starts passes of the
// loop, which must not flip the full screen, reopen the dialog or ask again.
// Page Down keeps acting while held.
TEST_F(Loop, OncePerPressKeysIgnoreTheirKeyRepeat)
{
   key[KEY_F4] = 1;
   RunKeys(&ls, 0);
   RunKeys(&ls, 0);
   EXPECT_EQ(script.dialogsshown.size(), 1u);
   key[KEY_F4] = 0;
   RunKeys(&ls, 0);
   key[KEY_F4] = 1;
   RunKeys(&ls, 0);
   EXPECT_EQ(script.dialogsshown.size(), 2u);
   key[KEY_F4] = 0;

   key[KEY_ESC] = 1;
   script.alerts = {2, 2};
   RunKeys(&ls, 0);
   RunKeys(&ls, 0);
   EXPECT_EQ(script.alertsasked.size(), 1u);
   // Released while the loop waits for input, with no pass between: the
   // next press is a new one.
   key[KEY_ESC] = 0;
   KeysWatch(&ls.keys);
   key[KEY_ESC] = 1;
   RunKeys(&ls, 0);
   EXPECT_EQ(script.alertsasked.size(), 2u);
   key[KEY_ESC] = 0;

   key[KEY_PGDN] = 1;
   RunKeys(&ls, 0);
   RunKeys(&ls, 0);
   EXPECT_FLOAT_EQ(perspzoom, 15.0f * 1.05f * 1.05f);
}

TEST_F(Loop, EscAnsweredOkExitsWithZero)
{
   EXPECT_EXIT({
      key[KEY_ESC] = 1;
      script.alerts = {1};
      RunKeys(&ls, 0);
   }, ::testing::ExitedWithCode(0), "");
}

TEST_F(Loop, ZoomInButtonAppliesTwiceOnTheFirstPassThenOncePerPass)
{
   AtButton(BTN_NEARER);
   ls.leftbefore = 0;
   EXPECT_EQ(LeftPass(), REDRAW_PERSP);
   EXPECT_FLOAT_EQ(perspzoom, 15.0f * 0.95f * 0.95f);
   ls.leftbefore = 1;
   EXPECT_EQ(LeftPass(), REDRAW_PERSP);
   EXPECT_FLOAT_EQ(perspzoom, 15.0f * 0.95f * 0.95f * 0.95f);
}

TEST_F(Loop, ClickedButtonsActOncePerPress)
{
   AtButton(BTN_GRID);
   ls.leftbefore = 0;
   EXPECT_EQ(LeftPass(), REDRAW_WINDOWS);
   EXPECT_EQ(grid, -1);
   ls.leftbefore = 1;            // still held
   LeftPass();
   EXPECT_EQ(grid, -1);
   ls.leftbefore = 0;
   LeftPass();
   EXPECT_EQ(grid, 0);
}

// "Edit Vx" can move a vertex of a polygon: the perspective view is redrawn too.
TEST_F(Loop, EditingAVertexRedrawsEveryView)
{
   mymodel.numverts = 1;
   numselected = 1;
   selected[0] = 0;
   script.dialogs = {VTX_CANCEL};
   AtButton(BTN_EDITVX);
   ls.leftbefore = 0;
   EXPECT_EQ(LeftPass(), REDRAW_ALL);
}

TEST_F(Loop, SnapTogglesExcludeEachOther)
{
   AtButton(BTN_SNAPGRID);
   LeftPass();
   EXPECT_EQ(snaptogrid, -1);
   AtButton(BTN_SNAPVERT);
   LeftPass();
   EXPECT_EQ(snaptovert, -1);
   EXPECT_EQ(snaptogrid, 0);
   LeftPass();
   EXPECT_EQ(snaptovert, 0);
   EXPECT_EQ(snaptogrid, 0);
}

TEST_F(Loop, ViewButtonsSetTheirWindow)
{
   struct { int button, window, view, mask; } cases[] = {
      {2, 1, 3, 1}, {0, 1, 1, 1}, {3, 2, 1, 2}, {5, 2, 3, 2}, {51, 2, 4, 2}, {4, 2, 2, 2},
   };
   for (auto &c : cases) {
      AtButton(c.button);
      EXPECT_EQ(LeftPass(), c.mask) << c.button;
      EXPECT_EQ(edwin[c.window].view, c.view) << c.button;
   }
}

TEST_F(Loop, TextureButtonsInsideZoneOneActOnlyInTheTextureView)
{
   script.files = {"", ""};
   AtButton(BTN_LOADLIST);
   LeftPass();
   // In the X-Y view the press sets the cursor; no file selector is opened.
   EXPECT_EQ(script.files.size(), 2u);
}

TEST_F(Loop, PerspectiveDragTurnsOnlyWhileTheButtonStaysDown)
{
   At(700, 500);
   myinst.rotx = myinst.roty = 0.0f;
   ls.leftbefore = 0;
   EXPECT_EQ(RunLeftZone(&ls, 0), REDRAW_PERSP);
   EXPECT_EQ(myinst.rotx, 0.0f);
}

TEST_F(Loop, GridColourFromTheEditColourOnTheRightButton)
{
   AtButton(BTN_GRID);
   editcol[0] = 1.0f;
   editcol[1] = 0.5f;
   editcol[2] = 0.0f;
   EXPECT_EQ(RunRightZone(&ls, 0), REDRAW_WINDOWS);
   EXPECT_EQ(gridcol, makecol(255, 127, 0));
   editcol[0] = editcol[1] = editcol[2] = 0.5f;
   gridcol = 0x630C;
}

TEST_F(Loop, SwatchesNeedASelectedPolygon)
{
   At(300, 530);
   editcol[0] = 0.25f;
   EXPECT_EQ(RunLeftZone(&ls, REDRAW_WINDOW1), REDRAW_WINDOW1);
   polyselected = 0;
   At(294 + 16 * 6, 530);   // the sixth corner's swatch
   EXPECT_EQ(RunLeftZone(&ls, REDRAW_WINDOW1), REDRAW_PERSP);
   EXPECT_EQ(mymodel.poly[0].vcolour[5][0], 0.25f);
   At(294, 530);
   EXPECT_EQ(RunLeftZone(&ls, REDRAW_WINDOW1), REDRAW_PERSP);
   EXPECT_EQ(mymodel.poly[0].colour[0], 0.25f);
   editcol[0] = 0.5f;
}

}

namespace {

// Whether button b on the screen shows its pressed face: drawing it pressed again changes nothing.
bool LooksPressed(int b)
{
   const Button &k = mybutton[b];
   BITMAP *before = create_bitmap_ex(16, k.w + 1, k.h + 1);
   blit(screen, before, k.x, k.y, 0, 0, k.w + 1, k.h + 1);
   DrawButton(b, -1);
   bool same = true;
   for (int y = 0; y <= k.h; y++)
      for (int x = 0; x <= k.w; x++)
         same = same && getpixel(before, x, y) == getpixel(screen, k.x + x, k.y + y);
   blit(before, screen, 0, 0, k.x, k.y, k.w + 1, k.h + 1);
   destroy_bitmap(before);
   return same;
}

TEST_F(Loop, ChosenButtonsRedrawnAsTheyStand)
{
   if (!datafile)
      GTEST_SKIP() << "needs vyk.dat";
   edwin[1] = EditWindow{3, 2.0f, 0.0f, 0.0f};
   edwin[2] = EditWindow{4, 0.33f, 0.0f, 0.0f};
   grid = -1;
   for (int b = 0; b < numbuttons; b++)
      DrawButton(b, 0);
   DrawChosenButtons();
   for (int b = BTN_VIEW1; b < BTN_ZOOM2 + NUMZOOMS; b++) {
      // View Z-Y of window 1, window 1's zoom 2.0, window 2's 0.33.
      bool want = (b == BTN_VIEW1 + 2 || b == BTN_ZOOM1 + 5 || b == BTN_ZOOM2 + 2);
      EXPECT_EQ(LooksPressed(b), want) << "button " << b;
   }
   EXPECT_TRUE(LooksPressed(BTN_TEXVIEW));
   EXPECT_TRUE(LooksPressed(BTN_GRID));
   EXPECT_FALSE(LooksPressed(BTN_SNAPGRID));
   grid = 0;
}

}

namespace {

// A right drag with nothing selected says the same in every pass: the status
// line waits for nothing and is drawn as long as the screen does not show the
// message, so what covered it meanwhile (a whole-screen redraw, the
// full-screen view) is mended by the next pass.
TEST_F(Loop, TheStatusLineWaitsForNothingAndIsMendedWhenCovered)
{
   numselected = 0;
   At(200, 190);
   int vs = script.vsyncs;
   for (int pass = 0; pass < 3; pass++) {
      ls.rightbefore = pass > 0;
      EXPECT_EQ(RunRightZone(&ls, 0), REDRAW_ALL);
      EXPECT_TRUE(TestStatusShows("Please select a vertex to move first!")) << "pass " << pass;
      rectfill(screen, 0, 588, 599, 599, makecol(0, 0, 255));   // covered between passes
   }
   ls.rightbefore = 1;
   RunRightZone(&ls, 0);
   EXPECT_TRUE(TestStatusShows("Please select a vertex to move first!"));
   EXPECT_EQ(script.vsyncs, vs) << "the pass waits once for the retrace, not each of its stages";
}

}  // namespace
