// The console's VRAM as the truth: real TMDs with their TIMs saved and read back onto the same texels, CLUT rows, placement in lists, and the map's problems.
#include <gtest/gtest.h>
#include <string.h>
#include <string>
#include <vector>
#include "testenv.h"
#include "formats/formats.h"
#include "shell/shell.h"
#include "model/model.h"
#include "textures/textures.h"

namespace {

const std::string data = std::string(VYK_SOURCE_DIR) + "/tests/data/";

/* Texel: what the console fetches for texel (u, v) of the console page
   named by tsb through the CLUT named by cba, read straight from the VRAM
   words (the obviously right way, a word at a time). */
unsigned Texel(const unsigned short *vram, int tsb, int cba, int u, int v)
{
   int px = (tsb & 15) * 64, py = (tsb & 16) ? 256 : 0, depth = (tsb >> 7) & 3;
   int cx = (cba & 63) * 16, cy = (cba >> 6) & 511;
   int y = (py + (v & 255)) % 512;
   if (depth == 2)
      return vram[y * 1024 + (px + (u & 255)) % 1024];
   int per = depth == 0 ? 4 : 2, bits = 16 / per;
   unsigned word = vram[y * 1024 + (px + (u & 255) / per) % 1024];
   unsigned index = (word >> (bits * ((u & 255) % per))) & ((1u << bits) - 1);
   return vram[cy * 1024 + (cx + index) % 1024];
}

/* PolygonTexels: for every textured polygon, the console's texels at each
   corner and at its middle, from the words and texels it would be saved
   with: what the console would draw of it. */
std::vector<std::vector<unsigned>> PolygonTexels()
{
   std::vector<std::vector<unsigned>> all;
   const unsigned short *vram = Vram();
   for (int i = 0; i < mymodel.numpolys; i++) {
      const Poly *p = &mymodel.poly[i];
      if (p->filling != 2)
         continue;
      int du, dv, n = CornersOf(p);
      PolyUVOffset(p, &du, &dv);
      std::vector<unsigned> t;
      float mu = 0, mv = 0;
      for (int k = 0; k < n; k++) {
         int u = (int)p->texvert[k][0] + du, v = (int)p->texvert[k][1] + dv;
         t.push_back(Texel(vram, PolyTSB(p), PolyCBA(p), u, v));
         mu += p->texvert[k][0] / n;
         mv += p->texvert[k][1] / n;
      }
      t.push_back(Texel(vram, PolyTSB(p), PolyCBA(p), (int)mu + du, (int)mv + dv));
      all.push_back(t);
   }
   return all;
}

// The words of every textured polygon as saved: TSB and CBA.
std::vector<std::pair<int, int>> PolygonWords()
{
   std::vector<std::pair<int, int>> w;
   for (int i = 0; i < mymodel.numpolys; i++)
      if (mymodel.poly[i].filling == 2)
         w.push_back({PolyTSB(&mymodel.poly[i]), PolyCBA(&mymodel.poly[i])});
   return w;
}

std::string List(const std::string &name, const std::string &image, const std::string &placement)
{
   std::string text = image + "\r\n";
   for (int i = 1; i < NUMTEXPAGES; i++)
      text += "null\r\n";
   return TestWriteFile(TestTempPath(name), text + placement);
}

// One triangle on three vertices, its corners as a new polygon has them.
void OneTriangle()
{
   ResetModel();
   float at[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
   for (int k = 0; k < 3; k++) {
      mymodel.vert[k].x = at[k][0];
      mymodel.vert[k].y = at[k][1];
      mymodel.vert[k].z = at[k][2];
   }
   mymodel.numverts = 3;
   DefaultCorners(&mymodel.poly[0]);
   TestSetCorners(0, {0, 1, 2});
   mymodel.numpolys = 1;
}

struct VramTruth : ::testing::Test {
   ScriptedUi script;
   void SetUp() override {
      TestUseScript(&script);
      TestBlankTexturePages();
      ResetModel();
   }
   void TearDown() override { TestRestoreUi(); }
   static int Load(int (*fn)(char *), const std::string &path) { return TestRunLogged(fn, path); }
   static int LoadList(const std::string &path) {
      testing::internal::CaptureStderr();
      int r = LoadTextureList(path.c_str());
      testing::internal::GetCapturedStderr();
      return r;
   }
};

/* Real TMDs with real TIMs placed where their words point (one not at a
   page corner), and the example crate: loaded, saved as TMD with their
   list, and read back, every polygon covers the same texels through the
   same words, and its polygons sit on the list's page again. */
TEST_F(VramTruth, RealModelsWithTheirTimsKeepEveryPolygonsTexelsThroughASaveAndReload)
{
   struct {
      const char *model, *image, *placement;
      int bound;   // polygons the list's page takes
   } cases[] = {
      // 4-bit page 10, CLUT at (0, 480): the 64-texel-wide TIM4 at the page's corner.
      {"tmd/wall1.tmd", "tim/TIM4.tim", "page 0 image 640 0 clut 0 480 bits 4 rate 0\r\n", 1},
      // 4-bit page 5 with texels from v 128: HUT at (320, 100), inside its page, CLUT at (320, 422).
      {"tmd/T_00.TMD", "tim/HUT_trailpad.TIM", "page 0 image 320 100 clut 320 422 bits 4 rate 0\r\n", 1},
      // 15-bit page 10, texels to 254 across: TIM16 is 64 wide, so they stay on the file's words.
      {"tmd/face_l.tmd", "tim/TIM16.tim", "page 0 image 640 0 clut 0 480 bits 15 rate 0\r\n", 0},
   };
   for (auto &c : cases) {
      SCOPED_TRACE(c.model);
      TestBlankTexturePages();
      ASSERT_EQ(Load(LoadModel, data + c.model), 0);
      std::vector<std::pair<int, int>> words = PolygonWords();
      ASSERT_FALSE(words.empty());
      ASSERT_EQ(LoadList(List("in.LST", data + c.image, c.placement)), 0);
      EXPECT_EQ(listmissed, 0);
      int bound = 0;
      for (int i = 0; i < mymodel.numpolys; i++)
         bound += mymodel.poly[i].filling == 2 && !mymodel.poly[i].texwords && mymodel.poly[i].texture == 0;
      EXPECT_EQ(bound, c.bound ? (int)words.size() : 0);
      EXPECT_EQ(PolygonWords(), words) << "placed where the file's words point";
      std::vector<std::vector<unsigned>> texels = PolygonTexels();

      std::string tmd = TestTempPath("round.TMD"), lst = TestTempPath("round.LST");
      ASSERT_EQ(Load(SaveTMD2, tmd), 0);
      ASSERT_EQ(SaveTextureList(lst.c_str()), 0);
      ResetModel();
      TestBlankTexturePages();
      ASSERT_EQ(Load(LoadModel, tmd), 0);
      ASSERT_EQ(LoadList(lst), 0);
      EXPECT_EQ(PolygonWords(), words);
      EXPECT_EQ(PolygonTexels(), texels);
      // A list without their image: the polygons keep what they address, and the next save writes it.
      ASSERT_EQ(LoadList(List("none.LST", "null", "")), 0);
      EXPECT_EQ(PolygonWords(), words);
      ASSERT_EQ(Load(SaveTMD2, tmd), 0);
      EXPECT_EQ(TestReadFile(tmd), TestReadFile(data + c.model)) << "the file as it came";
   }
}

TEST_F(VramTruth, TheExampleCrateSavedAsTmdComesBackOntoItsTexels)
{
   ASSERT_EQ(Load(LoadModel, std::string(VYK_SOURCE_DIR) + "/examples/crate.3DO"), 0);
   ASSERT_EQ(LoadList(std::string(VYK_SOURCE_DIR) + "/examples/crate.LST"), 0);
   std::vector<std::vector<unsigned>> texels = PolygonTexels();
   std::vector<std::pair<int, int>> words = PolygonWords();
   ASSERT_EQ(texels.size(), 6u);
   std::string tmd = TestTempPath("crate.TMD");
   ASSERT_EQ(Load(SaveTMD2, tmd), 0);
   ResetModel();
   TestBlankTexturePages();
   ASSERT_EQ(Load(LoadModel, tmd), 0);
   EXPECT_EQ(mymodel.poly[0].texwords, 1) << "without its pages it keeps the words";
   ASSERT_EQ(LoadList(std::string(VYK_SOURCE_DIR) + "/examples/crate.LST"), 0);
   EXPECT_EQ(mymodel.poly[0].texwords, 0);
   EXPECT_EQ(PolygonWords(), words);
   EXPECT_EQ(PolygonTexels(), texels);
}

// A TIM of two CLUT rows: a polygon draws and saves through the row it chose, and comes back on it.
TEST_F(VramTruth, APolygonChoosesItsClutRowAndKeepsItThroughATmd)
{
   // 4-bit, 2 x 16 CLUT at (16, 400): row 0 red, row 1 blue; a 4 x 4 image of index 1 at (704, 0).
   std::string tim("\x10\0\0\0\x08\0\0\0", 8);
   auto le16 = [](unsigned v) { return std::string(1, (char)(v & 255)) + std::string(1, (char)(v >> 8)); };
   tim += le16(12 + 64) + le16(0) + le16(16) + le16(400) + le16(16) + le16(2);
   for (int r = 0; r < 2; r++)
      for (int i = 0; i < 16; i++)
         tim += le16(i == 1 ? (r == 0 ? 0x001F : 0x7C00) : 0);
   tim += le16(12 + 8) + le16(0) + le16(704) + le16(0) + le16(1) + le16(4);
   for (int i = 0; i < 4; i++)
      tim += le16(0x1111);
   std::string path = TestWriteFile(TestTempPath("rows.TIM"), tim);
   ASSERT_EQ(LoadTexture(path.c_str(), 4), 0);
   EXPECT_EQ(PageClutRows(4), 2);
   OneTriangle();
   Poly *p = &mymodel.poly[0];
   p->filling = 2;
   p->texture = 4;
   float uv[3][2] = {{0, 0}, {3, 0}, {0, 3}};
   memcpy(p->texvert, uv, sizeof(uv));

   BITMAP *bmp;
   const unsigned char *mask;
   struct { int row; int cba; int rgb[3]; } rows[] = {{0, (400 << 6) | 1, {248, 0, 0}}, {1, (401 << 6) | 1, {0, 0, 248}}};
   for (auto &r : rows) {
      SCOPED_TRACE(r.row);
      EXPECT_EQ(PolyClutRow(p), r.row);
      EXPECT_EQ(PolyCBA(p), r.cba);
      PolyTexture(p, &bmp, &mask);
      EXPECT_EQ(getpixel(bmp, 1, 1), makecol(r.rgb[0], r.rgb[1], r.rgb[2]));
      EXPECT_EQ(StepPolyClut(p), 1);
   }
   EXPECT_EQ(PolyClutRow(p), 0) << "past the last row, the first again";
   StepPolyClut(p);

   std::string tmd = TestTempPath("rows.TMD");
   ASSERT_EQ(Load(SaveTMD2, tmd), 0);
   ResetModel();
   ASSERT_EQ(Load(LoadModel, tmd), 0);
   EXPECT_EQ(mymodel.poly[0].texture, 4);
   EXPECT_EQ(mymodel.poly[0].clutrow, 1);
   EXPECT_EQ(mymodel.poly[0].texwords, 0);
}

/* An image whose texels cross its console page's 256 (a 256-wide 4-bit
   TIM at x 672 needs u 128..383) is flagged on the map, and the TMD writer
   refuses a polygon that would need such texels, naming it. */
TEST_F(VramTruth, TexelsPastTheConsolePageAreFlaggedAndRefusedByTheWriter)
{
   std::string tim("\x10\0\0\0\x08\0\0\0", 8);
   auto le16 = [](unsigned v) { return std::string(1, (char)(v & 255)) + std::string(1, (char)(v >> 8)); };
   tim += le16(12 + 32) + le16(0) + le16(0) + le16(480) + le16(16) + le16(1);
   for (int i = 0; i < 16; i++)
      tim += le16(i ? 0x7FFF : 0);
   tim += le16(12 + 64 * 2 * 2) + le16(0) + le16(672) + le16(128) + le16(64) + le16(2);
   tim += std::string(64 * 2 * 2, '\x11');
   std::string path = TestWriteFile(TestTempPath("wide.TIM"), tim);
   ASSERT_EQ(LoadTexture(path.c_str(), 2), 0);
   EXPECT_EQ(PageCrossesWindow(2), 1);
   char text[256];
   EXPECT_GE(VramProblemsText(text, sizeof(text)), 1);
   EXPECT_NE(strstr(text, "page 2's image crosses its texture page"), nullptr) << text;

   OneTriangle();
   Poly *p = &mymodel.poly[0];
   p->filling = 2;
   p->texture = 2;
   float fits[3][2] = {{0, 0}, {127, 0}, {0, 1}}, past[3][2] = {{0, 0}, {200, 0}, {0, 1}};
   memcpy(p->texvert, fits, sizeof(fits));
   EXPECT_EQ(Load(SaveTMD2, TestTempPath("fits.TMD")), 0);
   memcpy(p->texvert, past, sizeof(past));
   std::string log;
   EXPECT_NE(TestRunLogged(SaveTMD2, TestTempPath("past.TMD"), &log), 0);
   EXPECT_NE(log.find("texture u on its page"), std::string::npos) << log;
}

/* A list of pages where their files put them is the 16 lines it always
   was; a page placed otherwise, or frame buffers set, add lines after the
   names that come back, and a reader of 16 names passes over them. */
TEST_F(VramTruth, AListKeepsThePlacementAfterItsSixteenNames)
{
   std::string tim4 = data + "tim/TIM4.tim";
   std::string own = List("own.LST", tim4, "");
   ASSERT_EQ(LoadList(own), 0);
   std::string saved = TestTempPath("saved.LST");
   ASSERT_EQ(SaveTextureList(saved.c_str()), 0);
   std::string text = TestReadFile(saved);
   EXPECT_EQ(text, tim4 + "\r\n" + std::string([] {
                      std::string n;
                      for (int i = 1; i < NUMTEXPAGES; i++)
                         n += "null\r\n";
                      return n;
                   }()));

   psxtex[0].vramx = 704;
   psxtex[0].vramy = 256;
   psxtex[0].cluty = 490;
   psxtex[0].abr = 2;
   framebuffers[1] = VramRect{320, 0, 320, 240};
   ASSERT_EQ(SaveTextureList(saved.c_str()), 0);
   text = TestReadFile(saved);
   EXPECT_NE(text.find("\r\npage 0 image 704 256 clut 0 490 bits 4 rate 2\r\n"), std::string::npos) << text;
   EXPECT_NE(text.find("\r\nframebuffers 0 0 320 240 320 0 320 240\r\n"), std::string::npos) << text;
   TestBlankTexturePages();
   ASSERT_EQ(LoadList(saved), 0);
   EXPECT_EQ(listmissed, 0);
   EXPECT_EQ(psxtex[0].vramx, 704);
   EXPECT_EQ(psxtex[0].vramy, 256);
   EXPECT_EQ(psxtex[0].cluty, 490);
   EXPECT_EQ(psxtex[0].abr, 2);
   EXPECT_EQ(framebuffers[1].x, 320);
   EXPECT_STREQ(psxtex[0].name, tim4.c_str());

   // Placement lines out of range, or for no page, are passed over and change nothing.
   std::string bad = List("bad.LST", tim4,
                          "page 0 image 1024 0 clut 0 480 bits 4 rate 0\r\npage 16 image 0 0 clut 0 480 bits 4 rate 0\r\n"
                          "page 0 image 0 0 clut 0 480 bits 5 rate 0\r\nframebuffers 0 0 2000 1 0 0 0 0\r\n");
   ASSERT_EQ(LoadList(bad), 0);
   EXPECT_EQ(psxtex[0].vramx, 512) << "where the TIM puts it";
   EXPECT_TRUE(DefaultFrameBuffersSet());
}

// The classic mistakes, one fixture each, as the map names them.
TEST_F(VramTruth, TheMapFlagsTheClassicMistakes)
{
   std::string tim4 = data + "tim/TIM4.tim", tim16 = data + "tim/TIM16.tim";
   std::string full = TestSavePicture(TestTempPath("full.bmp"), 256, 256, makecol(0, 255, 0));
   struct { const char *what; std::vector<std::pair<std::string, std::string>> pages; const char *problem; } cases[] = {
      {"none: the samples where they lie", {{tim4, ""}, {tim16, ""}}, ""},
      {"an image over a frame buffer", {{tim4, "page 0 image 64 0 clut 0 481 bits 4 rate 0"}},
       "page 0's image over frame buffer 1"},
      {"a CLUT over a frame buffer", {{tim4, "page 0 image 512 0 clut 0 300 bits 4 rate 0"}},
       "page 0's CLUT over frame buffer 2"},
      {"two images over each other", {{tim4, ""}, {tim16, "page 1 image 520 0 clut 0 480 bits 15 rate 0"}},
       "page 0's image over page 1's image"},
      {"a CLUT inside an image", {{tim4, "page 0 image 512 0 clut 512 10 bits 4 rate 0"}},
       "page 0's image over page 0's CLUT"},
      {"a 16-bit page at X 960 runs off VRAM", {{full, "page 0 image 960 0 clut 0 480 bits 15 rate 0"}},
       "page 0's image runs off VRAM"},
   };
   for (auto &c : cases) {
      SCOPED_TRACE(c.what);
      std::string text;
      std::string placement;
      for (size_t i = 0; i < NUMTEXPAGES; i++)
         text += (i < c.pages.size() ? c.pages[i].first : std::string("null")) + "\r\n";
      for (auto &pg : c.pages)
         if (!pg.second.empty())
            text += pg.second + "\r\n";
      ASSERT_EQ(LoadList(TestWriteFile(TestTempPath("map.LST"), text)), 0);
      char list[512];
      int n = VramProblemsText(list, sizeof(list));
      if (c.problem[0] == '\0')
         EXPECT_EQ(n, 0) << list;
      else
         EXPECT_NE(strstr(list, c.problem), nullptr) << list;
   }
}

}  // namespace

namespace {

/* The panel's three lines of a textured polygon, clicked: the page steps
   onto the next page that holds an image in the order of their console
   pages, the CLUT row round its rows; each an undo step. A .3DO keeps the
   row. */
TEST_F(VramTruth, ThePanelsLinesStepAPolygonsPageAndClutRowAndA3doKeepsThem)
{
   std::string tim4 = data + "tim/TIM4.tim", tim8 = data + "tim/TIM8.tim";
   // TIM8 lies in console page 24, TIM4 in page 8: slot 5 before slot 2 in page order.
   ASSERT_EQ(LoadTexture(tim8.c_str(), 2), 0);
   ASSERT_EQ(LoadTexture(tim4.c_str(), 5), 0);
   OneTriangle();
   Poly *p = &mymodel.poly[0];
   p->filling = 2;
   p->texture = 5;
   polyselected = 0;
   UndoClear();
   numzones = InitZones();
   LoopState ls;
   InitLoopState(&ls);
   mouse_x = 420;
   struct { int y, texture, tsb; } steps[] = {{520, 2, 24 | 1 << 7}, {520, 5, 8}};
   for (auto &s : steps) {
      mouse_y = s.y;
      RunLeftZone(&ls, 0);
      EXPECT_EQ(p->texture, s.texture);
      EXPECT_EQ(PolyTSB(p), s.tsb);
      EXPECT_EQ(currtex, s.texture) << "the texture view follows the polygon";
   }
   EXPECT_EQ(UndoSteps(), 2);
   EXPECT_STREQ(Undo(), "Texture page");
   EXPECT_EQ(p->texture, 2);
   // One CLUT row only: the row line does nothing.
   mouse_y = 552;
   RunLeftZone(&ls, 0);
   EXPECT_EQ(UndoSteps(), 1);

   p->clutrow = 3;
   std::string text = TestTempPath("row.3DO");
   ASSERT_EQ(Load(Save3DO, text), 0);
   ResetModel();
   ASSERT_EQ(Load(Load3DO, text), 0);
   EXPECT_EQ(mymodel.poly[0].clutrow, 3);
}

}  // namespace

namespace {

/* A TMD's words on a page that holds no image, then an image loaded into
   that page where the words point: the polygons go onto it in the load's
   own undo step; undo gives the words back with the empty page, redo the
   image with the polygons on it, and a later step's undo touches neither. */
TEST_F(VramTruth, WordsAndTheImageTheyNameGoTogetherThroughUndo)
{
   ASSERT_EQ(Load(LoadModel, data + "tmd/wall1.tmd"), 0);
   ASSERT_EQ(mymodel.poly[0].texwords, 1);
   std::vector<std::pair<int, int>> words = PolygonWords();
   UndoClear();
   // TIM4 placed where wall1's words point: page 10, its CLUT at (0, 480).
   std::string tim = TestTempPath("at640.TIM"), tim4 = data + "tim/TIM4.tim";
   ASSERT_EQ(LoadTexture(tim4.c_str(), 3), 0);
   TexturePage place = psxtex[3];
   place.vramx = 640;
   place.vramy = 0;
   place.clutx = 0;
   place.cluty = 480;
   ASSERT_EQ(SaveTIM(tim.c_str(), 3, &place), 0);
   TestBlankTexturePages();
   UndoClear();
   currtex = 3;
   script.files = {tim};
   char path[PATH_MAX] = "";
   LoadTextureCmd(path);
   EXPECT_EQ(mymodel.poly[0].texwords, 0);
   EXPECT_EQ(mymodel.poly[0].texture, 3);
   EXPECT_EQ(PolygonWords(), words);
   // Another step after it: its undo leaves the page and the polygon as they are.
   mymodel.vert[0].x += 1.0f;
   UndoCommit("Move Vx");
   EXPECT_STREQ(Undo(), "Move Vx");
   EXPECT_EQ(mymodel.poly[0].texwords, 0);
   EXPECT_STREQ(Undo(), "Load Texture");
   EXPECT_EQ(mymodel.poly[0].texwords, 1);
   EXPECT_STREQ(psxtex[3].name, "null");
   EXPECT_EQ(PolygonWords(), words);
   EXPECT_STREQ(Redo(), "Load Texture");
   EXPECT_EQ(mymodel.poly[0].texwords, 0);
   EXPECT_STREQ(psxtex[3].name, tim.c_str());
   EXPECT_EQ(PolygonWords(), words);
}

}  // namespace
