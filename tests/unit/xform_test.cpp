// Transforms and generators: the scale, translate and rotate flows, mirror, arcs and the resize after loading.
#include "edittest.h"
#include <math.h>
#include <string>

namespace {

struct Xform : EditTest {
   void SetUp() override {
      EditTest::SetUp();
      string1[0] = string2[0] = string3[0] = '\0';
      arc_radius = arc_sa = arc_ea = 0.0f;
      arc_nv = 0;
   }
   static void Fields(const char *x, const char *y, const char *z) {
      snprintf(string1, sizeof string1, "%s", x);
      snprintf(string2, sizeof string2, "%s", y);
      snprintf(string3, sizeof string3, "%s", z);
   }
};

TEST_F(Xform, FlowsRefuseAnEmptySelectionWithoutADialog)
{
   const char *msgs[4] = {"", "Please select the verts you want to scale first!",
                          "Please select the verts you want to translate first!",
                          "Please select the verts you want to rotate first!"};
   for (int kind = 1; kind <= 3; kind++) {
      EXPECT_EQ(XformFlow(kind), 0);
      EXPECT_TRUE(StatusShows(msgs[kind])) << kind;
   }
   EXPECT_EQ(MirrorFlow(), 0);
   EXPECT_TRUE(StatusShows("Please select the verts you want to mirror first!"));
   EXPECT_TRUE(script.dialogsshown.empty());
}

static std::string heading, opened[3];
// Notes the heading and the fields as the dialog opens, then types "2" into X only.
static void NoteHeading(DIALOG *d)
{
   heading = (const char *)d[GP_HEADING].dp;
   opened[0] = string1;
   opened[1] = string2;
   opened[2] = string3;
   snprintf(string1, sizeof string1, "2");
}

TEST_F(Xform, FlowSetsTheHeadingAndActsOnlyOnOk)
{
   AddV(1, 2, 3);
   Select({0});
   script.ondialog = NoteHeading;
   const char *headings[4] = {"", "Scale Model", "Translate Model", "Rotate Model"};
   const char *neutral[4] = {"", "1.000", "0.000", "0.000"};
   for (int kind = 1; kind <= 3; kind++) {
      for (int answer : {(int)GP_CANCEL, -1}) {
         // Whatever the vertex dialog left in the shared fields.
         Fields("7.5", "-3", "12");
         script.dialogs = {answer};
         EXPECT_EQ(XformFlow(kind), 0);
         EXPECT_EQ(heading, headings[kind]);
         for (int f = 0; f < 3; f++)
            EXPECT_EQ(opened[f], neutral[kind]) << "field " << f << " opens on the value that changes nothing";
         EXPECT_VERT(0, 1, 2, 3);
      }
   }
   EXPECT_EQ(script.dialogsshown.back(), dlg_gp);
   EXPECT_TRUE(StatusShows("Enter values to rotate model about the X, Y and Z axes."));

   // Only X typed: Y and Z keep their neutral values.
   Fields("7.5", "-3", "12");
   script.dialogs = {GP_OK};
   EXPECT_EQ(XformFlow(1), 1);
   EXPECT_VERT(0, 2, 2, 3);
   EXPECT_TRUE(StatusShows("Model scaled."));
   EXPECT_EQ(numselected, 1) << "the selection stays";
}

TEST_F(Xform, TranslateAndScaleAboutTheOriginOncePerSelectionEntry)
{
   AddV(1, 1, 1);
   AddV(-2, 4, 0.5f);
   AddV(9, 9, 9);
   Select({0, 1, 0});
   Fields("1", "0", "0");
   XformFields(2);
   EXPECT_VERT(0, 3, 1, 1);   // listed twice, moved twice
   EXPECT_VERT(1, -1, 4, 0.5f);
   EXPECT_VERT(2, 9, 9, 9);
   EXPECT_TRUE(StatusShows("Model translated."));

   Select({1});
   Fields("-2", "0.5", "4");
   XformFields(1);
   EXPECT_VERT(1, 2, 2, 2);
}

TEST_F(Xform, RotationInLibraryUnitsAboutTheModelOrigin)
{
   AddV(2, 0, 0);
   AddV(0, 0, 0);
   AddV(5, 5, 5);   // away from the origin and the selection's centre alike
   Select({0, 1});
   Fields("0", "90", "0");
   XformFields(3);
   // Exactly where the library's matrix of 64 units about Y takes it.
   MATRIX_f want;
   get_rotation_matrix_f(&want, 0.0f, 64.0f, 0.0f);
   float x, y, z;
   apply_matrix_f(&want, 2.0f, 0.0f, 0.0f, &x, &y, &z);
   EXPECT_EQ(mymodel.vert[0].x, x);
   EXPECT_EQ(mymodel.vert[0].y, y);
   EXPECT_EQ(mymodel.vert[0].z, z);
   EXPECT_VERT(0, 0, 0, 2);
   EXPECT_VERT(1, 0, 0, 0);
   EXPECT_VERT(2, 5, 5, 5);
   EXPECT_TRUE(StatusShows("Model rotated."));

   // 45 degrees about X: 32 units.
   Select({2});
   Fields("45", "0", "0");
   XformFields(3);
   get_rotation_matrix_f(&want, 32.0f, 0.0f, 0.0f);
   apply_matrix_f(&want, 5.0f, 5.0f, 5.0f, &x, &y, &z);
   EXPECT_EQ(mymodel.vert[2].z, z);
   EXPECT_NEAR(hypotf(mymodel.vert[2].y, mymodel.vert[2].z), hypotf(5, 5), 1e-3);
   EXPECT_NEAR(mymodel.vert[2].x, 5.0f, 1e-4);
}

TEST_F(Xform, AResultPastTheFloatRangeLeavesTheVertexWhereItWas)
{
   AddV(1e30f, 2, 3);
   AddV(1, 2, 3);
   Select({0, 1});
   Fields("1e30", "1", "1");
   XformFields(1);
   EXPECT_VERT(0, 1e30f, 2, 3);
   EXPECT_VERT(1, 1e30f, 2, 3);
}

TEST_F(Xform, FieldsThatAreNoNumbersAreNeutral)
{
   // 1 for scaling, 0 for translating and rotating: that axis stays.
   AddV(3, 4, 5);
   Select({0});
   Fields("2", "", "1e39");
   XformFields(1);
   EXPECT_VERT(0, 6, 4, 5);
   Fields("x", "1", "inf");
   XformFields(2);
   EXPECT_VERT(0, 6, 5, 5);
   Fields("", "90", "?");
   XformFields(3);
   EXPECT_VERT(0, -5, 5, 6);
}

TEST_F(Xform, MirrorAddsNegatedCopiesAndEmptiesTheSelection)
{
   AddV(1, 2, 3, 0.1f, 0.2f, 0.3f);
   AddV(4, 5, 6);
   AddV(7, 8, 9);
   Select({2, 0, 1});
   script.dialogs = {XYZ_Y};
   EXPECT_NE(MirrorFlow(), 0);
   EXPECT_EQ(script.dialogsshown.back(), dlg_xyz);
   ASSERT_EQ(mymodel.numverts, 6);
   EXPECT_VERT(3, 7, -8, 9);   // in selection order
   EXPECT_VERT(4, 1, -2, 3);
   EXPECT_VERT(5, 4, -5, 6);
   EXPECT_FLOAT_EQ(mymodel.vert[4].b, 0.3f);
   EXPECT_VERT(0, 1, 2, 3);   // the originals stay
   EXPECT_EQ(numselected, 0);
   EXPECT_EQ(mymodel.numpolys, 0);
   EXPECT_TRUE(StatusShows("3 vertices mirrored."));

   Select({0});
   script.dialogs = {XYZ_X};
   MirrorFlow();
   EXPECT_VERT(6, -1, 2, 3);
   Select({0});
   script.dialogs = {XYZ_Z};
   MirrorFlow();
   EXPECT_VERT(7, 1, 2, -3);
}

TEST_F(Xform, MirrorCancelledOrEscAddsNothing)
{
   AddV(1, 2, 3);
   for (int answer : {(int)XYZ_CANCEL, -1}) {
      Select({0});
      script.dialogs = {answer};
      EXPECT_EQ(MirrorFlow(), 0);
      EXPECT_EQ(mymodel.numverts, 1);
      EXPECT_EQ(numselected, 1) << "the selection stays";
   }
}

TEST_F(Xform, MirrorIntoANearlyFullModelSkipsWhatDoesNotFit)
{
   mymodel.numverts = MAXVERTS - 1;
   Select({0, 1, 2});
   script.dialogs = {XYZ_X};
   EXPECT_NE(MirrorFlow(), 0);
   EXPECT_EQ(mymodel.numverts, MAXVERTS);
   EXPECT_TRUE(StatusShows("1 vertices mirrored."));
   EXPECT_EQ(numselected, 0);
}

// The arc dialog's fields as shown, and what the "user" types over them.
static std::string arcshown[4];
static const char *arctyped[4];
static void TypeIntoArcDialog(DIALOG *d)
{
   char *bufs[4] = {arcstr1, arcstr2, arcstr3, arcstr4};
   for (int i = 0; i < 4; i++) {
      arcshown[i] = bufs[i];
      if (arctyped[i])
         snprintf(bufs[i], 12, "%s", arctyped[i]);
   }
}

struct Arc : Xform {
   void Run(const char *r, const char *sa, const char *ea, const char *nv, int answer = ARC_OK) {
      arctyped[0] = r;
      arctyped[1] = sa;
      arctyped[2] = ea;
      arctyped[3] = nv;
      script.ondialog = TypeIntoArcDialog;
      script.dialogs = {answer};
      GenerateArcCmd();
   }
};

TEST_F(Arc, QuarterCircleInTheXYPlaneOfAView2Window)
{
   edwin[1].view = 2;
   editcol[0] = 1.0f;
   Run("2", "0", "90", "2");
   EXPECT_EQ(script.dialogsshown.back(), dlg_arc_gen);
   EXPECT_EQ(dlg_arc_gen[script.focuses.back()].dp, (void *)arcstr1) << "the keys go to the radius field";
   ASSERT_EQ(mymodel.numverts, 3);
   EXPECT_VERT(0, 2, 0, 0);
   EXPECT_VERT(1, 1.41421f, 1.41421f, 0);
   EXPECT_VERT(2, 0, 2, 0);
   EXPECT_EQ(mymodel.vert[1].r, 1.0f);
   EXPECT_EQ(mymodel.vert[1].g, 0.5f);
   EXPECT_NEAR(arc_ea, 1.5708f, 1e-4) << "kept in radians";
   EXPECT_EQ(arc_nv, 2);
   EXPECT_TRUE(StatusShows("2.000000 0.000000 90.000000 2"));

   // Reopened, the dialog shows the last arc, the angles in degrees again.
   Run(nullptr, nullptr, nullptr, nullptr, ARC_CANCEL);
   EXPECT_EQ(arcshown[0], "2.000");
   EXPECT_EQ(arcshown[1], "0.000");
   EXPECT_EQ(arcshown[2], "90.000");
   EXPECT_EQ(arcshown[3], "2");
   EXPECT_TRUE(StatusShows("Arc generation cancelled."));
   EXPECT_EQ(mymodel.numverts, 3);
}

TEST_F(Arc, PlaneOfEditWindowOneAroundTheCursor)
{
   cursor[0] = 10.0f;
   cursor[1] = 20.0f;
   cursor[2] = 30.0f;
   edwin[2].view = 2;   // window 2 never decides
   struct { int view; float x, y, z; } cases[] = {
      {1, 10, 20, 31},   // 90 degrees: x + cos, z + sin
      {3, 10, 21, 30},   // y + sin, z + cos
   };
   for (auto &c : cases) {
      memset(&mymodel, 0, sizeof(mymodel));
      edwin[1].view = c.view;
      Run("1", "90", "180", "1");
      ASSERT_EQ(mymodel.numverts, 2);
      EXPECT_VERT(0, c.x, c.y, c.z);
   }
   EXPECT_VERT(1, 10, 20, 29);   // view 3 at 180 degrees: z - 1
}

TEST_F(Arc, FullCircleEndsWhereItStarts)
{
   Run("3", "0", "360", "8");
   ASSERT_EQ(mymodel.numverts, 9);
   EXPECT_VERT(8, 3, 0, 0);
   EXPECT_VERT(0, 3, 0, 0);
   EXPECT_VERT(2, 0, 0, 3);
}

TEST_F(Arc, RefusalsAndFieldsThatAreNoNumbers)
{
   Run("2", "0", "90", "0");
   EXPECT_EQ(mymodel.numverts, 0);
   EXPECT_TRUE(StatusShows("Number of vertices in arc must be > 0 !"));
   Run("2", "0", "90", "-3");
   EXPECT_EQ(mymodel.numverts, 0);

   // A field that is no number keeps the last value; an angle stays the same
   // angle, not the radians of the last one read as degrees.
   Run("2", "30", "90", "2");
   ASSERT_EQ(mymodel.numverts, 3);
   Run("", "x", "", "");
   EXPECT_NEAR(arc_radius, 2.0f, 1e-6);
   EXPECT_NEAR(arc_sa * 57.29578f, 30.0f, 1e-3);
   EXPECT_NEAR(arc_ea * 57.29578f, 90.0f, 1e-3);
   EXPECT_EQ(arc_nv, 2);
   ASSERT_EQ(mymodel.numverts, 6);
   EXPECT_VERT(3, 1.7320f, 0, 1.0f);
}

TEST_F(Arc, NearlyFullModelEndsTheArcAtTheFirstVertexThatDoesNotFit)
{
   mymodel.numverts = MAXVERTS - 2;
   Run("1", "0", "90", "4");
   EXPECT_EQ(mymodel.numverts, MAXVERTS);
   EXPECT_VERT(MAXVERTS - 1, cosf(22.5f / 57.29578f), 0, sinf(22.5f / 57.29578f));
   EXPECT_TRUE(StatusShows("Too may verts !!!"));

   // A huge step count fills the model and no more.
   mymodel.numverts = 0;
   Run("1", "0", "90", "999999999");
   EXPECT_EQ(mymodel.numverts, MAXVERTS);
}

TEST_F(Arc, HugeValuesStayInsideTheirBuffers)
{
   // "%f" of 3e38 is 46 characters, three of them far more than mystring holds.
   Run("3e38", "3e38", "-3e38", "1");
   EXPECT_LT(strlen(mystring), sizeof mystring);
   EXPECT_EQ(strncmp(mystring, "300000", 6), 0) << mystring;
   // The next dialog shows them in fields of 11 characters, and they read back.
   Run(nullptr, nullptr, nullptr, nullptr, ARC_CANCEL);
   for (auto &s : arcshown)
      EXPECT_LT(s.size(), 12u) << s;
   float r;
   ASSERT_EQ(sscanf(arcshown[0].c_str(), "%f", &r), 1);
   EXPECT_NEAR(r / 3e38f, 1.0f, 1e-3);
}

TEST_F(Arc, NumbersTooLargeForAFloatKeepTheLastValue)
{
   Run("2", "0", "90", "1");
   Run("1e39", "inf", "nan", "1");
   EXPECT_EQ(arc_radius, 2.0f);
   EXPECT_EQ(arc_sa, 0.0f);
   EXPECT_NEAR(arc_ea, 1.5708f, 1e-4);
   ASSERT_EQ(mymodel.numverts, 4);
   for (int i = 0; i < 4; i++)
      EXPECT_TRUE(isfinite(mymodel.vert[i].x) && isfinite(mymodel.vert[i].z)) << i;
   EXPECT_VERT(3, 0, 0, 2);
}

// How far the model reaches, which the views are fitted to: magnitudes, so
// a model wholly below zero reaches as far as its mirror image; only finite
// coordinates count.
TEST_F(Xform, ReachIsTheLargestMagnitudeOfAFiniteCoordinate)
{
   EXPECT_EQ(ModelReach(), 0.0f);
   AddV(40, -80, 10);
   AddV(-3, 2, 0);
   EXPECT_EQ(ModelReach(), 80.0f);
   memset(&mymodel, 0, sizeof(mymodel));
   AddV(-150, -200, -101);
   EXPECT_EQ(ModelReach(), 200.0f);
   AddV(INFINITY, 0, 0);
   AddV(0, NAN, 3.4e38f);
   EXPECT_EQ(ModelReach(), 3.4e38f);

   // Scaling the whole model is about the origin, every vertex once.
   ScaleModel(0.5f);
   EXPECT_VERT(0, -75, -100, -50.5f);
   EXPECT_EQ(mymodel.vert[2].z, 1.7e38f);
   EXPECT_TRUE(isnan(mymodel.vert[2].y));
}

}
