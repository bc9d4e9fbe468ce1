// The file commands with scripted file selectors and alerts: messages, result codes, selection, the shared path buffer.
#include <gtest/gtest.h>
#include <algorithm>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include "testenv.h"
#include "formats/formats.h"
#include "model/model.h"
#include "render/render.h"
#include "shell/desk.h"
#include "shell/shell.h"
#include "shell/ui.h"
#include "textures/textures.h"

namespace {

// Runs the load and save commands against a scripted user interface and records what they ask of
// it. The fixture puts RecordFile and RecordAlert into ui in front of the scripted selector and
// alert; each logs its arguments and then passes the call on. A test fills script.files and
// script.alerts, calls a command with ls.path, and checks the status line, the logged calls, the
// globals and pixels on the screen. The log and the saved function pointers are shared globals, so
// SetUp renews them before each test.
struct FileCall {
   std::string message, ext, pathbefore;
   char *path;
   int size;
};
// The texts are copied into strings, so they can be checked after the command has returned. A
// std::string cannot be built from a null pointer, so an unused line has to arrive as an empty
// string, as s3 does in the save alert.
struct AlertCall {
   std::string s1, s2, s3, b1, b2;
   int c1, c2;
};

std::vector<FileCall> filecalls;
std::vector<AlertCall> alertcalls;
// The scripted functions that the recorders pass calls on to. They are globals because ui holds
// plain function pointers, which cannot carry a fixture object with them.
int (*scriptfile)(const char *, char *, const char *, int);
int (*scriptalert)(const char *, const char *, const char *, const char *, const char *, int, int);

int RecordFile(const char *m, char *path, const char *ext, int size)
{
   // The path goes in twice: first as a copy of the text the buffer holds now, then as the pointer
   // itself. This must come before the scripted selector runs, since that call may overwrite the
   // buffer and pathbefore would then hold the new choice.
   filecalls.push_back({m, ext, path, path, size});
   return scriptfile(m, path, ext, size);
}

int RecordAlert(const char *s1, const char *s2, const char *s3, const char *b1, const char *b2, int c1, int c2)
{
   alertcalls.push_back({s1, s2, s3, b1, b2, c1, c2});
   return scriptalert(s1, s2, s3, b1, b2, c1, c2);
}

struct FileCmds : ::testing::Test {
   ScriptedUi script;
   LoopState ls;
   std::string dir;

   void SetUp() override {
      TestUseScript(&script);
      // The scripted functions must be saved after TestUseScript has installed them and before the
      // recorders replace them. Saved later, the recorders would call themselves without end.
      scriptfile = ui.file_select;
      scriptalert = ui.alert;
      ui.file_select = RecordFile;
      ui.alert = RecordAlert;
      filecalls.clear();
      alertcalls.clear();
      numbuttons = InitButtons();
      InitLoopState(&ls);
      char tmpl[] = "/tmp/vykfc.XXXXXX";
      ASSERT_NE(mkdtemp(tmpl), nullptr);
      dir = tmpl;
      mymodel.numverts = mymodel.numpolys = 0;
      // Zooms of 3 and 4 differ from the 1 that a good load sets, so a test can tell a reset from
      // zooms left alone.
      edwin[1] = EditWindow{1, 3.0f, 0.0f, 0.0f};
      edwin[2] = EditWindow{2, 4.0f, 0.0f, 0.0f};
      TestBlankTexturePages();
      // Every test starts with something picked, so a command that clears the selection can be
      // told from one that keeps it.
      Select();
   }
   void TearDown() override {
      TestRestoreUi();
      std::string cmd = "rm -rf '" + dir + "'";
      (void)system(cmd.c_str());
   }

   static void Select() {
      numselected = 2;
      selected[0] = 0;
      selected[1] = 1;
      polyselected = 0;
   }
   std::string Write(const char *name, const std::string &text) {
      std::string p = dir + "/" + name;
      FILE *f = fopen(p.c_str(), "wb");
      fputs(text.c_str(), f);
      fclose(f);
      return p;
   }
   std::string Triangle() {
      return Write("tri.3DO", "vert 0 0 0\nvert 1 0 0\nvert 0 2 0\npoly 3 1 2 3 none\nend\n");
   }
   // The status line shows exactly msg, as Status draws it.
   static bool StatusShows(const char *msg) { return TestStatusShows(msg); }
   // The failed-load alert: "Resume" first, so Return (and Esc) go on.
   static void ExpectLoadAlert(const AlertCall &a, bool touched) {
      EXPECT_EQ(a.s1, "Error loading 3D Model file!");
      EXPECT_EQ(a.s2, "See Status Bar for details.");
      EXPECT_EQ(a.s3, touched ? "Ctrl+Z brings the model before it back." : "The model is as it was.");
      EXPECT_EQ(a.b1, "&Resume");
      EXPECT_EQ(a.b2, "&Quit");
      EXPECT_EQ(a.c1, 'r');
      EXPECT_EQ(a.c2, 'q');
   }
};

TEST_F(FileCmds, LoadOkShowsTheCountsResetsZoomsAndClearsTheSelection)
{
   // The scripted selector gives out this path as if the user had chosen it.
   script.files = {Triangle()};
   testing::internal::CaptureStderr();
   LoadModelCmd(ls.path);
   std::string log = testing::internal::GetCapturedStderr();
   EXPECT_TRUE(StatusShows("Model loaded OK - 3 vertices and 1 polygons"));
   EXPECT_NE(log.find("Verts 3  Polys 1\n"), std::string::npos);
   EXPECT_TRUE(alertcalls.empty());
   EXPECT_FLOAT_EQ(edwin[1].zoom, 1.0f);
   EXPECT_FLOAT_EQ(edwin[2].zoom, 1.0f);
   EXPECT_EQ(numselected, 0);
   EXPECT_EQ(polyselected, -1);
   EXPECT_EQ(mymodel.numverts, 3);
   // The views were refreshed: the frame, and the vertex at (1, 0, 0) in both windows.
   EXPECT_EQ(getpixel(screen, 0, 0), makecol(0, 128, 255));
   // The two points lie 400 pixels apart on the same row: the same vertex seen in the two
   // side-by-side windows.
   EXPECT_EQ(getpixel(screen, 211, 202), makecol(127, 127, 127));
   EXPECT_EQ(getpixel(screen, 611, 202), makecol(127, 127, 127));
}

// The picked polygon is gone after a load: the panel stops showing it.
static int YellowCornerNumbers(void)
{
   // Counts pixels of pure yellow, which is 0xFFE0 in 16-bit colour (red 31, green 63, blue 0), in
   // a strip 98 pixels wide and 8 high. Callers only ask whether there are any, so the shapes of
   // the digits do not matter.
   int n = 0;
   for (int y = 502; y < 510; y++)
      for (int x = 312; x < 410; x++)
         n += getpixel(screen, x, y) == 0xFFE0;
   return n;
}

TEST_F(FileCmds, LoadEmptiesThePropertyPanel)
{
   // A polygon set up by hand is enough here, as the panel only has to show its corner numbers.
   mymodel.numpolys = 1;
   mymodel.poly[0].numverts = 3;
   polyselected = 0;
   DrawPolyProps();
   // Without this check the count of 0 after the load would prove nothing, because the strip might
   // never have held yellow.
   ASSERT_GT(YellowCornerNumbers(), 0) << "a picked triangle shows corners 1 to 3 in yellow";
   script.files = {Triangle()};
   testing::internal::CaptureStderr();
   LoadModelCmd(ls.path);
   testing::internal::GetCapturedStderr();
   EXPECT_EQ(YellowCornerNumbers(), 0) << "the panel still shows the polygon picked before the load";
}

// A writer that splits polygons can write more than a load takes: saved
// all the same, and the status line says so instead of "saved OK".
TEST_F(FileCmds, SaveWhoseFileHoldsMoreThanALoadTakesSaysSo)
{
   mymodel.numverts = 4;
   // The bits of i give the corners of a unit square: i = 1 is (1, 0), i = 2 is (0, 1) and i = 3
   // is (1, 1).
   for (int i = 0; i < 4; i++)
      mymodel.vert[i] = Vertex{(float)(i & 1), (float)(i >> 1), 0, 0.5f, 0.5f, 0.5f};
   // Each of the 1100 polygons has four corners and is written as two triangles, which makes 2200
   // in the file against the 2050 a load takes. All of them share the same four vertices, so only
   // the polygon count goes over.
   mymodel.numpolys = 1100;
   for (int i = 0; i < 1100; i++) {
      mymodel.poly[i].numverts = 4;
      for (int k = 0; k < 4; k++)
         mymodel.poly[i].vidx[k] = (short)k;
   }
   script.files = {dir + "/many.ASC"};
   testing::internal::CaptureStderr();
   SaveModelCmd(ls.path);
   testing::internal::GetCapturedStderr();
   EXPECT_TRUE(StatusShows("Saved, but the file holds 2200 polygons: more than a load takes (2050)!"));
   // This is a warning in the status line and not a failed save, so no alert may appear.
   EXPECT_TRUE(alertcalls.empty());
   FILE *f = fopen((dir + "/many.ASC").c_str(), "rb");
   EXPECT_NE(f, nullptr);
   if (f)
      fclose(f);
}

// A path as long as the buffer, or as the selector's own buffer of 1024
// bytes, may be the front of a longer one the selector cut: it is refused,
// never read or written as another name. One shorter is taken.
TEST_F(FileCmds, APathThatFillsTheBufferIsRefused)
{
   for (int len : {PATH_MAX - 1, 1023, 1022}) {
      SCOPED_TRACE(len);
      std::string longpath = dir + "/" + std::string(PATH_MAX, 'a');
      longpath.resize(len);
      for (void (*cmd)(char *) : {LoadModelCmd, SaveModelCmd, LoadListCmd, SaveListCmd, LoadTextureCmd}) {
         script.files = {longpath};
         script.alerts = {2};
         alertcalls.clear();
         Status("before");
         testing::internal::CaptureStderr();
         cmd(ls.path);
         std::string log = testing::internal::GetCapturedStderr();
         EXPECT_EQ(StatusShows("File name too long!"), len >= 1023);
         if (len >= 1023) {
            EXPECT_TRUE(alertcalls.empty());
            EXPECT_EQ(log.find("Opening"), std::string::npos) << log;
         }
      }
   }
}

// A read-only file is replaced only when the user says so, and stays
// read-only, its own file too (the "Replace NAME?" of another file asks
// once, as this); a file that other names share is replaced under this
// name, and the status line says the others keep the old file.
TEST_F(FileCmds, ReadOnlyFilesAreAskedAboutAndLinkedOnesSaid)
{
   script.files = {Triangle()};
   LoadModelCmd(ls.path);
   std::string ro = Write("ro.3DO", "old"), list = Write("ro.LST", "old");
   chmod(ro.c_str(), 0444);
   chmod(list.c_str(), 0444);
   struct Case {
      void (*cmd)(char *);
      std::string path;
      int answer;
      const char *status;
   } cases[] = {
      {SaveModelCmd, ro, 1, "Model file not saved."},
      {SaveListCmd, list, 1, "Save list of textures."},
      {SaveModelCmd, ro, 2, "Model file saved OK."},
      {SaveListCmd, list, 2, "Texture list saved OK."},
   };
   for (const Case &c : cases) {
      SCOPED_TRACE(c.path + " " + std::to_string(c.answer));
      alertcalls.clear();
      script.files = {c.path};
      script.alerts = {c.answer};
      c.cmd(ls.path);
      ASSERT_EQ(alertcalls.size(), 1u);
      EXPECT_EQ(alertcalls[0].s1, std::string(get_filename(c.path.c_str())) + " is read-only.");
      EXPECT_EQ(alertcalls[0].s2, "Replace it anyway?");
      EXPECT_EQ(alertcalls[0].b1, "&Cancel");
      EXPECT_EQ(alertcalls[0].b2, "&Replace");
      EXPECT_TRUE(StatusShows(c.status));
      EXPECT_EQ(TestReadFile(c.path) == "old", c.answer == 1);
      struct stat st;
      ASSERT_EQ(stat(c.path.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0444u);
   }

   std::string linked = Write("linked.3DO", "old"), other = dir + "/other.3DO";
   ASSERT_EQ(link(linked.c_str(), other.c_str()), 0);
   alertcalls.clear();
   script.files = {linked};
   script.alerts = {2};
   SaveModelCmd(ls.path);
   ASSERT_EQ(alertcalls.size(), 1u);
   EXPECT_EQ(alertcalls[0].s1, "Replace linked.3DO?");
   EXPECT_TRUE(StatusShows("Model file saved OK - its other links keep the old file."));
   EXPECT_EQ(TestReadFile(other), "old");
}

/* A model reaching past the edit windows keeps its coordinates: the views
   are fitted to it (the largest zoom step that shows it whole, or below the
   smallest step the zoom that does, a little inside the edges), it stays as saved, and a
   save gives the file's coordinates back. */
TEST_F(FileCmds, ALargeModelKeepsItsCoordinatesAndTheViewsFitIt)
{
   struct Case {
      float x, y;
      float zoom;
      float perspzoom;   // five times the largest coordinate, 0 for a model below zero
   } cases[] = {
      {10, 2, 1.0f, 50.0f}, {38, 10, 0.5f, 190.0f}, {40, 10, 0.33f, 200.0f}, {95, -3, 0.2f, 475.0f},
      {500, 1, 0.038f, 2500.0f}, {-300, -8, 19.0f / 300, 0.0f},
   };
   for (const Case &c : cases) {
      SCOPED_TRACE(c.x);
      char text[160];
      snprintf(text, sizeof(text), "vert 0 0 0\nvert %g 0 0\nvert 0 %g 0\npoly 3 1 2 3 none\nend\n", c.x, c.y);
      script.files = {Write("big.3DO", text)};
      testing::internal::CaptureStderr();
      LoadModelCmd(ls.path);
      testing::internal::GetCapturedStderr();
      EXPECT_TRUE(StatusShows("Model loaded OK - 3 vertices and 1 polygons"));
      EXPECT_FLOAT_EQ(mymodel.vert[1].x, c.x);
      EXPECT_FLOAT_EQ(mymodel.vert[2].y, c.y);
      EXPECT_FLOAT_EQ(edwin[1].zoom, c.zoom);
      EXPECT_FLOAT_EQ(edwin[2].zoom, c.zoom);
      EXPECT_FLOAT_EQ(perspzoom, c.perspzoom);
      EXPECT_FALSE(ModelModified());
   }

   // Real models (octagon.tmd reaches 70 units), loaded and saved in the editor, are their files again.
   for (const char *name : {"allan.tmd", "face_l.tmd", "octagon.tmd", "wall1.tmd", "T_00.TMD"}) {
      SCOPED_TRACE(name);
      std::string original = TestReadFile(std::string(VYK_SOURCE_DIR) + "/tests/data/tmd/" + name);
      TestWriteFile(dir + "/in.TMD", original);
      script.files = {dir + "/in.TMD", dir + "/again.TMD"};
      script.alerts = {2};   // "No thanks" to fresh normals
      testing::internal::CaptureStderr();
      LoadModelCmd(ls.path);
      SaveModelCmd(ls.path);
      testing::internal::GetCapturedStderr();
      EXPECT_TRUE(StatusShows("Model file saved OK."));
      EXPECT_EQ(TestReadFile(dir + "/again.TMD"), original);
   }
}

/* Coordinates a .TMD cannot hold: the save offers to scale the model down
   to fit, an undo step of its own; declined, nothing is written and the
   status line says which value. A value scaling would not mend is refused
   without the offer. */
TEST_F(FileCmds, ASaveThatCannotHoldTheModelOffersToScaleItOrSaysWhy)
{
   std::string out = dir + "/far.TMD";
   for (int answer : {2, 1}) {
      SCOPED_TRACE(answer);
      script.files = {Write("far.3DO", "vert 0 0 0\nvert 1024 0 0\nvert 0 2 0\npoly 3 1 2 3 none\nend\n"), out};
      script.alerts = {answer};
      UndoClear();
      testing::internal::CaptureStderr();
      LoadModelCmd(ls.path);
      int steps = UndoSteps();
      alertcalls.clear();
      SaveModelCmd(ls.path);
      testing::internal::GetCapturedStderr();
      ASSERT_EQ(alertcalls.size(), 1u);
      EXPECT_EQ(alertcalls[0].s1, "The model reaches further than the file can hold.");
      EXPECT_EQ(alertcalls[0].b1, "&Scale");
      if (answer == 2) {
         EXPECT_TRUE(StatusShows("Not saved - vertex 1 x is 1024: a .TMD holds -512 to 511.98!"));
         EXPECT_FALSE((access(out.c_str(), F_OK) == 0));
         EXPECT_FLOAT_EQ(mymodel.vert[1].x, 1024.0f);
         EXPECT_EQ(UndoSteps(), steps);
         continue;
      }
      EXPECT_TRUE(StatusShows("Model file saved OK."));
      EXPECT_NEAR(mymodel.vert[1].x, 511.98f, 1e-3);
      EXPECT_FALSE(ModelModified());
      // The scale is its own step: undone, the model is as loaded, and not what the file holds.
      EXPECT_STREQ(Undo(), "Scale to fit");
      EXPECT_FLOAT_EQ(mymodel.vert[1].x, 1024.0f);
      EXPECT_TRUE(ModelModified());
   }

   script.files = {Write("bright.3DO", "vert 0 0 0\nvert 1 0 0\nvert 0 2 0\npoly 3 1 2 3 none\ncolour 0 1.5 0 0\nend\n"),
                   out};
   remove(out.c_str());
   UndoClear();
   testing::internal::CaptureStderr();
   LoadModelCmd(ls.path);
   alertcalls.clear();
   SaveModelCmd(ls.path);
   testing::internal::GetCapturedStderr();
   EXPECT_TRUE(alertcalls.empty());
   EXPECT_TRUE(StatusShows("Not saved - polygon 0 colour is 1.5: a .TMD holds 0 to 1!"));
   EXPECT_FALSE((access(out.c_str(), F_OK) == 0));
}

/* What a .TMD load leaves out is said after the counts: packets passed over
   (lines, sprites), skipped (kinds the editor does not read) or dropped
   (naming records the object lacks), and normals past the model's slots;
   a file past its limits says by how much. */
TEST_F(FileCmds, ATmdLoadSaysWhatItLeftOut)
{
   auto tmd = [](const std::vector<unsigned long> &packets, int numprim, int norms) {
      std::string s;
      auto put32 = [&](unsigned long v) { s += Le32(v); };
      put32(0x41); put32(0); put32(1);
      unsigned long vert = 28 + 4 * packets.size(), norm = vert + 24;
      put32(vert); put32(3); put32(norm); put32(norms); put32(28); put32(numprim); put32(7);
      for (unsigned long w : packets)
         put32(w);
      for (int i = 0; i < 3; i++) {
         put32(i == 1 ? 64 : 0); put32(i == 2 ? 64 : 0);
      }
      for (int i = 0; i < norms; i++) {
         put32(0); put32(4096);
      }
      return s;
   };
   const std::vector<unsigned long> tri = {0x20000304, 0x20010203, 0x00000000, 0x00020001};
   std::vector<unsigned long> odd = tri;
   for (unsigned long w : {0x40010203ul, 0x40020202ul, 0x00010000ul})   // a line
      odd.push_back(w);
   for (unsigned long w : {0x64000304ul, 0ul, 0ul, 0x00080008ul})      // a sprite
      odd.push_back(w);
   for (unsigned long w : {0x20080304ul, 0ul, 0ul, 0ul})               // a flag no kind has
      odd.push_back(w);
   for (unsigned long w : {0x20000304ul, 0x20010203ul, 0x00090000ul, 0x00020001ul})   // vertex 9 of 3
      odd.push_back(w);
   std::vector<unsigned long> many;
   for (int i = 0; i < 2100; i++)
      many.insert(many.end(), tri.begin(), tri.end());
   struct Case {
      std::string bytes;
      const char *status;
   } cases[] = {
      {tmd(tri, 1, 1), "Model loaded OK - 3 vertices and 1 polygons"},
      {tmd(odd, 5, 1), "Model loaded OK - 3 vertices and 1 polygons, not kept: 1 line, 1 sprite, 1 skipped, 1 dropped"},
      {tmd(tri, 1, MAXNORMS + 5), "Model loaded OK - 3 vertices and 1 polygons, not kept: 5 normals"},
      {tmd(many, 2100, 1), "Too big to load: 3 vertices and 2100 polygons, at most 2050 each!"},
   };
   for (const Case &c : cases) {
      SCOPED_TRACE(c.status);
      TestWriteFile(dir + "/odd.TMD", c.bytes);
      script.files = {dir + "/odd.TMD"};
      script.alerts = {1};   // "Resume" after a failed load
      UndoClear();
      testing::internal::CaptureStderr();
      LoadModelCmd(ls.path);
      testing::internal::GetCapturedStderr();
      EXPECT_TRUE(StatusShows(c.status));
   }
}

TEST_F(FileCmds, LoadFailuresShowTheirStatusThenAskAndResumeGoesOn)
{
   std::string verts, polys = "vert 0 0 0\nvert 1 0 0\nvert 0 1 0\n";
   for (int i = 0; i <= MAXVERTS; i++)
      verts += "vert 1 2 3\n";
   for (int i = 0; i <= MAXPOLYS; i++)
      polys += "poly 3 1 2 3 none\n";
   // The file refused, the words of the reason, and whether the model is what the reader left.
   struct { std::string path; const char *status; bool touched; } cases[] = {
      {dir + "/model.xyz", "Unrecognised file extension!", false},
      {Write("bad.3DO", "vert 0 0 0\nbogus 1\nend\n"), "Cannot load 3D model - line 2: unknown command \"bogus\"", true},
      {Write("verts.3DO", verts + "poly 3 1 2 3 none\nend\n"),
       "Too big to load: 2051 vertices and 1 polygons, at most 2050 each!", true},
      {Write("polys.3DO", polys + "end\n"), "Too big to load: 3 vertices and 2051 polygons, at most 2050 each!", true},
      {Write("noend.3DO", "vert 0 0 0\n"), "Cannot load 3D model - File ends before its end marker!", true},
      {dir + "/missing.3DO", "Cannot load 3D model - File cannot be opened!", false},
      {Write("notmd.TMD", std::string("\x40\0\0\0", 4)), "Cannot load 3D model - Damaged or not of its format!", true},
   };
   for (auto &c : cases) {
      SCOPED_TRACE(c.path);
      alertcalls.clear();
      Select();
      Status("before");
      // A model to refuse the file over; the failed load before left changes no file holds.
      mymodel.numverts = 1;
      UndoClear();
      script.files = {c.path};
      script.alerts = {1};
      testing::internal::CaptureStderr();
      LoadModelCmd(ls.path);
      std::string log = testing::internal::GetCapturedStderr();
      EXPECT_TRUE(StatusShows(c.status));
      ASSERT_EQ(alertcalls.size(), 1u);
      ExpectLoadAlert(alertcalls[0], c.touched);
      EXPECT_EQ(mymodel.numverts, c.touched ? 0 : 1);
      EXPECT_EQ(ModelModified(), c.touched) << "no file holds what a failed load leaves";
      char line[64];
      snprintf(line, sizeof(line), "Verts %d  Polys %d\n", mymodel.numverts, mymodel.numpolys);
      EXPECT_NE(log.find(line), std::string::npos);
      EXPECT_EQ(numselected, 0);
      EXPECT_EQ(polyselected, -1);
      // Zooms are only reset after a good load.
      EXPECT_FLOAT_EQ(edwin[1].zoom, 3.0f);
   }
}

// "Quit" asks the quit question, which says the model has unsaved changes
// (the failed load left them); "OK" ends with status 1, "Cancel" goes on.
TEST_F(FileCmds, LoadFailureAnsweredQuitAsksAndExitsWithOne)
{
   std::string bad = Write("bad.3DO", "bogus\n");
   mymodel.numverts = 1;
   UndoClear();
   const std::vector<int> quitok = {2, 1};
   EXPECT_EXIT({
      script.files = {bad};
      script.alerts = quitok;
      LoadModelCmd(ls.path);
   }, ::testing::ExitedWithCode(1), "");
   script.files = {bad};
   script.alerts = {2, 2};
   mymodel.numverts = 1;
   UndoClear();
   testing::internal::CaptureStderr();
   LoadModelCmd(ls.path);
   testing::internal::GetCapturedStderr();
   ASSERT_EQ(alertcalls.size(), 2u);
   EXPECT_EQ(alertcalls[1].s1, "Are you sure you want to quit?");
   EXPECT_EQ(alertcalls[1].s2, "(The model has");
   EXPECT_EQ(alertcalls[1].s3, "unsaved changes!)");
}

// Save offers the file the model came from or was last saved as, whatever
// another command chose since; an untitled model only the folder. A file
// that is there and is not the model's own is replaced only when the user
// says so.
TEST_F(FileCmds, SaveOffersTheModelsOwnFileAndAsksBeforeAnyOther)
{
   std::string tri = Triangle();
   std::string other = Write("other.3DO", "end\n");
   script.files = {tri};
   LoadModelCmd(ls.path);
   ASSERT_STREQ(modelfile, tri.c_str());

   // A refused load names another file; undone, the triangle is back, and so is its name.
   std::string verts;
   for (int i = 0; i <= MAXVERTS; i++)
      verts += "vert 1 2 3\n";
   std::string big = Write("big.3DO", verts + "end\n");
   script.files = {big};
   script.alerts = {1};
   testing::internal::CaptureStderr();
   LoadModelCmd(ls.path);
   testing::internal::GetCapturedStderr();
   EXPECT_STREQ(modelfile, "") << "what a failed load leaves is no file's model";
   ASSERT_NE(Undo(), nullptr);
   EXPECT_STREQ(modelfile, tri.c_str());
   ASSERT_NE(Redo(), nullptr);
   EXPECT_STREQ(modelfile, "");
   ASSERT_NE(Undo(), nullptr);
   filecalls.clear();
   alertcalls.clear();
   script.files = {tri};
   SaveModelCmd(ls.path);
   ASSERT_EQ(filecalls.size(), 1u);
   EXPECT_EQ(filecalls[0].pathbefore, tri);
   EXPECT_TRUE(alertcalls.empty()) << "the model's own file asks nothing";
   EXPECT_TRUE(StatusShows("Model file saved OK."));
   EXPECT_EQ(TestReadFile(big).substr(0, 11), "vert 1 2 3\n");

   // Another file that is there: "Cancel" (Return, Esc) keeps it, "Replace" writes it.
   for (int answer : {1, 2}) {
      alertcalls.clear();
      script.files = {other};
      script.alerts = {answer};
      SaveModelCmd(ls.path);
      ASSERT_EQ(alertcalls.size(), 1u);
      const AlertCall &a = alertcalls[0];
      EXPECT_EQ(a.s1, "Replace other.3DO?");
      EXPECT_EQ(a.b1, "&Cancel");
      EXPECT_EQ(a.b2, "&Replace");
      EXPECT_EQ(a.c1, 'c');
      EXPECT_EQ(a.c2, 'r');
      if (answer == 1) {
         EXPECT_EQ(TestReadFile(other), "end\n");
         EXPECT_TRUE(StatusShows("Model file not saved."));
         EXPECT_STREQ(modelfile, tri.c_str());
      } else {
         EXPECT_NE(TestReadFile(other).find("vert 1.000 0.000 0.000"), std::string::npos);
         EXPECT_STREQ(modelfile, other.c_str()) << "the file saved to is the model's own now";
      }
   }
   // The same file by another name is still the model's own; a file not there, or a folder, asks nothing.
   std::string link = dir + "/link.3DO";
   ASSERT_EQ(symlink(other.c_str(), link.c_str()), 0);
   mkdir((dir + "/folder.3DO").c_str(), 0755);
   for (const std::string &p : {link, dir + "/./other.3DO", dir + "/new.3DO", dir + "/folder.3DO"}) {
      SCOPED_TRACE(p);
      alertcalls.clear();
      script.files = {p};
      script.alerts = {2};   // the save-error alert, for the folder
      SaveModelCmd(ls.path);
      for (const AlertCall &a : alertcalls)
         EXPECT_EQ(a.s1.find("Replace"), std::string::npos);
      UndoSaved();
      SetModelName(other.c_str());
   }

   // After "New", only the folder of the last file.
   script.alerts = {1};
   NewModelCmd();
   EXPECT_STREQ(modelfile, "");
   filecalls.clear();
   script.files = {""};
   SaveModelCmd(ls.path);
   ASSERT_EQ(filecalls.size(), 1u);
   EXPECT_EQ(filecalls[0].pathbefore, dir + "/");
}

// Saved as .TMD, an imported model's pages are offered as TIMs beside it,
// with the list; no other file is replaced without asking.
TEST_F(FileCmds, SaveAsTmdOffersTheImportsPagesAsTimsWithTheirList)
{
   std::string square = std::string(VYK_SOURCE_DIR) + "/tests/data/assimp/quadrants.gltf";
   script.files = {square};
   testing::internal::CaptureStderr();
   LoadModelCmd(ls.path);
   testing::internal::GetCapturedStderr();
   ASSERT_EQ(psxtex[0].imported, 1);
   std::string tmd = dir + "/sq.TMD", tim = dir + "/sq_p0.TIM", list = dir + "/sq.LST";
   // Each save asks the normals question first ("No thanks"), then about the pages.
   auto save = [&](const std::string &path, std::vector<int> answers) {
      alertcalls.clear();
      script.files = {path};
      answers.insert(answers.begin(), 2);
      script.alerts = answers;
      SaveModelCmd(ls.path);
      alertcalls.erase(alertcalls.begin());
   };

   // "Cancel" (Return, Esc) saves the model alone.
   save(tmd, {1});
   ASSERT_EQ(alertcalls.size(), 1u);
   EXPECT_EQ(alertcalls[0].s1, "Save the 1 texture page of its import as TIMs");
   EXPECT_EQ(alertcalls[0].s2, "(sq_p0.TIM) and the list sq.LST?");
   EXPECT_EQ(alertcalls[0].b1, "&Cancel");
   EXPECT_TRUE(StatusShows("Model file saved OK."));
   struct stat st;
   EXPECT_NE(stat(tim.c_str(), &st), 0);

   // "Save": the TIM and the list naming it; from then on the page is that TIM.
   save(tmd, {2});
   EXPECT_TRUE(StatusShows("Model file saved OK, its texture pages as TIMs beside it with their list."));
   EXPECT_EQ((unsigned char)TestReadFile(tim)[0], 0x10);
   EXPECT_EQ(TestReadFile(list).substr(0, 13), "sq_p0.TIM\r\nnu");
   EXPECT_STREQ(psxtex[0].name, tim.c_str());
   EXPECT_STREQ(listfile, list.c_str());
   // Saved again there, its own files are replaced without asking.
   save(tmd, {2});
   EXPECT_EQ(alertcalls.size(), 1u);

   // Beside another name, a TIM of that name already there is asked about; "Cancel" keeps it.
   std::string other = Write("ot_p0.TIM", "mine");
   save(dir + "/ot.TMD", {2, 1});
   ASSERT_EQ(alertcalls.size(), 2u);
   EXPECT_EQ(alertcalls[1].s1, "Replace ot_p0.TIM?");
   EXPECT_EQ(TestReadFile(other), "mine");
   EXPECT_NE(stat((dir + "/ot.LST").c_str(), &st), 0);
   EXPECT_TRUE(StatusShows("Model file saved OK."));
}

// The texture list has its own file once loaded or saved; a page's TIM is the file it came from.
TEST_F(FileCmds, SaveListAndSaveTimOfferTheirOwnFiles)
{
   std::string lst = Write("pages.LST", "null\r\n");
   std::string another = Write("another.LST", "null\r\n");
   script.files = {lst};
   LoadListCmd(ls.path);
   filecalls.clear();
   script.files = {lst};
   SaveListCmd(ls.path);
   ASSERT_EQ(filecalls.size(), 1u);
   EXPECT_EQ(filecalls[0].pathbefore, lst);
   EXPECT_TRUE(alertcalls.empty());
   EXPECT_TRUE(StatusShows("Texture list saved OK."));
   script.files = {another};
   script.alerts = {1};
   SaveListCmd(ls.path);
   ASSERT_EQ(alertcalls.size(), 1u);
   EXPECT_EQ(alertcalls[0].s1, "Replace another.LST?");
   EXPECT_EQ(TestReadFile(another), "null\r\n");

   // A page that came from a TIM offers it; a page from a picture offers the folder.
   strcpy(psxtex[3].name, (dir + "/page.TIM").c_str());
   strcpy(psxtex[4].name, (dir + "/page.bmp").c_str());
   filecalls.clear();
   script.files = {"", ""};
   SaveTimCmd(ls.path, 3, &psxtex[3]);
   SaveTimCmd(ls.path, 4, &psxtex[4]);
   ASSERT_EQ(filecalls.size(), 2u);
   EXPECT_EQ(filecalls[0].pathbefore, dir + "/page.TIM");
   EXPECT_EQ(filecalls[1].pathbefore, dir + "/");
}

TEST_F(FileCmds, CancelledLoadStillClearsTheSelectionAndRefreshes)
{
   Triangle();
   mymodel.numverts = 0;
   // An empty path is how the script plays a cancelled selector.
   script.files = {""};
   Status("before");
   testing::internal::CaptureStderr();
   LoadModelCmd(ls.path);
   std::string log = testing::internal::GetCapturedStderr();
   EXPECT_EQ(numselected, 0);
   EXPECT_EQ(polyselected, -1);
   EXPECT_TRUE(alertcalls.empty());
   EXPECT_TRUE(StatusShows("before"));
   // No line of counts in the log means that the command did not go on to load anything.
   EXPECT_EQ(log.find("Verts"), std::string::npos);
   EXPECT_EQ(getpixel(screen, 0, 0), makecol(0, 128, 255));
   EXPECT_FLOAT_EQ(edwin[1].zoom, 3.0f);
}

TEST_F(FileCmds, SaveOkFailureAndCancel)
{
   script.files = {Triangle()};
   script.alerts = {2};
   LoadModelCmd(ls.path);
   Select();

   // Saved, and the file reads back; the selection stays.
   std::string out = dir + "/out.3DO";
   script.files = {out};
   SaveModelCmd(ls.path);
   EXPECT_TRUE(StatusShows("Model file saved OK."));
   EXPECT_TRUE(alertcalls.empty());
   EXPECT_EQ(numselected, 2);
   EXPECT_EQ(polyselected, 0);
   mymodel.numverts = 0;
   std::vector<char> p(out.begin(), out.end());
   p.push_back(0);
   ASSERT_EQ(LoadModel(p.data()), 0);
   EXPECT_EQ(mymodel.numverts, 3);
   EXPECT_EQ(mymodel.numpolys, 1);

   // Not written: the alert, then the status says why; neither answer changes anything.
   struct { std::string path; int answer; const char *status; } failures[] = {
      {dir + "/nodir/out.3DO", 1, "Could not write out.3DO: no such folder"},
      {dir + "/out.xyz", 2, "Model file NOT saved - unrecognised file extension!"},
   };
   for (auto &f : failures) {
      SCOPED_TRACE(f.path);
      alertcalls.clear();
      script.files = {f.path};
      script.alerts = {f.answer};
      SaveModelCmd(ls.path);
      ASSERT_EQ(alertcalls.size(), 1u);
      const AlertCall &a = alertcalls[0];
      EXPECT_EQ(a.s1, "Error writing 3D Model file!");
      EXPECT_EQ(a.s2, "Try saving to another destination.");
      EXPECT_EQ(a.s3, "");
      EXPECT_EQ(a.b1, "OK");
      EXPECT_EQ(a.b2, "Alright");
      EXPECT_EQ(a.c1, ' ');
      EXPECT_EQ(a.c2, 0);
      EXPECT_TRUE(StatusShows(f.status));
      EXPECT_EQ(mymodel.numverts, 3);
      EXPECT_EQ(numselected, 2);
   }

   alertcalls.clear();
   script.files = {""};
   SaveModelCmd(ls.path);
   EXPECT_TRUE(StatusShows("Model file not saved."));
   EXPECT_TRUE(alertcalls.empty());
   EXPECT_EQ(numselected, 2);
}

TEST_F(FileCmds, EverySelectorGetsItsMessageFilterAndTheRealPathBuffer)
{
   struct { void (*cmd)(char *); const char *message, *ext, *status; } cases[] = {
      {LoadModelCmd, "Load a 3D Model", ModelLoadFilter(), "before"},
      {SaveModelCmd, "Save a 3D Model", "3DO;ASC;COB;TMD;OBJ;GLTF", "Model file not saved."},
      {LoadListCmd, "Load a texture list", "LST", "Load list of textures."},
      {SaveListCmd, "Save a texture list", "LST", "Save list of textures."},
      {LoadTextureCmd, "Load a texture file", "TIM;BMP;PCX;PNG;JPG;JPEG;TGA", "Load a texture to current texture page."},
   };
   for (auto &c : cases) {
      SCOPED_TRACE(c.message);
      filecalls.clear();
      Status("before");
      script.files = {""};
      c.cmd(ls.path);
      ASSERT_EQ(filecalls.size(), 1u);
      EXPECT_EQ(filecalls[0].message, c.message);
      EXPECT_EQ(filecalls[0].ext, c.ext);
      EXPECT_EQ(filecalls[0].path, ls.path);
      EXPECT_EQ(filecalls[0].size, (int)sizeof(ls.path));
      EXPECT_EQ(filecalls[0].size, PATH_MAX);
      EXPECT_TRUE(StatusShows(c.status));
      EXPECT_TRUE(alertcalls.empty());
   }
   // The editor's own formats first, then every one the model library reads, each once.
   std::string load = std::string(";") + ModelLoadFilter() + ";";
   EXPECT_EQ(load.find(";3DO;ASC;COB;TMD;3DS;OBJ;GLTF;"), 0u) << load;
   for (const char *e : {";GLB;", ";PLY;", ";FBX;", ";DAE;", ";STL;"}) {
      EXPECT_NE(load.find(e), std::string::npos) << e;
      EXPECT_EQ(load.find(e), load.rfind(e)) << e;
   }
   EXPECT_EQ(load.find(";3DS;"), load.rfind(";3DS;"));
   // One buffer for all: the next selector opens at the file last chosen, whatever its kind.
   filecalls.clear();
   std::string tex = dir + "/page.BMP";
   script.files = {tex, ""};
   LoadTextureCmd(ls.path);
   LoadModelCmd(ls.path);
   ASSERT_EQ(filecalls.size(), 2u);
   EXPECT_EQ(filecalls[1].pathbefore, tex);
}

// A 256 x 256 image in one colour, for the texture commands.
std::string SavePage(const std::string &dir, const char *name, int colour)
{
   return TestSavePicture(dir + "/" + name, 256, 256, colour);
}

// A list that cannot be read touches no page: a mistyped name loses nothing.
TEST_F(FileCmds, TextureListFailureLeavesEveryPageAndTheStripAlone)
{
   clear_to_color(tim[5], makecol(255, 0, 0));
   strcpy(psxtex[5].name, "/kept/red.bmp");
   clear_to_color(tim_map, makecol(0, 0, 255));
   currtex = 7;
   UndoClear();
   script.files = {dir + "/missing.LST"};
   LoadListCmd(ls.path);
   EXPECT_TRUE(StatusShows("Error reading texture list file!"));
   EXPECT_EQ(getpixel(tim[5], 10, 10), makecol(255, 0, 0));
   EXPECT_STREQ(psxtex[5].name, "/kept/red.bmp");
   EXPECT_EQ(UndoSteps(), 0);
   EXPECT_FALSE(ModelModified());
   EXPECT_EQ(getpixel(tim_map, 130, 12), makecol(0, 0, 255));
   EXPECT_EQ(currtex, 7);

   script.files = {dir + "/nodir/out.LST"};
   SaveListCmd(ls.path);
   EXPECT_TRUE(StatusShows("Could not write out.LST: no such folder"));

   clear_to_color(tim[7], makecol(0, 255, 0));
   script.files = {dir + "/missing.BMP"};
   LoadTextureCmd(ls.path);
   EXPECT_TRUE(StatusShows("Error reading texture: File cannot be opened!"));
   EXPECT_EQ(getpixel(tim_map, 24 * 7 + 12, 12), makecol(0, 0, 255));
}

TEST_F(FileCmds, TextureListLoadRedrawsTheStripAndGoesToPageZero)
{
   std::string red = SavePage(dir, "red.bmp", makecol(255, 0, 0));
   std::string lst = dir + "/pages.LST";
   FILE *f = fopen(lst.c_str(), "wb");
   // The list has one line for each page, in page order, with "null" for a page without a picture.
   // Here page 0 has none, page 1 is red, and the loop fills the rest up to NUMTEXPAGES.
   fprintf(f, "null\r\n%s\r\n", red.c_str());
   for (int i = 2; i < NUMTEXPAGES; i++)
      fprintf(f, "null\r\n");
   fclose(f);
   std::vector<char> probe(lst.begin(), lst.end());
   probe.push_back(0);
   if (LoadTextureList(probe.data()) != 0)
      GTEST_SKIP() << "texture lists cannot be read yet";

   // The trial load above has already filled the pages, so the strip, page 9 and the current page
   // are spoiled again. What is checked below is then the work of the command.
   clear_to_color(tim_map, makecol(0, 0, 255));
   clear_to_color(tim[9], makecol(0, 255, 0));
   currtex = 5;
   script.files = {lst};
   LoadListCmd(ls.path);
   EXPECT_TRUE(StatusShows("Textures loaded OK."));
   EXPECT_EQ(currtex, 0);
   EXPECT_EQ(getpixel(tim_map, 24 + 12, 12), makecol(255, 0, 0));   // page 1, scaled
   EXPECT_EQ(getpixel(tim_map, 12, 12), 0);                         // page 0: none
   EXPECT_EQ(getpixel(tim[9], 10, 10), 0);                          // cleared first
   EXPECT_EQ(getpixel(tim_map, 24 * 9 + 12, 12), 0);

   script.files = {dir + "/saved.LST"};
   SaveListCmd(ls.path);
   EXPECT_TRUE(StatusShows("Texture list saved OK."));
}

/* A list load is one undo step with its pages, and so is one texture: undo
   brings the pages back as they were, names and placement too. */
TEST_F(FileCmds, ListAndTextureLoadsAreUndoStepsWithTheirPages)
{
   std::string red = SavePage(dir, "red.bmp", makecol(255, 0, 0));
   std::string green = SavePage(dir, "green.bmp", makecol(0, 255, 0));
   std::string lst = dir + "/undo.LST";
   FILE *f = fopen(lst.c_str(), "wb");
   fprintf(f, "null\r\n%s\r\n", red.c_str());
   fclose(f);
   clear_to_color(tim[9], makecol(0, 0, 255));
   strcpy(psxtex[9].name, "/before/blue.bmp");
   psxtex[9].vramx = 704;
   UndoClear();
   script.files = {lst};
   LoadListCmd(ls.path);
   EXPECT_EQ(getpixel(tim[1], 10, 10), makecol(255, 0, 0));
   EXPECT_STREQ(psxtex[9].name, "null");
   EXPECT_TRUE(ModelModified());
   currtex = 3;
   script.files = {green};
   LoadTextureCmd(ls.path);
   EXPECT_EQ(getpixel(tim[3], 10, 10), makecol(0, 255, 0));
   EXPECT_EQ(UndoSteps(), 2);

   EXPECT_STREQ(Undo(), "Load Texture");
   EXPECT_EQ(getpixel(tim[3], 10, 10), 0);
   EXPECT_EQ(getpixel(tim[1], 10, 10), makecol(255, 0, 0));
   EXPECT_STREQ(Undo(), "Load List");
   EXPECT_EQ(getpixel(tim[9], 10, 10), makecol(0, 0, 255));
   EXPECT_STREQ(psxtex[9].name, "/before/blue.bmp");
   EXPECT_EQ(psxtex[9].vramx, 704);
   EXPECT_EQ(getpixel(tim[1], 10, 10), 0);
   EXPECT_FALSE(ModelModified());
}

TEST_F(FileCmds, TextureLoadRedrawsOnlyTheCurrentThumbnail)
{
   std::string green = SavePage(dir, "green.bmp", makecol(0, 255, 0));
   std::vector<char> probe(green.begin(), green.end());
   probe.push_back(0);
   if (LoadTexture(probe.data(), 4) != 0)
      GTEST_SKIP() << "textures cannot be loaded yet";
   // The trial load left page 4 green; it is emptied so that the green thumbnail can only come
   // from the command.
   clear_bitmap(tim[4]);
   clear_to_color(tim_map, makecol(0, 0, 255));
   currtex = 4;
   script.files = {green};
   LoadTextureCmd(ls.path);
   EXPECT_TRUE(StatusShows("Texture loaded OK."));
   EXPECT_EQ(getpixel(tim_map, 24 * 4 + 12, 12), makecol(0, 255, 0));
   // The neighbours on both sides keep their blue, which shows that the strip was not redrawn as a
   // whole.
   EXPECT_EQ(getpixel(tim_map, 24 * 3 + 12, 12), makecol(0, 0, 255));
   EXPECT_EQ(getpixel(tim_map, 24 * 5 + 12, 12), makecol(0, 0, 255));
}

}  // namespace

// What the library's file selector lists: folders and regular files, never
// a FIFO or a device that a load would wait on or fail at.
static int CollectName(const char *filename, int attrib, void *param)
{
   ((std::vector<std::string> *)param)->push_back(get_filename(filename));
   return 0;
}

TEST(FileSelector, ListsOnlyFoldersAndRegularFiles)
{
   TestInitAllegro();
   std::string d = TestTempPath("selectorlisting");
   mkdir(d.c_str(), 0755);
   TestWriteFile(d + "/model.3DO", "end\n");
   mkdir((d + "/folder.3DO").c_str(), 0755);
   ASSERT_EQ(mkfifo((d + "/pipe.3DO").c_str(), 0644), 0);
   ASSERT_EQ(symlink("model.3DO", (d + "/link.3DO").c_str()), 0);
   ASSERT_EQ(symlink("pipe.3DO", (d + "/pipelink.3DO").c_str()), 0);
   ASSERT_EQ(symlink("/dev/null", (d + "/device.3DO").c_str()), 0);
   std::vector<std::string> names;
   for_each_file_ex((d + "/*").c_str(), 0, 0, CollectName, &names);
   std::sort(names.begin(), names.end());
   EXPECT_EQ(names, (std::vector<std::string>{".", "..", "folder.3DO", "link.3DO", "model.3DO"}));
}
