// Vertex editing: the cursor and its snaps, adding, picking, moving, the vertex dialog, deleting.
#include "edittest.h"
#include <math.h>
#include <string>

namespace {

struct VertexEdit : EditTest {};

TEST_F(VertexEdit, CursorFromThePointerByWindowViewZoomAndGridSnap)
{
   struct Case {
      int window, view;
      float zoom;
      int snap, mx, my;
      float x, y, z;   // the cursor afterwards; it starts at (7, 8, 9)
   } cases[] = {
      {1, 1, 1.0f, -1, 222, 180, 2.0f, 8.0f, 2.0f},    // h 1.9, v 2.3
      {1, 1, 1.0f, 0, 222, 180, 1.9f, 8.0f, 2.3f},
      {1, 2, 2.0f, 0, 213, 223, 0.5f, -1.0f, 9.0f},    // 20 pixels a unit
      {2, 3, 1.0f, 0, 623, 193, 7.0f, 1.0f, 2.0f},     // window 2's origin is (603, 203)
      {2, 1, 1.0f, -1, 598, 208, -0.0f, 8.0f, -0.0f},  // -0.5 goes up to 0
      {2, 2, 1.0f, -1, 588, 228, -1.0f, -2.0f, 9.0f},  // -1.5 to -1, -2.5 to -2
      {2, 4, 1.0f, -1, 650, 100, 7.0f, 8.0f, 9.0f},    // the texture page sets nothing
   };
   for (const Case &c : cases) {
      edwin[c.window] = EditWindow{c.view, c.zoom, 0.0f, 0.0f};
      snaptogrid = c.snap;
      cursor[0] = 7.0f;
      cursor[1] = 8.0f;
      cursor[2] = 9.0f;
      At(c.mx, c.my);
      SetCursor(c.window);
      SCOPED_TRACE(testing::Message() << "window " << c.window << " view " << c.view << " at " << c.mx << "," << c.my);
      EXPECT_FLOAT_EQ(cursor[0], c.x);
      EXPECT_FLOAT_EQ(cursor[1], c.y);
      EXPECT_FLOAT_EQ(cursor[2], c.z);
   }
}

TEST_F(VertexEdit, SnapToVertexCountsTheCoordinateTheWindowKeeps)
{
   snaptovert = -1;
   AddV(0, 5, 0);
   At(203, 203);   // the origin of window 1, view 1 (x and z)
   SetCursor(1);
   EXPECT_EQ(cursor[1], 0.0f) << "squared distance 25 is out of reach";
   EXPECT_EQ(cursor[0], 0.0f);

   cursor[1] = 3.0f;   // squared distance 4
   SetCursor(1);
   EXPECT_EQ(cursor[1], 5.0f);

   // Exactly 10 is not below the radius.
   memset(&mymodel, 0, sizeof(mymodel));
   AddV(1, 0, 3);
   At(603, 203);        // window 2, view 2: x and y; z stays 0
   SetCursor(2);
   EXPECT_EQ(cursor[0], 0.0f);
   EXPECT_EQ(cursor[2], 0.0f);
}

TEST_F(VertexEdit, SnapToVertexKeepsTheFirstOfEqualDistancesAndTakesAStrictlyNearerLaterOne)
{
   snaptovert = -1;
   AddV(1, 0, 0);
   AddV(-1, 0, 0);      // as near as the first
   AddV(0, 0, 0.999f);  // strictly nearer, last
   At(203, 203);
   SetCursor(1);
   EXPECT_EQ(cursor[2], 0.999f);
   mymodel.numverts = 2;
   SetCursor(1);
   EXPECT_EQ(cursor[0], 1.0f);
}

TEST_F(VertexEdit, SnapToVertexAfterGridSnap)
{
   // The grid snap places the cursor first; the vertex snap then starts from there.
   snaptogrid = -1;
   snaptovert = -1;
   AddV(2.4f, 0.0f, 2.4f);
   At(222, 180);   // 1.9, 2.3 -> 2, 2
   SetCursor(1);
   EXPECT_EQ(cursor[0], 2.4f);
   EXPECT_EQ(cursor[2], 2.4f);
}

TEST_F(VertexEdit, AddVertAtTheCursorInTheEditColourUpToTheLimit)
{
   cursor[0] = 1.0f;
   cursor[1] = -2.0f;
   cursor[2] = 3.0f;
   editcol[0] = 0.25f;
   editcol[1] = 0.0f;
   editcol[2] = 1.0f;
   Select({0});
   mymodel.numverts = MAXVERTS - 1;
   Press(BTN_ADDVX);
   EXPECT_EQ(mymodel.numverts, MAXVERTS);
   const Vertex &v = mymodel.vert[MAXVERTS - 1];
   EXPECT_EQ(v.x, 1.0f);
   EXPECT_EQ(v.y, -2.0f);
   EXPECT_EQ(v.z, 3.0f);
   EXPECT_EQ(v.r, 0.25f);
   EXPECT_EQ(v.g, 0.0f);
   EXPECT_EQ(v.b, 1.0f);
   EXPECT_TRUE(StatusShows("New vertex added."));
   EXPECT_EQ(numselected, 1);

   Press(BTN_ADDVX);
   EXPECT_EQ(mymodel.numverts, MAXVERTS);
   EXPECT_TRUE(StatusShows("No more vertices allowed. Sorry."));
}

TEST_F(VertexEdit, SelectVertPicksWithinReachAndTiesGoToTheLowerIndex)
{
   AddV(5, 0, 0);
   AddV(0.3f, 0, 0);    // squared 0.09: in reach
   AddV(0, 0.3f, 0);    // as near: the lower index stays
   AddV(0, 0, 0.35f);   // squared 0.1225: out of reach
   EXPECT_EQ(SelectVertCmd(), 1);
   EXPECT_EQ(numselected, 1);
   EXPECT_EQ(selected[0], 1);
   EXPECT_TRUE(StatusShows("Vert 1 selected. Total of 1."));

   // Pressing again without moving finds the same vertex.
   EXPECT_EQ(SelectVertCmd(), 1);
   EXPECT_EQ(numselected, 1);
   EXPECT_TRUE(StatusShows("Vertex already selected!"));

   AddV(0, 0.2f, 0);    // strictly nearer, later
   EXPECT_EQ(SelectVertCmd(), 4);
   EXPECT_EQ(numselected, 2);
   EXPECT_EQ(selected[1], 4);
   EXPECT_TRUE(StatusShows("Vert 4 selected. Total of 2."));

   cursor[0] = 2.5f;
   EXPECT_EQ(SelectVertCmd(), -1);
   EXPECT_EQ(numselected, 2);
   EXPECT_TRUE(StatusShows("No vertex at the cursor to select!"));
}

// A click in one window sets two of the cursor's coordinates; the third,
// set in the other window, may lie far from the vertex clicked. With nothing
// near in 3D, the nearest in the plane of the window clicked last is taken.
TEST_F(VertexEdit, SelectVertFindsTheVertexClickedInAWindowWhateverTheThirdCoordinate)
{
   AddV(2, 7, 2);     // far above the cursor's y
   AddV(2, 0, 9);     // far behind in z
   edwin[1].view = 1;   // X-Z
   edwin[2].view = 2;   // X-Y
   struct Case {
      int window, mx, my;   // the click
      float third[3];       // the cursor beforehand, the coordinate the window keeps far off
      int found;
   } cases[] = {
      {1, 223, 183, {0, 0, 0}, 0},    // (2, 2) in X-Z; y 0 is 7 from vertex 0
      {2, 623, 203, {0, 0, 2}, 1},    // (2, 0) in X-Y; z 2 is 7 from vertex 1
      {1, 223, 113, {0, 5, 0}, 1},    // (2, 9) in X-Z; y 5
   };
   for (const Case &c : cases) {
      SCOPED_TRACE(std::to_string(c.window) + " at " + std::to_string(c.mx) + ", " + std::to_string(c.my));
      numselected = 0;
      for (int a = 0; a < 3; a++)
         cursor[a] = c.third[a];
      At(c.mx, c.my);
      SetCursor(c.window);
      EXPECT_EQ(SelectVertCmd(), c.found);
   }
   // In 3D first: a vertex right at the cursor wins over one nearer in the plane only.
   AddV(2, 0, 2.3f);
   numselected = 0;
   cursor[0] = 2.0f; cursor[1] = 0.0f; cursor[2] = 2.3f;
   EXPECT_EQ(SelectVertCmd(), 2);
}

TEST_F(VertexEdit, MoveVertTakesTheWindowsTwoCoordinatesIntoTheFirstSelected)
{
   struct Case {
      int window, view;
      float x, y, z;
   } cases[] = {
      {1, 1, 1.0f, 20.0f, 3.0f},
      {2, 2, 1.0f, 2.0f, 30.0f},
      {1, 3, 10.0f, 2.0f, 3.0f},    // view 3 keeps x
      {2, 4, 10.0f, 20.0f, 30.0f},  // the texture page moves nothing
   };
   for (const Case &c : cases) {
      memset(&mymodel, 0, sizeof(mymodel));
      AddV(0, 0, 0);
      AddV(10, 20, 30);
      AddV(0, 0, 0);
      Select({1, 2});
      cursor[0] = 1.0f;
      cursor[1] = 2.0f;
      cursor[2] = 3.0f;
      edwin[c.window].view = c.view;
      MoveVertCmd(c.window);
      SCOPED_TRACE(testing::Message() << "view " << c.view);
      EXPECT_EQ(numselected, 1);
      EXPECT_VERT(1, c.x, c.y, c.z);
      EXPECT_VERT(2, 0, 0, 0);
   }
   numselected = 0;
   MoveVertCmd(1);
   EXPECT_TRUE(StatusShows("Please select a vertex to move first!"));
}

// What the vertex dialog was shown with, and what the "user" types.
static std::string shown[6];
static const char *typed[6];
static void TypeIntoVertexDialog(DIALOG *d)
{
   char *bufs[6] = {string1, string2, string3, string4, string5, string6};
   for (int i = 0; i < 6; i++) {
      shown[i] = bufs[i];
      if (typed[i])
         snprintf(bufs[i], 20, "%s", typed[i]);
   }
}

TEST_F(VertexEdit, EditVertRoundTripThroughTheDialog)
{
   AddV(0, 0, 0);
   AddV(1.5f, -2.25f, 100.0f, 0.25f, 1.0f, 0.0f);
   Select({1, 0});
   const char *input[6] = {"3", "abc", "1e39", "0.5", "1e1", "-1"};
   for (int i = 0; i < 6; i++)
      typed[i] = input[i];
   script.ondialog = TypeIntoVertexDialog;
   script.dialogs = {VTX_OK};
   Press(BTN_EDITVX);
   ASSERT_EQ(script.dialogsshown.size(), 1u);
   EXPECT_EQ(script.dialogsshown[0], dlg_vtx_edit);
   EXPECT_EQ(dlg_vtx_edit[script.focuses[0]].dp, (void *)string1) << "the keys go to the X field";
   EXPECT_EQ(shown[0], "1.500");
   EXPECT_EQ(shown[1], "-2.250");
   EXPECT_EQ(shown[2], "100.000");
   EXPECT_EQ(shown[3], "0.250");
   EXPECT_EQ(shown[4], "1.000");
   EXPECT_EQ(shown[5], "0.000");
   EXPECT_EQ(numselected, 1) << "only the vertex being edited stays selected";
   const Vertex &v = mymodel.vert[1];
   EXPECT_EQ(v.x, 3.0f);
   EXPECT_EQ(v.y, -2.25f) << "text that is no number leaves the field";
   EXPECT_EQ(v.z, 100.0f) << "nor does a number too large for a float";
   EXPECT_EQ(v.r, 0.5f);
   EXPECT_EQ(v.g, 10.0f);
   EXPECT_EQ(v.b, -1.0f);
   EXPECT_TRUE(StatusShows("Edit vertex parameters."));
   EXPECT_EQ(script.rested, 100u);
}

TEST_F(VertexEdit, EditVertCancelOrEscChangesNothing)
{
   AddV(1.5f, -2.25f, 100.0f, 0.25f, 1.0f, 0.0f);
   for (int answer : {(int)VTX_CANCEL, -1}) {
      Select({0});
      const char *input[6] = {"9", "9", "9", "9", "9", "9"};
      for (int i = 0; i < 6; i++)
         typed[i] = input[i];
      script.ondialog = TypeIntoVertexDialog;
      script.dialogs = {answer};
      Press(BTN_EDITVX);
      EXPECT_VERT(0, 1.5f, -2.25f, 100.0f);
      EXPECT_EQ(mymodel.vert[0].r, 0.25f) << answer;
   }
}

TEST_F(VertexEdit, EditVertNeedsASelectionAndKeepsHugeValuesInsideTheFields)
{
   Press(BTN_EDITVX);
   EXPECT_TRUE(script.dialogsshown.empty());
   EXPECT_TRUE(StatusShows("Please select a vertex to edit first!"));
   EXPECT_EQ(script.rested, 100u);

   // "%3.3f" of 1e20 needs 25 characters; the field holds 19.
   AddV(1e20f, -3e38f, 0.0f, 1e30f, 0.0f, 0.0f);
   Select({0});
   for (auto &t : typed)
      t = nullptr;
   script.ondialog = TypeIntoVertexDialog;
   script.dialogs = {VTX_OK};
   Press(BTN_EDITVX);
   for (int i = 0; i < 6; i++)
      EXPECT_LT(shown[i].size(), 20u) << i;
   // Read back unchanged, each is about what it was.
   EXPECT_NEAR(mymodel.vert[0].x / 1e20f, 1.0f, 1e-3);
   EXPECT_NEAR(mymodel.vert[0].y / -3e38f, 1.0f, 1e-3);
   EXPECT_NEAR(mymodel.vert[0].r / 1e30f, 1.0f, 1e-3);
}

TEST_F(VertexEdit, DeleteVertMovesLaterVertsDownAndRenumbersPolygons)
{
   for (int i = 0; i < 9; i++)
      AddV((float)i, (float)(10 * i), 0.0f, 0.1f * i);
   AddP({5, 6, 7});
   AddP({0, 1, 2});
   Select({3, 4});
   Press(BTN_DELVX);
   EXPECT_EQ(mymodel.numverts, 8);
   EXPECT_EQ(numselected, 0) << "only the first selected goes, and the selection empties";
   EXPECT_VERT(2, 2, 20, 0);
   EXPECT_VERT(3, 4, 40, 0);
   EXPECT_VERT(7, 8, 80, 0);
   EXPECT_FLOAT_EQ(mymodel.vert[3].r, 0.4f) << "colours move with their vertex";
   const Poly &p = mymodel.poly[0];
   EXPECT_EQ(p.vidx[0], 4);
   EXPECT_EQ(p.vidx[1], 5);
   EXPECT_EQ(p.vidx[2], 6);
   EXPECT_EQ(mymodel.poly[1].vidx[2], 2) << "indices below the deleted one stay";
   EXPECT_TRUE(StatusShows("Vertex deleted."));
   EXPECT_EQ(script.rested, 100u);

   // The last vertex goes without moving anything.
   Select({7});
   Press(BTN_DELVX);
   EXPECT_EQ(mymodel.numverts, 7);
   EXPECT_VERT(6, 7, 70, 0);
   EXPECT_EQ(mymodel.poly[0].vidx[2], 6);
}

TEST_F(VertexEdit, DeleteVertRefusesAVertexInUseAndAnEmptySelection)
{
   for (int i = 0; i < 4; i++)
      AddV((float)i, 0, 0);
   AddP({0, 1, 2});
   AddP({3, 2, 1});
   Model before = mymodel;
   Select({3, 0});
   Press(BTN_DELVX);
   EXPECT_TRUE(StatusShows("Cannot delete vertex belonging to a polygon. Delete polygon first!"));
   EXPECT_EQ(numselected, 2) << "the selection stays";
   EXPECT_EQ(memcmp(&before, &mymodel, sizeof(Model)), 0);

   // A slot beyond a polygon's corner count does not make it in use.
   mymodel.poly[1].numverts = 0;
   mymodel.poly[1].vidx[4] = 3;
   Press(BTN_DELVX);
   EXPECT_TRUE(StatusShows("Vertex deleted."));
   EXPECT_EQ(mymodel.numverts, 3);

   numselected = 0;
   Press(BTN_DELVX);
   EXPECT_TRUE(StatusShows("Please select vertex to delete first!"));
   EXPECT_EQ(mymodel.numverts, 3);
}

TEST_F(VertexEdit, DeleteVertOfASelectionLeftOverFromAnEmptiedModel)
{
   // "New" empties the model but keeps the selection; the vertex is gone
   // already: whether none are left, or some, the selected one just past the
   // last included.
   struct Case {
      int left;       // vertices in the model when "Del Vx" comes
      int selected;   // the left-over selection
   } cases[] = {{0, 3}, {3, 3}, {3, 4}, {2, -1}};
   for (const Case &c : cases) {
      SCOPED_TRACE(std::to_string(c.left) + " left, " + std::to_string(c.selected) + " selected");
      mymodel.numverts = 0;
      for (int i = 0; i < 5; i++)
         AddV((float)i, 0, 0);
      Select({c.selected});
      mymodel.numverts = (short)c.left;
      Model before = mymodel;
      Press(BTN_DELVX);
      EXPECT_EQ(mymodel.numverts, c.left) << "nothing deleted, the count never below zero";
      EXPECT_EQ(memcmp(&before, &mymodel, sizeof(Model)), 0);
      EXPECT_EQ(numselected, 0);
      EXPECT_TRUE(StatusShows("Please select vertex to delete first!"));
   }
}

}
