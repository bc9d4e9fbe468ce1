// Texture lists: which page each line fills, how names are found, and the list written back.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include "testenv.h"
#include "shell/shell.h"
#include "textures/textures.h"

namespace {

struct TexList : ::testing::Test {
   ScriptedUi script;
   std::string dir;    // a fresh folder for each test
   char cwd[PATH_MAX];
   void SetUp() override {
      TestUseScript(&script);
      TestBlankTexturePages();
      static int n = 0;
      std::string made = TestTempPath("list" + std::to_string(n++));
      mkdir(made.c_str(), 0777);
      // As the working directory names it, since saved names are full paths.
      char real[PATH_MAX];
      ASSERT_NE(realpath(made.c_str(), real), nullptr);
      dir = real;
      ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
   }
   void TearDown() override {
      EXPECT_EQ(chdir(cwd), 0);
      TestRestoreUi();
   }
   // A 2 x 2 picture of one colour.
   std::string Picture(const std::string &name, int colour) { return TestSavePicture(dir + "/" + name, 2, 2, colour); }
   std::string Write(const std::string &name, const std::string &text) { return TestWriteFile(dir + "/" + name, text); }
   static int Colour(int i) { return makecol(16 * i, 255 - 16 * i, 128); }
};

TEST_F(TexList, EachLineFillsItsOwnPageAndNullLeavesOneAlone)
{
   std::string text;
   for (int i = 0; i < NUMTEXPAGES; i++) {
      std::string name = "p" + std::to_string(i) + ".bmp";
      Picture(name, Colour(i));
      text += (i == 3 ? "null" : name) + "\r\n";
   }
   std::string list = Write("pages.LST", text);
   clear_to_color(tim[3], 0xFFFF);
   strcpy(psxtex[3].name, "/old/name.bmp");
   // Found from the list's folder, whatever the working directory.
   ASSERT_EQ(chdir("/"), 0);
   EXPECT_EQ(LoadTextureList(list.c_str()), 0);
   EXPECT_EQ(listmissed, 0);
   for (int i = 0; i < NUMTEXPAGES; i++) {
      SCOPED_TRACE(i);
      if (i == 3) {
         // "null" is a page without image: what it held before goes, its name too.
         EXPECT_EQ(getpixel(tim[3], 0, 0), 0);
         EXPECT_STREQ(psxtex[3].name, "null");
      } else {
         EXPECT_EQ(getpixel(tim[i], 1, 1), Colour(i));
         EXPECT_EQ(std::string(psxtex[i].name), dir + "/p" + std::to_string(i) + ".bmp");
      }
   }
}

TEST_F(TexList, EmptyListEmptiesThePagesAndAnUnreadableOneTouchesNone)
{
   clear_to_color(tim[0], 0xFFFF);
   strcpy(psxtex[0].name, "/old/kept.bmp");
   psxtex[0].vramx = 512;
   EXPECT_EQ(LoadTextureList((dir + "/missing.LST").c_str()), 5);
   EXPECT_EQ(LoadTextureList(dir.c_str()), 5);
   EXPECT_EQ(getpixel(tim[0], 0, 0), 0xFFFF);
   EXPECT_STREQ(psxtex[0].name, "/old/kept.bmp");
   EXPECT_EQ(psxtex[0].vramx, 512);
   EXPECT_EQ(LoadTextureList(Write("empty.LST", "").c_str()), 0);
   EXPECT_EQ(listmissed, 0);
   EXPECT_EQ(getpixel(tim[0], 0, 0), 0);
   EXPECT_STREQ(psxtex[0].name, "null");
   EXPECT_EQ(psxtex[0].vramx, 0) << "the start-up placement of its slot";
}

TEST_F(TexList, NamesAsTheyAreWrittenHereAndOnDos)
{
   mkdir((dir + "/sub").c_str(), 0777);
   Picture("plain.bmp", Colour(1));
   Picture("with space.bmp", Colour(2));
   Picture("sub/inner.bmp", Colour(3));
   Picture("lower.bmp", Colour(4));
   Picture("beside.bmp", Colour(5));
   std::string here = Picture("absolute.bmp", Colour(6));
   std::string longline(PATH_MAX + 10, 'x');
   // LF and CR LF lines, blanks around names, a blank line (no page), DOS
   // folders and drive letters, upper-case DOS names of lower-case files.
   std::string text = "plain.bmp\n"
                      "  with space.bmp \r\n"
                      "\r\n"
                      "sub\\inner.bmp\r\n"
                      "LOWER.BMP\r\n"
                      "C:\\PSX\\TEX\\BESIDE.BMP\r\n"
                      "D:beside.bmp\n" +
                      here + "\n" + longline + "\n" +
                      "missing.bmp\n"
                      "plain.bmp\n";
   EXPECT_EQ(LoadTextureList(Write("names.LST", text).c_str()), 0);
   int want[] = {1, 2, 3, 4, 5, 5, 6, -1, -1, 1};
   for (int page = 0; page < 10; page++) {
      SCOPED_TRACE(page);
      EXPECT_EQ(getpixel(tim[page], 0, 0), want[page] < 0 ? 0 : Colour(want[page]));
   }
   EXPECT_EQ(std::string(psxtex[1].name), dir + "/with space.bmp");
   EXPECT_EQ(std::string(psxtex[2].name), dir + "/sub/inner.bmp");
   EXPECT_EQ(std::string(psxtex[3].name), dir + "/lower.bmp");
   EXPECT_STREQ(psxtex[7].name, "null");
   EXPECT_EQ(listmissed, 2);
}

TEST_F(TexList, LinesPastTheSixteenthAreNotRead)
{
   std::string text;
   for (int i = 0; i < NUMTEXPAGES; i++)
      text += "null\n";
   Picture("late.bmp", Colour(1));
   text += "late.bmp\nmissing.bmp\n";
   EXPECT_EQ(LoadTextureList(Write("long.LST", text).c_str()), 0);
   EXPECT_EQ(listmissed, 0);
   for (int i = 0; i < NUMTEXPAGES; i++)
      EXPECT_STREQ(psxtex[i].name, "null");
}

TEST_F(TexList, TimsInAListLoadWhereTheySayWithoutAQuestion)
{
   // 4-bit, one CLUT entry, image at (640, 0): slot 10.
   std::string bytes("\x10\0\0\0\x08\0\0\0\x0e\0\0\0\0\0\xe0\x01\x01\0\x01\0\x1f\0"
                   "\x0e\0\0\0\x80\x02\0\0\x01\0\x01\0\0\0",
                   36);
   Write("a.TIM", bytes);
   Write("tims.LST", "null\nnull\nnull\nnull\nnull\na.TIM\na.TIM\n");
   currtex = 2;
   EXPECT_EQ(LoadTextureList((dir + "/tims.LST").c_str()), 0);
   EXPECT_TRUE(script.alertsasked.empty());
   // Both on their list's pages at the TIM's own place: the map flags them over each other.
   for (int page : {5, 6}) {
      EXPECT_EQ(getpixel(tim[page], 0, 0), makecol(248, 0, 0));
      EXPECT_EQ(psxtex[page].vramx, 640);
      EXPECT_EQ(PageTSB(&psxtex[page]), 10);
   }
   EXPECT_EQ(getpixel(tim[10], 0, 0), 0);
   EXPECT_EQ(currtex, 2);
   char problems[200];
   EXPECT_GE(VramProblemsText(problems, sizeof(problems)), 1);
   EXPECT_NE(strstr(problems, "page 5's image over page 6's image"), nullptr) << problems;
}

TEST_F(TexList, SavedListReadsBackAsTheSamePages)
{
   // A fresh editor: sixteen "null" lines, DOS line ends.
   std::string saved = dir + "/saved.LST";
   EXPECT_EQ(SaveTextureList(saved.c_str()), 0);
   std::string nulls;
   for (int i = 0; i < NUMTEXPAGES; i++)
      nulls += "null\r\n";
   EXPECT_EQ(TestReadFile(saved), nulls);

   ASSERT_EQ(chdir(dir.c_str()), 0);
   Picture("one.bmp", Colour(1));
   Picture("two words.bmp", Colour(2));
   ASSERT_EQ(LoadTexture("one.bmp", 4), 0);
   ASSERT_EQ(LoadTexture("./two words.bmp", 9), 0);
   EXPECT_EQ(SaveTextureList("saved.LST"), 0);
   // Saved names are full paths, so the list can move.
   ASSERT_EQ(chdir("/"), 0);
   TestBlankTexturePages();
   EXPECT_EQ(LoadTextureList(saved.c_str()), 0);
   EXPECT_EQ(listmissed, 0);
   EXPECT_EQ(getpixel(tim[4], 0, 0), Colour(1));
   EXPECT_EQ(getpixel(tim[9], 0, 0), Colour(2));
   EXPECT_EQ(std::string(psxtex[9].name), dir + "/two words.bmp");
   EXPECT_STREQ(psxtex[8].name, "null");
}

TEST_F(TexList, NamesWithBlanksAroundThemComeBackAsTheyWere)
{
   ASSERT_EQ(chdir(dir.c_str()), 0);
   Picture(" lead.bmp", Colour(1));
   Picture("  two.bmp", Colour(2));
   Picture("plain.bmp", Colour(3));
   ASSERT_EQ(LoadTexture(" lead.bmp", 1), 0);
   ASSERT_EQ(LoadTexture("  two.bmp", 2), 0);
   EXPECT_EQ(SaveTextureList("blanks.LST"), 0);
   TestBlankTexturePages();
   EXPECT_EQ(LoadTextureList("blanks.LST"), 0);
   EXPECT_EQ(listmissed, 0);
   EXPECT_EQ(getpixel(tim[1], 0, 0), Colour(1));
   EXPECT_EQ(getpixel(tim[2], 0, 0), Colour(2));
   // Blanks around a name that is not there as written are the list's layout.
   Write("laidout.LST", "  plain.bmp  \r\n\tnull\t\r\n");
   TestBlankTexturePages();
   EXPECT_EQ(LoadTextureList("laidout.LST"), 0);
   EXPECT_EQ(listmissed, 0);
   EXPECT_EQ(getpixel(tim[0], 0, 0), Colour(3));
}

TEST_F(TexList, FailedSaveKeepsTheOldList)
{
   std::string old = Write("old.LST", "kept\r\n");
   // A name holding a line end would come back as two names.
   strcpy(psxtex[2].name, "/tmp/two\nlines.bmp");
   EXPECT_EQ(SaveTextureList(old.c_str()), 5);
   EXPECT_EQ(TestReadFile(old), "kept\r\n");
   EXPECT_EQ(SaveTextureList((dir + "/nofolder/x.LST").c_str()), 5);
   EXPECT_EQ(SaveTextureList(dir.c_str()), 5);
   // Nothing left behind in the folder but the old list.
   std::string ls = "ls -A '" + dir + "' > '" + dir + "/../listing'";
   ASSERT_EQ(system(ls.c_str()), 0);
   EXPECT_EQ(TestReadFile(dir + "/../listing"), "old.LST\n");
}

// "Load List" clears every page the list does not fill, the first and the last too.
TEST_F(TexList, ListCommandClearsEveryPageItDoesNotName)
{
   Picture("seven.bmp", Colour(7));
   char list[PATH_MAX];
   snprintf(list, sizeof(list), "%s",
            Write("one.LST", "null\nnull\nnull\nnull\nnull\nnull\nnull\nseven.bmp\n").c_str());
   for (int i = 0; i < NUMTEXPAGES; i++) {
      clear_to_color(tim[i], 0xFFFF);
      texmask[i][0] = TEXEL_STP;
   }
   LoadListFile(list);
   EXPECT_TRUE(TestStatusShows("Textures loaded OK."));
   for (int i = 0; i < NUMTEXPAGES; i++) {
      SCOPED_TRACE(i);
      EXPECT_EQ(getpixel(tim[i], 1, 1), i == 7 ? Colour(7) : 0);
      EXPECT_EQ(getpixel(tim[i], 255, 255), 0);
      if (i != 7) {
         EXPECT_EQ(texmask[i][0], TEXEL_CLEAR);
      }
   }
}

TEST_F(TexList, ListCommandSaysWhenANameCouldNotBeLoaded)
{
   Picture("there.bmp", Colour(1));
   char list[PATH_MAX];
   snprintf(list, sizeof(list), "%s", Write("some.LST", "there.bmp\ngone.bmp\n").c_str());
   currtex = 5;
   // What page 1 held before goes, its mask and kept blocks too: it is not in the list.
   texmask[1][0] = TEXEL_STP;
   pagesource[1].timmode = 8;
   LoadListFile(list);
   EXPECT_TRUE(TestStatusShows("Textures loaded - 1 of them could not be read!"));
   EXPECT_EQ(currtex, 0);
   EXPECT_EQ(getpixel(tim_map, 0, 0), Colour(1));   // the strip redrawn
   EXPECT_EQ(texmask[1][0], TEXEL_CLEAR);
   EXPECT_EQ(pagesource[1].timmode, 0);
   EXPECT_EQ(texmask[0][0], 0) << "the picture's colour is no black";
}

}  // namespace
