// The editor on a desktop without a display: options, the choice of scale, the title, the scaled copy, the close button.
#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>
#include <string>
#include <vector>
#include "testenv.h"
#include "model/model.h"
#include "shell/desk.h"
#include "shell/shell.h"

namespace {

struct Parsed {
   int argc;
   DeskOptions o;
   std::vector<std::string> args;   // what is left after argv[0]
   std::string err;
};

Parsed Parse(std::vector<std::string> words)
{
   words.insert(words.begin(), "vyk");
   std::vector<char *> argv;
   for (auto &w : words)
      argv.push_back(&w[0]);
   argv.push_back(nullptr);
   Parsed p;
   char err[160] = "";
   p.argc = ParseOptions((int)words.size(), argv.data(), &p.o, err, sizeof(err));
   p.err = err;
   for (int i = 1; i < p.argc; i++)
      p.args.push_back(argv[i]);
   if (p.argc >= 0) {
      EXPECT_EQ(argv[p.argc], nullptr);
   }
   return p;
}

TEST(DeskOptionsTest, OptionsAnywhereLeaveTheModelAndTheList)
{
   struct {
      std::vector<std::string> words;
      int mode, scale, help;
      std::vector<std::string> args;
   } cases[] = {
      {{}, DESK_AUTO, 0, 0, {}},
      {{"a.3DO"}, DESK_AUTO, 0, 0, {"a.3DO"}},
      {{"--window", "a.3DO", "p.LST"}, DESK_WINDOW, 0, 0, {"a.3DO", "p.LST"}},
      {{"a.3DO", "--scale", "3", "p.LST"}, DESK_AUTO, 3, 0, {"a.3DO", "p.LST"}},
      {{"a.3DO", "p.LST", "--fullscreen"}, DESK_FULLSCREEN, 0, 0, {"a.3DO", "p.LST"}},
      {{"--scale=4", "--window"}, DESK_WINDOW, 4, 0, {}},
      {{"--scale", "1"}, DESK_AUTO, 1, 0, {}},
      {{"--help", "a.3DO"}, DESK_AUTO, 0, 1, {"a.3DO"}},
      {{"-h"}, DESK_AUTO, 0, 1, {}},
      // After "--" everything is a name, and "-" alone always is.
      {{"--window", "--", "--fullscreen", "-x.3DO"}, DESK_WINDOW, 0, 0, {"--fullscreen", "-x.3DO"}},
      {{"-", "--window"}, DESK_WINDOW, 0, 0, {"-"}},
   };
   for (auto &c : cases) {
      Parsed p = Parse(c.words);
      SCOPED_TRACE(testing::PrintToString(c.words));
      ASSERT_EQ(p.argc, 1 + (int)c.args.size()) << p.err;
      EXPECT_EQ(p.o.mode, c.mode);
      EXPECT_EQ(p.o.scale, c.scale);
      EXPECT_EQ(p.o.help, c.help);
      EXPECT_EQ(p.args, c.args);
   }
}

TEST(DeskOptionsTest, UsageErrors)
{
   struct {
      std::vector<std::string> words;
      const char *says;   // a part of the message
   } cases[] = {
      {{"--fullscreen", "--scale", "2"}, "--fullscreen"},
      {{"--scale=2", "a.3DO", "--fullscreen"}, "--fullscreen"},
      {{"--window", "--fullscreen"}, "exclude"},
      {{"--scale"}, "needs a number"},
      {{"--scale", "0"}, "\"0\""},
      {{"--scale", "5"}, "\"5\""},
      {{"--scale", "2x"}, "\"2x\""},
      {{"--scale", ""}, "\"\""},
      {{"--scale=-1"}, "\"-1\""},
      {{"--scale2"}, "unknown option \"--scale2\""},
      {{"a.3DO", "--windowed"}, "unknown option \"--windowed\""},
      {{"-w"}, "unknown option \"-w\""},
   };
   for (auto &c : cases) {
      Parsed p = Parse(c.words);
      SCOPED_TRACE(testing::PrintToString(c.words));
      EXPECT_EQ(p.argc, -1);
      EXPECT_NE(p.err.find(c.says), std::string::npos) << p.err;
   }
}

TEST(DeskOptionsTest, UsageNamesEveryOption)
{
   char *text = nullptr;
   size_t size = 0;
   FILE *f = open_memstream(&text, &size);
   PrintUsage(f);
   fclose(f);
   std::string s(text, size);
   free(text);
   for (const char *o : {"--window", "--fullscreen", "--scale N", "--help"})
      EXPECT_NE(s.find(o), std::string::npos) << o;
}

TEST(DeskScaleTest, ChosenByTheDisplayOrAsked)
{
   struct {
      int mode, scale, known, w, h, want;
   } cases[] = {
      // By the display: the largest window that leaves 64 pixels each way.
      {DESK_AUTO, 0, 1, 800, 600, 0},
      {DESK_AUTO, 0, 1, 640, 480, 0},
      {DESK_AUTO, 0, 1, 1024, 600, 0},     // wider, but no window fits
      {DESK_AUTO, 0, 1, 864, 664, 1},      // exactly room for scale 1
      {DESK_AUTO, 0, 1, 863, 664, 0},
      {DESK_AUTO, 0, 1, 1920, 1080, 1},    // 1600 x 1200 does not fit
      {DESK_AUTO, 0, 1, 2560, 1600, 2},
      {DESK_AUTO, 0, 1, 3840, 2160, 3},
      {DESK_AUTO, 0, 1, 8000, 6000, 4},    // never more than 4
      {DESK_AUTO, 0, 0, 0, 0, 0},          // size unknown: the full screen
      // --window: a window even where none fits.
      {DESK_WINDOW, 0, 1, 800, 600, 1},
      {DESK_WINDOW, 0, 0, 0, 0, 1},
      {DESK_WINDOW, 0, 1, 2560, 1600, 2},
      // --scale: as asked where the display shows it whole (or its size is
      // not known), else the largest that it shows, and a warning.
      {DESK_AUTO, 2, 1, 2560, 1600, 2},
      {DESK_AUTO, 4, 0, 0, 0, 4},
      {DESK_WINDOW, 1, 1, 3840, 2160, 1},
      {DESK_WINDOW, 1, 1, 800, 600, 1},    // scale 1 is the least there is
      {DESK_AUTO, 3, 1, 1920, 1080, 1},
      {DESK_AUTO, 4, 1, 2560, 1600, 2},
      {DESK_AUTO, 2, 1, 800, 600, 1},
      {DESK_FULLSCREEN, 0, 1, 3840, 2160, 0},
   };
   for (auto &c : cases) {
      DeskOptions o = {c.mode, c.scale, 0};
      EXPECT_EQ(ChooseScale(&o, c.known, c.w, c.h), c.want)
         << "mode " << c.mode << " scale " << c.scale << " display " << c.w << " x " << c.h;
      EXPECT_EQ(deskwarning[0] != '\0', c.scale > c.want) << deskwarning;
   }
   DeskOptions big = {DESK_AUTO, 3, 0};
   ChooseScale(&big, 1, 1920, 1080);
   EXPECT_STREQ(deskwarning, "--scale 3 does not fit the 1920 x 1080 display: scale 1 instead.");
}

TEST(DeskTitleTest, NameAndMark)
{
   struct {
      const char *path;
      int modified;
      const char *want;
   } cases[] = {
      {nullptr, 0, "Vyk - untitled"},
      {"", 0, "Vyk - untitled"},
      {"", 1, "Vyk - untitled *"},
      {"cottage.3DO", 0, "Vyk - cottage.3DO"},
      {"/home/me/models/Ship.tmd", 0, "Vyk - Ship.tmd"},
      {"./a b/c d.3DO", 1, "Vyk - c d.3DO *"},
      {u8"/home/me/Łódź.3DO", 0, u8"Vyk - Łódź.3DO"},   // UTF-8 as it is
   };
   for (auto &c : cases) {
      char out[64];
      TitleText(out, sizeof(out), c.path, c.modified);
      EXPECT_STREQ(out, c.want);
   }
   char small[12];
   TitleText(small, sizeof(small), "averylongname.3DO", 1);
   EXPECT_STREQ(small, "Vyk - avery");
}

// The title follows what the commands do with the model's file.
struct DeskTitleCmds : ::testing::Test {
   ScriptedUi script;
   void SetUp() override {
      TestUseScript(&script);
      numbuttons = InitButtons();
      ResetModel();
      UndoClear();   // the empty model as saved, whatever earlier tests left
      SetModelName(nullptr);
   }
   void TearDown() override {
      ResetModel();
      SetModelName(nullptr);
      TestRestoreUi();
   }
};

TEST_F(DeskTitleCmds, LoadSaveAndNew)
{
   EXPECT_STREQ(WindowTitle(), "Vyk - untitled");
   char path[PATH_MAX];
   snprintf(path, sizeof(path), "%s/tests/data/loadsave/tri.3DO", VYK_SOURCE_DIR);
   LoadModelFile(path);
   EXPECT_STREQ(WindowTitle(), "Vyk - tri.3DO");

   // A load that fails keeps the name of the model still in memory.
   char missing[PATH_MAX];
   snprintf(missing, sizeof(missing), "%s", TestTempPath("nothing.xyz").c_str());
   script.alerts = {1};   // "Resume"
   LoadModelFile(missing);
   EXPECT_STREQ(WindowTitle(), "Vyk - tri.3DO");

   // A save names the file saved to; one that fails leaves the name.
   char buf[PATH_MAX] = "./";
   script.files = {TestTempPath("saved.3DO")};
   SaveModelCmd(buf);
   EXPECT_STREQ(WindowTitle(), "Vyk - saved.3DO");
   script.files = {TestTempPath("no/such/dir/other.3DO")};
   SaveModelCmd(buf);
   EXPECT_STREQ(WindowTitle(), "Vyk - saved.3DO");
   script.files = {""};   // the selector cancelled
   SaveModelCmd(buf);
   EXPECT_STREQ(WindowTitle(), "Vyk - saved.3DO");

   // "New" answered "Cancel" keeps the model and its name; "OK" makes a new one.
   ASSERT_GT(mymodel.numverts, 0);
   script.alerts = {2};
   NewModelCmd();
   EXPECT_STREQ(WindowTitle(), "Vyk - saved.3DO");
   script.alerts = {1};
   NewModelCmd();
   EXPECT_STREQ(WindowTitle(), "Vyk - untitled");
}

// Pixels of a bitmap as "x,y=colour" for the ones that differ from c.
std::vector<std::string> PixelsNot(BITMAP *b, int c)
{
   std::vector<std::string> out;
   for (int y = 0; y < b->h; y++)
      for (int x = 0; x < b->w; x++)
         if (getpixel(b, x, y) != c)
            out.push_back(std::to_string(x) + "," + std::to_string(y) + "=" + std::to_string(getpixel(b, x, y)));
   return out;
}

TEST(DeskScaledTest, ChangedPixelsBecomeBlocksAndNothingElseIsCopied)
{
   TestInitAllegro();
   const int untouched = 0x1234;   // what the window held before: must stay where nothing changed
   for (int n = 2; n <= MAXSCALE; n++) {
      SCOPED_TRACE(n);
      BITMAP *from = create_bitmap_ex(16, 800, 600), *shown = create_bitmap_ex(16, 800, 600);
      BITMAP *big = create_bitmap_ex(16, 800 * n, 600 * n), *window = create_bitmap_ex(16, 800 * n, 600 * n);
      clear_bitmap(from);
      clear_bitmap(shown);
      clear_bitmap(big);
      clear_to_color(window, untouched);
      EXPECT_EQ(ScaleChanges(from, shown, big, window, n), 0);
      EXPECT_TRUE(PixelsNot(window, untouched).empty());

      // Corners and a small block, each its own colour; one row with two
      // changes far apart.
      putpixel(from, 0, 0, 0xF800);
      putpixel(from, 799, 599, 0x07E0);
      rectfill(from, 10, 20, 12, 21, 0x001F);
      putpixel(from, 100, 300, 0xFFFF);
      putpixel(from, 700, 300, 0xFFE0);
      EXPECT_EQ(ScaleChanges(from, shown, big, window, n), 5);
      for (int y = 0; y < 600; y++)
         ASSERT_EQ(memcmp(from->line[y], shown->line[y], 1600), 0) << "row " << y;
      for (int y = 0; y < 600 * n; y++) {
         for (int x = 0; x < 800 * n; x++) {
            int want = untouched;
            int sx = x / n, sy = y / n;
            // The copied bands: row 0 up to column 0, rows 20..21 columns
            // 10..12, row 300 columns 100..700, row 599 column 799.
            if ((sy == 0 && sx == 0) || (sy >= 20 && sy <= 21 && sx >= 10 && sx <= 12) ||
                (sy == 300 && sx >= 100 && sx <= 700) || (sy == 599 && sx == 799))
               want = getpixel(from, sx, sy);
            if (getpixel(window, x, y) != want)
               FAIL() << "window (" << x << ", " << y << ") is " << getpixel(window, x, y) << ", expected " << want;
         }
      }

      // Nothing new: nothing copied.
      clear_to_color(window, untouched);
      EXPECT_EQ(ScaleChanges(from, shown, big, window, n), 0);
      EXPECT_TRUE(PixelsNot(window, untouched).empty());
      destroy_bitmap(from);
      destroy_bitmap(shown);
      destroy_bitmap(big);
      destroy_bitmap(window);
   }
}

TEST(DeskScaledTest, PointerMovesInScreenPixels)
{
   // The driver reports an absolute move as the distance from its own
   // position to the window's pointer.
   struct {
      int n, cur[2], pointer[2], want[2];
   } absolute[] = {
      {2, {100, 50}, {300, 101}, {150, 50}},
      {2, {100, 50}, {301, 100}, {150, 50}},
      {3, {10, 10}, {2399, 1799}, {799, 599}},
      {2, {10, 10}, {-1, -4}, {-1, -2}},   // outside the window while a button holds it
   };
   for (auto &c : absolute) {
      int d[2] = {c.pointer[0] - c.cur[0], c.pointer[1] - c.cur[1]}, rest[2] = {1, 1};
      ScaleMotion(c.n, 0, c.cur, d, rest);
      EXPECT_EQ(c.cur[0] + d[0], c.want[0]);
      EXPECT_EQ(c.cur[1] + d[1], c.want[1]);
      EXPECT_EQ(rest[0], 0);
   }

   // A report without movement (a button) is not a move to the window's origin.
   int cur[2] = {400, 300}, d[2] = {0, 0}, rest[2] = {0, 0};
   ScaleMotion(2, 0, cur, d, rest);
   EXPECT_EQ(d[0], 0);
   EXPECT_EQ(d[1], 0);

   // Relative moves (a drag in the perspective view) keep what does not make
   // a whole screen pixel, so slow moves are not lost.
   for (int n = 2; n <= MAXSCALE; n++) {
      int moves[][2] = {{1, -1}, {1, -1}, {1, -1}, {5, 2}, {-3, 0}, {1, 7}, {1, -1}};
      int total[2] = {0, 0}, sum[2] = {0, 0}, rest[2] = {0, 0};
      for (auto &m : moves) {
         int d[2] = {m[0], m[1]};
         total[0] += m[0];
         total[1] += m[1];
         ScaleMotion(n, 1, cur, d, rest);
         sum[0] += d[0];
         sum[1] += d[1];
         for (int i = 0; i < 2; i++) {
            EXPECT_EQ(sum[i] * n + rest[i], total[i]) << "n " << n;
            EXPECT_TRUE(rest[i] >= 0 && rest[i] < n) << "n " << n << " rest " << rest[i];
         }
      }
   }
}

TEST(DeskCloseTest, TheWaitWakesOnTheCloseButton)
{
   TestInitAllegro();
   Keys k;
   KeysInit(&k, 0);
   EXPECT_EQ(TakeCloseRequest(), 0);
   CloseButtonPressed();
   // Without the close request this wait would never end: no mouse, no keys.
   alarm(20);
   EXPECT_EQ(WaitForInput(&k), 0);
   alarm(0);
   EXPECT_EQ(TakeCloseRequest(), 1);
   EXPECT_EQ(TakeCloseRequest(), 0);
}

int (*scriptalert)(const char *, const char *, const char *, const char *, const char *, int, int);

// The close button pressed again while the question is up.
int AlertAndCloseAgain(const char *s1, const char *s2, const char *s3, const char *b1, const char *b2, int c1, int c2)
{
   CloseButtonPressed();
   return scriptalert(s1, s2, s3, b1, b2, c1, c2);
}

TEST(DeskCloseTest, ThePressAsksTheQuitQuestionOnce)
{
   ScriptedUi script;
   TestUseScript(&script);
   numbuttons = InitButtons();
   script.alerts = {2, 2};   // "Cancel"
   AnswerCloseButton();
   EXPECT_TRUE(script.alertsasked.empty()) << "asked with the close button not pressed";

   CloseButtonPressed();
   AnswerCloseButton();
   ASSERT_EQ(script.alertsasked.size(), 1u);
   EXPECT_EQ(script.alertsasked[0], "Are you sure you want to quit?");
   AnswerCloseButton();
   EXPECT_EQ(script.alertsasked.size(), 1u) << "asked twice for one press";

   // Pressed again while the question is up: that question answers it too.
   scriptalert = ui.alert;
   ui.alert = AlertAndCloseAgain;
   CloseButtonPressed();
   AnswerCloseButton();
   AnswerCloseButton();
   EXPECT_EQ(script.alertsasked.size(), 2u);
   EXPECT_EQ(TakeCloseRequest(), 0);
   TestRestoreUi();
}

}  // namespace
