// Tests of the trueSpace ASCII (.COB) reader and writer.
#include <gtest/gtest.h>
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

/* DeclaredCounts: what the file itself declares for its last object: the
   counts of its last "World Vertices" and "Faces" lines, read as plain text. */
static void DeclaredCounts(const std::string &text, int *verts, int *faces)
{
   // The search runs from the end because the reader keeps only the last object. The leading
   // newline ties each word to the start of a line, and 16 and 7 are the lengths of the two search
   // strings, newline and trailing space included, so atoi starts at the number. A section that is
   // missing gives -1, which no sound model count equals.
   size_t v = text.rfind("\nWorld Vertices "), f = text.rfind("\nFaces ");
   *verts = v == std::string::npos ? -1 : atoi(text.c_str() + v + 16);
   *faces = f == std::string::npos ? -1 : atoi(text.c_str() + f + 7);
}

TEST(LoadCob, RealFilesLoadTheirLastObjectAsDeclared)
{
   struct stat st;
   // Without the sample models the test fails with the way to get them, rather than passing with
   // nothing checked.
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
      // Faces and polygons agree in number only while no face has more than six corners; a larger
      // one would be split and give more polygons than the file declares.
      EXPECT_EQ(mymodel.numpolys, faces);
      // The reader takes no normals from the file, so the count must be zero and not what an
      // earlier load left.
      EXPECT_EQ(mymodel.numnorms, 0);
      EXPECT_NE(log.find("End of model file.\n"), std::string::npos);
      const Poly &last = mymodel.poly[mymodel.numpolys - 1];
      TestExpectColour(last.colour, c.lastcolour, c.lastcolour, c.lastcolour, "last polygon");
      // The corner check stops at the first bad index, so a broken load gives one message and not
      // thousands.
      for (int i = 0; i < mymodel.numpolys; i++)
         for (int k = 0; k < mymodel.poly[i].numverts; k++)
            ASSERT_LT(mymodel.poly[i].vidx[k], mymodel.numverts) << "polygon " << i;
   }
   // The binary files of the same models say so in their header.
   for (const char *name : {"dwarf.cob", "molecule.cob", "spider_4_3.cob", "spider_6_6.cob"}) {
      SCOPED_TRACE(name);
      std::string log;
      // The refusal comes from the header alone, before any binary data could be taken for text.
      EXPECT_EQ(TestRunLogged(LoadCOB, assimpcob + name, &log), 6);
      EXPECT_NE(log.find("Caligari header2 not found!\n"), std::string::npos);
   }
}

TEST(LoadCob, FacesTakeTheirVerticesTextureVerticesAndMaterials)
{
   // Each pair is a vertex index and a texture vertex index, both from 0. The faces cover in turn
   // a quad, pairs broken over two lines, a material that is never defined, and indexes beyond the
   // tables. Only a bad vertex index refuses a file; bad texture vertices and materials get a
   // default, so this load must still give 0.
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
   EXPECT_FLOAT_EQ(mymodel.vert[8].y, 16.5f);   // as read: no change of axes
   EXPECT_FLOAT_EQ(mymodel.vert[8].r, 1.0f);

   TestExpectCorners(0, {5, 6, 7, 8});
   for (int k = 0; k < 4; k++) {
      EXPECT_FLOAT_EQ(mymodel.poly[0].texvert[k][0], 0.5f);   // table entry 1, unscaled
      EXPECT_FLOAT_EQ(mymodel.poly[0].texvert[k][1], 0.25f);
   }
   TestExpectColour(mymodel.poly[0].colour, 1.0f, 0.5f, 0.0f, "material 3");
   TestExpectCorners(1, {0, 1, 2});
   // Corner 1 is the pair <1,2>, the last one before the line break: entry 2 starts with 1.0.
   EXPECT_FLOAT_EQ(mymodel.poly[1].texvert[1][0], 1.0f);
   TestExpectColour(mymodel.poly[1].colour, 0.25f, 0.75f, 0.125f, "material 0");
   // Material 7 is never defined and 9999 has no slot, yet both give the same middle grey.
   TestExpectColour(mymodel.poly[2].colour, 0.5f, 0.5f, 0.5f, "undefined material");
   TestExpectColour(mymodel.poly[3].colour, 0.5f, 0.5f, 0.5f, "material beyond the table");
   // The pairs <4,9> and <0,-1> miss the table of three at either end. Both must give 0 0: taking
   // the nearest entry instead would give 1.0 for the first and 0.875 for the second.
   EXPECT_FLOAT_EQ(mymodel.poly[3].texvert[1][0], 0.0f);
   EXPECT_FLOAT_EQ(mymodel.poly[3].texvert[2][1], 0.0f);
   EXPECT_NE(log.find("Texture vertex 9 not in the table: 0 0 taken.\n"), std::string::npos);
   EXPECT_NE(log.find("Material 5000 beyond the table: ignored.\n"), std::string::npos);
   EXPECT_NE(log.find("Matl 3 RGB 1.000 0.500 0.000\n"), std::string::npos);
}

// The polygon record holds 6 corners: a face of more takes its whole outline
// as a fan of triangles from its first corner.
TEST(LoadCob, FacesOfMoreThanSixCornersBecomeFans)
{
   std::string text = header + polh + WorldVertices(8) + texverts +
                      "Faces 3\r\n"
                      "Face verts 3 flags 0 mat 0\r\n<0,0> <1,0> <2,0> \r\n"
                      "Face verts 7 flags 0 mat 1\r\n<7,0> <6,1> <5,2> <4,0> <3,0> <2,0> <1,2> \r\n"
                      "Face verts 6 flags 0 mat 0\r\n<0,0> <1,0> <2,0> <3,0> <4,0> <5,0> \r\n" +
                      Material(1, "0,1,0") + end;
   ASSERT_EQ(LoadCob(text), 0);
   // The face of 7 corners gives 7 - 2 = 5 triangles, so the polygons after it move up: the third
   // face of the file is polygon 6.
   ASSERT_EQ(mymodel.numpolys, 1 + 5 + 1);
   // Triangle t of the fan joins corner 0 with corners t + 1 and t + 2. For 7 6 5 4 3 2 1 that is
   // 7 6 5, then 7 5 4, and last 7 2 1, which keeps the winding of the face.
   TestExpectCorners(1, {7, 6, 5});
   TestExpectCorners(2, {7, 5, 4});
   TestExpectCorners(5, {7, 2, 1});
   // Six corners still fit one record, so this face is not split.
   TestExpectCorners(6, {0, 1, 2, 3, 4, 5});
   EXPECT_FLOAT_EQ(mymodel.poly[5].texvert[2][0], 1.0f);   // corner <1,2> keeps its own texture vertex
   // Each piece must carry the material of the face it was cut from, not just the first.
   for (int i = 1; i <= 5; i++)
      TestExpectColour(mymodel.poly[i].colour, 0.0f, 1.0f, 0.0f, "fan piece " + std::to_string(i));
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

TEST(LoadCob, TakesAsManyAsTheModelHoldsAndRefusesOneMore)
{
   // One entry more than the 2050 that the table holds.
   std::string tex2051 = "Texture Vertices 2051\r\n";
   for (int i = 0; i < 2051; i++)
      tex2051 += "0.5 0.5\r\n";
   // The limits are tried on both sides. A single face of 2052 corners needs 2052 - 2 = 2050 slots
   // and just fits, while 2045 triangles and a face of 8 corners need 2045 + 6 = 2051 and do not.
   // Too many vertices or texture vertices give 6, too many polygons give 7.
   struct Case {
      std::string body;
      int result;
      const char *error;
   } cases[] = {
      {WorldVertices(2050) + Faces(2050), 0, nullptr},
      {WorldVertices(2051), 6, "Error - too many verts! Exiting...\n"},
      {WorldVertices(3) + tex2051, 6, "Error - too many texture verts! Exiting...\n"},
      {WorldVertices(3) + Faces(2051), 7, "Error - too many polys! Exiting...\n"},
      // A face of n corners takes n - 2 slots: 2045 triangles and one of 7 corners fill them all.
      {WorldVertices(3) + Faces(2045, 7), 0, nullptr},
      {WorldVertices(3) + Faces(2045, 8), 7, "Error - too many polys! Exiting...\n"},
      {WorldVertices(3) + Faces(0, 2052), 0, nullptr},
      {WorldVertices(3) + Faces(0, 100000), 7, "Error - too many polys! Exiting...\n"},
   };
   for (const Case &c : cases) {
      // Only the start of the text goes into the trace, as some of these bodies have thousands of
      // lines.
      SCOPED_TRACE(c.body.substr(0, 40));
      std::string log;
      EXPECT_EQ(LoadCob(header + polh + c.body + end, &log), c.result);
      EXPECT_NE(log.find(c.error ? c.error : "End of model file.\n"), std::string::npos);
   }
   // The loop ended on a refused file, so the full model is loaded once more to see that its last
   // slot was filled, not just counted.
   ASSERT_EQ(LoadCob(header + polh + WorldVertices(2050) + Faces(2050) + end), 0);
   EXPECT_EQ(mymodel.numverts, 2050);
   EXPECT_EQ(mymodel.numpolys, 2050);
   EXPECT_FLOAT_EQ(mymodel.vert[2049].x, 2049.0f);
}

// What no trueSpace file holds, and what would leave a polygon naming a vertex
// that is not there: refused, with the model as its last whole section left it.
TEST(LoadCob, BrokenFilesAreRefusedWithTheirReason)
{
   // The text stops after the face count, so each case adds its own single face. By then the
   // vertices are a whole section, which is why the bad faces leave 3 vertices and 0 polygons.
   std::string v3 = polh + WorldVertices(3) + texverts + "Faces 1\r\n";
   struct Case {
      std::string text;
      int result;
      const char *error;
      int verts, polys;    // the model afterwards
   } cases[] = {
      {"Caligari V00.01BLH \r\n" + polh + WorldVertices(3), 6, "Caligari header2 not found!\n", 0, 0},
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
      // Without "END" the file ends where it ends.
      {header + v3 + "Face verts 3 flags 0 mat 0\r\n<0,0> <1,0> <2,0>\r\n", 3,
       "Error - EOF before end marker! Exiting...\n", 3, 1},
   };
   // A section counts only once it is complete: of two declared vertices the second, 1e39, is
   // beyond a float's range of about 3.4e38, and the first is not kept either. A file that merely
   // lacks its end marker keeps its one polygon but still returns 3.
   for (const Case &c : cases) {
      SCOPED_TRACE(c.text.substr(0, 60));
      // A count that no case expects, so a load that fails at the header must have cleared the old
      // model to pass.
      mymodel.numverts = 77;
      TestExpectLoad(LoadCOB, "broken.cob", c.text, c.result, c.verts, c.polys, c.error);
   }
}

TEST(LoadCob, OnlyTheLastObjectStays)
{
   // The first object's faces name vertices up to 7, which the second object of 4 vertices lacks,
   // so any face left over would point outside the model. The comment line holds the words "Faces
   // 9" to show that a section name within a comment is not taken for a section.
   std::string text = header + polh + WorldVertices(8) + texverts +
                      "Faces 2\r\nFace verts 3 flags 0 mat 0\r\n<7,0> <6,0> <5,0>\r\n"
                      "Face verts 3 flags 0 mat 0\r\n<0,0> <1,0> <2,0>\r\n" +
                      polh + WorldVertices(4) + "! a comment with Faces 9 in it\r\n" +
                      "Faces 1\r\nFace verts 3 flags 0 mat 0\r\n<3,0> <2,0> <1,0>\r\n" + end;
   ASSERT_EQ(LoadCob(text), 0);
   EXPECT_EQ(mymodel.numverts, 4);
   EXPECT_EQ(mymodel.numpolys, 1);
   TestExpectCorners(0, {3, 2, 1});
   EXPECT_FLOAT_EQ(mymodel.vert[3].x, 3.0f);

   // An object of vertices alone after one with faces: those faces went with their vertices.
   ASSERT_EQ(LoadCob(header + polh + WorldVertices(8) + "Faces 1\r\nFace verts 3 flags 0 mat 0\r\n<7,6> <6,0> <5,0>\r\n" +
                     polh + WorldVertices(4) + end),
             0);
   // The old face also named texture vertex 6 with no texture table in the file, which does not
   // make the load fail.
   EXPECT_EQ(mymodel.numverts, 4);
   EXPECT_EQ(mymodel.numpolys, 0);
}

TEST(SaveCob, WritesOneObjectWithAMaterialPerPolygonAndReadsBack)
{
   ResetModel();
   // These coordinates are exact to three decimals or fewer, the precision the writer uses, so the
   // text can be compared literally.
   for (int i = 0; i < 5; i++)
      mymodel.vert[i] = {1.5f * i, 0.5f - 0.25f * i, 3.0f - i, 0, 0, 0};
   // Three, four and five corners, all within one record, so each polygon comes back as one face
   // with its order unchanged.
   const std::vector<int> corners[3] = {{0, 1, 2}, {4, 3, 2, 1}, {0, 2, 4, 1, 3}};
   for (int j = 0; j < 3; j++) {
      TestSetCorners(j, corners[j]);
      Poly *p = &mymodel.poly[j];
      // Red differs per polygon, so a material tied to the wrong face would show. Polygon 2 has
      // 0.2 and must turn up in the file as mat# 2.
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
   // The 38 characters are 32 of header, the line end of 2 and the 4 of "PolH", so the object must
   // follow the header directly.
   EXPECT_EQ(file.substr(0, 38), "Caligari V00.01ALH              \r\nPolH");
   EXPECT_NE(file.find("World Vertices 5\r\n0.000 0.500 3.000\r\n1.500 0.250 2.000\r\n"), std::string::npos);
   EXPECT_NE(file.find("Faces 3\r\nFace verts 3 flags 0 mat 0\r\n<0,0> <1,0> <2,0> \r\n"), std::string::npos);
   EXPECT_NE(file.find("Mat1 V0.05 Id 4 Parent 1 Size -1\r\nmat# 2\r\nshader: phong  facet: auto40\r\n"
                       "rgb 0.2000000,1.0000000,0.2500000\r\n"),
             std::string::npos);
   std::string last = "END  V1.00 Id 0 Parent 0 Size 0\r\n";
   // The end marker must be the last thing in the file, since the reader refuses a file without
   // one.
   EXPECT_EQ(file.substr(file.size() - last.size()), last);

   // Loading overwrites the model, so what was saved is kept aside to compare with.
   Model saved = mymodel;
   ASSERT_EQ(TestRunLogged(LoadCOB, path), 0);
   ASSERT_EQ(mymodel.numverts, 5);
   ASSERT_EQ(mymodel.numpolys, 3);
   for (int i = 0; i < 5; i++) {
      // Half a unit of the third decimal is the most that rounding in the writer can move a
      // coordinate.
      EXPECT_NEAR(mymodel.vert[i].x, saved.vert[i].x, 0.0005f);
      EXPECT_NEAR(mymodel.vert[i].y, saved.vert[i].y, 0.0005f);
      EXPECT_NEAR(mymodel.vert[i].z, saved.vert[i].z, 0.0005f);
   }
   for (int j = 0; j < 3; j++) {
      SCOPED_TRACE(j);
      TestExpectCorners(j, corners[j]);
      TestExpectColour(mymodel.poly[j].colour, saved.poly[j].colour[0], 1.0f, 0.25f, "colour");
      // The last corner is index 2, 3 or 4 by polygon, so the check reaches the end of each
      // outline.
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
