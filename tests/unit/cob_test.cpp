// Tests of the trueSpace ASCII (.COB) reader and writer.
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <string>
#include <sys/stat.h>
#include "formats/formats.h"
#include "model/model.h"
#include "testenv.h"

// Debian's assimp-testmodels, which tools/install-deps.sh installs.
static const std::string assimpcob = "/usr/share/assimp/models/COB/";

// The opening line that every hand-made file below starts with, save those that test its refusal:
// with another first word the load stops at header1, and with BLH in place of ALH it stops at
// header2, both with result 6.
static const std::string header = "Caligari V00.01ALH             \r\n";

// An object's chunk up to its vertices, as trueSpace writes it.
static const std::string polh = "PolH V0.08 Id 1 Parent 0 Size 00001000\r\nName Box,1\r\ncenter 0 0 0\r\n"
                                "x axis 1 0 0\r\ny axis 0 1 0\r\nz axis 0 0 1\r\n"
                                "Transform\r\n1 0 0 0\r\n0 1 0 0\r\n0 0 1 0\r\n0 0 0 1\r\n";

// count vertices, vertex k at (k, 2k + 0.5, -k).
static std::string WorldVertices(int count)
{
   // The declared count and the number of rows agree here, so a test that wants a bad count writes
   // its section by hand. The three coordinates of a vertex differ from k = 1 on, so swapped axes
   // would show: vertex 8 is 8, 16.5, -8.
   std::string s = "World Vertices " + std::to_string(count) + "\r\n";
   char line[100];
   for (int k = 0; k < count; k++) {
      snprintf(line, sizeof(line), "%f %f %f\r\n", (double)k, 2.0 * k + 0.5, -1.0 * k);
      s += line;
   }
   return s;
}

// Entry 0 is not 0 0, so a lookup that falls back to zeros can be told from one that falls back to
// the first entry. The values are exact in binary, which lets the tests compare them as read.
static const std::string texverts = "Texture Vertices 3\r\n0.125 0.875\r\n0.5 0.25\r\n1.0 0.0\r\n";

// The colour comes as text and not as three numbers, so that a test can also pass one that a float
// cannot hold, such as "0.5,1e39,0". The tests put materials after the faces that name them, so a
// face's colour can only be settled once its material has been read.
static std::string Material(int k, const std::string &rgb)
{
   return "Mat1 V0.08 Id 9 Parent 1 Size 00000100\r\nmat# " + std::to_string(k) +
          "\r\nshader: phong  facet: auto40\r\nrgb " + rgb + "\r\nalpha 1  ka 0.1  ks 0.1  exp 0  ior 1\r\n";
}

static const std::string end = "END  V1.00 Id 0 Parent 0 Size        0\r\n";

// The log is optional: tests that look only at the result and the model leave it out.
static int LoadCob(const std::string &text, std::string *log = nullptr)
{
   return TestLoadBytes(LoadCOB, "text.cob", text, log);
}

/* DeclaredCounts: what the file itself declares for all its objects: the
   counts of its "World Vertices" and "Faces" lines added up, read as plain
   text (every face of these files has at most six corners). */
static void DeclaredCounts(const std::string &text, int *verts, int *faces)
{
   *verts = *faces = 0;
   for (size_t v = text.find("\nWorld Vertices "); v != std::string::npos; v = text.find("\nWorld Vertices ", v + 1))
      *verts += atoi(text.c_str() + v + 16);
   for (size_t f = text.find("\nFaces "); f != std::string::npos; f = text.find("\nFaces ", f + 1))
      *faces += atoi(text.c_str() + f + 7);
}

TEST(LoadCob, RealFilesLoadEveryObjectAsDeclared)
{
   struct stat st;
   ASSERT_EQ(stat(assimpcob.c_str(), &st), 0) << "install assimp-testmodels (tools/install-deps.sh)";
   struct Case {
      const char *name;
      float lastcolour;        // grey of the last polygon's material
   } cases[] = {
      {"dwarf_ascii.cob", 0.8f},
      {"molecule_ascii.cob", 1.0f},
      {"spider_4_3_ascii.cob", 0.2f},
      {"spider_6_6_ascii.cob", 0.2f},
   };
   for (const Case &c : cases) {
      SCOPED_TRACE(c.name);
      std::string path = assimpcob + c.name;
      int verts, faces;
      DeclaredCounts(TestReadFile(path), &verts, &faces);
      std::string log;
      ASSERT_EQ(TestRunLogged(LoadCOB, path, &log), 0);
      EXPECT_EQ(mymodel.numverts, verts);
      EXPECT_EQ(mymodel.numpolys, faces);
      EXPECT_EQ(mymodel.numnorms, 0);
      EXPECT_NE(log.find("End of model file.\n"), std::string::npos);
      const Poly &last = mymodel.poly[mymodel.numpolys - 1];
      TestExpectColour(last.colour, c.lastcolour, c.lastcolour, c.lastcolour, "last polygon");
      for (int i = 0; i < mymodel.numpolys; i++)
         for (int k = 0; k < mymodel.poly[i].numverts; k++)
            ASSERT_LT(mymodel.poly[i].vidx[k], mymodel.numverts) << "polygon " << i;
   }
   // The binary files of the same models say so in their header, and the model library reads them.
   for (const char *name : {"dwarf.cob", "molecule.cob", "spider_4_3.cob", "spider_6_6.cob"}) {
      SCOPED_TRACE(name);
      std::string log;
      EXPECT_EQ(TestRunLogged(LoadCOB, assimpcob + name, &log), 0);
      EXPECT_NE(log.find("Binary trueSpace file: read by the model library.\n"), std::string::npos);
      EXPECT_GT(mymodel.numpolys, 400);
      EXPECT_EQ(ModelFault(), nullptr);
   }
}

// trueSpace has z up, as the editor has y: the spiders stand as the model
// library reads them, turned upright, neither mirrored nor inside out.
TEST(LoadCob, RealFilesAgreeWithTheModelLibrary)
{
   for (const char *name : {"spider_4_3_ascii.cob", "spider_6_6_ascii.cob"}) {
      SCOPED_TRACE(name);
      ASSERT_EQ(TestRunLogged(LoadCOB, assimpcob + name), 0);
      TestExpectLibraryReading(assimpcob + name);
      float lo = 1e9f, hi = -1e9f;
      for (int i = 0; i < mymodel.numverts; i++) {
         lo = fminf(lo, mymodel.vert[i].y);
         hi = fmaxf(hi, mymodel.vert[i].y);
      }
      EXPECT_NEAR(hi - lo, 3.298f, 1e-3) << "its height is trueSpace's z";
   }
}

/* The molecule is a group of four spheres, each with its own Transform: a
   nitrogen atom of radius 2.7 at the origin and three hydrogen atoms of
   radius 0.54 round it, 3.25 from its centre. */
TEST(LoadCob, EveryObjectStandsWhereItsTransformPutsIt)
{
   ASSERT_EQ(TestRunLogged(LoadCOB, assimpcob + "molecule_ascii.cob"), 0);
   ASSERT_EQ(mymodel.numverts, 4 * 114);
   ASSERT_EQ(mymodel.numpolys, 4 * 128);
   struct Case {
      int first;                // the sphere's first vertex, (0, 0, 1) in its own units
      float centre[3], radius;  // in the editor's axes
   } spheres[] = {
      {0, {0.00022105f, 2.24976e-16f, 6.90593e-05f}, 2.70702f},
      {114, {3.24843f, 2.93259e-12f, 6.32537e-06f}, 0.541404f},
      {228, {-1.62421f, -2.49389e-12f, -2.7918f}, 0.541404f},
      {342, {-1.6242f, -4.31016e-13f, 2.81264f}, 0.541404f},
   };
   for (const Case &c : spheres) {
      SCOPED_TRACE(c.first);
      EXPECT_NEAR(mymodel.vert[c.first].x, c.centre[0], 1e-4);
      EXPECT_NEAR(mymodel.vert[c.first].y, c.centre[1] + c.radius, 1e-4);
      EXPECT_NEAR(mymodel.vert[c.first].z, c.centre[2], 1e-4);
      for (int i = c.first; i < c.first + 114; i++) {
         float d = sqrtf(powf(mymodel.vert[i].x - c.centre[0], 2) + powf(mymodel.vert[i].y - c.centre[1], 2) +
                         powf(mymodel.vert[i].z - c.centre[2], 2));
         ASSERT_NEAR(d, c.radius, 2e-3 * c.radius) << "vertex " << i;
      }
   }
   // Each sphere's faces name its own vertices, and face out.
   for (int i = 0; i < mymodel.numpolys; i++)
      for (int k = 0; k < mymodel.poly[i].numverts; k++)
         ASSERT_EQ(mymodel.poly[i].vidx[k] / 114, i / 128) << "polygon " << i;
   EXPECT_GT(TestFacingVolume(), 0.0);
}

TEST(LoadCob, FacesTakeTheirVerticesTextureVerticesAndMaterials)
{
   std::string text = header + polh + WorldVertices(9) + texverts +
                      "Faces 4\r\n"
                      "Face verts 4 flags 0 mat 3\r\n<5,1> <6,1> <7,1> <8,1> \r\n"
                      "Face verts 3 flags 0 mat 0\r\n<0,0> <1,2>\r\n<2,1>\r\n"   // pairs run over lines
                      "Face verts 3 flags 0 mat 7\r\n<2,0> <1,0> <0,0> \r\n"     // no such material
                      "Face verts 3 flags 0 mat 9999\r\n<3,0> <4,9> <0,-1> \r\n" // no such table entries
                      + Material(3, "1,0.5,0") + Material(0, "0.25,0.75,0.125") + Material(5000, "0,0,0") + end;
   std::string log;
   ASSERT_EQ(LoadCob(text, &log), 0);
   EXPECT_EQ(mymodel.numverts, 9);
   EXPECT_EQ(mymodel.numpolys, 4);
   // trueSpace's z up is the editor's y.
   EXPECT_FLOAT_EQ(mymodel.vert[8].x, 8.0f);
   EXPECT_FLOAT_EQ(mymodel.vert[8].y, -8.0f);
   EXPECT_FLOAT_EQ(mymodel.vert[8].z, 16.5f);
   EXPECT_FLOAT_EQ(mymodel.vert[8].r, 1.0f);

   // With y and z exchanged, the corners run the other way round: the first, then from the last.
   TestExpectCorners(0, {5, 8, 7, 6});
   for (int k = 0; k < 4; k++) {
      EXPECT_FLOAT_EQ(mymodel.poly[0].texvert[k][0], 0.5f);   // table entry 1, unscaled
      EXPECT_FLOAT_EQ(mymodel.poly[0].texvert[k][1], 0.25f);
   }
   TestExpectColour(mymodel.poly[0].colour, 1.0f, 0.5f, 0.0f, "material 3");
   TestExpectCorners(1, {0, 2, 1});
   EXPECT_FLOAT_EQ(mymodel.poly[1].texvert[2][0], 1.0f);   // corner <1,2> keeps its texture vertex
   TestExpectColour(mymodel.poly[1].colour, 0.25f, 0.75f, 0.125f, "material 0");
   TestExpectColour(mymodel.poly[2].colour, 0.5f, 0.5f, 0.5f, "undefined material");
   TestExpectColour(mymodel.poly[3].colour, 0.5f, 0.5f, 0.5f, "material beyond the table");
   EXPECT_FLOAT_EQ(mymodel.poly[3].texvert[1][0], 0.0f);
   EXPECT_FLOAT_EQ(mymodel.poly[3].texvert[2][1], 0.0f);
   EXPECT_NE(log.find("Texture vertex 9 not in the table: 0 0 taken.\n"), std::string::npos);
   EXPECT_NE(log.find("Material 5000 beyond the table: ignored.\n"), std::string::npos);
   EXPECT_NE(log.find("Matl 3 RGB 1.000 0.500 0.000\n"), std::string::npos);
}

/* The polygon record holds 6 corners: a face of more is split into flat,
   convex pieces by the splitter the model library's faces go through. A
   U-shaped octagon of area 7 is covered once (the fan from its first corner
   covered 11, over its gap). Its corners run counter-clockwise seen from
   above (trueSpace's +z): trueSpace's faces run clockwise seen from their
   front, so it faces down. */
TEST(LoadCob, FacesOfMoreThanSixCornersAreSplitIntoConvexPieces)
{
   const float u[8][2] = {{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}};
   std::string text = header + polh + "World Vertices 8\r\n";
   for (auto &c : u)
      text += std::to_string(c[0]) + " " + std::to_string(c[1]) + " 0.5\r\n";
   text += texverts + "Faces 2\r\n"
                      "Face verts 8 flags 0 mat 1\r\n<0,0> <1,0> <2,0> <3,0> <4,0> <5,1> <6,2> <7,0> \r\n"
                      "Face verts 3 flags 0 mat 0\r\n<0,0> <2,0> <1,0> \r\n" +
           Material(1, "0,1,0") + end;
   ASSERT_EQ(LoadCob(text), 0);
   ASSERT_GE(mymodel.numpolys, 3);
   int pieces = mymodel.numpolys - 1, triangles = 0;
   double area = 0.0;
   for (int i = 0; i < pieces; i++) {
      SCOPED_TRACE(i);
      const Poly &p = mymodel.poly[i];
      triangles += p.numverts - 2;
      float n[3];
      PolyNormal(&p, n);
      EXPECT_NEAR(n[1], -1.0f, 1e-6) << "a piece does not face down";
      // Convex: every corner turns the same way as the piece faces.
      for (int k = 0; k < p.numverts; k++) {
         const Vertex &a = mymodel.vert[p.vidx[k]], &b = mymodel.vert[p.vidx[(k + 1) % p.numverts]],
                      &c = mymodel.vert[p.vidx[(k + 2) % p.numverts]];
         float turn = (b.z - a.z) * (c.x - b.x) - (b.x - a.x) * (c.z - b.z);
         EXPECT_GE(turn, -1e-6f) << "concave at corner " << k;
      }
      for (int k = 1; k + 1 < p.numverts; k++) {
         const Vertex &a = mymodel.vert[p.vidx[0]], &b = mymodel.vert[p.vidx[k]], &c = mymodel.vert[p.vidx[k + 1]];
         area += fabs((b.x - a.x) * (c.z - a.z) - (b.z - a.z) * (c.x - a.x)) / 2;
         EXPECT_FLOAT_EQ(a.y, 0.5f);
      }
      TestExpectColour(p.colour, 0.0f, 1.0f, 0.0f, "piece");
      // Each corner keeps its own texture vertex: only <5,1> and <6,2> have others.
      for (int k = 0; k < p.numverts; k++) {
         int v = p.vidx[k];
         EXPECT_FLOAT_EQ(p.texvert[k][0], v == 5 ? 0.5f : v == 6 ? 1.0f : 0.125f) << "vertex " << v;
      }
   }
   EXPECT_EQ(triangles, 6);
   EXPECT_NEAR(area, 7.0, 1e-4);
   TestExpectCorners(pieces, {0, 1, 2});   // the triangle after it, as any face of up to six corners
}

/* A "Faces" section of count triangles over vertices 0, 1, 2 and, when
   corners is not 0, one more face of that many corners. */
static std::string Faces(int count, int corners = 0)
{
   // The large face counts as one in the declared number, though it takes corners - 2 polygon
   // slots. A reader that checked only this number against its limit would run past the table.
   std::string s = "Faces " + std::to_string(count + (corners > 0)) + "\r\n";
   for (int j = 0; j < count; j++)
      s += "Face verts 3 flags 0 mat 0\r\n<0,0> <1,0> <2,0> \r\n";
   if (corners > 0) {
      s += "Face verts " + std::to_string(corners) + " flags 0 mat 0\r\n";
      // The remainder keeps the indexes within 0 to 2, so three vertices are enough for a face of
      // any size and a refusal can only come from the slots.
      for (int k = 0; k < corners; k++)
         s += "<" + std::to_string(k % 3) + ",0> ";
      s += "\r\n";
   }
   return s;
}

// A convex polygon of n corners round a circle, over vertices 0 .. n - 1 of a section of its own.
static std::string Circle(int n)
{
   std::string s = "World Vertices " + std::to_string(n) + "\r\n";
   for (int k = 0; k < n; k++)
      s += std::to_string(cos(2 * M_PI * k / n)) + " " + std::to_string(sin(2 * M_PI * k / n)) + " 0\r\n";
   s += "Faces 1\r\nFace verts " + std::to_string(n) + " flags 0 mat 0\r\n";
   for (int k = 0; k < n; k++)
      s += "<" + std::to_string(k) + ",0> ";
   return s + "\r\n";
}

TEST(LoadCob, TakesAsManyAsTheModelHoldsAndRefusesOneMore)
{
   std::string tex2051 = "Texture Vertices 2051\r\n";
   for (int i = 0; i < 2051; i++)
      tex2051 += "0.5 0.5\r\n";
   // A face of a count near the int range, and 10000 corner pairs behind it:
   // refused before a pair is read (the count must not wrap past the check).
   std::string huge = "Faces 1\r\nFace verts 2147483647 flags 0 mat 0\r\n";
   for (int i = 0; i < 10000; i++)
      huge += "<0,0> ";
   struct Case {
      std::string body;
      int result;
      const char *error;
   } cases[] = {
      {WorldVertices(2050) + Faces(2050), 0, nullptr},
      {WorldVertices(2051), 6, "Error - too many verts! Exiting...\n"},
      {WorldVertices(2000) + polh + WorldVertices(51), 6, "Error - too many verts! Exiting...\n"},
      {WorldVertices(3) + tex2051, 6, "Error - too many texture verts! Exiting...\n"},
      {WorldVertices(3) + Faces(2051), 7, "Error - too many polys! Exiting...\n"},
      {WorldVertices(3) + Faces(2000) + polh + WorldVertices(3) + Faces(51), 7, "Error - too many polys! Exiting...\n"},
      // A convex octagon is two pieces: 2048 triangles and the octagon fill every slot.
      {WorldVertices(3) + Faces(2048) + polh + Circle(8), 0, nullptr},
      {WorldVertices(3) + Faces(2049) + polh + Circle(8), 7, "Error - too many polys! Exiting...\n"},
      // A face of more corners than a fan of every slot would take.
      {WorldVertices(3) + Faces(0, 2053), 7, "Error - too many polys! Exiting...\n"},
      {WorldVertices(3) + huge, 7, "Error - too many polys! Exiting...\n"},
   };
   for (const Case &c : cases) {
      SCOPED_TRACE(c.body.substr(0, 40));
      std::string log;
      EXPECT_EQ(LoadCob(header + polh + c.body + end, &log), c.result);
      EXPECT_NE(log.find(c.error ? c.error : "End of model file.\n"), std::string::npos);
   }
   ASSERT_EQ(LoadCob(header + polh + WorldVertices(2050) + Faces(2050) + end), 0);
   EXPECT_EQ(mymodel.numverts, 2050);
   EXPECT_EQ(mymodel.numpolys, 2050);
   EXPECT_FLOAT_EQ(mymodel.vert[2049].x, 2049.0f);
}

// What no trueSpace file holds, and what would leave a polygon naming a vertex
// that is not there: refused, with the model as its last whole section left it.
TEST(LoadCob, BrokenFilesAreRefusedWithTheirReason)
{
   std::string v3 = polh + WorldVertices(3) + texverts + "Faces 1\r\n";
   struct Case {
      std::string text;
      int result;
      const char *error;
      int verts, polys;    // the model afterwards
   } cases[] = {
      {"Caligari V00.02ALH \r\n" + polh + WorldVertices(3), 6, "Caligari header2 not found!\n", 0, 0},
      // A binary header goes to the model library, which finds no binary file behind it.
      {"Caligari V00.01BLH \r\n" + polh + WorldVertices(3), 8, "Binary trueSpace file: read by the model library.\n",
       0, 0},
      {"Trispace V00.01ALH\r\n", 6, "Caligari header1 not found!\n", 0, 0},
      {"", 6, "Caligari header1 not found!\n", 0, 0},
      {header + v3 + "Face verts 3 flags 0 mat 0\r\n<0,0> <1,0> <3,0>\r\n" + end, 8,
       "Error - vertex index out of bounds! Exiting...\n", 3, 0},
      {header + v3 + "Face verts 3 flags 0 mat 0\r\n<0,0> <-1,0> <2,0>\r\n" + end, 8,
       "Error - vertex index out of bounds! Exiting...\n", 3, 0},
      {header + v3 + "Face verts 3 flags 0 mat 0\r\n<0,0> <1;0> <2,0>\r\n" + end, 8,
       "Error - face vertex pair not readable! Exiting...\n", 3, 0},
      {header + v3 + "Face verts 0 flags 0 mat 0\r\n" + end, 8, "Error - face vertex count out of range! Exiting...\n",
       3, 0},
      {header + polh + "World Vertices 2\r\n1 2 3\r\n1e39 0 0\r\n" + end, 8, "Error - number out of range! Exiting...\n",
       0, 0},
      {header + polh + WorldVertices(3) + Material(0, "0.5,1e39,0") + end, 8,
       "Error - number out of range! Exiting...\n", 3, 0},
      {header + polh + "World Vertices -4\r\n" + end, 8, "Error - negative count! Exiting...\n", 0, 0},
      {header + "Transform\r\n1 0 0 0\r\n0 1e39 0 0\r\n0 0 1 0\r\n0 0 0 1\r\n" + WorldVertices(3) + end, 8,
       "Error - number out of range! Exiting...\n", 0, 0},
      {header + "Transform\r\n1 0 0 0\r\n0 1e38 0 0\r\n0 0 1e38 0\r\n0 0 0 1\r\n" + WorldVertices(3) + end, 8,
       "Error - number out of range! Exiting...\n", 0, 0},
      // An object's faces name its own vertices only: the first object stays.
      {header + v3 + "Face verts 3 flags 0 mat 0\r\n<0,0> <1,0> <2,0>\r\n" + v3 +
           "Face verts 3 flags 0 mat 0\r\n<0,0> <1,0> <5,0>\r\n" + end,
       8, "Error - vertex index out of bounds! Exiting...\n", 6, 1},
      // Without "END" the file ends where it ends.
      {header + v3 + "Face verts 3 flags 0 mat 0\r\n<0,0> <1,0> <2,0>\r\n", 3,
       "Error - EOF before end marker! Exiting...\n", 3, 1},
   };
   for (const Case &c : cases) {
      SCOPED_TRACE(c.text.substr(0, 60));
      mymodel.numverts = 77;
      TestExpectLoad(LoadCOB, "broken.cob", c.text, c.result, c.verts, c.polys, c.error);
   }
}

// Objects merge: each one's faces name its own vertices and materials, and its Transform places it.
TEST(LoadCob, ObjectsMergeEachWithItsOwnVerticesMaterialsAndPlace)
{
   std::string moved = "PolH V0.08 Id 2 Parent 0 Size 00001000\r\nName Box,2\r\ncenter 10 20 30\r\n"
                       "x axis 1 0 0\r\ny axis 0 1 0\r\nz axis 0 0 1\r\n"
                       "Transform\r\n2 0 0 10\r\n0 1 0 20\r\n0 0 1 30\r\n0 0 0 1\r\n";
   std::string text = header + polh + WorldVertices(8) + texverts +
                      "Faces 2\r\nFace verts 3 flags 0 mat 0\r\n<7,0> <6,0> <5,0>\r\n"
                      "Face verts 3 flags 0 mat 1\r\n<0,0> <1,0> <2,0>\r\n" + Material(0, "1,0,0") +
                      moved + WorldVertices(4) + "! a comment with Faces 9 in it\r\n" +
                      "Faces 1\r\nFace verts 3 flags 0 mat 0\r\n<3,0> <2,0> <1,0>\r\n" + Material(0, "0,0,1") + end;
   ASSERT_EQ(LoadCob(text), 0);
   EXPECT_EQ(mymodel.numverts, 12);
   EXPECT_EQ(mymodel.numpolys, 3);
   TestExpectCorners(0, {7, 5, 6});
   TestExpectCorners(1, {0, 2, 1});
   TestExpectCorners(2, {11, 9, 10});
   TestExpectColour(mymodel.poly[0].colour, 1.0f, 0.0f, 0.0f, "the first object's material 0");
   TestExpectColour(mymodel.poly[1].colour, 0.5f, 0.5f, 0.5f, "a material the first object does not give");
   TestExpectColour(mymodel.poly[2].colour, 0.0f, 0.0f, 1.0f, "the second object's material 0");
   // The first object as it is; the second's vertex 3 at (3, 6.5, -3), scaled in x and moved.
   EXPECT_FLOAT_EQ(mymodel.vert[7].x, 7.0f);
   EXPECT_FLOAT_EQ(mymodel.vert[7].y, -7.0f);
   EXPECT_FLOAT_EQ(mymodel.vert[7].z, 14.5f);
   EXPECT_FLOAT_EQ(mymodel.vert[11].x, 16.0f);
   EXPECT_FLOAT_EQ(mymodel.vert[11].y, 27.0f);
   EXPECT_FLOAT_EQ(mymodel.vert[11].z, 26.5f);

   // An object of vertices alone after one with faces: both stay.
   ASSERT_EQ(LoadCob(header + polh + WorldVertices(8) + "Faces 1\r\nFace verts 3 flags 0 mat 0\r\n<7,6> <6,0> <5,0>\r\n" +
                     polh + WorldVertices(4) + end),
             0);
   EXPECT_EQ(mymodel.numverts, 12);
   EXPECT_EQ(mymodel.numpolys, 1);
}

TEST(SaveCob, WritesOneObjectWithAMaterialPerPolygonAndReadsBack)
{
   ResetModel();
   for (int i = 0; i < 5; i++)
      mymodel.vert[i] = {1.5f * i, 0.5f - 0.25f * i, 3.0f - i, 0, 0, 0};
   const std::vector<int> corners[3] = {{0, 1, 2}, {4, 3, 2, 1}, {0, 2, 4, 1, 3}};
   for (int j = 0; j < 3; j++) {
      TestSetCorners(j, corners[j]);
      Poly *p = &mymodel.poly[j];
      p->colour[0] = 0.1f * j;
      p->colour[1] = 1.0f;
      p->colour[2] = 0.25f;
   }
   mymodel.numverts = 5;
   mymodel.numpolys = 3;

   std::string path = TestTempPath("round.COB");
   std::string log;
   ASSERT_EQ(TestRunLogged(SaveCOB, path, &log), 0);
   EXPECT_NE(log.find("Opening model file " + path + " for writing as...\n"), std::string::npos);
   std::string file = TestReadFile(path);
   EXPECT_EQ(file.substr(0, 38), "Caligari V00.01ALH              \r\nPolH");
   // In trueSpace's axes, z up, and its way round.
   EXPECT_NE(file.find("World Vertices 5\r\n0.000 3.000 0.500\r\n1.500 2.000 0.250\r\n"), std::string::npos);
   EXPECT_NE(file.find("Faces 3\r\nFace verts 3 flags 0 mat 0\r\n<0,0> <2,0> <1,0> \r\n"
                       "Face verts 4 flags 0 mat 1\r\n<4,0> <1,0> <2,0> <3,0> \r\n"),
             std::string::npos);
   EXPECT_NE(file.find("Mat1 V0.05 Id 4 Parent 1 Size -1\r\nmat# 2\r\nshader: phong  facet: auto40\r\n"
                       "rgb 0.2000000,1.0000000,0.2500000\r\n"),
             std::string::npos);
   std::string last = "END  V1.00 Id 0 Parent 0 Size 0\r\n";
   EXPECT_EQ(file.substr(file.size() - last.size()), last);

   Model saved = mymodel;
   ASSERT_EQ(TestRunLogged(LoadCOB, path), 0);
   ASSERT_EQ(mymodel.numverts, 5);
   ASSERT_EQ(mymodel.numpolys, 3);
   for (int i = 0; i < 5; i++) {
      EXPECT_NEAR(mymodel.vert[i].x, saved.vert[i].x, 0.0005f);
      EXPECT_NEAR(mymodel.vert[i].y, saved.vert[i].y, 0.0005f);
      EXPECT_NEAR(mymodel.vert[i].z, saved.vert[i].z, 0.0005f);
   }
   for (int j = 0; j < 3; j++) {
      SCOPED_TRACE(j);
      TestExpectCorners(j, corners[j]);
      TestExpectColour(mymodel.poly[j].colour, saved.poly[j].colour[0], 1.0f, 0.25f, "colour");
      int last = (int)corners[j].size() - 1;
      EXPECT_FLOAT_EQ(mymodel.poly[j].texvert[last][0], 0.25f);
      EXPECT_FLOAT_EQ(mymodel.poly[j].texvert[last][1], 1.0f);
   }
}

// Both text writers go through the safe writer: a file that cannot be
// made is no save, and a good old file stays as it was.
TEST(SaveCob, WritersThatCannotCreateTheirFileSaveNothing)
{
   ResetModel();
   mymodel.numverts = 3;
   std::string old = TestTempPath("keep.cob");
   TestWriteFile(old, "old");
   // Both writers take the same arguments and must report failure alike, with 5.
   for (int (*save)(char *) : {SaveCOB, Save3DS}) {
      std::string log;
      EXPECT_EQ(TestRunLogged(save, TestTempPath("no-such-dir/x.cob"), &log), 5);
      EXPECT_NE(log.find("Model file open failed.\n"), std::string::npos);
      // On Linux this device refuses each write as if the disk were full, so it stands for a save
      // that fails for want of space rather than for a missing folder.
      EXPECT_EQ(TestRunLogged(save, "/dev/full"), 5);
      EXPECT_EQ(TestReadFile(old), "old");
   }
}

// A model saved as .COB is the model the library reads from the file, and loads back facing as it did.
TEST(SaveCob, ASavedModelIsWhatTheModelLibraryReads)
{
   ASSERT_EQ(TestRunLogged(LoadCOB, assimpcob + "spider_4_3_ascii.cob"), 0);
   double volume = TestFacingVolume();
   EXPECT_GT(volume, 0.0);
   Model loaded = mymodel;
   std::string path = TestTempPath("spider.cob");
   ASSERT_EQ(TestRunLogged(SaveCOB, path), 0);
   TestExpectLibraryReading(path, 2e-4);   // the file's three decimals
   ASSERT_EQ(TestRunLogged(LoadCOB, path), 0);
   ASSERT_EQ(mymodel.numpolys, loaded.numpolys);
   for (int i = 0; i < loaded.numpolys; i++)
      TestExpectCorners(i, std::vector<int>(loaded.poly[i].vidx, loaded.poly[i].vidx + loaded.poly[i].numverts));
   EXPECT_NEAR(TestFacingVolume(), volume, 1e-2);
}
