// Tests of the binary 3D Studio (.3DS) reader, on files built here chunk by chunk.
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>
#include <string>
#include <vector>
#include "formats/formats.h"
#include "model/model.h"
#include "testenv.h"

static std::string F32(float f)
{
   unsigned bits;
   memcpy(&bits, &f, sizeof(bits));
   return Le32(bits);
}

// A chunk: its ID, a length that counts the 6-byte header, and its body.
static std::string Chunk(unsigned id, const std::string &body)
{
   return Le16(id) + Le32(body.size() + 6) + body;
}

struct Face3ds {
   unsigned v1, v2, v3;
};

/* A named tri-mesh object of count vertices, vertex k at (k, 10 + k, -k), and
   faces; after the face list, a material group inside its chunk, as 3D
   Studio writes it. */
static std::string Object(const std::string &name, int count, const std::vector<Face3ds> &faces)
{
   std::string verts = Le16(count);
   for (int k = 0; k < count; k++)
      verts += F32((float)k) + F32(10.0f + k) + F32(-1.0f * k);
   std::string facelist = Le16(faces.size());
   for (const Face3ds &f : faces)
      facelist += Le16(f.v1) + Le16(f.v2) + Le16(f.v3) + Le16(7);
   facelist += Chunk(0x4130, std::string("Mat\0", 4) + Le16(1) + Le16(0));
   std::string mesh = Chunk(0x4110, verts) + Chunk(0x4160, std::string(48, '\0')) + Chunk(0x4120, facelist);
   return Chunk(0x4000, name + std::string(1, '\0') + Chunk(0x4100, mesh));
}

// A whole file: version, then the mesh data chunk holding the objects, then what follows it.
static std::string File3ds(const std::string &objects, const std::string &after = "")
{
   std::string mdata = Chunk(0x3D3E, Le32(3)) + Chunk(0x0100, F32(1.0f)) + objects;
   return Chunk(0x4D4D, Chunk(0x0002, Le32(3)) + Chunk(0x3D3D, mdata) + after);
}

static int Load3ds(const std::string &bytes, std::string *log = nullptr)
{
   return TestLoadBytes(Load3DSbin, "bytes.3DS", bytes, log);
}

static std::vector<Face3ds> Faces(int count)
{
   std::vector<Face3ds> f;
   for (int i = 0; i < count; i++)
      f.push_back({(unsigned)(i % 3), (unsigned)((i + 1) % 3), (unsigned)((i + 2) % 3)});
   return f;
}

TEST(Load3dsBin, ObjectsRunOnFromTheVerticesBeforeThem)
{
   mymodel.poly[0].filling = 2;
   mymodel.poly[0].shade = 1;
   std::vector<Face3ds> cube = Faces(12);
   cube[0] = {0, 1, 2};
   cube[11] = {7, 6, 5};
   std::string log;
   ASSERT_EQ(Load3ds(File3ds(Object("cube", 8, cube) + Object("tet", 4, {{0, 1, 2}, {3, 1, 0}})), &log), 0);
   EXPECT_EQ(mymodel.numverts, 12);
   EXPECT_EQ(mymodel.numpolys, 14);
   TestExpectCorners(0, {0, 1, 2});     // as written
   TestExpectCorners(11, {7, 6, 5});
   TestExpectCorners(12, {8, 9, 10});   // the second object's (0, 1, 2)
   TestExpectCorners(13, {11, 9, 8});
   const Poly &p = mymodel.poly[0];
   EXPECT_EQ(p.filling, 0);
   EXPECT_EQ(p.shade, 0);
   EXPECT_FLOAT_EQ(p.colour[1], 0.5f);
   // 3D Studio's z up is the editor's y. The second object's vertex 3 is slot 11.
   EXPECT_FLOAT_EQ(mymodel.vert[11].x, 3.0f);
   EXPECT_FLOAT_EQ(mymodel.vert[11].y, -3.0f);
   EXPECT_FLOAT_EQ(mymodel.vert[11].z, 13.0f);
   EXPECT_NE(log.find("--- named object tet , (4)\n"), std::string::npos);
   EXPECT_NE(log.find("----- face 1  v1 = 3  v2 = 1  v3 = 0  flags = 7\n"), std::string::npos);
   EXPECT_NE(log.find("--- master scale: 1.000\n"), std::string::npos);
}

// Chunks the reader has no use for pass by their lengths, wherever they
// stand: materials and keyframes, a light in an object, a face list's
// material groups, and chunks of unknown IDs.
TEST(Load3dsBin, ChunksItDoesNotUseAreSkippedByTheirLength)
{
   std::string material = Chunk(0xAFFF, Chunk(0xA000, std::string("Red\0", 4)) + Chunk(0xA020, std::string(15, 'x')));
   std::string light = Chunk(0x4000, std::string("Lamp\0", 5) + Chunk(0x4600, F32(1) + F32(2) + F32(3)));
   std::string keyframes = Chunk(0xB000, Chunk(0xB00A, std::string(20, '\x41')) + Chunk(0x4110, std::string(30, '\xff')));
   std::string log;
   ASSERT_EQ(Load3ds(File3ds(material + light + Object("a", 3, {{0, 1, 2}}), keyframes), &log), 0);
   EXPECT_EQ(mymodel.numverts, 3);
   EXPECT_EQ(mymodel.numpolys, 1);
   for (const char *line : {"Chunk ID: AFFF    Chunk Len: 37\n*** fseek skipping 31 bytes...\n",
                            "Chunk ID: 4600    Chunk Len: 18\n*** fseek skipping 12 bytes...\n",
                            "Chunk ID: 4130    Chunk Len: 14\n*** fseek skipping 8 bytes...\n",
                            "--- mesh matrix. skipping...\n",
                            "Chunk ID: B000    Chunk Len: 68\n*** fseek skipping 62 bytes...\n"})
      EXPECT_NE(log.find(line), std::string::npos) << line;
}

TEST(Load3dsBin, OnlyAFileThatOpensWithTheMainChunkIsRead)
{
   ResetModel();
   mymodel.numverts = 3;
   mymodel.numpolys = 1;
   std::string good = File3ds(Object("a", 3, {{0, 1, 2}}));
   for (std::string bytes : {"MN" + good.substr(2), "LM" + good.substr(2), std::string("\x4D", 1), std::string()}) {
      SCOPED_TRACE(bytes.size());
      std::string log;
      EXPECT_EQ(Load3ds(bytes, &log), 8);
      EXPECT_NE(log.find("3DS magic ID no match! Aborting load...\n"), std::string::npos);
      EXPECT_EQ(mymodel.numverts, 3);   // untouched
   }
   std::string log;
   EXPECT_EQ(TestRunLogged(Load3DSbin, TestTempPath("none.3DS"), &log), 5);
   EXPECT_NE(log.find("Model file open failed.\n"), std::string::npos);
}

/* The file has no normals, so the model has none after it: a TMD saved
   next computes its own rather than taking the normals of the model before
   (its per-corner normal numbers included). What else the file does not set
   stays from the model before, and a file without meshes is empty. */
TEST(Load3dsBin, StartsFromNoNormals)
{
   ResetModel();
   mymodel.numverts = 40;
   mymodel.numnorms = 5;
   mymodel.numpolys = 30;
   mymodel.poly[0].texture = 9;
   for (int k = 0; k < MAXPOLYVERTS; k++)
      mymodel.poly[0].nidx[k] = (short)(4 - k % 3);
   ASSERT_EQ(Load3ds(File3ds(Object("a", 3, {{0, 1, 2}}))), 0);
   EXPECT_EQ(mymodel.numnorms, 0);
   EXPECT_EQ(mymodel.numpolys, 1);
   EXPECT_EQ(mymodel.poly[0].texture, 9);
   for (int k = 0; k < MAXPOLYVERTS; k++)
      EXPECT_EQ(mymodel.poly[0].nidx[k], -1) << k;

   mymodel.numnorms = 5;
   ASSERT_EQ(Load3ds(File3ds("")), 0);
   EXPECT_EQ(mymodel.numverts, 0);
   EXPECT_EQ(mymodel.numpolys, 0);
   EXPECT_EQ(mymodel.numnorms, 0);
}

TEST(Load3dsBin, TakesAsManyAsTheModelHoldsOverAllObjects)
{
   const char *verts = "Error - too many verts! Aborting load...\n", *polys = "Error - too many polys! Aborting load...\n",
              *loaded = "polys loaded.\n";
   struct Case {
      std::string objects;
      int result;
      int verts, polys;     // the model afterwards: the lists read before a failure stay
      const char *line;
   } cases[] = {
      {Object("a", 2050, Faces(2050)), 0, 2050, 2050, loaded},
      {Object("a", 2051, Faces(1)), 6, 0, 0, verts},
      {Object("a", 3, Faces(2051)), 7, 3, 0, polys},
      {Object("a", 2000, Faces(2000)) + Object("b", 50, Faces(50)), 0, 2050, 2050, loaded},
      {Object("a", 2000, Faces(10)) + Object("b", 51, Faces(1)), 6, 2000, 10, verts},
      {Object("a", 3, Faces(2000)) + Object("b", 3, Faces(51)), 7, 6, 2000, polys},
   };
   for (const Case &c : cases) {
      SCOPED_TRACE(&c - cases);
      TestExpectLoad(Load3DSbin, "limits.3DS", File3ds(c.objects), c.result, c.verts, c.polys, c.line);
   }
}

// What a broken or hostile file says never moves the walk outside the chunk
// it is in, nor an index outside its object.
TEST(Load3dsBin, BrokenFilesAreRefusedWithTheirReason)
{
   std::string object = Object("a", 3, {{0, 1, 2}});
   std::string good = File3ds(object);
   std::string longmain = good.substr(0, 2) + Le32(good.size() + 1) + good.substr(6);   // a byte more than the file
   std::string verts = Le16(3);
   for (int i = 0; i < 9; i++)
      verts += F32((float)i);
   auto mesh = [](const std::string &chunks) {
      return File3ds(Chunk(0x4000, std::string("m\0", 2) + Chunk(0x4100, chunks)));
   };
   std::string pastparent = Chunk(0x4100, Le16(0x4110) + Le32(200) + verts);   // its list claims more than its parent
   // The first object's tri object claims 20 bytes more than the object holds:
   // they are the next object's, and the file would go on.
   std::string overrun = object.substr(0, 10) + Le32(object.size() - 8 + 20) + object.substr(14);
   const char *outside = "Error - chunk length points outside its parent chunk! Aborting load...\n";
   const char *pastfile = "Error - model length points past the end of the file! Aborting load...\n";
   const char *range = "Error - number out of range! Aborting load...\n";
   const char *beyond = "Error - face vertex beyond its object's vertices! Aborting load...\n";
   struct Case {
      std::string bytes;
      const char *error;
      int verts, polys;      // the model afterwards: 5 and 4 when nothing was read
   } cases[] = {
      {longmain, pastfile, 5, 4},
      {good.substr(0, good.size() - 3), pastfile, 5, 4},
      {File3ds(Chunk(0x4000, std::string("m\0", 2) + pastparent)), outside, 0, 0},
      {File3ds(overrun + Object("b", 3, {{0, 1, 2}})), outside, 0, 0},
      {Chunk(0x4D4D, Le16(0x3D3D) + Le32(5)), outside, 0, 0},
      {Chunk(0x4D4D, std::string(4, '\0')), "too few for a chunk header! Aborting load...\n", 0, 0},
      {mesh(Chunk(0x4110, Le16(3) + F32(0) + F32(1))), "Error - vertex array runs past its chunk! Aborting load...\n", 0, 0},
      {mesh(Chunk(0x4110, verts) + Chunk(0x4120, Le16(2) + Le16(0) + Le16(1) + Le16(2) + Le16(0))),
       "Error - face array runs past its chunk! Aborting load...\n", 3, 0},
      {mesh(Chunk(0x4110, verts) + Chunk(0x4120, Le16(1) + Le16(0) + Le16(3) + Le16(2) + Le16(0))), beyond, 3, 0},
      // Faces of an object without vertices may not reach into the object before.
      {File3ds(object + Chunk(0x4000, std::string("b\0", 2) +
                                           Chunk(0x4100, Chunk(0x4120, Le16(1) + Le16(0) + Le16(1) + Le16(2) + Le16(0))))),
       beyond, 3, 1},
      {mesh(Chunk(0x4110, Le16(1) + F32(NAN) + F32(0) + F32(0))), range, 0, 0},
      {mesh(Chunk(0x4110, Le16(1) + F32(0) + F32(0) + F32(-INFINITY))), range, 0, 0},
      {File3ds(Chunk(0x0100, F32(INFINITY))), range, 0, 0},
      {File3ds(Chunk(0x4000, "no zero byte")), "Error - object name runs past its chunk! Aborting load...\n", 0, 0},
      {File3ds(Chunk(0x3D3E, Le16(3))), "Error - chunk too short for its data! Aborting load...\n", 0, 0},
   };
   for (const Case &c : cases) {
      SCOPED_TRACE(c.error);
      mymodel.numverts = 5;
      mymodel.numpolys = 4;
      TestExpectLoad(Load3DSbin, "broken.3DS", c.bytes, 8, c.verts, c.polys, c.error);
   }
}

// Real files hold far more than a hundred chunks; a runaway one stops at a
// bound that no real file reaches, and says so instead of loading in part.
TEST(Load3dsBin, ChunksAreCountedUpToABoundThatRefusesTheFile)
{
   struct Case {
      int padding;      // empty chunks before the object
      int result;
   } cases[] = {
      {150, 0},
      {100000 - 1 - 6, 0},   // with the mesh data chunk and the object's 6: exactly the bound
      {100000 - 6, 8},
   };
   for (const Case &c : cases) {
      SCOPED_TRACE(c.padding);
      std::string padding;
      for (int i = 0; i < c.padding; i++)
         padding += Chunk(0x0001, "");
      std::string bytes = Chunk(0x4D4D, Chunk(0x3D3D, padding + Object("a", 3, {{0, 1, 2}})));
      std::string log;
      EXPECT_EQ(Load3ds(bytes, &log), c.result);
      if (c.result == 0) {
         EXPECT_EQ(mymodel.numpolys, 1);
      } else {
         EXPECT_NE(log.find("Error - more than 100000 chunks! Aborting load...\n"), std::string::npos);
      }
   }
}

// A name of any length is read to its zero byte: the object's chunks follow it.
/* 3D Studio has z up and faces that run counter-clockwise seen from
   outside: the files stand and face as the model library reads them, turned
   to the editor's axes, neither mirrored nor inside out. (Files whose nodes
   move their meshes, such as RotatingCube.3DS, are placed by the library and
   not by this reader.) */
TEST(Load3dsBin, RealFilesAgreeWithTheModelLibrary)
{
   const std::string dir = "/usr/share/assimp/models/3DS/";
   for (const char *name : {"fels.3ds", "test1.3ds", "cubes_with_alpha.3DS", "CameraRollAnim.3ds", "TargetCameraAnim.3ds"}) {
      SCOPED_TRACE(name);
      ASSERT_EQ(TestRunLogged(Load3DSbin, dir + name), 0) << "install assimp-testmodels (tools/install-deps.sh)";
      TestExpectLibraryReading(dir + name);
      EXPECT_GT(TestFacingVolume(), 0.0);
   }
}

// A TMD saved after a .3DS has the normals of the .3DS's faces, not those of the model before it.
TEST(Load3dsBin, ATmdSavedAfterItHasItsOwnNormals)
{
   ASSERT_EQ(TestRunLogged(LoadTMD, std::string(VYK_SOURCE_DIR) + "/tests/data/tmd/octagon.tmd"), 0);
   ASSERT_GT(mymodel.numnorms, 0);
   ASSERT_EQ(Load3ds(File3ds(Object("a", 3, {{0, 1, 2}}))), 0);
   for (int i = 0; i < 3; i++)
      mymodel.vert[i] = {0.0f, (float)(i == 1), (float)(i == 2), 0, 0, 0};
   mymodel.poly[0].shade = 1;
   std::string path = TestTempPath("after3ds.TMD");
   ASSERT_EQ(TestRunLogged(SaveTMD2, path), 0);
   ASSERT_EQ(TestRunLogged(LoadTMD, path), 0);
   ASSERT_EQ(mymodel.numpolys, 1);
   ASSERT_GE(mymodel.poly[0].nidx[0], 0);
   float n[3];
   PolyNormal(&mymodel.poly[0], n);
   const Normal &got = mymodel.norm[mymodel.poly[0].nidx[0]];
   EXPECT_NEAR(got.x, n[0], 1e-3);
   EXPECT_NEAR(got.y, n[1], 1e-3);
   EXPECT_NEAR(got.z, n[2], 1e-3);
}

TEST(Load3dsBin, LongNamesAreReadWhole)
{
   std::string name(60, 'n');
   std::string log;
   ASSERT_EQ(Load3ds(File3ds(Object(name, 3, {{0, 1, 2}})), &log), 0);
   EXPECT_EQ(mymodel.numpolys, 1);
   EXPECT_NE(log.find("--- named object " + name + " , (61)\n"), std::string::npos);
   std::string longer(300, 'm');
   ASSERT_EQ(Load3ds(File3ds(Object(longer, 3, {{0, 1, 2}})), &log), 0);
   EXPECT_NE(log.find("--- named object " + longer.substr(0, 79) + " , (301)\n"), std::string::npos);
}
