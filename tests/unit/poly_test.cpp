// Polygon editing: adding, deleting, reversing, stepping and copying properties, picking, texture pages and corners.
#include "edittest.h"
#include <math.h>
#include "textures/textures.h"

namespace {

struct PolyEdit : EditTest {
   void SetUp() override {
      EditTest::SetUp();
      currtex = 0;
      for (int i = 0; i < MAXPOLYS; i++)
         polycentroid[i][0] = polycentroid[i][1] = NAN;
   }
   void TearDown() override {
      currtex = 0;
      EditTest::TearDown();
   }
   static void Verts(int n) {
      for (int i = 0; i < n; i++)
         AddV((float)i, (float)(i * i), 0);
   }
   // A polygon whose every field tells it apart from the others: tag 1, 2, 3 ...
   static int Tagged(std::initializer_list<int> corners, int tag) {
      int i = AddP(corners);
      Poly &p = mymodel.poly[i];
      p.shade = (short)(tag % 2);
      p.gouraud = (short)(tag + 10);
      p.filling = (short)(tag % 3);
      p.texture = (short)tag;
      p.colour[0] = tag / 10.0f;
      for (int k = 0; k < MAXPOLYVERTS; k++) {
         p.nidx[k] = (short)(100 * tag + k);
         p.vcolour[k][1] = tag / 10.0f + k / 100.0f;
         p.texvert[k][0] = (float)(tag * 10 + k);
      }
      return i;
   }
   static std::vector<int> Corners(int i) {
      const Poly &p = mymodel.poly[i];
      return std::vector<int>(p.vidx, p.vidx + p.numverts);
   }
   static std::vector<int> Selection() { return std::vector<int>(selected, selected + numselected); }
   // The screen region (sx, sy, w x h) holds some pixel that is not black.
   static bool Drawn(int sx, int sy, int w, int h) {
      for (int y = sy; y < sy + h; y++)
         for (int x = sx; x < sx + w; x++)
            if (getpixel(screen, x, y) != 0)
               return true;
      return false;
   }
};

typedef std::vector<int> Ints;

TEST_F(PolyEdit, AddPolyMakesTheSelectionTheNewSelectedPolygon)
{
   Verts(5);
   // The slot's earlier contents must not show through, except its normals.
   Tagged({0, 1, 2}, 3);
   Tagged({0, 1, 2, 3, 4}, 7);
   mymodel.numpolys = 1;
   const Poly &p = mymodel.poly[1];
   currtex = 9;
   Select({4, 0, 2});
   Press(BTN_ADDPY);

   ASSERT_EQ(mymodel.numpolys, 2);
   EXPECT_EQ(p.numverts, 3);
   EXPECT_EQ(Corners(1), (Ints{4, 0, 2}));
   EXPECT_EQ(p.shade, 0);
   EXPECT_EQ(p.gouraud, 0);
   EXPECT_EQ(p.filling, 0);
   EXPECT_EQ(p.texture, 9);
   for (int c = 0; c < 3; c++)
      EXPECT_EQ(p.colour[c], 0.5f);
   // The grey ramp, in every slot.
   for (int k = 0; k < MAXPOLYVERTS; k++) {
      for (int c = 0; c < 3; c++)
         EXPECT_FLOAT_EQ(p.vcolour[k][c], 0.3f + 0.1f * k) << k;
      EXPECT_EQ(p.texvert[k][0], 0.0f);
      EXPECT_EQ(p.texvert[k][1], 0.0f);
      EXPECT_EQ(p.nidx[k], -1) << "no normal yet: a save gives it its own";
   }
   EXPECT_EQ(numselected, 0);
   EXPECT_EQ(polyselected, 1);
   EXPECT_TRUE(StatusShows("New polygon added. Set new poly properties."));
   // The panel shows the new polygon: its grey colour swatch and "solid".
   EXPECT_EQ(getpixel(screen, 299, 540), makecol(127, 127, 127));
   EXPECT_TRUE(Drawn(172, 550, 60, 10));
   EXPECT_EQ(script.rested, 100u);
}

TEST_F(PolyEdit, AddPolyRefusalsKeepTheSelectionAndTheModel)
{
   struct Case {
      int polys;
      Ints sel;
      const char *status;
   } cases[] = {
      {0, {0, 1}, "You need to select at least 3 vertices to create a polygon!"},
      {0, {}, "You need to select at least 3 vertices to create a polygon!"},
      {MAXPOLYS, {0, 1, 2}, "No more polygons allowed. Sorry."},
      {MAXPOLYS, {0, 1}, "You need to select at least 3 vertices to create a polygon!"},   // both: the second stays
      {0, {0, 1, 2, 3, 4, 5, 6}, "You can select at most 6 vertices for a polygon!"},
      {0, {0, 8, 2}, "Vertex 8 no longer exists. Please select again!"},   // 8 vertices: 0 .. 7
      {0, {0, -1, 2}, "Vertex -1 no longer exists. Please select again!"},
   };
   for (const Case &c : cases) {
      memset(&mymodel, 0, sizeof(mymodel));
      Verts(8);
      mymodel.numpolys = (short)c.polys;
      numselected = 0;
      for (int i : c.sel)
         selected[numselected++] = i;
      polyselected = -1;
      Press(BTN_ADDPY);
      SCOPED_TRACE(c.status);
      EXPECT_EQ(mymodel.numpolys, c.polys);
      EXPECT_EQ(Selection(), c.sel);
      EXPECT_EQ(polyselected, -1);
      EXPECT_TRUE(StatusShows(c.status));
   }
}

TEST_F(PolyEdit, AddPolyTakesSixVerticesAndTheLastSlot)
{
   Verts(6);
   mymodel.numpolys = MAXPOLYS - 1;
   Select({5, 4, 3, 2, 1, 0});
   Press(BTN_ADDPY);
   ASSERT_EQ(mymodel.numpolys, MAXPOLYS);
   EXPECT_EQ(Corners(MAXPOLYS - 1), (Ints{5, 4, 3, 2, 1, 0}));
   EXPECT_EQ(polyselected, MAXPOLYS - 1);
}

TEST_F(PolyEdit, DeleteSelectedPolygonMovesTheLaterOnesDownWithTheirNormals)
{
   Verts(6);
   Tagged({0, 1, 2}, 1);
   Tagged({1, 2, 3, 4}, 2);
   Tagged({3, 4, 5}, 3);
   Poly second = mymodel.poly[1], third = mymodel.poly[2];
   polyselected = 0;
   Select({0, 1, 2});
   DrawPolyProps();
   ASSERT_NE(getpixel(screen, 299, 540), 0);
   Press(BTN_DELPY);

   ASSERT_EQ(mymodel.numpolys, 2);
   EXPECT_EQ(memcmp(&mymodel.poly[0], &second, sizeof(Poly)), 0) << "every field moves, nidx too";
   EXPECT_EQ(memcmp(&mymodel.poly[1], &third, sizeof(Poly)), 0);
   EXPECT_EQ(mymodel.poly[0].nidx[0], 200);
   EXPECT_EQ(mymodel.numverts, 6) << "vertices stay";
   EXPECT_EQ(polyselected, -1);
   EXPECT_EQ(numselected, 0);
   EXPECT_TRUE(StatusShows("Polygon 0 deleted."));
   EXPECT_EQ(getpixel(screen, 299, 540), 0) << "the panel shows no polygon";
}

TEST_F(PolyEdit, DeleteWithoutAMovableSelection)
{
   struct Case {
      int polys, sel, after;   // polygons before, polyselected, polygons after
      const char *status;      // "" = nothing shown
   } cases[] = {
      {3, 1, 2, "Polygon 1 deleted."},
      {3, -1, 2, "Last polygon deleted."},    // no selection: the last one goes
      {3, 2, 2, "Last polygon deleted."},
      {0, -1, 0, ""},
      {2, 5, 1, "Polygon 5 deleted."},        // left from before "New"
      {2, 2, 1, "Polygon 2 deleted."},
      {0, 5, 0, ""},
   };
   for (const Case &c : cases) {
      memset(&mymodel, 0, sizeof(mymodel));
      Verts(3);
      for (int i = 0; i < c.polys; i++)
         Tagged({0, 1, 2}, i + 1);
      Status("");
      polyselected = c.sel;
      Select({2});
      Press(BTN_DELPY);
      SCOPED_TRACE(testing::Message() << c.polys << " polygons, selected " << c.sel);
      EXPECT_EQ(mymodel.numpolys, c.after);
      EXPECT_TRUE(StatusShows(c.status));
      EXPECT_EQ(polyselected, -1);
      EXPECT_EQ(numselected, 0);
      if (c.polys == 3) {
         EXPECT_EQ(mymodel.poly[1].texture, c.sel == 1 ? 3 : 2);
      }
   }
}

TEST_F(PolyEdit, ReverseThePickedPolygonWithWhatEachCornerCarries)
{
   Verts(4);
   int i = Tagged({0, 1, 2, 3}, 4);   // every corner with a texture corner, a colour and a normal of its own
   Poly &p = mymodel.poly[i];
   for (int k = 0; k < MAXPOLYVERTS; k++)
      p.texvert[k][1] = 200.0f - k;
   Poly before = p;
   polyselected = i;
   Select({0, 1, 2, 3});   // as a pick leaves it
   Press(BTN_REVPY);
   EXPECT_EQ(Corners(i), (Ints{3, 2, 1, 0}));
   EXPECT_EQ(Selection(), (Ints{3, 2, 1, 0}));
   EXPECT_TRUE(StatusShows("Poly has been reversed!"));
   // Each vertex keeps its texture corner, colour and normal, so the texture
   // and the gradient lie on the polygon as before.
   for (int k = 0; k < 4; k++) {
      SCOPED_TRACE(k);
      int was = 3 - k;
      EXPECT_EQ(p.vidx[k], before.vidx[was]);
      EXPECT_EQ(p.texvert[k][0], before.texvert[was][0]);
      EXPECT_EQ(p.texvert[k][1], before.texvert[was][1]);
      EXPECT_EQ(memcmp(p.vcolour[k], before.vcolour[was], sizeof p.vcolour[k]), 0);
      EXPECT_EQ(p.nidx[k], before.nidx[was]);
   }
   // The slots past its corners and everything else stay.
   EXPECT_EQ(memcmp(p.texvert[4], before.texvert[4], 2 * sizeof p.texvert[4]), 0);
   EXPECT_EQ(p.nidx[4], before.nidx[4]);
   EXPECT_EQ(memcmp(p.colour, before.colour, sizeof p.colour), 0);

   Press(BTN_REVPY);
   EXPECT_EQ(memcmp(&p, &before, sizeof p), 0) << "twice is the start again";

   // A lone normal in slot 0 is the polygon's own, not its first corner's: it stays.
   p.nidx[0] = 7;
   for (int k = 1; k < MAXPOLYVERTS; k++)
      p.nidx[k] = -1;
   Press(BTN_REVPY);
   EXPECT_EQ(std::vector<int>(p.nidx, p.nidx + 4), (Ints{7, -1, -1, -1}));
   EXPECT_EQ(p.texvert[0][0], before.texvert[3][0]);
}

TEST_F(PolyEdit, ReverseTakesTheSelectionListAsItStands)
{
   Verts(8);
   Tagged({0, 1, 2}, 1);
   polyselected = 0;

   float u2 = mymodel.poly[0].texvert[2][0];
   Select({5, 6, 7, 3});   // changed since the pick: the first three, reversed
   Press(BTN_REVPY);
   EXPECT_EQ(Corners(0), (Ints{7, 6, 5}));
   EXPECT_EQ(Selection(), (Ints{7, 6, 5}));
   EXPECT_EQ(mymodel.poly[0].texvert[0][0], u2) << "the slots turn as the selection does";

   numselected = 0;         // "C" empties the list, the entries stay
   Press(BTN_REVPY);
   EXPECT_EQ(Corners(0), (Ints{5, 6, 7}));

   // An entry that names no vertex any more: the polygon's own corners are reversed.
   Select({4, 8, 1});
   Press(BTN_REVPY);
   EXPECT_EQ(Corners(0), (Ints{7, 6, 5}));
   EXPECT_EQ(Selection(), (Ints{7, 6, 5}));
}

TEST_F(PolyEdit, ReverseNeedsASelectedPolygon)
{
   Verts(3);
   Tagged({0, 1, 2}, 1);
   Select({2, 1, 0});
   Press(BTN_REVPY);
   EXPECT_TRUE(StatusShows("Please select a poly to reverse!"));
   EXPECT_EQ(Corners(0), (Ints{0, 1, 2}));
   EXPECT_EQ(Selection(), (Ints{2, 1, 0}));
}

TEST_F(PolyEdit, ReverseAllThroughTheSelectionList)
{
   Verts(8);
   Tagged({0, 1, 2}, 1);
   Tagged({3, 4, 5, 6, 7}, 2);
   int odd = Tagged({0, 1, 2}, 3);
   mymodel.poly[odd].numverts = 40;   // as a broken file might leave it: only the six slots turn
   for (int k = 0; k < MAXPOLYVERTS; k++)
      mymodel.poly[odd].vidx[k] = (short)k;
   Poly oddbefore = mymodel.poly[odd];
   Select({1, 2});
   Press(BTN_REVALL);

   EXPECT_EQ(Corners(0), (Ints{2, 1, 0}));
   EXPECT_EQ(Corners(1), (Ints{7, 6, 5, 4, 3}));
   // The corners' texture corners, colours and normals turn with them.
   EXPECT_EQ(mymodel.poly[1].texvert[0][0], 24.0f);
   EXPECT_EQ(mymodel.poly[1].vcolour[0][1], 2 / 10.0f + 4 / 100.0f);
   EXPECT_EQ(mymodel.poly[1].nidx[0], 204);
   EXPECT_EQ(mymodel.poly[1].texvert[4][0], 20.0f);
   EXPECT_EQ(std::vector<int>(mymodel.poly[odd].vidx, mymodel.poly[odd].vidx + 6), (Ints{5, 4, 3, 2, 1, 0}));
   EXPECT_EQ(mymodel.poly[odd].nidx[0], oddbefore.nidx[5]);
   EXPECT_EQ(numselected, 0);
   // The entries hold the last polygon's corners from before its turn.
   EXPECT_EQ(std::vector<int>(selected, selected + 6), (Ints{0, 1, 2, 3, 4, 5}));
   EXPECT_TRUE(StatusShows("All polys have been reversed!"));

   // "Rev Py" next, with nothing selected: the polygon turns back by its own
   // corners, not by the entries the last polygon left behind.
   polyselected = 1;
   Press(BTN_REVPY);
   EXPECT_EQ(Corners(1), (Ints{3, 4, 5, 6, 7}));
}

TEST_F(PolyEdit, StepPropertiesWithTheRemainderOfTheDividendsSign)
{
   struct Case {
      int which, from, to;
   } cases[] = {
      {0, 0, 1}, {0, 1, 0}, {0, 5, 0}, {0, -1, 0}, {0, -2, -1},
      {1, 0, 1}, {1, 1, 0}, {1, 5, 0}, {1, -1, 0},
      {2, 0, 1}, {2, 1, 2}, {2, 2, 0}, {2, 4, 2}, {2, -1, 0}, {2, -5, -1},
   };
   short Poly::*field[3] = {&Poly::shade, &Poly::gouraud, &Poly::filling};
   Verts(3);
   Tagged({0, 1, 2}, 1);
   Tagged({0, 1, 2}, 2);
   polyselected = 1;
   for (const Case &c : cases) {
      Poly &p = mymodel.poly[1];
      p.shade = p.gouraud = p.filling = 9;
      p.*field[c.which] = (short)c.from;
      Poly other = mymodel.poly[0];
      Press(BTN_SHADE + c.which);
      SCOPED_TRACE(testing::Message() << "property " << c.which << " from " << c.from);
      for (int f = 0; f < 3; f++)
         EXPECT_EQ(p.*field[f], f == c.which ? c.to : 9);
      EXPECT_EQ(memcmp(&mymodel.poly[0], &other, sizeof(Poly)), 0);
   }
}

TEST_F(PolyEdit, SteppingRedrawsThePanelAndNeedsASelection)
{
   Verts(3);
   Tagged({0, 1, 2}, 3);   // filling 0
   Press(BTN_FILLING);
   EXPECT_TRUE(StatusShows("Please select a polygon first!"));
   EXPECT_EQ(mymodel.poly[0].filling, 0);
   EXPECT_FALSE(Drawn(172, 516, 100, 46));

   polyselected = 0;
   Press(BTN_FILLING);
   EXPECT_EQ(mymodel.poly[0].filling, 1);
   // "colour grad" reaches further right than any other filling label.
   EXPECT_TRUE(Drawn(230, 548, 40, 12));
   EXPECT_EQ(script.rested, 100u);
}

TEST_F(PolyEdit, ToAllCopiesOneFieldOfTheSelectedPolygon)
{
   struct Case {
      void (*command)(void);
      short Poly::*field;
   } cases[] = {
      {ToAllShade, &Poly::shade},
      {ToAllGouraud, &Poly::gouraud},
      {ToAllFilling, &Poly::filling},
   };
   for (const Case &c : cases) {
      memset(&mymodel, 0, sizeof(mymodel));
      Verts(3);
      for (int i = 1; i <= 4; i++)
         Tagged({0, 1, 2}, i);
      mymodel.numpolys = 3;   // slot 3 is not in use
      mymodel.poly[1].*c.field = -7;
      Poly before[4];
      memcpy(before, mymodel.poly, sizeof before);

      polyselected = -1;
      c.command();
      EXPECT_EQ(memcmp(mymodel.poly, before, sizeof before), 0) << "nothing without a selection";

      polyselected = 1;
      c.command();
      for (int i = 0; i < 3; i++) {
         EXPECT_EQ(mymodel.poly[i].*c.field, -7) << i;
         // Only that field changed.
         Poly expect = before[i];
         expect.*c.field = -7;
         EXPECT_EQ(memcmp(&mymodel.poly[i], &expect, sizeof(Poly)), 0) << i;
      }
      EXPECT_EQ(memcmp(&mymodel.poly[3], &before[3], sizeof(Poly)), 0);
   }
}

TEST_F(PolyEdit, PickTheNearestCentreWithinTenPixels)
{
   Verts(6);
   Tagged({0, 1, 2}, 1);
   Tagged({1, 2, 3, 4}, 2);
   Tagged({3, 4, 5}, 3);
   Tagged({0, 4, 5}, 4);   // not in use
   mymodel.numpolys = 3;
   auto centre = [](int i, float x, float y) {
      polycentroid[i][0] = x;
      polycentroid[i][1] = y;
   };
   struct Case {
      int mx, my;
      float c0x, c0y, c1x, c1y;
      int picked;   // -1 = none
   } cases[] = {
      {653, 450, 50, 50, 55, 50, 1},      // squared 9 against 4
      {652, 450, 50, 50, 54, 50, 0},      // a tie: the lower index
      {660, 450, 50, 50, 40, 40, -1},     // exactly 100 is out of reach
      {659, 450, 50, 50, 40, 40, 0},      // 81
      {650, 450, NAN, NAN, 70, 50, -1},   // no centre is never picked
      {650, 450, NAN, NAN, 51, 51, 1},
   };
   for (const Case &c : cases) {
      centre(0, c.c0x, c.c0y);
      centre(1, c.c1x, c.c1y);
      centre(2, 150, 150);
      centre(3, (float)(c.mx - 600), (float)(c.my - 400));   // right under the pointer, but not in use
      polyselected = -1;
      Select({5});
      currtex = 0;
      Status("");
      At(c.mx, c.my);
      SCOPED_TRACE(testing::Message() << "pointer " << c.mx << "," << c.my);
      EXPECT_EQ(PickPolyCmd(), c.picked >= 0);
      EXPECT_EQ(polyselected, c.picked);
      if (c.picked < 0) {
         EXPECT_TRUE(StatusShows("")) << "a miss says nothing";
         EXPECT_EQ(Selection(), Ints{5});
         EXPECT_EQ(currtex, 0);
      } else {
         EXPECT_EQ(Selection(), Corners(c.picked));
         EXPECT_EQ(currtex, c.picked + 1);
      }
   }
}

TEST_F(PolyEdit, PickSaysWhatItPickedAndChoosesItsPage)
{
   Verts(5);
   struct Case {
      int texture, page;
   } cases[] = {{7, 7}, {17, 1}, {-1, 15}};   // the page the perspective view draws it with
   Tagged({0, 1, 2}, 1);
   Tagged({1, 2, 3, 4}, 2);
   polycentroid[0][0] = polycentroid[0][1] = 20.0f;
   polycentroid[1][0] = polycentroid[1][1] = 100.0f;
   for (const Case &c : cases) {
      mymodel.poly[1].texture = (short)c.texture;
      At(700, 500);
      // Through the main loop's right-button stage: all views are redrawn after a pick.
      EXPECT_EQ(RunRightZone(&ls, 0), REDRAW_ALL);
      EXPECT_EQ(polyselected, 1);
      EXPECT_EQ(numselected, 4);
      EXPECT_TRUE(StatusShows("Polygon 1 selected (4 vertices)."));
      EXPECT_EQ(currtex, c.page) << c.texture;
   }
   EXPECT_TRUE(Drawn(172, 516, 100, 46)) << "the panel shows it";
   At(750, 580);
   EXPECT_EQ(RunRightZone(&ls, 0), 0) << "a miss redraws nothing";
}

TEST_F(PolyEdit, APolygonAddedIsPickedAtItsCentreInThePerspectiveView)
{
   // A triangle drawn by the perspective view, then picked where its centre lands.
   AddV(-2, -2, 0);
   AddV(2, -2, 0);
   AddV(0, 2, 0);
   Select({0, 1, 2});
   Press(BTN_ADDPY);
   polyselected = -1;
   perspzoom = 15.0f;
   myinst = Instance{0, 0, 0};
   DrawPerspView();
   ASSERT_TRUE(isfinite(polycentroid[0][0]) && isfinite(polycentroid[0][1]));
   At(600 + (int)polycentroid[0][0], 400 + (int)polycentroid[0][1]);
   EXPECT_EQ(PickPolyCmd(), 1);
   EXPECT_EQ(polyselected, 0);
   EXPECT_EQ(Selection(), (Ints{0, 1, 2}));
}

// One pass of the main loop's left-button stage with the pointer at (x, y):
// a new press, or the button held since the pass before.
static int LeftPass(LoopState *ls, int x, int y, int held)
{
   mouse_x = x;
   mouse_y = y;
   ls->leftbefore = held;
   return RunLeftZone(ls, 0);
}

TEST_F(PolyEdit, APressGrabsTheNearestTextureCornerInWholeTexels)
{
   Verts(4);
   Tagged({0, 1, 2, 3}, 1);
   Poly &p = mymodel.poly[0];
   auto uv = [](int k, float u, float v) {
      mymodel.poly[0].texvert[k][0] = u;
      mymodel.poly[0].texvert[k][1] = v;
   };
   uv(0, 10.7f, 20.2f);   // drawn on texel (10, 20), at (412, 22) on the screen
   uv(1, 100, 100);
   uv(2, 100, 100);       // as far as slot 1: slot 1 is grabbed
   uv(3, 3e9f, NAN);      // out of any int, never grabbed
   polyselected = 0;
   edwin[2].view = 4;

   // Through the main loop: window 2 and the perspective view are redrawn.
   EXPECT_EQ(LeftPass(&ls, 412, 22, 0), REDRAW_WINDOW2 | REDRAW_PERSP);
   EXPECT_EQ(p.texvert[0][0], 10.0f);
   EXPECT_EQ(p.texvert[0][1], 20.0f);

   LeftPass(&ls, 512, 110, 0);   // squared 100 + 64 from slots 1 and 2
   EXPECT_EQ(p.texvert[1][0], 110.0f);
   EXPECT_EQ(p.texvert[1][1], 108.0f);
   EXPECT_EQ(p.texvert[2][0], 100.0f);
   EXPECT_EQ(p.texvert[2][1], 100.0f);

   // Squared 196 + 4 from slot 2 is out of reach; nothing else is near.
   uv(1, 0, 0);
   Poly before = p;
   LeftPass(&ls, 488, 104, 0);
   EXPECT_EQ(memcmp(&p, &before, sizeof p), 0);
   // Nor does a button held on from there pick up a corner it comes to.
   LeftPass(&ls, 502, 102, 1);
   EXPECT_EQ(memcmp(&p, &before, sizeof p), 0);

   // Texel 0 is the window's first pixel, the page's last texel its pixel 657.
   uv(0, 0, 0);
   LeftPass(&ls, 402, 2, 0);
   EXPECT_EQ(p.texvert[0][0], 0.0f);
   uv(0, 250, 250);
   LeftPass(&ls, 657, 257, 0);
   EXPECT_EQ(p.texvert[0][0], 255.0f);
   EXPECT_EQ(p.texvert[0][1], 255.0f);
}

TEST_F(PolyEdit, TheCornerGrabbedFollowsThePointerUntilTheRelease)
{
   Verts(4);
   Tagged({0, 1, 2, 3}, 1);
   Poly &p = mymodel.poly[0];
   const float start[4][2] = {{10, 10}, {200, 10}, {200, 200}, {10, 200}};
   memcpy(p.texvert, start, sizeof start);
   polyselected = 0;
   edwin[2].view = 4;
   currtex = 0;
   auto at = [&](int k, float u, float v) { return p.texvert[k][0] == u && p.texvert[k][1] == v; };

   LeftPass(&ls, 412, 12, 0);
   // A pass that moves the pointer far, past the other corners: slot 0 goes all the way.
   EXPECT_EQ(LeftPass(&ls, 600, 200, 1), REDRAW_WINDOW2 | REDRAW_PERSP);
   EXPECT_TRUE(at(0, 198, 198));
   EXPECT_TRUE(at(2, 200, 200));
   LeftPass(&ls, 602, 202, 1);   // onto slot 2 and on: still slot 0
   LeftPass(&ls, 610, 210, 1);
   EXPECT_TRUE(at(0, 208, 208));
   EXPECT_TRUE(at(2, 200, 200));
   // Past the page's edges it stops at them, whatever lies under the pointer:
   // the thumbnail strip, window 1, the perspective view keep out of it.
   cursor[0] = cursor[1] = cursor[2] = 0.0f;
   float turned = myinst.roty;
   struct { int x, y; float u, v; } past[] = {
      {700, 330, 255, 255}, {100, 100, 0, 98}, {700, 500, 255, 255}, {790, 5, 255, 3},
   };
   for (auto &c : past) {
      SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
      LeftPass(&ls, c.x, c.y, 1);
      EXPECT_TRUE(at(0, c.u, c.v)) << p.texvert[0][0] << ", " << p.texvert[0][1];
   }
   EXPECT_EQ(currtex, 0);
   EXPECT_EQ(cursor[0], 0.0f);
   EXPECT_EQ(cursor[1], 0.0f);
   EXPECT_EQ(myinst.roty, turned);
   EXPECT_EQ(memcmp(p.texvert[1], start[1], sizeof start[1]), 0);

   // A polygon picked meanwhile ends it.
   Tagged({0, 1, 2}, 2);
   polyselected = 1;
   Poly other = mymodel.poly[1];
   LeftPass(&ls, 450, 50, 1);
   EXPECT_EQ(memcmp(&mymodel.poly[1], &other, sizeof other), 0);
   EXPECT_TRUE(at(0, 255, 3));

   // Released and pressed again away from every corner, nothing is held.
   polyselected = 0;
   LeftPass(&ls, 500, 100, 0);
   LeftPass(&ls, 660, 5, 1);
   EXPECT_TRUE(at(0, 255, 3));
}

TEST_F(PolyEdit, DragWritesTheCornerNumberUnderThePage)
{
   Verts(3);
   Tagged({0, 1, 2}, 1);
   Poly &p = mymodel.poly[0];
   p.texvert[0][0] = p.texvert[0][1] = 0;
   p.texvert[2][0] = 50;
   p.texvert[2][1] = 60;
   struct Case {
      int sel, mx, my;
      const char *text;
   } cases[] = {
      {0, 455, 65, "Texvert: 2  "},
      {0, 600, 200, "Texvert: 0  "},    // nothing grabbed
      {-1, 455, 65, "Texvert: 0  "},    // no polygon
   };
   for (const Case &c : cases) {
      polyselected = c.sel;
      rectfill(screen, 408, 264, 520, 280, 0);
      At(c.mx, c.my);
      GrabTexVertCmd();
      BITMAP *b = create_bitmap_ex(16, 112, 16);
      clear_bitmap(b);
      textout_ex(b, font, c.text, 0, 0, 0xFFFF, -1);
      EXPECT_TRUE(TestScreenShows(408, 264, b)) << c.text;
      destroy_bitmap(b);
   }
   EXPECT_EQ(p.texvert[2][0], 53.0f) << "grabbed once, by the first case";
}

TEST_F(PolyEdit, ThumbnailStripChoosesThePageByEveryTwentyFourPixels)
{
   Verts(3);
   Tagged({0, 1, 2}, 1);
   edwin[2].view = 4;
   struct Case {
      int mx, page;
   } cases[] = {
      {402, 0}, {403, 0}, {426, 0}, {427, 1}, {762, 14}, {786, 15},
      {787, 0}, {797, 0},   // beyond the sixteenth thumbnail: page 0 again
   };
   for (const Case &c : cases) {
      SCOPED_TRACE(c.mx);
      for (int sel : {-1, 0}) {
         polyselected = sel;
         mymodel.poly[0].texture = 9;
         currtex = 9;
         At(c.mx, 330);
         EXPECT_EQ(RunLeftZone(&ls, 0), REDRAW_WINDOW2 | REDRAW_PERSP);
         EXPECT_EQ(currtex, c.page);
         EXPECT_EQ(mymodel.poly[0].texture, 9) << "the left button only chooses the page";

         currtex = 9;
         EXPECT_EQ(RunRightZone(&ls, 0), REDRAW_WINDOW2 | REDRAW_PERSP);
         EXPECT_EQ(currtex, c.page);
         EXPECT_EQ(mymodel.poly[0].texture, sel == 0 ? c.page : 9) << "the right button gives it to the polygon";
      }
   }
}

TEST_F(PolyEdit, RightButtonOnASwatchTakesItsColourIntoTheEditColour)
{
   Verts(3);
   Tagged({0, 1, 2}, 1);
   Poly &p = mymodel.poly[0];
   p.colour[0] = 0.9f;
   p.vcolour[2][0] = 0.2f;
   p.vcolour[2][1] = 0.4f;
   p.vcolour[2][2] = 0.6f;

   At(294 + 16 * 3 + 5, 530);   // corner 3
   RunRightZone(&ls, 0);
   EXPECT_EQ(editcol[0], 0.5f) << "nothing without a selected polygon";

   polyselected = 0;
   RunRightZone(&ls, 0);
   EXPECT_EQ(editcol[0], 0.2f);
   EXPECT_EQ(editcol[1], 0.4f);
   EXPECT_EQ(editcol[2], 0.6f);
   At(294, 530);
   RunRightZone(&ls, 0);
   EXPECT_EQ(editcol[0], 0.9f);
   // And the colour panel shows it.
   EXPECT_EQ(getpixel(screen, 560, 500), makecol(229, 0, 0));
}

}

namespace {

struct ConsoleProps : EditTest {
   void SetUp() override {
      EditTest::SetUp();
      InitTexturePages();
   }
   void Click(int b) {
      At(mybutton[b].x + 2, mybutton[b].y + 2);
      RunClick(&ls, 0);
   }
};

/* The three console properties: each button turns its property of the
   selected polygon on and off, its "To All" gives it to every polygon, and
   nothing happens without a selection. */
TEST_F(ConsoleProps, TogglesAndToAllWorkOnTheSelectedPolygon)
{
   for (int i = 0; i < 3; i++)
      AddP({0, 1, 2});
   mymodel.poly[2].unlit = 5;   // from a file: any value but 0 is on
   short Poly::*fields[3] = {&Poly::semitrans, &Poly::unlit, &Poly::twosided};
   Click(BTN_SEMITRANS);
   EXPECT_TRUE(StatusShows("Please select a polygon first!"));
   for (int k = 0; k < 3; k++) {
      SCOPED_TRACE(k);
      polyselected = 1;
      Click(BTN_SEMITRANS + k);
      EXPECT_EQ(mymodel.poly[1].*fields[k], 1);
      EXPECT_EQ(mymodel.poly[0].*fields[k], 0);
      Click(BTN_SEMITRANSALL + k);
      for (int i = 0; i < 3; i++)
         EXPECT_EQ(mymodel.poly[i].*fields[k], 1) << i;
      Click(BTN_SEMITRANS + k);
      EXPECT_EQ(mymodel.poly[1].*fields[k], 0);
      polyselected = 2;
      Click(BTN_SEMITRANS + k);
      EXPECT_EQ(mymodel.poly[2].*fields[k], 0) << "on, so the button turns it off";
   }
   polyselected = -1;
   mymodel.poly[0].semitrans = 0;
   mymodel.poly[1].semitrans = 1;
   Click(BTN_SEMITRANSALL);
   EXPECT_EQ(mymodel.poly[0].semitrans, 0) << "To All without a selection changes nothing";
   // The property buttons show the selected polygon: pressed while it has one.
   mymodel.poly[0].semitrans = 1;
   mymodel.poly[0].unlit = 0;
   polyselected = 0;
   DrawPolyProps();
   const Button &on = mybutton[BTN_SEMITRANS], &off = mybutton[BTN_UNLIT];
   BITMAP *pressed = datafile ? (BITMAP *)datafile[on.imgon].dat : nullptr;
   if (pressed) {
      // Above the label, the face alone.
      EXPECT_EQ(getpixel(screen, on.x + 35, on.y + 1), getpixel(pressed, 35, 1));
      EXPECT_EQ(getpixel(screen, off.x + 35, off.y + 1), getpixel((BITMAP *)datafile[off.imgoff].dat, 35, 1));
      EXPECT_NE(getpixel(pressed, 35, 1), getpixel((BITMAP *)datafile[off.imgoff].dat, 35, 1));
   }
}

// What a polygon made here starts with, and what a new page or page placement does to a file's words.
TEST_F(ConsoleProps, NewPolygonsAndPageChangesSetTheConsoleFields)
{
   AddV(0, 0, 0);
   AddV(1, 0, 0);
   AddV(0, 1, 0);
   for (int v = 0; v < 3; v++)
      mymodel.vert[v].object = 2;
   Poly &slot = mymodel.poly[0];
   slot.semitrans = slot.unlit = slot.twosided = slot.texwords = 1;
   slot.object = 7;
   Select({0, 1, 2});
   Press(BTN_ADDPY);
   EXPECT_EQ(slot.semitrans, 0);
   EXPECT_EQ(slot.unlit, 0);
   EXPECT_EQ(slot.twosided, 0);
   EXPECT_EQ(slot.texwords, 0);
   EXPECT_EQ(slot.object, 2) << "built on an object's vertices";
   cursor[0] = 4.0f;
   mymodel.vert[3].object = 5;
   Press(BTN_ADDVX);
   EXPECT_EQ(mymodel.vert[3].object, 0);

   // Given another page on the strip, the file's words go; the same page keeps them.
   slot.texwords = 1;
   slot.texture = 4;
   edwin[2].view = 4;
   polyselected = 0;
   At(403 + 24 * 4 + 3, 330);
   RunRightZone(&ls, 0);
   EXPECT_EQ(slot.texwords, 1);
   At(403 + 24 * 6 + 3, 330);
   RunRightZone(&ls, 0);
   EXPECT_EQ(slot.texture, 6);
   EXPECT_EQ(slot.texwords, 0);

   // ResetModel leaves no console property on any slot.
   mymodel.poly[9].twosided = mymodel.poly[9].texwords = 1;
   mymodel.poly[9].object = 3;
   mymodel.norm[9].object = 3;
   ResetModel();
   EXPECT_EQ(mymodel.poly[9].twosided, 0);
   EXPECT_EQ(mymodel.poly[9].texwords, 0);
   EXPECT_EQ(mymodel.poly[9].object, 0);
   EXPECT_EQ(mymodel.norm[9].object, 0);
   EXPECT_EQ(mymodel.vert[0].object, 0);
}

}  // namespace
