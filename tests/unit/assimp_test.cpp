// Tests of models read through the model library in a child process, against the library's own reports, and of the OBJ and glTF writers.
#include <gtest/gtest.h>
#include <math.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>
#include <assimp/cimport.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include "testenv.h"
#include "formats/assimp.h"
#include "formats/formats.h"
#include "formats/simplify.h"
#include "formats/split.h"
#include "model/model.h"
#include "render/render.h"
#include "shell/shell.h"
#include "textures/textures.h"

static const std::string pkg = "/usr/share/assimp/models/";   // Debian's assimp-testmodels
static const std::string here = std::string(VYK_SOURCE_DIR) + "/tests/data/assimp/";

static int Load(const std::string &path, std::string *log = nullptr)
{
   return TestRunLogged(LoadModel, path, log);
}

static int Save(const std::string &path)
{
   return TestRunLogged(SaveModel, path);
}

/* ----------------------------------------------------------------------
   What the library's own program says of a file.
   ---------------------------------------------------------------------- */

struct InfoMesh {
   long faces;
   std::string kinds;   // "triangle", "polygon", "line", "point", "pointlinepolygon"...
};

struct Info {
   bool read = false;
   int meshes = -1, materials = -1, textures = -1;
   long faces = -1;
   std::vector<InfoMesh> mesh;
   std::vector<int> placed;   // mesh numbers the node hierarchy names, once a node
};

// `assimp info` of path, raw (no post-processing) or with the program's own steps.
static Info AssimpInfo(const std::string &path, bool raw)
{
   Info in;
   std::string cmd = "assimp info '" + path + "'" + (raw ? " --raw" : "") + " 2>/dev/null";
   FILE *p = popen(cmd.c_str(), "r");
   if (p == NULL)
      return in;
   char line[4096];
   bool hierarchy = false;
   while (fgets(line, sizeof(line), p)) {
      std::string l = line;
      long n;
      if (sscanf(line, "Meshes: %ld", &n) == 1 && in.meshes < 0)
         in.meshes = (int)n, in.read = true;
      else if (sscanf(line, "Materials: %ld", &n) == 1)
         in.materials = (int)n;
      else if (sscanf(line, "Textures (embed.): %ld", &n) == 1)
         in.textures = (int)n;
      else if (sscanf(line, "Faces: %ld", &n) == 1)
         in.faces = n;
      else if (l.find("Node hierarchy:") == 0)
         hierarchy = true;
      size_t open = l.rfind('[');
      long v, b, f;
      char kinds[256];
      if (!hierarchy && l.compare(0, 4, "    ") == 0 && open != std::string::npos &&
          sscanf(line + open, "[%ld / %ld / %ld | %255[^]]", &v, &b, &f, kinds) == 4)
         in.mesh.push_back({f, kinds});
      size_t at = l.rfind("(mesh ");
      if (hierarchy && at != std::string::npos)
         for (const char *c = line + at + 6; *c && *c != ')';) {
            char *end;
            long m = strtol(c, &end, 10);
            if (end == c)
               break;
            in.placed.push_back((int)m);
            c = end;
            while (*c == ',' || *c == ' ')
               c++;
         }
   }
   pclose(p);
   return in;
}

/* DistinctPositions: the places of the corners of faces that have three or
   more of them, counted through the library's own transform of every mesh
   to where its nodes place it. */
static long DistinctPositions(const std::string &path)
{
   const aiScene *s = aiImportFile(path.c_str(), aiProcess_PreTransformVertices);
   if (s == NULL)
      return -1;
   std::set<std::tuple<float, float, float>> places;
   for (unsigned m = 0; m < s->mNumMeshes; m++) {
      const aiMesh *mesh = s->mMeshes[m];
      for (unsigned f = 0; f < mesh->mNumFaces; f++) {
         std::set<std::tuple<float, float, float>> face;
         for (unsigned k = 0; k < mesh->mFaces[f].mNumIndices; k++) {
            const aiVector3D &v = mesh->mVertices[mesh->mFaces[f].mIndices[k]];
            face.insert(std::make_tuple(v.x + 0.0f, v.y + 0.0f, v.z + 0.0f));
         }
         if (face.size() >= 3)
            places.insert(face.begin(), face.end());
      }
   }
   aiReleaseImport(s);
   return (long)places.size();
}

static long ModelTriangles(void)
{
   long t = 0;
   for (int i = 0; i < mymodel.numpolys; i++)
      t += mymodel.poly[i].numverts - 2;
   return t;
}

/* ----------------------------------------------------------------------
   Real files against the library's counts.
   ---------------------------------------------------------------------- */

class Import : public testing::Test {
protected:
   ScriptedUi script;

   void SetUp() override
   {
      TestInitAllegro();
      TestUseScript(&script);
      TestBlankTexturePages();
      importseconds = 20;
      importmegabytes = 2048;
      importwork = ImportWork;
      importmaxpolys = 0;
      importquads = 1;
   }
   void TearDown() override
   {
      TestRestoreUi();
      importseconds = 20;
      importmegabytes = 2048;
      importwork = ImportWork;
      importmaxpolys = 0;
      importquads = 1;
      importwatch = NULL;
      importask = NULL;
   }
};

TEST_F(Import, RealFilesLoadWithTheLibrarysCounts)
{
   struct Case {
      const char *file;
      int result;                // 0, or 6 / 7 past the model's slots
      int simplified;            // how a model over them was simplified
      long maxpolys;             // vykconv's --max-polys, 0 none
      int quads = 1;             // 0: vykconv's --no-quads
   } cases[] = {
      {"OBJ/box.obj", 0},                        // six quads
      {"OBJ/box.obj", 7, SIMPLIFY_KEPT, 1, 0},     // one polygon is out of reach: two back to back at the least
      {"OBJ/concave_polygon.obj", 0},            // one polygon of 66 corners round a hole
      {"OBJ/cube_usemtl.obj", 0},                // four materials
      {"OBJ/cube_with_vertexcolors.obj", 0},
      {"OBJ/testmixed.obj", 0},                  // points and lines with the faces
      {"OBJ/spider.obj", 0},                     // 19 meshes, textures, faces without area
      {"OBJ/WusonOBJ.obj", 0, SIMPLIFY_KEPT},    // 2117 vertices, 3732 triangles
      {"OBJ/WusonOBJ.obj", 0, SIMPLIFY_KEPT, 500},
      {"Collada/duck_triangulate.dae", 0, SIMPLIFY_KEPT},   // 4212 triangles, a picture
      {"OBJ/regr01.obj", 0},                     // 2710 triangles make 1569 polygons as quads
      {"PLY/cube.ply", 0},
      {"PLY/cube_binary.ply", 0},
      {"PLY/cube_uv.ply", 0},
      {"PLY/float-color.ply", 0},
      {"PLY/Wuson.ply", 0, SIMPLIFY_KEPT},
      {"FBX/box.fbx", 0},
      {"FBX/phong_cube.fbx", 0},
      {"FBX/cubes_with_names.fbx", 0},           // nested nodes, n-gons that are not flat
      {"FBX/global_settings.fbx", 0},
      {"FBX/huesitos.fbx", 0},
      {"FBX/spider.fbx", 0},
      {"FBX/animation_with_skeleton.fbx", 0},
      {"glTF2/BoxTextured-glTF/BoxTextured.gltf", 0},
      {"glTF2/BoxTextured-glTF-Binary/BoxTextured.glb", 0},
      {"glTF2/BoxTextured-glTF-Embedded/BoxTextured.gltf", 0},
      {"glTF2/IncorrectVertexArrays/Cube.gltf", 0},
      {"glTF2/simple_skin/simple_skin.gltf", 0},
      {"glTF/TwoBoxes/TwoBoxes.gltf", 0},        // one mesh placed by two nodes
      {"glTF/CesiumMilkTruck/CesiumMilkTruck.gltf", 0},   // 2856 triangles, 1943 polygons as quads
      // 60030 vertices in parts that cannot lose a triangle and keep their shape.
      {"glTF2/2CylinderEngine-glTF-Binary/2CylinderEngine.glb", 0, SIMPLIFY_SLOPPY},
   };
   for (const Case &c : cases) {
      SCOPED_TRACE(c.file);
      std::string path = pkg + c.file;
      Info raw = AssimpInfo(path, true), plain = AssimpInfo(path, false);
      ASSERT_TRUE(raw.read && plain.read);
      importmaxpolys = c.maxpolys;
      importquads = c.quads;
      ASSERT_EQ(Load(path), c.result);

      // What the library read, as its program reports it.
      EXPECT_EQ(importstats.meshes, raw.meshes);
      EXPECT_EQ(importstats.materials, raw.materials);
      EXPECT_EQ(importstats.textures, raw.textures);
      long faces = 0;
      for (int n = 0; n < CORNERKINDS; n++)
         faces += importstats.faces[n];
      EXPECT_EQ(faces, raw.faces);

      // Polygons: each face of each placed mesh, less the points, lines and
      // faces without area, with our splits; the triangles they make are
      // those of the library's own triangulation.
      long placedfaces = 0, triangles = 0;
      for (int m : raw.placed)
         placedfaces += raw.mesh.at(m).faces;
      for (int m : plain.placed)
         if (plain.mesh.at(m).kinds == "triangle")
            triangles += plain.mesh.at(m).faces;
      EXPECT_EQ(importstats.placed, (int)raw.placed.size());
      long polys = placedfaces - importstats.dropped - importstats.split + importstats.pieces;
      EXPECT_EQ(importstats.polys, polys);
      EXPECT_EQ(importstats.verts, DistinctPositions(path));
      EXPECT_EQ(importstats.simplified, c.simplified);
      if (c.result == 0 && c.simplified) {
         // Within the limits with room to spare, as far as it took.
         EXPECT_EQ(mymodel.numpolys, importstats.simplepolys);
         EXPECT_EQ(mymodel.numverts, importstats.simpleverts);
         long target = c.maxpolys ? c.maxpolys : SIMPLIFYTARGET;
         EXPECT_LE(mymodel.numpolys, target);
         EXPECT_GT(mymodel.numpolys, target * 9 / 10);
         EXPECT_LE(mymodel.numverts, SIMPLIFYTARGET);
         EXPECT_GT(importstats.error, 0.0f);
         EXPECT_EQ(ModelFault(), nullptr);
      } else if (c.result == 0) {
         // Triangle pairs joined into quads; the triangles they make stay the file's.
         EXPECT_EQ(mymodel.numpolys, polys - importstats.joined);
         EXPECT_EQ(ModelTriangles(), triangles);
         EXPECT_EQ(mymodel.numverts, importstats.verts);
         for (int i = 0; i < mymodel.numpolys; i++)
            ASSERT_TRUE(mymodel.poly[i].numverts >= 3 && mymodel.poly[i].numverts <= MAXPOLYVERTS);
      } else {
         // Refused, never cut: the model is empty and the counts are told,
         // with what the simplifier came to.
         EXPECT_EQ(mymodel.numverts, 0);
         EXPECT_EQ(mymodel.numpolys, 0);
         long count = c.result == 6 ? importstats.verts : importstats.polys;
         long limit = c.result == 6 ? MAXVERTS : c.maxpolys ? c.maxpolys : MAXPOLYS;
         long reach = c.result == 6 ? importstats.simpleverts : importstats.simplepolys;
         EXPECT_GT(count, limit);
         EXPECT_EQ(std::string(loadnote), " (" + std::to_string(count) + ", simplified to " + std::to_string(reach) +
                                             ", at most " + std::to_string(limit) + ")");
      }
   }
}

TEST_F(Import, QuadsStayQuadsWithTheFilesCornersInOrder)
{
   ASSERT_EQ(Load(pkg + "OBJ/box.obj"), 0);
   ASSERT_EQ(mymodel.numpolys, 6);
   const aiScene *s = aiImportFile((pkg + "OBJ/box.obj").c_str(), 0);
   ASSERT_TRUE(s);
   const aiMesh *m = s->mMeshes[0];
   for (int i = 0; i < 6; i++) {
      const Poly &p = mymodel.poly[i];
      ASSERT_EQ(p.numverts, 4);
      EXPECT_EQ(p.filling, 0);
      for (int k = 0; k < 4; k++) {
         // The editor's z runs the other way; nothing else changes.
         const aiVector3D &v = m->mVertices[m->mFaces[i].mIndices[k]];
         const Vertex &e = mymodel.vert[p.vidx[k]];
         EXPECT_EQ(e.x, v.x);
         EXPECT_EQ(e.y, v.y);
         EXPECT_EQ(e.z, -v.z);
      }
   }
   // The library's default material is the colour.
   TestExpectColour(mymodel.poly[0].colour, 0.6f, 0.6f, 0.6f, "default material");
   aiReleaseImport(s);
}

TEST_F(Import, VertexColoursMakeGradationsAndAColourLikeTheMaterialsDoesNot)
{
   ASSERT_EQ(Load(pkg + "OBJ/cube_with_vertexcolors.obj"), 0);
   const aiScene *s = aiImportFile((pkg + "OBJ/cube_with_vertexcolors.obj").c_str(), 0);
   ASSERT_TRUE(s);
   const aiMesh *m = s->mMeshes[0];
   ASSERT_EQ(mymodel.numpolys, (int)m->mNumFaces);
   for (int i = 0; i < mymodel.numpolys; i++) {
      const Poly &p = mymodel.poly[i];
      ASSERT_EQ(p.filling, 1) << "polygon " << i;
      for (int k = 0; k < p.numverts; k++) {
         const aiColor4D &c = m->mColors[0][m->mFaces[i].mIndices[k]];
         TestExpectColour(p.vcolour[k], c.r, c.g, c.b, "corner " + std::to_string(k));
      }
   }
   aiReleaseImport(s);

   // Red corners of the red material: one colour. A float colour file: blue throughout.
   ASSERT_EQ(Load(here + "mixed.obj"), 0);
   EXPECT_EQ(mymodel.poly[0].filling, 0);
   TestExpectColour(mymodel.poly[0].colour, 1, 0, 0, "red quad");
   EXPECT_EQ(mymodel.poly[1].filling, 1);
   TestExpectColour(mymodel.poly[1].vcolour[1], 0, 0, 1, "graded triangle");
   TestExpectColour(mymodel.poly[1].colour, 0.5f, 0.5f, 0.5f, "graded triangle's material");
   ASSERT_EQ(Load(pkg + "PLY/float-color.ply"), 0);
   EXPECT_EQ(mymodel.poly[0].filling, 1);
   TestExpectColour(mymodel.poly[0].vcolour[2], 0, 0, 1, "PLY corner");
}

// The page's texel at a polygon corner, as 8-bit red, green, blue.
static std::vector<int> TexelAt(const Poly &p, int k)
{
   int c = getpixel(tim[p.texture], (int)p.texvert[k][0], (int)p.texvert[k][1]);
   return {getr16(c), getg16(c), getb16(c)};
}

TEST_F(Import, TexturesLandOnFreePagesWithTheRightTexelsAtTheCorners)
{
   // Page 0 is taken: the picture goes to the first free one, 1.
   strcpy(psxtex[0].name, "earlier.tim");
   std::string path = here + "quadrants.gltf";
   ASSERT_EQ(Load(path), 0);
   EXPECT_STREQ(psxtex[1].name, (here + "quadrants.png").c_str());
   EXPECT_EQ(currtex, 1);
   EXPECT_EQ(importstats.pages, 1);
   // Its two triangles make one square.
   ASSERT_EQ(mymodel.numpolys, 1);
   // The 64 x 32 picture stays its size, at the page's corner. Each corner
   // sits on the middle of its quarter of it: (0.25, 0.75) of 63 and of 31
   // texels, v down the picture as glTF has it.
   std::map<std::pair<float, float>, std::vector<int>> want = {
      {{16, 23}, {0, 0, 255}}, {{47, 23}, {255, 255, 255}}, {{47, 8}, {0, 255, 0}}, {{16, 8}, {255, 0, 0}}};
   const Poly &p = mymodel.poly[0];
   EXPECT_EQ(p.filling, 2);
   EXPECT_EQ(p.texture, 1);
   ASSERT_EQ(p.numverts, 4);
   for (int k = 0; k < 4; k++) {
      auto at = want.find({p.texvert[k][0], p.texvert[k][1]});
      ASSERT_NE(at, want.end()) << p.texvert[k][0] << " " << p.texvert[k][1];
      std::vector<int> got = TexelAt(p, k);
      for (int c = 0; c < 3; c++)
         EXPECT_NEAR(got[c], at->second[c], 8) << "corner " << k;
      want.erase(at);
   }
   // The picture's corners are the page's image's, in the console's five
   // bits a channel; four colours make it 4-bit.
   EXPECT_EQ(getpixel(tim[1], 0, 0), makecol(248, 0, 0));
   EXPECT_EQ(getpixel(tim[1], 63, 0), makecol(0, 248, 0));
   EXPECT_EQ(getpixel(tim[1], 0, 31), makecol(0, 0, 248));
   EXPECT_EQ(getpixel(tim[1], 63, 31), makecol(248, 248, 248));
   EXPECT_EQ(psxtex[1].mode, 8);
   int w, h;
   ASSERT_TRUE(PageTexelSize(1, &w, &h));
   EXPECT_EQ(w, 64);
   EXPECT_EQ(h, 32);
   // And the console sees the same texels: none clear, so the perspective view draws them.
   for (int xy : {0, 63, 31 * 256, 31 * 256 + 63})
      EXPECT_EQ(texmask[1][xy], 0) << "texel " << xy % 256 << ", " << xy / 256;
   EXPECT_EQ(TexelValue(1, 0, 0), (int)ConsoleColour(255, 0, 0));
   // Placed clear of the frame buffers and every other page.
   VramItem with;
   int what;
   EXPECT_EQ(PlacementClash(1, &psxtex[1], 1, &with, &what), 0);

   // Loaded again, it finds its own page instead of taking another.
   ASSERT_EQ(Load(path), 0);
   EXPECT_EQ(mymodel.poly[0].texture, 1);
   EXPECT_STREQ(psxtex[2].name, "null");
}

TEST_F(Import, EmbeddedPicturesAndRepeatedTexturesOfARealGlb)
{
   std::string path = pkg + "glTF2/BoxTextured-glTF-Binary/BoxTextured.glb";
   ASSERT_EQ(Load(path), 0);
   EXPECT_STREQ(psxtex[0].name, (path + "*0").c_str());
   EXPECT_EQ(importstats.pages, 1);
   // The box repeats its picture (u from 4 to 6): each face is moved by
   // whole pictures onto the page, so each side covers all of it instead
   // of being held to its edge. Its 12 triangles are its 6 sides again.
   // The picture is 211 pixels a side, and stays so on its page.
   ASSERT_EQ(mymodel.numpolys, 6);
   for (int i = 0; i < mymodel.numpolys; i++) {
      const Poly &p = mymodel.poly[i];
      ASSERT_EQ(p.filling, 2);
      ASSERT_EQ(p.numverts, 4);
      std::set<float> u, v;
      for (int k = 0; k < 4; k++) {
         u.insert(p.texvert[k][0]);
         v.insert(p.texvert[k][1]);
      }
      EXPECT_EQ(u, std::set<float>({0.0f, 210.0f})) << "polygon " << i;
      EXPECT_EQ(v, std::set<float>({0.0f, 210.0f})) << "polygon " << i;
   }
}

TEST_F(Import, AModelStandsAsInItsTool)
{
   // glTF: y up, its front towards +z. In the editor the top stays up and
   // the right stays right in the X-Y window, and the front faces the
   // perspective view's camera, which sees it from -z.
   ASSERT_EQ(Load(here + "axes.gltf"), 0);
   ASSERT_EQ(mymodel.numpolys, 1);
   const Poly &p = mymodel.poly[0];
   const Vertex &a = mymodel.vert[p.vidx[0]], &b = mymodel.vert[p.vidx[1]], &c = mymodel.vert[p.vidx[2]];
   EXPECT_EQ(c.y, 3.0f);
   EXPECT_EQ(b.x, 2.0f);
   EXPECT_EQ(a.z, -0.5f);
   CalculateNormals();
   EXPECT_NEAR(mymodel.norm[0].z, -1.0f, 1e-6);
   ResetCamera();
   clear_bitmap(bmp3D);
   DrawPerspView();
   int red = 0;
   for (int y = 0; y < bmp3D->h; y++)
      for (int x = 0; x < bmp3D->w; x++)
         red += getr16(getpixel(bmp3D, x, y)) > 100;
   EXPECT_GT(red, 200) << "the triangle's front is turned away from the camera";

   // FBX keeps its tool's axes in the file: a z-up box from 3ds Max stands
   // as tall in the editor as the same box turned to y up by a node.
   struct Case {
      std::string file;
   } boxes[] = {{pkg + "FBX/maxPbrMaterial_metalRough.fbx"}, {here + "box_zup.fbx"}};
   for (const Case &k : boxes) {
      SCOPED_TRACE(k.file);
      ASSERT_EQ(Load(k.file), 0);
      float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
      for (int i = 0; i < mymodel.numverts; i++) {
         const float v[3] = {mymodel.vert[i].x, mymodel.vert[i].y, mymodel.vert[i].z};
         for (int j = 0; j < 3; j++) {
            lo[j] = fminf(lo[j], v[j]);
            hi[j] = fmaxf(hi[j], v[j]);
         }
      }
      EXPECT_NEAR(hi[1] - lo[1], 16.788f, 1e-3);   // its height
      EXPECT_NEAR(hi[0] - lo[0], 17.823f, 1e-3);
      EXPECT_NEAR(hi[2] - lo[2], 21.964f, 1e-3);
   }
}

// A model keeps its own units however far it reaches: the views fit it, so
// a file loaded and saved again has its coordinates back.
TEST_F(Import, ModelsOfEverySizeKeepTheirUnits)
{
   ASSERT_EQ(Load(here + "axes.gltf"), 0);
   EXPECT_STREQ(loadnote, "");
   // The spider reaches 106.7 units from its origin.
   ASSERT_EQ(Load(pkg + "OBJ/spider.obj"), 0);
   EXPECT_STREQ(loadnote, "");
   EXPECT_NEAR(ModelReach(), 106.6912f, 1e-3);
}

/* ----------------------------------------------------------------------
   Hostile files and children that misbehave.
   ---------------------------------------------------------------------- */

TEST_F(Import, TheLibrarysInvalidFilesAreRefusedWithoutHarm)
{
   // Empty files, faces naming vertices that are not there, one that asks
   // for hundreds of gigabytes: each is refused, and the next load works.
   struct Case {
      const char *file;
      int result;
   } cases[] = {
      {"OutOfMemory.off", 8}, {"empty.ase", 8}, {"empty.lwo", 8}, {"empty.md5mesh", 8}, {"empty.obj", 8},
      {"empty.off", 8},       {"empty.ply", 8}, {"empty.raw", 8}, {"empty.smd", 8},     {"empty.x", 8},
      {"emptyIrrMesh.xml", 8}, {"malformed.obj", 8},
      {"malformed2.obj", 0},   // a material that is not there: the library's default takes its place
   };
   for (const Case &c : cases) {
      SCOPED_TRACE(c.file);
      ASSERT_EQ(Load(here + "axes.gltf"), 0);
      EXPECT_EQ(Load(pkg + "invalid/" + c.file), c.result);
      if (c.result != 0) {
         EXPECT_EQ(mymodel.numverts, 0);
         EXPECT_EQ(mymodel.numpolys, 0);
      }
   }
   ASSERT_EQ(Load(here + "axes.gltf"), 0);
   EXPECT_EQ(mymodel.numpolys, 1);
}

TEST_F(Import, AModelTheSimplifierEmptiesOrCrawlsOverComesInWithinItsTime)
{
   // Aimed at 2000 triangles it leaves nothing, aimed higher far too much,
   // and each try takes long: the roughest way still gets its chance.
   std::string log;
   ASSERT_EQ(Load(here + "emptied.ac", &log), 0) << log;
   EXPECT_EQ(importstats.simplified, SIMPLIFY_SLOPPY);
   EXPECT_GE(mymodel.numpolys, 1);
   EXPECT_LE(mymodel.numpolys, SIMPLIFYTARGET);
   EXPECT_EQ(ModelFault(), nullptr);
}

static std::string replybytes;   // what the children below send

static int Crashes(const char *, int) { raise(SIGSEGV); return 0; }
static int Hangs(const char *, int) { sleep(60); return 0; }
static int Spins(const char *, int) { for (volatile long i = 0;; i++) {} return 0; }
static int Fails(const char *, int) { return 3; }
static int Sends(const char *, int fd) { return write(fd, replybytes.data(), replybytes.size()) == (ssize_t)replybytes.size() ? 0 : 1; }
static int Eats(const char *, int)
{
   for (;;) {
      char *p = (char *)malloc(16 << 20);
      if (p == NULL)
         abort();
      memset(p, 1, 16 << 20);
   }
   return 0;
}

TEST_F(Import, AChildThatCrashesHangsEatsMemoryOrTalksNonsenseRefusesTheFile)
{
   std::string good;
   std::string obj = TestReadFile(pkg + "OBJ/box.obj");
   ImportBytes((const unsigned char *)obj.data(), obj.size(), "obj", &good);
   ASSERT_EQ(TakeReply((const unsigned char *)good.data(), good.size(), "box.obj"), 0);
   ASSERT_EQ(mymodel.numpolys, 6);
   // Nothing to read is refused before the library, which asserts on it.
   std::string none;
   ImportBytes((const unsigned char *)"", 0, "obj", &none);
   EXPECT_EQ(TakeReply((const unsigned char *)none.data(), none.size(), "empty.obj"), 8);

   importseconds = 1;
   importmegabytes = 64;
   // What the status line says: out of time or memory, or a crash, in
   // words of their own; the rest as a file the library cannot read.
   const char *late = "Cannot load 3D model - the model library took over 1 s!";
   const char *crashed = "Cannot load 3D model - the model library crashed on it!";
   const char *damaged = "Cannot load 3D model - Damaged or not of its format!";
   struct Case {
      const char *what;
      int (*child)(const char *, int);
      std::string reply;
      const char *log;
      std::vector<const char *> status;   // any one of them
   } cases[] = {
      {"crash", Crashes, "", "crashed (signal 11)", {crashed}},
      {"hang", Hangs, "", "took too long", {late}},
      {"spin", Spins, "", "Model library's reader", {late}},
      // Stopped by its limit, or by its own abort when the limit refuses it memory.
      {"eat memory", Eats, "", "Model library's reader",
       {"Cannot load 3D model - the model library took over 64 MB!", crashed}},
      {"fail", Fails, "", "failed", {damaged}},
      {"garbage", Sends, std::string(1000, 'x'), "sent 1000 bytes, no reply", {damaged}},
      {"a reply cut short", Sends, good.substr(0, good.size() - 1), "no reply", {damaged}},
      {"a reply and more", Sends, good + "x", "no reply", {damaged}},
      {"the good reply", Sends, good, "8 verts and 6 polys loaded", {}},
   };
   for (const Case &c : cases) {
      SCOPED_TRACE(c.what);
      importwork = c.child;
      replybytes = c.reply;
      std::string log;
      int r = Load(pkg + "OBJ/box.obj", &log);
      EXPECT_NE(log.find(c.log), std::string::npos) << log;
      if (c.reply == good) {
         EXPECT_EQ(r, 0);
         EXPECT_EQ(mymodel.numpolys, 6);
      } else {
         EXPECT_EQ(r, 8);
         EXPECT_EQ(mymodel.numpolys, 0);
         std::string said = LoadFailText(r);
         bool known = false;
         for (const char *s : c.status)
            known |= said == s;
         EXPECT_TRUE(known) << said;
      }
   }
}

TEST_F(Import, AFileThatCannotBeOpenedLeavesTheModelAndPagesAlone)
{
   ASSERT_EQ(Load(here + "quadrants.gltf"), 0);
   for (const char *name : {"nothing-here.obj", ""}) {
      std::string path = name[0] ? TestTempPath(name) : TestTempPath("folder.obj");
      if (!name[0])
         mkdir(path.c_str(), 0755);
      EXPECT_EQ(Load(path), 5);
      EXPECT_EQ(mymodel.numpolys, 1);
   }
   // A file the library refuses empties the model but leaves the pages.
   EXPECT_EQ(Load(pkg + "invalid/malformed.obj"), 8);
   EXPECT_STREQ(psxtex[0].name, (here + "quadrants.png").c_str());
   EXPECT_STREQ(psxtex[1].name, "null");
}

/* ----------------------------------------------------------------------
   The load command: its status line and the thumbnail strip.
   ---------------------------------------------------------------------- */

TEST_F(Import, TheStatusLineSaysTheCountsAndTheStripShowsTheTextures)
{
   clear_bitmap(tim_map);
   std::string path = pkg + "OBJ/spider.obj";
   LoadModelFile(&path[0]);
   EXPECT_EQ(loadnote[0], '\0');
   // Its tiled corners are said last, where the message stays.
   EXPECT_EQ(importstats.clamped, 128);
   EXPECT_TRUE(TestStatusShows("128 texture corners outside the page: clamped"));
   // Kept in its units, 106.7 from its origin; the edit windows are zoomed out to it.
   EXPECT_NEAR(edwin[1].zoom, 19.0f / 106.6912f, 1e-5);
   // Its four pictures that are there, each on its page and in its place in the strip.
   EXPECT_EQ(importstats.pages, 4);
   for (int page = 0; page < NUMTEXPAGES; page++) {
      int lit = 0;
      for (int y = 0; y < 24; y++)
         for (int x = 0; x < 24; x++)
            lit += getpixel(tim_map, 24 * page + x, y) != 0;
      EXPECT_EQ(lit > 0, page < 4) << "page " << page;
   }

   // A model over the limits: the question in its numbers. Declined, it
   // leaves the model as it was, with no error to fear.
   script.alerts = {2};
   path = pkg + "OBJ/WusonOBJ.obj";
   LoadModelFile(&path[0]);
   ASSERT_EQ(script.alerttexts.size(), 1u);
   EXPECT_EQ(script.alerttexts[0], "The model has 3732 polygons; the console model holds 2050: simplify it to 1968?");
   EXPECT_TRUE(TestStatusShows("Not loaded - the model is as it was (3732 polygons, at most 2050)"));
   EXPECT_EQ(mymodel.numpolys, 1244);
   // The tallest picture first: the largest fill the pages before the small.
   EXPECT_STREQ(psxtex[0].name, (pkg + "OBJ/drkwood2.jpg").c_str());
   // Taken, it is simplified, and the status line says from what and how far.
   script.alerts = {1};
   LoadModelFile(&path[0]);
   ASSERT_EQ(script.alerttexts.size(), 2u);
   EXPECT_EQ(mymodel.numpolys, 1968);
   EXPECT_EQ(mymodel.numverts, 1268);
   EXPECT_TRUE(TestStatusShows("Simplified 3732 to 1968 polygons (error 0.22%)"));

   // One the simplifier cannot bring within them is refused with the counts.
   importmaxpolys = 1;
   importquads = 0;
   script.alerts = {1};   // "Resume"
   path = pkg + "OBJ/box.obj";
   LoadModelFile(&path[0]);
   EXPECT_TRUE(TestStatusShows("Cannot load 3D model - Too many polygons! (6, simplified to 2, at most 1)"));
   ASSERT_EQ(script.alertsasked.size(), 3u);
   EXPECT_EQ(script.alertsasked[2], "Error loading 3D Model file!");
}

TEST_F(Import, EscStopsALoadAndTheModelStaysAsItWas)
{
   std::string path = here + "quadrants.gltf";
   LoadModelFile(&path[0]);
   ASSERT_EQ(mymodel.numpolys, 1);
   importwork = Hangs;
   key[KEY_ESC] = 1;
   path = pkg + "OBJ/box.obj";
   std::string log;
   int r = TestRunLogged(LoadModelFile, path, &log);
   key[KEY_ESC] = 0;
   EXPECT_EQ(r, 10);
   EXPECT_NE(log.find("reader stopped by the user"), std::string::npos) << log;
   EXPECT_EQ(mymodel.numpolys, 1);
   EXPECT_EQ(mymodel.numverts, 4);
   EXPECT_STREQ(psxtex[0].name, (here + "quadrants.png").c_str());
   EXPECT_TRUE(script.alertsasked.empty());
   EXPECT_TRUE(TestStatusShows("Not loaded - the model is as it was"));
   EXPECT_FALSE(ModelModified());
}

static std::vector<std::pair<std::string, int>> watched;   // what the child told, as the watcher heard it

static int Record(const char *stage, int permille, double)
{
   if (watched.empty() || watched.back() != std::make_pair(std::string(stage), permille))
      watched.push_back({stage, permille});
   return 0;
}

TEST_F(Import, TheChildTellsHowFarItIsStageByStage)
{
   // The engine takes long enough to be heard simplifying.
   watched.clear();
   importwatch = Record;
   ASSERT_EQ(Load(pkg + "glTF2/2CylinderEngine-glTF-Binary/2CylinderEngine.glb"), 0);
   ASSERT_FALSE(watched.empty());
   std::vector<std::string> order;
   for (int i = 0; i < NUMIMPORTSTAGES; i++)
      order.push_back(ImportStageName(i));
   int stage = 0, permille = -1, simplifying = 0;
   for (const auto &w : watched) {
      SCOPED_TRACE(w.first + " " + std::to_string(w.second));
      int at = (int)(std::find(order.begin(), order.end(), w.first) - order.begin());
      ASSERT_LT(at, NUMIMPORTSTAGES);
      ASSERT_GE(at, stage) << "a stage told after a later one";
      if (at == stage) {
         EXPECT_GE(w.second, permille) << "going back within a stage";
      }
      stage = at;
      permille = w.second;
      simplifying += at == IMPORT_SIMPLIFYING;
   }
   EXPECT_GT(simplifying, 0);
}

TEST_F(Import, ALongLoadShowsItsStageAfterHalfASecond)
{
   struct Case {
      const char *stage;
      int permille;
      double seconds;
      const char *shown;   // NULL: the status line stays as it was
   } cases[] = {
      {"Reading the model", -1, 0.3, NULL},
      {"Reading the model", -1, 0.6, "Reading the model... 0 s - Esc stops it"},
      {"Reading the model", -1, 2.7, "Reading the model... 2 s - Esc stops it"},
      {"Simplifying the model", 375, 3.1, "Simplifying the model... 37% - Esc stops it"},
   };
   for (const Case &c : cases) {
      SCOPED_TRACE(std::string(c.stage) + " " + std::to_string(c.seconds));
      Status("before");
      EXPECT_EQ(WatchImport(c.stage, c.permille, c.seconds), 0);
      EXPECT_TRUE(TestStatusShows(c.shown ? c.shown : "before"));
   }
   key[KEY_ESC] = 1;
   EXPECT_EQ(WatchImport("Reading the model", -1, 0.1), 1);
   key[KEY_ESC] = 0;
}

// The first texel of each page, and which pages an import filled.
static std::vector<int> PageCorners(void)
{
   std::vector<int> c;
   for (int i = 0; i < NUMTEXPAGES; i++)
      c.push_back(getpixel(tim[i], 0, 0) * 2 + psxtex[i].imported);
   return c;
}

// The pages an import filled go with its model when "New" or a load replaces
// it, in the same undo step; pages loaded by hand stay. So the model library's
// textured models can be loaded one after another for ever.
TEST_F(Import, NewAndALoadFreeThePagesTheImportFilledInTheSameStep)
{
   std::string square = here + "quadrants.gltf", box = pkg + "glTF2/BoxTextured-glTF-Binary/BoxTextured.glb";
   std::string bmp = TestSavePicture(TestTempPath("green.bmp"), 256, 256, makecol(0, 255, 0));
   ASSERT_EQ(LoadTexture(bmp.c_str(), 5), 0);
   testing::internal::CaptureStderr();
   LoadModelFile(&square[0]);
   UndoClear();
   ASSERT_EQ(getpixel(tim[0], 0, 0), makecol(255, 0, 0));
   ASSERT_EQ(psxtex[0].imported, 1);
   EXPECT_EQ(psxtex[5].imported, 0);
   std::vector<int> squarepages = PageCorners();
   Model squaremodel = mymodel;

   // The box's picture takes page 0, which the square's import freed.
   LoadModelFile(&box[0]);
   EXPECT_STREQ(psxtex[0].name, (box + "*0").c_str());
   EXPECT_STREQ(psxtex[1].name, "null");
   EXPECT_EQ(getpixel(tim[5], 0, 0), makecol(0, 255, 0)) << "a page loaded by hand stays";
   std::vector<int> boxpages = PageCorners();
   ASSERT_NE(boxpages, squarepages);
   ASSERT_STREQ(Undo(), "Load");
   EXPECT_EQ(PageCorners(), squarepages);
   EXPECT_STREQ(psxtex[0].name, (here + "quadrants.png").c_str());
   EXPECT_EQ(memcmp(&mymodel, &squaremodel, sizeof(Model)), 0);
   ASSERT_STREQ(Redo(), "Load");
   EXPECT_EQ(PageCorners(), boxpages);

   // "New": the box's page is free again, page 5 stays; undone, the page is back.
   script.alerts = {1};
   NewModelCmd();
   EXPECT_STREQ(psxtex[0].name, "null");
   EXPECT_EQ(getpixel(tim[0], 0, 0), 0);
   EXPECT_EQ(psxtex[0].imported, 0);
   EXPECT_EQ(getpixel(tim[5], 0, 0), makecol(0, 255, 0));
   ASSERT_STREQ(Undo(), "New");
   EXPECT_EQ(PageCorners(), boxpages);

   // Seventeen textured imports, one after another: each finds its page.
   for (int i = 0; i < 17; i++) {
      std::string &path = i % 2 ? box : square;
      LoadModelFile(&path[0]);
      ASSERT_EQ(importstats.pages, 1) << "import " << i;
      ASSERT_EQ(mymodel.poly[0].filling, 2) << "import " << i;
   }
   testing::internal::GetCapturedStderr();
}

// A model whose textures find no free page says so where the message stays.
TEST_F(Import, TexturesWithoutAFreePageAreSaid)
{
   for (int i = 0; i < NUMTEXPAGES; i++)
      snprintf(psxtex[i].name, sizeof(psxtex[i].name), "page%d.bmp", i);
   std::string square = here + "quadrants.gltf";
   testing::internal::CaptureStderr();
   LoadModelFile(&square[0]);
   testing::internal::GetCapturedStderr();
   EXPECT_EQ(importstats.pages, 0);
   EXPECT_EQ(mymodel.poly[0].filling, 0);
   EXPECT_TRUE(TestStatusShows("1 texture page found no free slot"));
}

/* ----------------------------------------------------------------------
   The writers: OBJ round trip, glTF read back by the library.
   ---------------------------------------------------------------------- */

struct Snapshot {
   Model model;
   std::vector<std::vector<int>> pages;   // each page's texels, when a polygon uses it
};

static Snapshot Take(void)
{
   Snapshot s;
   s.model = mymodel;
   s.pages.resize(NUMTEXPAGES);
   for (int i = 0; i < mymodel.numpolys; i++) {
      const Poly &p = mymodel.poly[i];
      if (p.filling != 2 || !s.pages[p.texture].empty())
         continue;
      for (int y = 0; y < 256; y++)
         for (int x = 0; x < 256; x++)
            s.pages[p.texture].push_back(getpixel(tim[p.texture], x, y));
   }
   return s;
}

// ExpectSameModel: b holds what a holds, polygon for polygon, page for page.
static void ExpectSameModel(const Snapshot &a, const Snapshot &b)
{
   ASSERT_EQ(a.model.numverts, b.model.numverts);
   for (int i = 0; i < a.model.numverts; i++) {
      EXPECT_EQ(a.model.vert[i].x, b.model.vert[i].x) << "vertex " << i;
      EXPECT_EQ(a.model.vert[i].y, b.model.vert[i].y) << "vertex " << i;
      EXPECT_EQ(a.model.vert[i].z, b.model.vert[i].z) << "vertex " << i;
   }
   ASSERT_EQ(a.model.numpolys, b.model.numpolys);
   for (int i = 0; i < a.model.numpolys; i++) {
      SCOPED_TRACE("polygon " + std::to_string(i));
      const Poly &p = a.model.poly[i], &q = b.model.poly[i];
      ASSERT_EQ(p.numverts, q.numverts);
      EXPECT_EQ(p.filling, q.filling);
      EXPECT_EQ(p.shade, q.shade);
      EXPECT_EQ(p.gouraud, q.gouraud);
      EXPECT_EQ(memcmp(p.colour, q.colour, sizeof(p.colour)), 0);
      for (int k = 0; k < p.numverts; k++) {
         EXPECT_EQ(p.vidx[k], q.vidx[k]);
         if (p.filling == 1) {
            EXPECT_EQ(memcmp(p.vcolour[k], q.vcolour[k], sizeof(p.vcolour[k])), 0) << "corner " << k;
         }
         if (p.filling == 2) {
            EXPECT_EQ(p.texvert[k][0], q.texvert[k][0]) << "corner " << k;
            EXPECT_EQ(p.texvert[k][1], q.texvert[k][1]) << "corner " << k;
         }
      }
      if (p.filling == 2) {
         EXPECT_TRUE(a.pages[p.texture] == b.pages[q.texture]) << "the texture page of polygon " << i;
      }
   }
}

TEST_F(Import, OBJSavedAndLoadedAgainIsTheSameModel)
{
   const std::string files[] = {pkg + "OBJ/box.obj", pkg + "OBJ/cube_with_vertexcolors.obj", here + "mixed.obj",
                                pkg + "OBJ/spider.obj", pkg + "FBX/cubes_with_names.fbx"};
   int n = 0;
   for (const std::string &file : files) {
      SCOPED_TRACE(file);
      TestBlankTexturePages();
      ASSERT_EQ(Load(file), 0);
      Snapshot a = Take();
      std::string out = TestTempPath("again" + std::to_string(n++) + ".obj");
      ASSERT_EQ(Save(out), 0);
      // A fresh editor's pages, so the pictures are read from the saved files.
      TestBlankTexturePages();
      ASSERT_EQ(Load(out), 0);
      ExpectSameModel(a, Take());
   }
}

TEST_F(Import, GLTFSavedIsReadByTheLibraryAndLoadsAsTheSameTrianglesAndQuads)
{
   ASSERT_EQ(Load(here + "mixed.obj"), 0);
   Snapshot a = Take();
   // A name with a space: the references beside it are read as they are written.
   std::string out = TestTempPath("mixed model.gltf");
   ASSERT_EQ(Save(out), 0);

   // The library finds the file sound and reads what it says.
   const aiScene *s = aiImportFile(out.c_str(), aiProcess_ValidateDataStructure);
   ASSERT_TRUE(s) << aiGetErrorString();
   long triangles = 0;
   std::set<std::tuple<float, float, float>> places;
   int graded = 0, textured = 0;
   for (unsigned m = 0; m < s->mNumMeshes; m++) {
      const aiMesh *mesh = s->mMeshes[m];
      EXPECT_EQ(mesh->mPrimitiveTypes, (unsigned)aiPrimitiveType_TRIANGLE);
      triangles += mesh->mNumFaces;
      for (unsigned v = 0; v < mesh->mNumVertices; v++)
         places.insert(std::make_tuple(mesh->mVertices[v].x, mesh->mVertices[v].y, mesh->mVertices[v].z));
      graded += mesh->HasVertexColors(0);
      aiString picture;
      if (aiGetMaterialTexture(s->mMaterials[mesh->mMaterialIndex], aiTextureType_DIFFUSE, 0, &picture) ==
          AI_SUCCESS) {
         textured++;
         EXPECT_STREQ(picture.C_Str(), "mixed model_page0.png");
      }
   }
   EXPECT_EQ(triangles, ModelTriangles());
   EXPECT_EQ((int)places.size(), mymodel.numverts);
   for (int i = 0; i < mymodel.numverts; i++)
      EXPECT_EQ(places.count(std::make_tuple(mymodel.vert[i].x, mymodel.vert[i].y, -mymodel.vert[i].z)), 1u);
   EXPECT_EQ(graded, 1);
   EXPECT_EQ(textured, 1);
   aiReleaseImport(s);

   // Loaded again: the same places and pages, the red quad a quad again
   // with its corners in their order, the pentagon as it came the first
   // time: on its 16 x 16 texels two of its triangles lie flat in the
   // picture and make a quad, the third stays.
   TestBlankTexturePages();
   ASSERT_EQ(Load(out), 0);
   Snapshot b = Take();
   EXPECT_EQ(mymodel.numverts, a.model.numverts);
   EXPECT_EQ(ModelTriangles(), 6);
   EXPECT_EQ(importstats.joined, 2);
   std::map<int, int> fillings;
   for (int i = 0; i < mymodel.numpolys; i++)
      fillings[mymodel.poly[i].filling] += 1;
   EXPECT_EQ(fillings, (std::map<int, int>{{0, 1}, {1, 1}, {2, 2}}));
   for (int i = 0; i < mymodel.numpolys; i++) {
      const Poly &q = mymodel.poly[i];
      if (q.filling == 0) {
         const Poly &p = a.model.poly[0];
         ASSERT_EQ(q.numverts, 4);
         for (int k = 0; k < 4; k++) {
            const Vertex &v = mymodel.vert[q.vidx[k]], &w = a.model.vert[p.vidx[k]];
            EXPECT_TRUE(v.x == w.x && v.y == w.y && v.z == w.z) << "corner " << k;
         }
      }
      for (int k = 0; k < q.numverts; k++) {
         const Vertex &v = mymodel.vert[q.vidx[k]];
         // Every corner is one of the first model's, with its colour or texel.
         bool found = false;
         for (int j = 0; j < a.model.numpolys && !found; j++) {
            const Poly &p = a.model.poly[j];
            for (int c = 0; c < p.numverts && !found; c++) {
               const Vertex &w = a.model.vert[p.vidx[c]];
               found = w.x == v.x && w.y == v.y && w.z == v.z && p.filling == q.filling &&
                       (q.filling != 1 || memcmp(p.vcolour[c], q.vcolour[k], sizeof(p.vcolour[c])) == 0) &&
                       (q.filling != 2 || (p.texvert[c][0] == q.texvert[k][0] && p.texvert[c][1] == q.texvert[k][1]));
            }
         }
         EXPECT_TRUE(found) << "polygon " << i << " corner " << k;
      }
      if (q.filling == 2) {
         EXPECT_TRUE(b.pages[q.texture] == a.pages[a.model.poly[2].texture]);
      }
   }
}

// Counts the lines of text that begin with prefix.
static int LinesStarting(const std::string &text, const std::string &prefix)
{
   int n = 0;
   for (size_t at = 0; at < text.size();) {
      n += text.compare(at, prefix.size(), prefix) == 0;
      size_t end = text.find('\n', at);
      at = end == std::string::npos ? text.size() : end + 1;
   }
   return n;
}

/* What the writers leave out and what they join: a polygon of one or two
   corners is no face, and a corner colour of -0 is the 0 of the corner next
   to it, so a vertex shared by two gradations of those colours is one
   record, without a seam between them. */
TEST_F(Import, WritersGiveNoFaceOfUnderThreeCornersAndNoSeamAtMinusZero)
{
   ResetModel();
   for (int i = 0; i < 4; i++)
      mymodel.vert[i] = {(float)(i & 1), (float)(i >> 1), 0.0f, 0, 0, 0};
   TestSetCorners(0, {0, 1, 3});
   TestSetCorners(1, {0, 3, 2});
   TestSetCorners(2, {1});
   TestSetCorners(3, {2, 1});
   for (int i = 0; i < 4; i++) {
      Poly &p = mymodel.poly[i];
      p.filling = 1;
      for (int k = 0; k < MAXPOLYVERTS; k++)
         p.vcolour[k][0] = p.vcolour[k][1] = p.vcolour[k][2] = k == 0 ? 0.25f : 0.75f;
   }
   // Vertex 3, corner 2 of the first polygon and corner 1 of the second.
   mymodel.poly[0].vcolour[2][1] = 0.0f;
   mymodel.poly[1].vcolour[1][1] = -0.0f;
   mymodel.numverts = 4;
   mymodel.numpolys = 4;

   std::string obj = TestTempPath("under3.obj");
   ASSERT_EQ(Save(obj), 0);
   std::string text = TestReadFile(obj);
   EXPECT_EQ(LinesStarting(text, "f "), 2);
   EXPECT_EQ(LinesStarting(text, "v "), 4) << text;

   std::string gltf = TestTempPath("under3.gltf");
   ASSERT_EQ(Save(gltf), 0);
   const aiScene *s = aiImportFile(gltf.c_str(), aiProcess_ValidateDataStructure);
   ASSERT_TRUE(s) << aiGetErrorString();
   unsigned faces = 0, vertices = 0;
   for (unsigned m = 0; m < s->mNumMeshes; m++) {
      faces += s->mMeshes[m]->mNumFaces;
      vertices += s->mMeshes[m]->mNumVertices;
   }
   aiReleaseImport(s);
   EXPECT_EQ(faces, 2u);
   EXPECT_EQ(vertices, 4u);
}

TEST_F(Import, AFileBesideTheModelThatCannotBeWrittenKeepsEveryOldFile)
{
   ASSERT_EQ(Load(here + "mixed.obj"), 0);
   std::string dir = TestTempPath("keep");
   mkdir(dir.c_str(), 0755);
   struct Case {
      const char *model, *blocked;   // a folder where a file beside the model would go
   } cases[] = {{"ship.obj", "ship_page0.png"}, {"ship.obj", "ship.mtl"}, {"ship.gltf", "ship.bin"},
                {"ship.gltf", "ship_page0.png"}};
   for (const Case &c : cases) {
      SCOPED_TRACE(std::string(c.model) + " " + c.blocked);
      std::string model = dir + "/" + c.model, blocked = dir + "/" + c.blocked;
      TestWriteFile(model, "old model");
      mkdir(blocked.c_str(), 0755);
      EXPECT_EQ(Save(model), 5);
      EXPECT_EQ(TestReadFile(model), "old model");
      rmdir(blocked.c_str());
      // Nothing else was left in the folder: no half-written file, no temporary one.
      std::string list;
      FILE *p = popen(("ls -A '" + dir + "'").c_str(), "r");
      char line[256];
      while (p && fgets(line, sizeof(line), p))
         list += line;
      pclose(p);
      EXPECT_EQ(list, std::string(c.model) + "\n");
      unlink(model.c_str());
   }
}

// The names in a folder, hidden ones too.
static std::vector<std::string> FolderNames(const std::string &dir)
{
   std::vector<std::string> names;
   FILE *p = popen(("ls -A '" + dir + "'").c_str(), "r");
   char line[1024];
   while (p && fgets(line, sizeof(line), p)) {
      line[strcspn(line, "\n")] = '\0';
      names.push_back(line);
   }
   if (p)
      pclose(p);
   return names;
}

TEST_F(Import, EveryNameThatSavesLoadsAgainWithItsTextures)
{
   std::string dir = TestTempPath("names");
   mkdir(dir.c_str(), 0755);
   // The library takes a leading "-" of a material's picture for an option,
   // drops a leading blank, and ends a model's folder at a "\"; a name of
   // the longest a folder holds leaves no room for "_page0.png" after it.
   const std::string names[] = {"-dash", " blank", "back\\slash", "line\nbreak", std::string(250, 'n'),
                                std::string(246, 'm')};
   for (const std::string &name : names)
      for (const char *ext : {".obj", ".gltf"}) {
         SCOPED_TRACE(name.substr(0, 12) + ext);
         TestBlankTexturePages();
         ASSERT_EQ(Load(here + "mixed.obj"), 0);
         Snapshot a = Take();
         std::string model = dir + "/" + name + ext;
         ASSERT_EQ(Save(model), 0);
         TestBlankTexturePages();
         ASSERT_EQ(Load(model), 0);
         EXPECT_EQ(importstats.pages, 1) << "the texture was not found";
         EXPECT_EQ(mymodel.numverts, a.model.numverts);
         if (strcmp(ext, ".obj") == 0)
            ExpectSameModel(a, Take());
         for (const std::string &n : FolderNames(dir))
            EXPECT_NE(n.compare(0, 5, ".vyk="), 0) << "a passing file was left: " << n;
      }
}

TEST_F(Import, ThroughALinkTheFilesGoBesideTheModelItNames)
{
   ASSERT_EQ(Load(here + "mixed.obj"), 0);
   Snapshot a = Take();
   std::string dir = TestTempPath("linked");
   mkdir(dir.c_str(), 0755);
   mkdir((dir + "/real").c_str(), 0755);
   for (const char *ext : {".obj", ".gltf"}) {
      SCOPED_TRACE(ext);
      std::string target = dir + "/real/ship" + ext, link = dir + "/view" + ext;
      TestWriteFile(target, "old");
      ASSERT_EQ(symlink(("real/ship" + std::string(ext)).c_str(), link.c_str()), 0);
      ASSERT_EQ(Save(link), 0);
      struct stat st;
      ASSERT_EQ(lstat(link.c_str(), &st), 0);
      EXPECT_TRUE(S_ISLNK(st.st_mode));
      EXPECT_EQ(access((dir + "/real/ship_page0.png").c_str(), F_OK), 0);
      EXPECT_NE(access((dir + "/view_page0.png").c_str(), F_OK), 0);
      // Both names load the model with its texture.
      for (const std::string &path : {target, link}) {
         TestBlankTexturePages();
         ASSERT_EQ(Load(path), 0) << path;
         EXPECT_EQ(importstats.pages, 1) << path;
         EXPECT_EQ(mymodel.numverts, a.model.numverts);
      }
   }
}

TEST_F(Import, ASaveRemovesThePassingFilesOfItsModelsKilledSavesAndNoOthers)
{
   ASSERT_EQ(Load(here + "mixed.obj"), 0);
   std::string dir = TestTempPath("passing");
   mkdir(dir.c_str(), 0755);
   // What saves of ship.gltf killed between their two renames left, and
   // what another model's left; a user's file of a like name.
   const std::vector<std::string> ours = {".vyk=Ab12Cd-ship.gltf.bin", ".vyk=Ab12Cd-ship.gltf_page0.png",
                                          ".vyk=Zz99Zz-ship.gltf_page15.png"};
   const std::vector<std::string> others = {".vyk=Ab12Cd-other.gltf.bin", ".vyk=Ab12Cd-ship.obj.mtl",
                                            ".vyk=notatag-ship.gltf.bin", ".vyk=Ab12Cd-ship.gltf.txt"};
   for (const std::string &n : ours)
      TestWriteFile(dir + "/" + n, "left");
   for (const std::string &n : others)
      TestWriteFile(dir + "/" + n, "kept");
   ASSERT_EQ(Save(dir + "/ship.gltf"), 0);
   std::vector<std::string> want = others;
   for (const char *n : {"ship.bin", "ship.gltf", "ship_page0.png"})
      want.push_back(n);
   std::sort(want.begin(), want.end());
   std::vector<std::string> got = FolderNames(dir);
   std::sort(got.begin(), got.end());
   EXPECT_EQ(got, want);
   // The model names its files by their own names.
   std::string gltf = TestReadFile(dir + "/ship.gltf");
   EXPECT_NE(gltf.find("\"uri\": \"ship.bin\""), std::string::npos);
   EXPECT_EQ(gltf.find(".vyk="), std::string::npos);
}
