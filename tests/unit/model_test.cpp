// The model-wide operations: reset before a read, "New", and polygon normals.
#include <gtest/gtest.h>
#include "testenv.h"
#include "model/model.h"
#include "render/render.h"
#include "shell/shell.h"

namespace {

// Checks three model-wide operations and the rounding helper against the global mymodel. Each
// fixture test starts from a zeroed model and a scripted UI that answers and records questions,
// fills the model by hand, calls one operation and reads the globals back. Vert and Triangle write
// array slots only, so a test must set the counts itself.
struct ModelOps : ::testing::Test {
   ScriptedUi script;
   void SetUp() override {
      TestUseScript(&script);
      numbuttons = InitButtons();
      memset(&mymodel, 0, sizeof(mymodel));
   }
   void TearDown() override { TestRestoreUi(); }
   // Indices are stored unchecked, which lets a test plant corners such as -1 or MAXVERTS.
   // numpolys is not raised.
   static void Triangle(int p, int a, int b, int c) {
      Poly &q = mymodel.poly[p];
      q.numverts = 3;
      q.vidx[0] = a;
      q.vidx[1] = b;
      q.vidx[2] = c;
   }
   static void Vert(int i, float x, float y, float z) {
      mymodel.vert[i].x = x;
      mymodel.vert[i].y = y;
      mymodel.vert[i].z = z;
   }
};

// A reader finds every polygon slot as a new polygon has it, whatever was
// loaded before; the vertex lists and the vertices stay as they were.
TEST_F(ModelOps, ResetModelClearsCountsColoursAndFlagsAndGivesEverySlotNewCorners)
{
   mymodel.numverts = 9;
   mymodel.numnorms = 4;
   mymodel.numpolys = 5;
   for (int i = 0; i < 5; i++) {
      Poly &p = mymodel.poly[i];
      p.numverts = 4;
      p.vidx[3] = 7;
      p.texture = 3;
      p.texvert[2][1] = 12.5f;
      p.shade = p.gouraud = 1;
      p.filling = 2;
      p.colour[1] = 0.5f;
      p.vcolour[5][2] = 0.25f;
      p.nidx[1] = 7;
      p.modeunlit = 1;
   }
   mymodel.vert[4].pad = 9;
   mymodel.numobjects = 2;
   mymodel.poly[MAXPOLYS - 1].filling = 1;
   mymodel.vert[2].x = 3.0f;
   ResetModel();
   EXPECT_EQ(mymodel.numverts, 0);
   EXPECT_EQ(mymodel.numpolys, 0);
   EXPECT_EQ(mymodel.numnorms, 4);
   EXPECT_EQ(mymodel.vert[2].x, 3.0f);
   EXPECT_EQ(mymodel.poly[MAXPOLYS - 1].filling, 0);
   for (int i = 3; i < 5; i++) {
      const Poly &p = mymodel.poly[i];
      EXPECT_EQ(p.numverts, 4);
      EXPECT_EQ(p.vidx[3], 7);
      EXPECT_EQ(p.texture, 0);
      EXPECT_EQ(p.texvert[2][1], 0.0f);
      EXPECT_EQ(p.nidx[1], -1);
      EXPECT_EQ(p.modeunlit, 0);
      EXPECT_EQ(p.shade, 0);
      EXPECT_EQ(p.gouraud, 0);
      EXPECT_EQ(p.filling, 0);
      EXPECT_EQ(p.colour[1], 0.0f);
      EXPECT_EQ(p.vcolour[5][2], CornerGrey(5));
   }
   EXPECT_EQ(mymodel.vert[4].pad, 0);
   EXPECT_EQ(mymodel.numobjects, 0);
}

TEST_F(ModelOps, NewModelAnsweredEachWay)
{
   struct { int numverts, unsaved, answer, alerts, cleared; } cases[] = {
      {3, 1, 1, 1, 1},   // OK trashes the model
      {3, 1, 2, 1, 0},   // Cancel keeps it
      {3, 0, 1, 1, 1},   // a saved model is asked about too
      {0, 1, 1, 0, 0},   // an empty model asks nothing (and keeps its polygons)
   };
   for (auto &c : cases) {
      SCOPED_TRACE(c.unsaved);
      script = ScriptedUi();
      script.alerts = {c.answer};
      mymodel.numverts = c.numverts;
      mymodel.numpolys = 2;
      UndoClear();
      if (c.unsaved) {
         mymodel.vert[0].x += 1.0f;
         UndoCommit("Edit Vx");
      }
      numselected = 2;
      polyselected = 1;
      mymodel.poly[1].numverts = 3;
      mymodel.poly[1].colour[0] = 1.0f;
      DrawPolyProps();
      ASSERT_NE(getpixel(screen, 299, 540), 0) << "the panel shows the polygon's colour";
      perspzoom = 15.0f;
      mycamera.pos[2] = -15.0f;
      LoopState ls;
      InitLoopState(&ls);
      RunCommand(&ls, BTN_NEW, 0);
      ASSERT_EQ((int)script.alertsasked.size(), c.alerts);
      if (c.alerts) {
         EXPECT_EQ(script.alertsasked[0], "Do you want to trash the current model?");
      }
      EXPECT_EQ(mymodel.numverts, c.cleared ? 0 : c.numverts);
      EXPECT_EQ(mymodel.numpolys, c.cleared ? 0 : 2);
      // A cleared model has nothing to save; one kept keeps its changes.
      EXPECT_EQ(ModelModified() != 0, !c.cleared && c.unsaved);
      // Every answer resets the camera and zoom. A new model has nothing
      // selected (the panel shows no polygon); one kept keeps its selection.
      EXPECT_EQ(perspzoom, 100.0f);
      EXPECT_EQ(mycamera.pos[2], -100.0f);
      int kept = c.answer != 1;
      EXPECT_EQ(numselected, kept ? 2 : 0);
      EXPECT_EQ(polyselected, kept ? 1 : -1);
      EXPECT_EQ(getpixel(screen, 299, 540) != 0, kept) << "the panel's swatch";
      EXPECT_EQ(script.rested, 500u);
   }
}

// The edges (1,0,0) and (0,1,0) have the cross product (0,0,1), yet z is expected to be -1, so
// normals point opposite to (v1-v0) x (v2-v0). numverts stays 0 here, so corners must not be
// judged against it.
TEST_F(ModelOps, NormalsFromTheFirstThreeCorners)
{
   Vert(0, 0, 0, 0);
   Vert(1, 1, 0, 0);
   Vert(2, 0, 1, 0);
   Vert(3, 5, 5, 5);
   Vert(4, 2, 0, 0);   // on the line through 0 and 1
   Triangle(0, 0, 1, 2);
   Triangle(1, 0, 1, 2);
   mymodel.poly[1].numverts = 4;
   mymodel.poly[1].vidx[3] = 3;   // the fourth corner plays no part
   Triangle(2, 0, 1, 4);          // degenerate: all on the x axis
   Triangle(3, 0, 0, 0);          // degenerate: one point
   Triangle(4, 0, -1, MAXVERTS);  // corners outside the vertex array
   mymodel.numpolys = 5;
   CalculateNormals();
   // Degenerate and out-of-range polygons still take a slot, holding a zero normal, so normal i
   // belongs to polygon i.
   EXPECT_EQ(mymodel.numnorms, 5);
   for (int i = 0; i < 2; i++) {
      EXPECT_FLOAT_EQ(mymodel.norm[i].x, 0.0f);
      EXPECT_FLOAT_EQ(mymodel.norm[i].y, 0.0f);
      EXPECT_FLOAT_EQ(mymodel.norm[i].z, -1.0f);
      EXPECT_EQ(mymodel.poly[i].nidx[0], i);
   }
   for (int i = 2; i < 5; i++) {
      EXPECT_EQ(mymodel.norm[i].x, 0.0f) << i;
      EXPECT_EQ(mymodel.norm[i].y, 0.0f) << i;
      EXPECT_EQ(mymodel.norm[i].z, 0.0f) << i;
   }
   mymodel.numpolys = 0;
   CalculateNormals();
   EXPECT_EQ(mymodel.numnorms, 0);
}

// The table fits floor(x + 0.5): -2.5 gives floor(-2.0) = -2, and -2.51 gives floor(-2.01) = -3.
// The C library's round would turn -2.5 into -3, hence the explicit vyk:: below.
TEST(RoundHalvesUp, Table)
{
   struct { float in, out; } cases[] = {
      {2.5f, 3.0f}, {-2.5f, -2.0f}, {0.0f, 0.0f}, {2.49f, 2.0f}, {-2.51f, -3.0f}, {-0.4f, 0.0f}, {7.0f, 7.0f},
   };
   for (auto &c : cases)
      EXPECT_EQ(vyk::round(c.in), c.out) << c.in;
}

}
