// Shared set-up for tests that run without a display.
#include "testenv.h"
#include <gtest/gtest.h>
#include <math.h>
#include <algorithm>
#include <map>
#include <unistd.h>
#include <stb_image.h>
#include <assimp/cimport.h>
#include <assimp/scene.h>
#include "model/model.h"
#include "shell/shell.h"
#include "textures/textures.h"

// Sets the editor up to run without a display and gives tests the means to drive it and check it.
// TestUseScript starts the environment, then replaces entries of ui with functions that answer
// from the test's queues; TestRestoreUi puts the saved entries back. The loading helpers write
// bytes to a scratch file, run a reader on it and compare the global mymodel, so the model checks
// speak of whatever was loaded or set last. TestExpectLibraryReading reads the same file a second
// time through Assimp and matches the two sets of faces.
static bool started = false;
// Borrowed, not owned: the s_ functions read it on every call, so the test's object must live from
// TestUseScript until TestRestoreUi.
static ScriptedUi *script = nullptr;
static UiSeam saved;

void TestInitAllegro(void)
{
   // The copy of ui is taken once, before TestUseScript changes it. Taken again later, it could
   // hold scripted functions, and TestRestoreUi would bring those back.
   if (!started) {
      // The editor's own bitmaps and, when the build has made it, its datafile.
      StartHeadless();
      datafile = LoadDatafile();
      saved = ui;
      started = true;
   }
   clear_bitmap(screen);
}

void TestBlankTexturePages(void)
{
   currtex = 0;
   InitTexturePages();
   for (int i = 0; i < NUMTEXPAGES; i++)
      clear_bitmap(tim[i]);
   clear_bitmap(tim_map);
}

std::vector<unsigned char> TestReadPng(const std::string &path, int *w, int *h)
{
   int comp;
   *w = *h = 0;
   // The last argument asks for three channels whatever the file holds, so the size below is w * h
   // * 3: a 2 x 2 picture gives 12 bytes. comp only receives the file's own channel count.
   unsigned char *p = stbi_load(path.c_str(), w, h, &comp, 3);
   std::vector<unsigned char> rgb;
   if (p)
      rgb.assign(p, p + (size_t)*w * *h * 3);
   stbi_image_free(p);
   return rgb;
}

bool TestWorkDir::Enter(void)
{
   // mkdtemp writes the made name over the X's, so the pattern has to be put back for each Enter.
   strcpy(dir, "/tmp/vyk-work.XXXXXX");
   // The old folder is noted before chdir leaves it, and each step runs only when the one before
   // it worked.
   return getcwd(olddir, sizeof(olddir)) != NULL && mkdtemp(dir) != NULL && chdir(dir) == 0;
}

void TestWorkDir::Leave(void)
{
   // The folder is left before it is removed. A failure here is recorded without returning, so the
   // removal is still tried.
   if (chdir(olddir) != 0)
      ADD_FAILURE() << "cannot go back to " << olddir;
   if (system((std::string("rm -rf ") + dir).c_str()) != 0)
      ADD_FAILURE() << "cannot remove " << dir;
}

std::string TestTempPath(const std::string &name)
{
   // Made on the first call and kept, so the same name gives the same path for the whole run and a
   // second write replaces the first.
   static std::string dir;
   if (dir.empty()) {
      std::string pattern = testing::TempDir() + "/vykXXXXXX";
      char *made = mkdtemp(&pattern[0]);
      if (made == NULL)
         abort();
      dir = made;
   }
   return dir + "/" + name;
}

std::string TestReadFile(const std::string &path)
{
   std::string s;
   FILE *f = fopen(path.c_str(), "rb");
   if (f == NULL)
      return s;
   // An int, because a char could not tell the byte 0xFF from EOF.
   int c;
   while ((c = getc(f)) != EOF)
      s += (char)c;
   fclose(f);
   return s;
}

std::string Le16(unsigned v)
{
   // 0x1234 gives 0x34, 0x12; higher bits are dropped. The braces build the string from two
   // characters, so a zero byte counts as one and does not end it.
   return std::string{(char)(v & 0xFF), (char)((v >> 8) & 0xFF)};
}

std::string Le32(unsigned long v)
{
   return Le16((unsigned)(v & 0xFFFF)) + Le16((unsigned)((v >> 16) & 0xFFFF));
}

void TestPatchLe(std::string &s, size_t at, unsigned long v, int bytes)
{
   // Overwrites in place and never lengthens s, so at + bytes must not pass its end.
   for (int k = 0; k < bytes; k++)
      s[at + k] = (char)((v >> (8 * k)) & 0xFF);
}

std::string TestWriteFile(const std::string &path, const std::string &bytes)
{
   FILE *f = fopen(path.c_str(), "wb");
   if (f == NULL) {
      ADD_FAILURE() << "cannot write " << path;
      return path;
   }
   bool whole = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
   // fclose comes first in the test so that it runs even after a short write; buffered bytes may
   // also fail only when it flushes them.
   if (fclose(f) != 0 || !whole)
      ADD_FAILURE() << "cannot write " << path;
   return path;
}

std::string TestSavePicture(const std::string &path, int w, int h, int colour)
{
   // The depth is given outright, as create_bitmap would take the current default; colour must be
   // packed for 16 bits.
   BITMAP *b = create_bitmap_ex(16, w, h);
   clear_to_color(b, colour);
   save_bitmap(path.c_str(), b, NULL);
   destroy_bitmap(b);
   return path;
}

int TestRunLogged(int (*fn)(char *), const std::string &path, std::string *log)
{
   std::string copy = path;
   testing::internal::CaptureStderr();
   int r = fn(&copy[0]);
   // Fetching the text also ends the capture, so it is done even when the caller wants no log.
   // GoogleTest allows one capture of stderr at a time, so fn must not start its own.
   std::string l = testing::internal::GetCapturedStderr();
   if (log)
      *log = l;
   return r;
}

int TestLoadBytes(int (*load)(char *), const std::string &name, const std::string &bytes, std::string *log)
{
   std::string path = TestTempPath(name);
   TestWriteFile(path, bytes);
   return TestRunLogged(load, path, log);
}

void TestExpectLoad(int (*load)(char *), const std::string &name, const std::string &bytes, int result, int verts,
                    int polys, const std::string &line)
{
   std::string log;
   EXPECT_EQ(TestLoadBytes(load, name, bytes, &log), result);
   EXPECT_EQ(mymodel.numverts, verts);
   EXPECT_EQ(mymodel.numpolys, polys);
   EXPECT_NE(log.find(line), std::string::npos) << line << " not in the log, which ends:\n"
                                               << log.substr(log.size() > 400 ? log.size() - 400 : 0);
}

void TestSetCorners(int i, const std::vector<int> &corners)
{
   Poly *p = &mymodel.poly[i];
   // Only the count and the corners change; the polygon's other fields keep their values. The
   // corners must fit in vidx.
   p->numverts = (short)corners.size();
   int k = 0;
   for (int c : corners)
      p->vidx[k++] = (short)c;
}

void TestExpectColour(const float *c, float r, float g, float b, const std::string &what)
{
   EXPECT_FLOAT_EQ(c[0], r) << what;
   EXPECT_FLOAT_EQ(c[1], g) << what;
   EXPECT_FLOAT_EQ(c[2], b) << what;
}

void TestExpectCorners(int i, const std::vector<int> &corners)
{
   const Poly &p = mymodel.poly[i];
   // A wrong count returns from here, so the loop never compares corners the polygon does not
   // have. The calling test goes on.
   ASSERT_EQ(p.numverts, (int)corners.size()) << "polygon " << i;
   for (int k = 0; k < (int)corners.size(); k++)
      EXPECT_EQ(p.vidx[k], corners[k]) << "polygon " << i << " corner " << k;
}

std::vector<int> TestExtent(BITMAP *bmp, int rows)
{
   // The box starts inside out so that the first pixel sets all four sides: a lone pixel at (3, 2)
   // gives 3, 2, 3, 2. An all-black bitmap returns w, h, -1, -1.
   std::vector<int> e = {bmp->w, bmp->h, -1, -1};
   // rows must not exceed the height: getpixel gives -1 outside the bitmap, which would count as
   // not black.
   for (int y = 0; y < (rows ? rows : bmp->h); y++)
      for (int x = 0; x < bmp->w; x++)
         if (getpixel(bmp, x, y) != 0) {
            e[0] = std::min(e[0], x);
            e[1] = std::min(e[1], y);
            e[2] = std::max(e[2], x);
            e[3] = std::max(e[3], y);
         }
   return e;
}

double TestFacingVolume(void)
{
   double volume = 0.0;
   for (int i = 0; i < mymodel.numpolys; i++) {
      const Poly &p = mymodel.poly[i];
      const Vertex &a = mymodel.vert[p.vidx[0]];
      // A quad gives the triangles 0 1 2 and 0 2 3; fewer than three corners add nothing.
      for (int k = 1; k + 1 < p.numverts; k++) {
         const Vertex &b = mymodel.vert[p.vidx[k]], &c = mymodel.vert[p.vidx[k + 1]];
         // a . ((b - a) x (b - c)), PolyNormal's cross product: a sixth of the
         // volume of the cone from the origin, positive when it faces away from it.
         double u[3] = {(double)b.x - a.x, (double)b.y - a.y, (double)b.z - a.z};
         double w[3] = {(double)b.x - c.x, (double)b.y - c.y, (double)b.z - c.z};
         double n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
         // Corners (1,0,0), (0,0,1), (0,1,0) give n = (1,1,1) and add 1/6; with the last two
         // swapped they take 1/6 away. Over a closed model the parts outside it cancel, wherever
         // the origin lies.
         volume += (a.x * n[0] + a.y * n[1] + a.z * n[2]) / 6.0;
      }
   }
   return volume;
}

namespace {

// The numbers index LibraryFaces::places at first, and PlaceIds::ids once Find has merged equal
// places.
typedef std::vector<int> Face;   // places in order round

// The faces the library reads, as lists of corner places in the editor's axes.
struct LibraryFaces {
   std::vector<std::vector<double>> places;
   std::vector<Face> faces;
   // The largest coordinate by absolute value, which scales the tolerance.
   double size = 0.0;
};

void WalkNode(const aiScene *s, const aiNode *node, const aiMatrix4x4 &parent, LibraryFaces *out)
{
   // Carries the node's places to the root's axes, and is handed on as the parent of its children.
   // A mesh named by several nodes is added once for each, at its own place.
   aiMatrix4x4 m = parent * node->mTransformation;
   // The determinant of the 3 x 3 part; negative means the transform mirrors.
   double det = (double)m.a1 * ((double)m.b2 * m.c3 - (double)m.b3 * m.c2) -
                (double)m.a2 * ((double)m.b1 * m.c3 - (double)m.b3 * m.c1) +
                (double)m.a3 * ((double)m.b1 * m.c2 - (double)m.b2 * m.c1);
   for (unsigned i = 0; i < node->mNumMeshes; i++) {
      const aiMesh *mesh = s->mMeshes[node->mMeshes[i]];
      for (unsigned f = 0; f < mesh->mNumFaces; f++) {
         const aiFace &face = mesh->mFaces[f];
         Face places;
         for (unsigned k = 0; k < face.mNumIndices; k++) {
            // A mirroring transform turns the faces round with it.
            unsigned c = face.mIndices[det < 0 ? face.mNumIndices - 1 - k : k];
            aiVector3D v = m * mesh->mVertices[c];
            // Negating z mirrors the places while the corner order stays, so a face whose
            // right-handed normal points out in the library's axes counts as positive in
            // TestFacingVolume.
            out->places.push_back({v.x, v.y, -(double)v.z});
            out->size = std::max(out->size, (double)std::max(fabsf(v.x), std::max(fabsf(v.y), fabsf(v.z))));
            places.push_back((int)out->places.size() - 1);
         }
         out->faces.push_back(places);
      }
   }
   for (unsigned i = 0; i < node->mNumChildren; i++)
      WalkNode(s, node->mChildren[i], m, out);
}

// Places within tol of each other as one number each, by a grid of cells of tol.
struct PlaceIds {
   // Set before the first Find and then left alone, since the grid's cells are measured in it; it
   // must be above zero.
   double tol;
   std::vector<std::vector<double>> ids;
   std::multimap<std::vector<long>, int> grid;
   int Find(const std::vector<double> &p, bool add) {
      std::vector<long> cell(3);
      // floor, not a plain cast, keeps cells equal in width across zero: -0.5 belongs to cell -1,
      // not 0.
      for (int c = 0; c < 3; c++)
         cell[c] = (long)floor(p[c] / tol);
      // Looks in the cell and its 26 neighbours, as close places can lie either side of a border:
      // with tol 1, 0.9 is in cell 0 and 1.1 in cell 1. d is read as three base-3 digits, so d = 5
      // means offsets 1, 0, -1.
      for (int d = 0; d < 27; d++) {
         std::vector<long> at = {cell[0] + d % 3 - 1, cell[1] + d / 3 % 3 - 1, cell[2] + d / 9 - 1};
         auto range = grid.equal_range(at);
         for (auto it = range.first; it != range.second; ++it) {
            const std::vector<double> &q = ids[it->second];
            if (fabs(p[0] - q[0]) < tol && fabs(p[1] - q[1]) < tol && fabs(p[2] - q[2]) < tol)
               return it->second;
         }
      }
      // Canonical turns a face holding -1 into an empty one, which the caller does not count.
      if (!add)
         return -1;
      ids.push_back(p);
      grid.insert({cell, (int)ids.size() - 1});
      return (int)ids.size() - 1;
   }
};

// A face by its place numbers, turned to start at the lowest; empty when two corners share a place.
Face Canonical(Face f)
{
   for (size_t i = 0; i < f.size(); i++)
      for (size_t j = i + 1; j < f.size(); j++)
         if (f[i] == f[j] || f[i] < 0)
            return Face();
   // The loops test f[i] only where a later corner exists, so the last one is checked here.
   if (f.empty() || f.back() < 0)
      return Face();
   // Turning keeps the order round: 4 2 7 becomes 2 7 4, while the same face seen from behind, 7 2
   // 4, becomes 2 4 7 and does not match.
   std::rotate(f.begin(), std::min_element(f.begin(), f.end()), f.end());
   return f;
}

}   // namespace

void TestExpectLibraryReading(const std::string &path, double tol)
{
   // Flags of 0 ask for no post-processing, so faces are not split or joined before the
   // comparison.
   const aiScene *s = aiImportFile(path.c_str(), 0);
   ASSERT_TRUE(s && s->mRootNode) << "the library cannot read " << path;
   LibraryFaces lib;
   WalkNode(s, s->mRootNode, aiMatrix4x4(), &lib);
   aiReleaseImport(s);
   PlaceIds ids;
   // With tol 1e-4 and a size of 50, places closer than 0.005 on each axis are one. The 1.0 stands
   // in for a size of zero, which would make Find divide by zero.
   ids.tol = tol * (lib.size > 0.0 ? lib.size : 1.0);
   // Counts, not a plain set, so a face present twice has to be found twice.
   std::map<Face, int> want;
   for (const Face &f : lib.faces) {
      Face places;
      for (int c : f)
         places.push_back(ids.Find(lib.places[c], true));
      Face key = Canonical(places);
      if (!key.empty())
         want[key]++;
   }
   // Every turn that takes axes to axes: a signed permutation of determinant 1.
   int perms[6][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}, {0, 2, 1}, {2, 1, 0}, {1, 0, 2}};
   int best = -1, bestgot = 0;
   std::string bestturn;
   for (int p = 0; p < 6; p++)
      for (int signs = 0; signs < 8; signs++) {
         int sign[3] = {signs & 1 ? -1 : 1, signs & 2 ? -1 : 1, signs & 4 ? -1 : 1};
         // The first three permutations are even and the last three odd, so p below 3 needs an
         // even number of minus signs and the others an odd number. This leaves 24 of the 48
         // combinations: p 0 with signs 3 is a half turn about z and stays, signs 1 is a mirror
         // and goes.
         if ((p < 3 ? 1 : -1) * sign[0] * sign[1] * sign[2] != 1)
            continue;
         std::map<Face, int> got;
         for (int i = 0; i < mymodel.numpolys; i++) {
            const Poly &poly = mymodel.poly[i];
            Face places;
            for (int k = 0; k < poly.numverts; k++) {
               const Vertex &v = mymodel.vert[poly.vidx[k]];
               double xyz[3] = {v.x, v.y, v.z};
               // Only looks places up: adding them would let one turn's places change the numbers
               // the next turn finds.
               places.push_back(ids.Find({sign[0] * xyz[perms[p][0]], sign[1] * xyz[perms[p][1]],
                                          sign[2] * xyz[perms[p][2]]}, false));
            }
            Face key = Canonical(places);
            if (!key.empty())
               got[key]++;
         }
         int same = 0, total = 0;
         for (auto &g : got) {
            auto w = want.find(g.first);
            if (w != want.end())
               same += std::min(g.second, w->second);
            total += g.second;
         }
         // Starting from -1, the first turn is always taken; on a tie, common with symmetrical
         // models, the earlier turn stays.
         if (same > best) {
            best = same;
            bestgot = total;
            bestturn = std::to_string(p) + "/" + std::to_string(signs);
         }
      }
   int wanted = 0;
   for (auto &w : want)
      wanted += w.second;
   // Without this an empty reading would agree with an empty model.
   EXPECT_GT(wanted, 0);
   EXPECT_EQ(best, wanted) << path << ": " << best << " of the library's " << wanted
                           << " faces found, turned and facing alike (turn " << bestturn << ")";
   EXPECT_EQ(bestgot, wanted) << path << ": faces the library does not read";
}

bool TestScreenShows(int sx, int sy, BITMAP *b)
{
   // getpixel returns raw packed values, so b needs the screen's colour depth.
   for (int y = 0; y < b->h; y++)
      for (int x = 0; x < b->w; x++)
         if (getpixel(b, x, y) != getpixel(screen, sx + x, sy + y))
            return false;
   return true;
}

bool TestStatusShows(const char *msg)
{
   // Drawn the way the status line draws it, then compared with the screen.
   BITMAP *b = create_bitmap_ex(16, 600, 12);
   clear_bitmap(b);
   textout_ex(b, font, msg, 2, 2, 0xFFFF, -1);
   // The frame is drawn after the text, so it covers any letter that reaches it.
   rect(b, 0, 0, 599, 11, makecol(0, 128, 255));
   // The strip is 12 rows high, so 588 puts it on the last rows of the 600-row screen.
   bool same = TestScreenShows(0, 588, b);
   destroy_bitmap(b);
   return same;
}

// Each question starts and ends as the library's does: shown with the screen
// and the log up to date, and the keys down at its end have answered it.
static int Ended(int answer)
{
   ModalEnded();
   return answer;
}

static int s_alert(const char *s1, const char *s2, const char *s3, const char *, const char *, int, int)
{
   ModalStarting();
   // A null line is recorded as "", because a std::string cannot be made from a null pointer.
   script->alertsasked.push_back(s1 ? s1 : "");
   script->alerttexts.push_back(std::string(s1 ? s1 : "") + " " + (s2 ? s2 : "") + " " + (s3 ? s3 : ""));
   // With no answer queued, the second button is taken.
   if (script->alerts.empty())
      return Ended(2);
   int a = script->alerts.front();
   script->alerts.erase(script->alerts.begin());
   return Ended(a);
}

// A question of three buttons takes its answer from the same queue; none left is the third, its "Cancel".
static int s_alert3(const char *s1, const char *s2, const char *s3, const char *, const char *, const char *, int, int,
                    int)
{
   ModalStarting();
   script->alertsasked.push_back(s1 ? s1 : "");
   script->alerttexts.push_back(std::string(s1 ? s1 : "") + " " + (s2 ? s2 : "") + " " + (s3 ? s3 : ""));
   if (script->alerts.empty())
      return Ended(3);
   int a = script->alerts.front();
   script->alerts.erase(script->alerts.begin());
   return Ended(a);
}

static int s_popup(DIALOG *d, int focus)
{
   ModalStarting();
   script->dialogsshown.push_back(d);
   script->focuses.push_back(focus);
   // Runs before the queue is looked at, so the callback may also queue the answer to this very
   // dialog.
   if (script->ondialog)
      script->ondialog(d);
   if (script->dialogs.empty())
      return Ended(-1);
   int r = script->dialogs.front();
   script->dialogs.erase(script->dialogs.begin());
   return Ended(r);
}

static int s_file(const char *, char *path, const char *, int size)
{
   ModalStarting();
   if (script->files.empty())
      return Ended(0);
   std::string f = script->files.front();
   script->files.erase(script->files.begin());
   // An empty entry is used up like any other but leaves path untouched.
   if (f.empty())
      return Ended(0);
   // Cuts the name to size - 1 characters and always ends it with a zero.
   snprintf(path, size, "%s", f.c_str());
   return Ended(1);
}

static void s_vsync(void) { script->vsyncs++; }
// Adds up the time asked for without waiting, so tests can check delays without spending them.
static void s_rest(unsigned int ms) { script->rested += ms; }

void TestUseScript(ScriptedUi *s)
{
   // Comes first because its first run copies ui; after the assignments below it would save the
   // scripted functions.
   TestInitAllegro();
   script = s;
   ui.alert = s_alert;
   ui.alert3 = s_alert3;
   ui.popup_dialog = s_popup;
   ui.file_select = s_file;
   ui.vsync = s_vsync;
   ui.rest = s_rest;
}

void TestRestoreUi(void)
{
   // Before the first start saved is still all zeros, and copying it would wipe ui.
   if (started)
      ui = saved;
   script = nullptr;
}
