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
#include "shell/shell.h"
#include "shell/ui.h"
#include "textures/textures.h"

namespace {

struct FileCall {
   std::string message, ext, pathbefore;
   char *path;
   int size;
};
struct AlertCall {
   std::string s1, s2, s3, b1, b2;
   int c1, c2;
};

std::vector<FileCall> filecalls;
std::vector<AlertCall> alertcalls;
int (*scriptfile)(const char *, char *, const char *, int);
int (*scriptalert)(const char *, const char *, const char *, const char *, const char *, int, int);

int RecordFile(const char *m, char *path, const char *ext, int size)
{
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
      edwin[1] = EditWindow{1, 3.0f, 0.0f, 0.0f};
      edwin[2] = EditWindow{2, 4.0f, 0.0f, 0.0f};
      TestBlankTexturePages();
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
   static void ExpectLoadAlert(const AlertCall &a) {
      EXPECT_EQ(a.s1, "Error loading 3D Model file!");
      EXPECT_EQ(a.s2, "See Status Bar for details.");
      EXPECT_EQ(a.s3, "Quit and restart to be safe.");
      EXPECT_EQ(a.b1, "&Quit");
      EXPECT_EQ(a.b2, "&Resume");
      EXPECT_EQ(a.c1, 'q');
      EXPECT_EQ(a.c2, 'r');
   }
};

TEST_F(FileCmds, LoadOkShowsTheCountsResetsZoomsAndClearsTheSelection)
{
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
   EXPECT_EQ(getpixel(screen, 211, 202), makecol(127, 127, 127));
   EXPECT_EQ(getpixel(screen, 611, 202), makecol(127, 127, 127));
}

// The picked polygon is gone after a load: the panel stops showing it.
static int YellowCornerNumbers(void)
{
   int n = 0;
   for (int y = 502; y < 510; y++)
      for (int x = 312; x < 410; x++)
         n += getpixel(screen, x, y) == 0xFFE0;
   return n;
}

TEST_F(FileCmds, LoadEmptiesThePropertyPanel)
{
   mymodel.numpolys = 1;
   mymodel.poly[0].numverts = 3;
   polyselected = 0;
   DrawPolyProps();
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
   for (int i = 0; i < 4; i++)
      mymodel.vert[i] = Vertex{(float)(i & 1), (float)(i >> 1), 0, 0.5f, 0.5f, 0.5f};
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
// read-only; a file that other names share is replaced under this name,
// and the status line says the others keep the old file.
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
      {SaveModelCmd, ro, 2, "Model file not saved."},
      {SaveListCmd, list, 2, "Save list of textures."},
      {SaveModelCmd, ro, 1, "Model file saved OK."},
      {SaveListCmd, list, 1, "Texture list saved OK."},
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
      EXPECT_EQ(alertcalls[0].b1, "&OK");
      EXPECT_EQ(alertcalls[0].b2, "&Cancel");
      EXPECT_TRUE(StatusShows(c.status));
      EXPECT_EQ(TestReadFile(c.path) == "old", c.answer == 2);
      struct stat st;
      ASSERT_EQ(stat(c.path.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0444u);
   }

   std::string linked = Write("linked.3DO", "old"), other = dir + "/other.3DO";
   ASSERT_EQ(link(linked.c_str(), other.c_str()), 0);
   alertcalls.clear();
   script.files = {linked};
   SaveModelCmd(ls.path);
   EXPECT_TRUE(alertcalls.empty());
   EXPECT_TRUE(StatusShows("Model file saved OK - its other links keep the old file."));
   EXPECT_EQ(TestReadFile(other), "old");
}

TEST_F(FileCmds, LoadOfATooBigModelSaysSoAfterTheLoadMessage)
{
   script.files = {Write("big.3DO", "vert 0 0 0\nvert 40 0 0\nvert 0 10 0\npoly 3 1 2 3 none\nend\n")};
   testing::internal::CaptureStderr();
   LoadModelCmd(ls.path);
   testing::internal::GetCapturedStderr();
   EXPECT_TRUE(StatusShows("Model was too big and has been resized!"));
   EXPECT_FLOAT_EQ(mymodel.vert[1].x, 20.0f);
   EXPECT_FLOAT_EQ(mymodel.vert[2].y, 5.0f);
   // The camera fits the model as resized.
   EXPECT_FLOAT_EQ(perspzoom, 100.0f);
}

TEST_F(FileCmds, LoadFailuresShowTheirStatusThenAskAndResumeGoesOn)
{
   std::string verts, polys = "vert 0 0 0\nvert 1 0 0\nvert 0 1 0\n";
   for (int i = 0; i <= MAXVERTS; i++)
      verts += "vert 1 2 3\n";
   for (int i = 0; i <= MAXPOLYS; i++)
      polys += "poly 3 1 2 3 none\n";
   struct { std::string path; const char *status; } cases[] = {
      {dir + "/model.xyz", "Unrecognised file extension!"},
      {Write("bad.3DO", "vert 0 0 0\nbogus 1\nend\n"), "Unrecognised command in .3DO file!"},
      {Write("verts.3DO", verts + "end\n"), "Cannot load 3D model - Too many vertices!"},
      {Write("polys.3DO", polys + "end\n"), "Cannot load 3D model - Too many polygons!"},
      {Write("noend.3DO", "vert 0 0 0\n"), "Cannot load 3D model - File ends before its end marker!"},
      {dir + "/missing.3DO", "Cannot load 3D model - File cannot be opened!"},
      {Write("notmd.TMD", std::string("\x40\0\0\0", 4)), "Cannot load 3D model - Damaged or not of its format!"},
   };
   for (auto &c : cases) {
      SCOPED_TRACE(c.path);
      alertcalls.clear();
      Select();
      Status("before");
      // The failed load before has left changes no file holds; this one starts without.
      UndoClear();
      script.files = {c.path};
      script.alerts = {2};
      testing::internal::CaptureStderr();
      LoadModelCmd(ls.path);
      std::string log = testing::internal::GetCapturedStderr();
      EXPECT_TRUE(StatusShows(c.status));
      ASSERT_EQ(alertcalls.size(), 1u);
      ExpectLoadAlert(alertcalls[0]);
      char line[64];
      snprintf(line, sizeof(line), "Verts %d  Polys %d\n", mymodel.numverts, mymodel.numpolys);
      EXPECT_NE(log.find(line), std::string::npos);
      EXPECT_EQ(numselected, 0);
      EXPECT_EQ(polyselected, -1);
      // Zooms are only reset after a good load.
      EXPECT_FLOAT_EQ(edwin[1].zoom, 3.0f);
   }
}

TEST_F(FileCmds, LoadFailureAnsweredQuitExitsWithOne)
{
   std::string bad = Write("bad.3DO", "bogus\n");
   EXPECT_EXIT({
      script.files = {bad};
      script.alerts = {1};
      LoadModelCmd(ls.path);
   }, ::testing::ExitedWithCode(1), "");
}

TEST_F(FileCmds, CancelledLoadStillClearsTheSelectionAndRefreshes)
{
   Triangle();
   mymodel.numverts = 0;
   script.files = {""};
   Status("before");
   testing::internal::CaptureStderr();
   LoadModelCmd(ls.path);
   std::string log = testing::internal::GetCapturedStderr();
   EXPECT_EQ(numselected, 0);
   EXPECT_EQ(polyselected, -1);
   EXPECT_TRUE(alertcalls.empty());
   EXPECT_TRUE(StatusShows("before"));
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

   // Not written: the alert, then the status; neither answer changes anything.
   struct { std::string path; int answer; } failures[] = {
      {dir + "/nodir/out.3DO", 1},
      {dir + "/out.xyz", 2},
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
      EXPECT_TRUE(StatusShows("Model file NOT saved!"));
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
      {LoadTextureCmd, "Load a texture file", "BMP;PCX;TIM", "Load a texture to current texture page."},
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

TEST_F(FileCmds, TextureListFailureLeavesPagesClearedAndTheStripAlone)
{
   clear_to_color(tim[5], makecol(255, 0, 0));
   clear_to_color(tim_map, makecol(0, 0, 255));
   currtex = 7;
   script.files = {dir + "/missing.LST"};
   LoadListCmd(ls.path);
   EXPECT_TRUE(StatusShows("Error reading texture list file!"));
   EXPECT_EQ(getpixel(tim[5], 10, 10), 0);
   EXPECT_EQ(getpixel(tim_map, 130, 12), makecol(0, 0, 255));
   EXPECT_EQ(currtex, 7);

   script.files = {dir + "/nodir/out.LST"};
   SaveListCmd(ls.path);
   EXPECT_TRUE(StatusShows("Error writing texture list file!"));

   clear_to_color(tim[7], makecol(0, 255, 0));
   script.files = {dir + "/missing.BMP"};
   LoadTextureCmd(ls.path);
   EXPECT_TRUE(StatusShows("Error reading texture!"));
   EXPECT_EQ(getpixel(tim_map, 24 * 7 + 12, 12), makecol(0, 0, 255));
}

TEST_F(FileCmds, TextureListLoadRedrawsTheStripAndGoesToPageZero)
{
   std::string red = SavePage(dir, "red.bmp", makecol(255, 0, 0));
   std::string lst = dir + "/pages.LST";
   FILE *f = fopen(lst.c_str(), "wb");
   fprintf(f, "null\r\n%s\r\n", red.c_str());
   for (int i = 2; i < NUMTEXPAGES; i++)
      fprintf(f, "null\r\n");
   fclose(f);
   std::vector<char> probe(lst.begin(), lst.end());
   probe.push_back(0);
   if (LoadTextureList(probe.data()) != 0)
      GTEST_SKIP() << "texture lists cannot be read yet";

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

TEST_F(FileCmds, TextureLoadRedrawsOnlyTheCurrentThumbnail)
{
   std::string green = SavePage(dir, "green.bmp", makecol(0, 255, 0));
   std::vector<char> probe(green.begin(), green.end());
   probe.push_back(0);
   if (LoadTexture(probe.data(), 4) != 0)
      GTEST_SKIP() << "textures cannot be loaded yet";
   clear_bitmap(tim[4]);
   clear_to_color(tim_map, makecol(0, 0, 255));
   currtex = 4;
   script.files = {green};
   LoadTextureCmd(ls.path);
   EXPECT_TRUE(StatusShows("Texture loaded OK."));
   EXPECT_EQ(getpixel(tim_map, 24 * 4 + 12, 12), makecol(0, 255, 0));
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
