// Tests of the 3D Studio ASCII (.ASC) reader and writer.
#include <gtest/gtest.h>
#include <set>
#include <stdio.h>
#include <string>
#include <vector>
#include "formats/formats.h"
#include "model/model.h"
#include "testenv.h"

static const std::string samples = std::string(VYK_SOURCE_DIR) + "/tests/data/asc/";

struct AscFace {
   int a, b, c;
   std::string material;     // the material word's text, "" for none
};

/* One object as 3D Studio writes it. Vertex k lies at (k + 0.5, 2k + 1, -k),
   asymmetric so that a swapped axis or a lost sign shows. */
static std::string AscObject(const std::string &name, int verts, const std::vector<AscFace> &faces)
{
   char line[200];
   std::string s = "Named object: \"" + name + "\"\r\n";
   snprintf(line, sizeof(line), "Tri-mesh, Vertices: %d     Faces: %d\r\nVertex list:\r\n", verts, (int)faces.size());
   s += line;
   for (int k = 0; k < verts; k++) {
      snprintf(line, sizeof(line), "Vertex %d:  X:%f     Y:%f     Z:%f\r\n", k, k + 0.5, 2.0 * k + 1, -1.0 * k);
      s += line;
   }
   s += "Face list:\r\n";
   for (int k = 0; k < (int)faces.size(); k++) {
      const AscFace &f = faces[k];
      snprintf(line, sizeof(line), "Face %d:    A:%d B:%d C:%d AB:1 BC:1 CA:1\r\n", k, f.a, f.b, f.c);
      s += line;
      if (!f.material.empty())
         s += "Material:\"" + f.material + "\"\r\nSmoothing:  1\r\n";
   }
   return s;
}

static int LoadAsc(const std::string &text, std::string *log = nullptr)
{
   return TestLoadBytes(Load3DS, "text.asc", text, log);
}

TEST(LoadAsc, RealExportsLoadWithTheirDeclaredCounts)
{
   std::string log;
   mymodel.numnorms = 9;
   ASSERT_EQ(TestRunLogged(Load3DS, samples + "cube01.asc", &log), 0);
   EXPECT_EQ(mymodel.numverts, 8);
   EXPECT_EQ(mymodel.numpolys, 12);
   EXPECT_EQ(mymodel.numnorms, 0);
   // Vertex 0: X:-1.013187 Y:-0.999930 Z:-0.000001; 3D Studio's z is the editor's y.
   EXPECT_FLOAT_EQ(mymodel.vert[0].x, -1.013187f);
   EXPECT_FLOAT_EQ(mymodel.vert[0].y, -0.000001f);
   EXPECT_FLOAT_EQ(mymodel.vert[0].z, -0.999930f);
   EXPECT_FLOAT_EQ(mymodel.vert[0].g, 1.0f);
   TestExpectCorners(0, {2, 3, 1});   // Face 0: A:2 B:3 C:1
   TestExpectColour(mymodel.poly[11].colour, 6 / 255.0f, 16 / 255.0f, 1.0f, "r6g16b255a0");
   EXPECT_NE(log.find("8 verts and 12 polys loaded.\n"), std::string::npos);

   // car01 has printer page footers inside both of its lists.
   ASSERT_EQ(TestRunLogged(Load3DS, samples + "car01.asc", &log), 0);
   EXPECT_EQ(mymodel.numverts, 561);
   EXPECT_EQ(mymodel.numpolys, 573);
   EXPECT_NE(log.find("Command is Page\t...ignored\n"), std::string::npos);
   // Vertex 117, just after "Page 2": X:-1.081148 Y:-3.961147 Z:-0.622725.
   EXPECT_FLOAT_EQ(mymodel.vert[117].x, -1.081148f);
   EXPECT_FLOAT_EQ(mymodel.vert[117].y, -0.622725f);
   EXPECT_FLOAT_EQ(mymodel.vert[117].z, -3.961147f);
   TestExpectCorners(572, {417, 539, 413});   // the last face: A:417 B:539 C:413
   // Face 14's material comes after the "Page 10" footer and is still its own.
   TestExpectColour(mymodel.poly[14].colour, 60 / 255.0f, 60 / 255.0f, 60 / 255.0f, "face 14");
   std::set<std::vector<float>> colours;
   for (int i = 0; i < mymodel.numpolys; i++)
      colours.insert({mymodel.poly[i].colour[0], mymodel.poly[i].colour[1], mymodel.poly[i].colour[2]});
   EXPECT_EQ(colours.size(), 11u);
}

/* 3D Studio's faces run counter-clockwise seen from outside, so a closed
   model as it writes it has a positive volume, as both real exports do
   (8.0 and 30.7 cubic units): in the editor they face out, and the model is
   not mirrored. Saved again, the file is 3D Studio's way round too. */
TEST(LoadAsc, RealExportsFaceOutAndSaveBackFacingOut)
{
   struct Case {
      const char *name;
      double volume;
   } cases[] = {{"cube01.asc", 8.000008}, {"car01.asc", 30.730947}};
   for (const Case &c : cases) {
      SCOPED_TRACE(c.name);
      ASSERT_EQ(TestRunLogged(Load3DS, samples + c.name), 0);
      EXPECT_NEAR(TestFacingVolume(), c.volume, 1e-3);
      Model loaded = mymodel;
      std::string path = TestTempPath(std::string("again_") + c.name);
      ASSERT_EQ(TestRunLogged(Save3DS, path), 0);
      // The file's own volume, from its lines as 3D Studio reads them.
      std::string text = TestReadFile(path);
      std::vector<std::vector<double>> v;
      double volume = 0.0;
      for (size_t at = text.find("Vertex "); at != std::string::npos; at = text.find("Vertex ", at + 1)) {
         double x, y, z;
         int k;
         if (sscanf(text.c_str() + at, "Vertex %d: X:%lf Y:%lf Z:%lf", &k, &x, &y, &z) == 4)
            v.push_back({x, y, z});
      }
      for (size_t at = text.find("Face "); at != std::string::npos; at = text.find("Face ", at + 1)) {
         int k, a, b, d;
         if (sscanf(text.c_str() + at, "Face %d: A:%d B:%d C:%d", &k, &a, &b, &d) != 4)
            continue;
         const std::vector<double> &p = v[a], &q = v[b], &r = v[d];
         volume += (p[0] * (q[1] * r[2] - q[2] * r[1]) - p[1] * (q[0] * r[2] - q[2] * r[0]) +
                    p[2] * (q[0] * r[1] - q[1] * r[0])) / 6.0;
      }
      EXPECT_NEAR(volume, c.volume, 1e-2);
      ASSERT_EQ(TestRunLogged(Load3DS, path), 0);
      ASSERT_EQ(mymodel.numpolys, loaded.numpolys);
      for (int i = 0; i < loaded.numpolys; i++)
         TestExpectCorners(i, {loaded.poly[i].vidx[0], loaded.poly[i].vidx[1], loaded.poly[i].vidx[2]});
   }
}

TEST(LoadAsc, ObjectsMergeWithTheirVertexAndFaceBases)
{
   std::string text = "Ambient light color: Red=0.3 Green=0.3 Blue=0.3\r\n\r\n" +
                      AscObject("first", 8, {{0, 1, 2, ""}, {7, 6, 5, ""}}) +
                      AscObject("second", 4, {{0, 1, 2, ""}, {3, 2, 1, ""}, {0, 2, 3, ""}}) +
                      AscObject("third", 3, {{2, 0, 1, ""}});
   ASSERT_EQ(LoadAsc(text), 0);
   EXPECT_EQ(mymodel.numverts, 15);
   EXPECT_EQ(mymodel.numpolys, 6);
   TestExpectCorners(0, {0, 1, 2});     // corners as written
   TestExpectCorners(1, {7, 6, 5});
   TestExpectCorners(2, {8, 9, 10});    // the second object's (0, 1, 2)
   TestExpectCorners(4, {8, 10, 11});
   TestExpectCorners(5, {14, 12, 13});  // the third object's (2, 0, 1), from vertex 12 on
   // The second object's vertex 3 is slot 11: X 3.5, Y 2 * 3 + 1, Z -3, with Y and Z exchanged.
   EXPECT_FLOAT_EQ(mymodel.vert[11].x, 3.5f);
   EXPECT_FLOAT_EQ(mymodel.vert[11].y, -3.0f);
   EXPECT_FLOAT_EQ(mymodel.vert[11].z, 7.0f);
   EXPECT_FLOAT_EQ(mymodel.vert[12].z, 1.0f);
}

TEST(LoadAsc, MaterialWordsInDecimalAndHexadecimal)
{
   // The decimal and the hexadecimal form of one colour; a material with
   // nothing before it colours nothing; a face with no material stays black.
   std::string text = "Material:\"r10g20b30a100\"\r\n" +
                      AscObject("m", 3, {{0, 1, 2, "r255g128b0a100"}, {0, 1, 2, "#FF8000"}, {0, 1, 2, ""},
                                         {0, 1, 2, "r0g0b255"}});
   std::string log;
   ASSERT_EQ(LoadAsc(text, &log), 0);
   TestExpectColour(mymodel.poly[0].colour, 1.0f, 128 / 255.0f, 0.0f, "decimal");
   TestExpectColour(mymodel.poly[1].colour, 1.0f, 128 / 255.0f, 0.0f, "hexadecimal");
   TestExpectColour(mymodel.poly[2].colour, 0.0f, 0.0f, 0.0f, "no material");
   TestExpectColour(mymodel.poly[3].colour, 0.0f, 0.0f, 1.0f, "decimal without alpha");
   EXPECT_NE(log.find("Material: 10 20 30 100\n"), std::string::npos);
   EXPECT_NE(log.find("Material: 255 128 0 100\n"), std::string::npos);
}

// A quoted name may hold spaces and the very words the reader looks for.
TEST(LoadAsc, ObjectNamesAreNotReadAsCommands)
{
   ASSERT_EQ(LoadAsc(AscObject("Happy Face 1 Vertex 2", 3, {{0, 1, 2, ""}})), 0);
   EXPECT_EQ(mymodel.numverts, 3);
   EXPECT_EQ(mymodel.numpolys, 1);
   TestExpectCorners(0, {0, 1, 2});
}

// Every byte of a material comes back as itself through any number of loads and saves.
TEST(LoadAsc, EveryMaterialByteSurvivesLoadsAndSaves)
{
   std::vector<AscFace> faces;
   for (int b = 0; b < 256; b++)
      faces.push_back({0, 1, 2, "r" + std::to_string(b) + "g" + std::to_string(255 - b) + "b" + std::to_string(b / 2) + "a100"});
   std::string text = AscObject("bytes", 3, faces);
   ASSERT_EQ(LoadAsc(text), 0);
   std::string path = TestTempPath("bytes.asc");
   for (int trip = 0; trip < 3; trip++) {
      SCOPED_TRACE(trip);
      ASSERT_EQ(TestRunLogged(Save3DS, path), 0);
      std::string saved = TestReadFile(path);
      for (int b = 0; b < 256; b++)
         ASSERT_NE(saved.find("Material:\"" + faces[b].material + "\"\r\n"), std::string::npos) << b;
      ASSERT_EQ(TestRunLogged(Load3DS, path), 0);
   }
   TestExpectColour(mymodel.poly[128].colour, 128 / 255.0f, 127 / 255.0f, 64 / 255.0f, "byte 128");
}

// As many vertices and faces as the model has slots; one more is refused,
// over one object or several, and the objects before the failing one stay.
TEST(LoadAsc, TakesAsManyVerticesAndFacesAsTheModelHolds)
{
   std::vector<AscFace> faces2050(2050, AscFace{0, 1, 2, ""});
   std::vector<AscFace> faces2047(2047, AscFace{0, 1, 2, ""});
   const char *verts = "Error - too many verts! Exiting...\n", *polys = "Error - too many polys! Exiting...\n",
              *loaded = "polys loaded.\n";
   struct Case {
      std::string text;
      int result;
      int verts, polys;      // the model's counts afterwards
      const char *line;
   } cases[] = {
      {AscObject("v", 2050, {{0, 2049, 1, ""}}), 0, 2050, 1, loaded},
      {AscObject("f", 3, faces2050), 0, 3, 2050, loaded},
      {AscObject("v", 2051, {{0, 1, 2, ""}}), 6, 0, 0, verts},
      {AscObject("f", 8, std::vector<AscFace>(2051, AscFace{0, 1, 2, ""})), 7, 0, 0, polys},
      {AscObject("a", 2000, {{0, 1, 2, ""}}) + AscObject("b", 51, {{0, 1, 2, ""}}), 6, 2000, 1, verts},
      {AscObject("a", 3, {{0, 1, 2, ""}, {0, 1, 2, ""}}) + AscObject("b", 3, faces2047), 0, 6, 2049, loaded},
      {AscObject("a", 3, {{0, 1, 2, ""}, {0, 1, 2, ""}}) + AscObject("b", 3, faces2050), 7, 3, 2, polys},
   };
   for (const Case &c : cases) {
      SCOPED_TRACE(c.text.substr(0, 60));
      TestExpectLoad(Load3DS, "limits.asc", c.text, c.result, c.verts, c.polys, c.line);
   }
}

// What no real export holds, and what would leave a polygon naming a vertex
// of no object, or a slot with the last model's data in it.
TEST(LoadAsc, BrokenFilesAreRefusedWithTheirReason)
{
   std::string good = AscObject("good", 3, {{0, 1, 2, ""}});
   std::string tri = "Named object: \"x\"\r\nTri-mesh, Vertices: 3 Faces: 1\r\n";
   std::string verts = "Vertex 0: X:0 Y:0 Z:0\r\nVertex 1: X:1 Y:0 Z:0\r\nVertex 2: X:0 Y:1 Z:0\r\n";
   struct Case {
      std::string text;
      const char *error;
   } cases[] = {
      {tri + verts + "Vertex 3: X:1 Y:1 Z:1\r\nFace 0: A:0 B:1 C:2\r\n", "Error - vertex number out of range! Exiting...\n"},
      {tri + verts + "Vertex -1: X:1 Y:1 Z:1\r\nFace 0: A:0 B:1 C:2\r\n", "Error - vertex number out of range! Exiting...\n"},
      {tri + verts + "Face 1: A:0 B:1 C:2\r\n", "Error - face number out of range! Exiting...\n"},
      {tri + verts + "Face 0: A:0 B:1 C:3\r\n", "Error - vertex index out of bounds! Exiting...\n"},
      // The second object's faces may not reach into the first one's vertices.
      {good + tri + verts + "Face 0: A:0 B:-1 C:2\r\n", "Error - vertex index out of bounds! Exiting...\n"},
      {tri + verts, "Error - face 0 declared but not given! Exiting...\n"},
      {tri + "Vertex 0: X:0 Y:0 Z:0\r\nVertex 2: X:0 Y:1 Z:0\r\nFace 0: A:0 B:0 C:2\r\n" + good,
       "Error - vertex 1 declared but not given! Exiting...\n"},
      {"Tri-mesh, Vertices: -3 Faces: 1\r\n", "Error - negative count! Exiting...\n"},
      {tri + "Vertex 0: X:1e39 Y:0 Z:0\r\n", "Error - number out of range! Exiting...\n"},
      {tri + "Vertex 0: X:0 Y:0 Z:-1e39\r\n", "Error - number out of range! Exiting...\n"},
      {"Face 0: A:0 B:1 C:2\r\n", "Error - face number out of range! Exiting...\n"},
   };
   for (const Case &c : cases) {
      SCOPED_TRACE(c.text);
      std::string log;
      EXPECT_EQ(LoadAsc(c.text, &log), 8);
      EXPECT_NE(log.find(c.error), std::string::npos) << log;
      // Nothing of the failing object stays: a first good object does.
      EXPECT_EQ(mymodel.numverts, c.text.compare(0, good.size(), good) == 0 ? 3 : 0);
   }
}

TEST(LoadAsc, EmptyAndUnreadableFiles)
{
   mymodel.numverts = 5;
   EXPECT_EQ(LoadAsc(""), 0);
   EXPECT_EQ(mymodel.numverts, 0);
   EXPECT_EQ(LoadAsc("Ambient light color: Red=0.3\r\nno objects here\r\n"), 0);
   EXPECT_EQ(mymodel.numpolys, 0);

   std::string log;
   EXPECT_EQ(TestRunLogged(Load3DS, TestTempPath("missing.asc"), &log), 5);
   EXPECT_NE(log.find("Model file open failed.\n"), std::string::npos);
}

// A small model the writer is given: a triangle, a quad, a five- and a
// six-cornered polygon, and one of two corners that the file cannot hold.
static void MakeWriterModel(void)
{
   ResetModel();
   for (int i = 0; i < 7; i++) {
      mymodel.vert[i].x = i * 1.5f;
      mymodel.vert[i].y = 0.25f * i - 0.5f;
      mymodel.vert[i].z = -2.0f * i;
   }
   TestSetCorners(0, {0, 1, 2});
   TestSetCorners(1, {3, 4, 5, 6});
   TestSetCorners(2, {0, 2, 4, 6, 1});
   TestSetCorners(3, {6, 5, 4, 3, 2, 1});
   TestSetCorners(4, {0, 1});
   for (int i = 0; i < 5; i++) {
      Poly *p = &mymodel.poly[i];
      p->colour[0] = 1.0f;
      p->colour[1] = 0.5f;
      p->colour[2] = 0.125f * i;
   }
   mymodel.numverts = 7;
   mymodel.numpolys = 5;
}

TEST(SaveAsc, WritesTrianglesInItsToolsAxesAndFacing)
{
   ResetModel();
   mymodel.vert[0] = {0.0f, 5.0f, 0.0f, 0, 0, 0};
   mymodel.vert[1] = {1.0f, 0.0f, 0.0f, 0, 0, 0};
   mymodel.vert[2] = {1.0f, -1.5f, 2.0f, 0, 0, 0};
   mymodel.vert[3] = {0.0f, 1.0f, 2.0f, 0, 0, 0};
   TestSetCorners(0, {0, 1, 2, 3});
   Poly *p = &mymodel.poly[0];
   p->colour[0] = 1.0f;
   p->colour[1] = 0.5f;
   p->colour[2] = 0.0f;
   mymodel.numverts = 4;
   mymodel.numpolys = 1;

   std::string path = TestTempPath("quad.ASC");
   ASSERT_EQ(TestRunLogged(Save3DS, path), 0);
   EXPECT_EQ(TestReadFile(path), "Ambient light color: Red=0.6 Green=0.6 Blue=0.6\r\n\r\n"
                                 "Named object: \"" + path + "\"\r\n"
                                 "Tri-mesh, Vertices: 4  Faces: 2\r\n"
                                 "Vertex list:\r\n"
                                 "Vertex 0:     X:0.000     Y:0.000     Z:5.000\r\n"
                                 "Vertex 1:     X:1.000     Y:0.000     Z:0.000\r\n"
                                 "Vertex 2:     X:1.000     Y:2.000     Z:-1.500\r\n"
                                 "Vertex 3:     X:0.000     Y:2.000     Z:1.000\r\n"
                                 "Face list:\r\n"
                                 "Face 0:    A:0 B:1 C:2 AB:1 BC:1 CA:1\r\n"
                                 "Material:\"r255g128b0a100\"\r\n"
                                 "Face 1:    A:2 B:3 C:0 AB:1 BC:1 CA:1\r\n"
                                 "Material:\"r255g128b0a100\"\r\n");
}

// Saved and loaded again, the model comes back the same way round: every
// polygon as the fan of triangles that covers it, from its first corner.
TEST(SaveAsc, RoundTripKeepsVerticesFacingAndColours)
{
   MakeWriterModel();
   Model saved = mymodel;
   std::string path = TestTempPath("round.ASC");
   ASSERT_EQ(TestRunLogged(Save3DS, path), 0);
   ASSERT_EQ(TestRunLogged(Load3DS, path), 0);

   ASSERT_EQ(mymodel.numverts, 7);
   for (int i = 0; i < 7; i++) {
      EXPECT_NEAR(mymodel.vert[i].x, saved.vert[i].x, 0.0005f);
      EXPECT_NEAR(mymodel.vert[i].y, saved.vert[i].y, 0.0005f);
      EXPECT_NEAR(mymodel.vert[i].z, saved.vert[i].z, 0.0005f);
   }
   // 1 + 2 + 3 + 4 triangles; the two-cornered polygon is not written.
   ASSERT_EQ(mymodel.numpolys, 10);
   const int expected[10][3] = {{0, 1, 2}, {3, 4, 5}, {5, 6, 3}, {0, 2, 4}, {4, 6, 0},
                                {6, 1, 0}, {6, 5, 4}, {4, 3, 6}, {3, 2, 6}, {2, 1, 6}};
   const int source[10] = {0, 1, 1, 2, 2, 2, 3, 3, 3, 3};
   for (int i = 0; i < 10; i++) {
      SCOPED_TRACE(i);
      TestExpectCorners(i, {expected[i][0], expected[i][1], expected[i][2]});
      // Each channel rounded to 0..255 on the way out and divided by 255 on the way in.
      const float *c = saved.poly[source[i]].colour;
      TestExpectColour(mymodel.poly[i].colour, (int)(c[0] * 255 + 0.5f) / 255.0f, (int)(c[1] * 255 + 0.5f) / 255.0f,
                       (int)(c[2] * 255 + 0.5f) / 255.0f, "colour");
   }
}

// Split into triangles, a model may hold more faces than a load takes: it is
// saved all the same, and the status line says so.
TEST(SaveAsc, AFileOfMoreFacesThanALoadTakesIsSavedAndSaysSo)
{
   struct Case {
      int quads;
      const char *note;
   } cases[] = {
      {1025, ""},
      {1026, "Saved, but the file holds 2052 polygons: more than a load takes (2050)!"},
   };
   for (const Case &c : cases) {
      SCOPED_TRACE(c.quads);
      ResetModel();
      for (int i = 0; i < 4; i++)
         mymodel.vert[i] = {(float)(i & 1), (float)(i >> 1), 0.0f, 0, 0, 0};
      for (int i = 0; i < c.quads; i++)
         TestSetCorners(i, {0, 1, 2, 3});
      mymodel.numverts = 4;
      mymodel.numpolys = (short)c.quads;
      std::string path = TestTempPath("many.asc");
      ASSERT_EQ(TestRunLogged(SaveModel, path), 0);
      EXPECT_STREQ(savenote, c.note);
      EXPECT_EQ(TestRunLogged(Load3DS, path), c.quads * 2 > MAXPOLYS ? 7 : 0);
   }
}
