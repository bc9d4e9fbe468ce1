// The TIM reader: small fixtures built byte by byte, the placement question, refused files, and real TIMs against ImageMagick.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include "testenv.h"
#include "textures/textures.h"

namespace {

const std::string realtims = std::string(VYK_SOURCE_DIR) + "/tests/data/tim/";

void Put16(std::string &s, unsigned v)
{
   s += (char)(v & 255);
   s += (char)((v >> 8) & 255);
}

void Put32(std::string &s, unsigned long v)
{
   Put16(s, (unsigned)(v & 0xFFFF));
   Put16(s, (unsigned)((v >> 16) & 0xFFFF));
}

// A TIM as its bytes: ID, flags, a CLUT block for modes 8 and 9, an image block.
struct Tim {
   unsigned long id = 0x10;
   unsigned long flags = 8;
   std::vector<unsigned> clut;   // 16-bit entries
   int clutx = 0, cluty = 480;
   long clutbnum = -1;           // -1: what the entries take
   int x = 640, y = 0, w = 1, h = 1;
   std::string pixels;
   long imagebnum = -1;          // -1: what the pixels take
   std::string Bytes() const {
      std::string s;
      Put32(s, id);
      Put32(s, flags);
      int mode = (int)(flags & 0xFF);
      if (mode == 8 || mode == 9) {
         Put32(s, clutbnum >= 0 ? (unsigned long)clutbnum : 12 + 2 * clut.size());
         Put16(s, clutx);
         Put16(s, cluty);
         Put16(s, (unsigned)clut.size());
         Put16(s, 1);
         for (unsigned e : clut)
            Put16(s, e);
      }
      Put32(s, imagebnum >= 0 ? (unsigned long)imagebnum : 12 + pixels.size());
      Put16(s, x);
      Put16(s, y);
      Put16(s, w);
      Put16(s, h);
      return s + pixels;
   }
};

// The colour of a TIM's 5:5:5 value, red lowest, each field widened by 8.
int Tc(unsigned v)
{
   return makecol((v & 31) * 8, ((v >> 5) & 31) * 8, ((v >> 10) & 31) * 8);
}

struct AlertCall {
   std::string s1, s2, s3, b1, b2;
   int c1, c2;
};
std::vector<AlertCall> alertcalls;
std::vector<int> answers;   // 1 or 2 per question; 2 (the page given) when none is left

int RecordAlert(const char *s1, const char *s2, const char *s3, const char *b1, const char *b2, int c1, int c2)
{
   alertcalls.push_back({s1, s2, s3, b1 ? b1 : "", b2 ? b2 : "(none)", c1, c2});
   if (answers.empty())
      return 2;
   int a = answers.front();
   answers.erase(answers.begin());
   return a;
}

struct TimRead : ::testing::Test {
   ScriptedUi script;
   void SetUp() override {
      TestUseScript(&script);
      ui.alert = RecordAlert;
      alertcalls.clear();
      answers.clear();
      TestBlankTexturePages();
   }
   void TearDown() override { TestRestoreUi(); }
   static std::string Write(const std::string &name, const std::string &bytes) {
      return TestWriteFile(TestTempPath(name), bytes);
   }
   static int Load(const std::string &path, int page) { return LoadTIM(path.c_str(), page); }
};

// The expected colour of pixel (x, y) of each mode's fixture, and its bytes.
struct ModeCase {
   int mode, w, h, rowpixels;
};

unsigned Entry(int mode, int i)
{
   // Every channel different, and bit 15 set on some: it must not matter.
   return mode == 8 ? (unsigned)(i | (31 - i) << 5 | ((i * 7) & 31) << 10 | (i & 1) << 15)
                    : (unsigned)((i & 31) | ((i >> 3) & 31) << 5 | ((255 - i) & 31) << 10);
}

unsigned Direct(int x, int y)
{
   return (unsigned)(((x + y) & 31) | ((x * 3) & 31) << 5 | ((y * 9 + 1) & 31) << 10 | (x & 1) << 15);
}

int Index(int mode, int x, int y)
{
   return mode == 8 ? (x + 3 * y) & 15 : (x * 5 + y * 11) & 255;
}

Tim ModeFixture(const ModeCase &c)
{
   Tim t;
   t.flags = c.mode;
   t.w = c.w;
   t.h = c.h;
   if (c.mode != 2)
      for (int i = 0; i < (c.mode == 8 ? 16 : 256); i++)
         t.clut.push_back(Entry(c.mode, i));
   for (int y = 0; y < c.h; y++) {
      for (int x = 0; x < c.rowpixels; x++) {
         if (c.mode == 2)
            Put16(t.pixels, Direct(x, y));
         else if (c.mode == 9)
            t.pixels += (char)Index(9, x, y);
         else if (x % 2 == 0)
            t.pixels += (char)(Index(8, x, y) | Index(8, x + 1, y) << 4);   // the left pixel in the low bits
      }
   }
   return t;
}

int Expected(int mode, int x, int y)
{
   return Tc(mode == 2 ? Direct(x, y) : Entry(mode, Index(mode, x, y)));
}

TEST_F(TimRead, EachModeDrawsItsRowsPixelForPixel)
{
   // Width in VRAM units: 4 pixels each in mode 8, 2 in mode 9, 1 in mode 2;
   // a 15-unit row wraps after 15 pixels, not at a 4-byte boundary.
   ModeCase cases[] = {{8, 16, 3, 64}, {9, 16, 3, 32}, {2, 16, 3, 16}, {2, 15, 3, 15}};
   for (const ModeCase &c : cases) {
      SCOPED_TRACE(testing::Message() << "mode " << c.mode << " width " << c.w);
      clear_to_color(tim[4], 0xFFFF);
      ASSERT_EQ(Load(Write("mode.TIM", ModeFixture(c).Bytes()), 4), 0);
      int wrong = 0;
      for (int y = 0; y < c.h; y++)
         for (int x = 0; x < c.rowpixels; x++)
            wrong += getpixel(tim[4], x, y) != Expected(c.mode, x, y);
      EXPECT_EQ(wrong, 0);
      // The rest of the page is black.
      EXPECT_EQ(getpixel(tim[4], c.rowpixels, 0), 0);
      EXPECT_EQ(getpixel(tim[4], 0, c.h), 0);
      EXPECT_EQ(getpixel(tim[4], 255, 255), 0);
      EXPECT_EQ(psxtex[4].mode, c.mode);
   }
}

TEST_F(TimRead, ClutEntriesPastThoseGivenDrawBlackAndTheLengthLocatesTheImage)
{
   // A full table first, so colours left over from it would show.
   ModeCase full = {8, 1, 1, 4};
   ASSERT_EQ(Load(Write("full.TIM", ModeFixture(full).Bytes()), 0), 0);

   // Three entries: an odd length, so the image block starts 2 bytes past a 4-byte group.
   Tim three;
   three.clut = {0x001F, 0x03E0, 0x7C00};
   three.w = 1;
   three.pixels = std::string("\x10\x32", 2);   // indices 0, 1, 2, 3
   three.x = 320;
   ASSERT_EQ(Load(Write("three.TIM", three.Bytes()), 1), 0);
   EXPECT_EQ(getpixel(tim[1], 0, 0), Tc(0x001F));
   EXPECT_EQ(getpixel(tim[1], 1, 0), Tc(0x03E0));
   EXPECT_EQ(getpixel(tim[1], 2, 0), Tc(0x7C00));
   EXPECT_EQ(getpixel(tim[1], 3, 0), 0);
   EXPECT_EQ(psxtex[1].vramx, 320);

   // 300 entries: the table keeps 256; the image follows the whole block.
   Tim many;
   many.flags = 9;
   for (int i = 0; i < 300; i++)
      many.clut.push_back(i < 256 ? Entry(9, i) : 0x7FFF);
   many.w = 1;
   many.pixels = std::string("\xFF\x00", 2);
   many.x = 448;
   many.y = 256;
   ASSERT_EQ(Load(Write("many.TIM", many.Bytes()), 2), 0);
   EXPECT_EQ(getpixel(tim[2], 0, 0), Tc(Entry(9, 255)));
   EXPECT_EQ(getpixel(tim[2], 1, 0), Tc(Entry(9, 0)));
   EXPECT_EQ(psxtex[2].vramx, 448);
   EXPECT_EQ(psxtex[2].vramy, 256);
   EXPECT_EQ(clut[255][0], (int)(Entry(9, 255) & 31) * 8);
}

TEST_F(TimRead, ImageReadByItsSizeWhateverItsLengthSaysAndOnlyTheFirstTimLoads)
{
   Tim second;
   second.flags = 2;
   second.x = 0;
   second.pixels = std::string("\xFF\x7F", 2);
   // 2 bytes of padding counted in, less than the pixels take, the fourth byte set.
   struct { const char *what; long extra; long bnum; } cases[] = {
      {"padded", 2, 12 + 8 * 2 * 2 + 2},
      {"short", 0, 28},
      {"fourth byte", 0, 0x05000000 + 12 + 8 * 2 * 2},
   };
   for (auto &c : cases) {
      SCOPED_TRACE(c.what);
      Tim first = ModeFixture({2, 8, 2, 8});
      first.x = 576;
      first.imagebnum = c.bnum;
      first.pixels += std::string(c.extra, '\x55');
      ASSERT_EQ(Load(Write("two.TIM", first.Bytes() + second.Bytes()), 6), 0);
      EXPECT_EQ(getpixel(tim[6], 7, 1), Expected(2, 7, 1));
      EXPECT_EQ(getpixel(tim[6], 8, 0), 0);
      EXPECT_EQ(psxtex[6].vramx, 576);
      EXPECT_EQ(psxtex[6].imagew, 8);
   }
}

TEST_F(TimRead, RefusedFilesLeaveEverythingAsItWas)
{
   Tim good = ModeFixture({8, 2, 2, 8});
   std::string bytes = good.Bytes();
   Tim idbytes = good, flagbytes = good, mode0 = good, mode3 = good, other = good, clut8 = good, image11 = good;
   idbytes.id = 0x00FFFF10;
   flagbytes.flags = 0x01020308;
   mode0.flags = 0;
   mode3.flags = 3;
   other.id = 0x11;
   clut8.clutbnum = 8;
   image11.imagebnum = 11;
   size_t clutend = 8 + 12 + 32, imageend = clutend + 12;
   struct { const char *what; std::string bytes; int code; } cases[] = {
      {"other bytes of the ID set", idbytes.Bytes(), 0},
      {"other bytes of the flags set", flagbytes.Bytes(), 0},
      {"ID of another file", other.Bytes(), 8},
      {"empty file", "", 8},
      {"4-bit without CLUT", mode0.Bytes(), 6},
      {"24-bit", mode3.Bytes(), 6},
      {"ends in the flags", bytes.substr(0, 6), 5},
      {"CLUT block shorter than its header", clut8.Bytes(), 5},
      {"image block shorter than its header", image11.Bytes(), 5},
      {"ends in the CLUT entries", bytes.substr(0, clutend - 1), 5},
      {"ends in the image header", bytes.substr(0, imageend - 1), 5},
      {"one pixel byte short", bytes.substr(0, bytes.size() - 1), 5},
   };
   for (auto &c : cases) {
      SCOPED_TRACE(c.what);
      TestBlankTexturePages();
      clear_to_color(tim[3], 0xFFFF);
      currtex = 5;
      clut[7][1] = 123;
      alertcalls.clear();
      EXPECT_EQ(Load(Write("case.TIM", c.bytes), 3), c.code);
      if (c.code == 0) {
         EXPECT_EQ(getpixel(tim[3], 1, 1), Expected(8, 1, 1));
         EXPECT_EQ(psxtex[3].mode, 8);
         continue;
      }
      EXPECT_TRUE(alertcalls.empty());
      EXPECT_EQ(getpixel(tim[3], 0, 0), 0xFFFF);
      EXPECT_STREQ(psxtex[3].name, "null");
      EXPECT_EQ(psxtex[3].vramx, 192);
      EXPECT_EQ(psxtex[3].mode, 0);
      EXPECT_EQ(currtex, 5);
      EXPECT_EQ(clut[7][1], 123);
   }
   EXPECT_EQ(Load(TestTempPath("missing.TIM"), 3), 5);
   EXPECT_EQ(Load(TestTempPath(""), 3), 5);   // the scratch folder itself
}

TEST_F(TimRead, PlacementQuestionOffersTheImagesOwnSlotOrTheGivenPage)
{
   struct { int x, y, answer, number, slot, target, current; } cases[] = {
      {640, 0, 1, 10, 10, 10, 10},
      {640, 256, 1, 26, 10, 10, 10},
      {640, 256, 2, 26, 10, 3, 7},
      {0, 256, 1, 16, 0, 0, 0},
      {960, 511, 2, 31, 15, 3, 7},
   };
   for (auto &c : cases) {
      SCOPED_TRACE(testing::Message() << c.x << ", " << c.y << " answer " << c.answer);
      TestBlankTexturePages();
      currtex = 7;
      alertcalls.clear();
      answers = {c.answer};
      Tim t = ModeFixture({8, 1, 1, 4});
      t.x = c.x;
      t.y = c.y;
      ASSERT_EQ(Load(Write("place.TIM", t.Bytes()), 3), 0);
      ASSERT_EQ(alertcalls.size(), 1u);
      const AlertCall &a = alertcalls[0];
      EXPECT_EQ(a.s1, "TIM file texture page number is " + std::to_string(c.number) + ".");
      EXPECT_EQ(a.s2, "Do you want to load the TIM to page " + std::to_string(c.slot) + ",");
      EXPECT_EQ(a.s3, "or to the currently selected page (page 3)?");
      EXPECT_EQ(a.b1, "Page " + std::to_string(c.slot));
      EXPECT_EQ(a.b2, "Page 3");
      EXPECT_EQ(a.c1, 'o');
      EXPECT_EQ(a.c2, 'c');
      EXPECT_EQ(currtex, c.current);
      EXPECT_EQ(getpixel(tim[c.target], 0, 0), Expected(8, 0, 0));
      EXPECT_EQ(psxtex[c.target].vramx, c.x);
      EXPECT_EQ(psxtex[c.target].vramy, c.y);
      int other = c.target == 3 ? c.slot : 3;
      EXPECT_EQ(getpixel(tim[other], 0, 0), 0);
      EXPECT_STREQ(psxtex[other].name, "null");
   }
}

TEST_F(TimRead, ImageOutsideVramLoadsIntoTheGivenPageAfterSayingSo)
{
   struct { int x, y, number; } cases[] = {{0, 512, 32}, {1024, 0, 16}};
   for (auto &c : cases) {
      SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
      TestBlankTexturePages();
      currtex = 7;
      alertcalls.clear();
      answers = {1};
      Tim t = ModeFixture({8, 1, 1, 4});
      t.x = c.x;
      t.y = c.y;
      ASSERT_EQ(Load(Write("outside.TIM", t.Bytes()), 3), 0);
      ASSERT_EQ(alertcalls.size(), 1u);
      EXPECT_EQ(alertcalls[0].s1, "TIM file texture page number is " + std::to_string(c.number) + ".");
      EXPECT_EQ(alertcalls[0].s3, "to the currently selected page (page 3).");
      EXPECT_EQ(alertcalls[0].b1, "Page 3");
      EXPECT_EQ(alertcalls[0].b2, "(none)");
      EXPECT_EQ(currtex, 7);
      EXPECT_EQ(getpixel(tim[3], 0, 0), Expected(8, 0, 0));
      EXPECT_EQ(psxtex[3].vramx, c.x);
      EXPECT_EQ(psxtex[3].vramy, c.y);
   }
}

TEST_F(TimRead, PageRecordTakesTheFilesPlacementAndItsFullName)
{
   psxtex[2].abr = 2;
   Tim t = ModeFixture({9, 3, 5, 6});
   t.clutx = 16;
   t.cluty = 481;
   t.x = 704;
   t.y = 256;
   std::string path = Write("record.TIM", t.Bytes());
   ASSERT_EQ(Load(path, 2), 0);
   const TexturePage &p = psxtex[2];
   EXPECT_STREQ(p.name, path.c_str());
   EXPECT_EQ(p.vramx, 704);
   EXPECT_EQ(p.vramy, 256);
   EXPECT_EQ(p.imagew, 3);
   EXPECT_EQ(p.imageh, 5);
   EXPECT_EQ(p.mode, 9);
   EXPECT_EQ(p.clutx, 16);
   EXPECT_EQ(p.cluty, 481);
   EXPECT_EQ(p.abr, 2);
   // A 15-bit image has no CLUT: the page keeps its CLUT place.
   ASSERT_EQ(Load(Write("direct.TIM", ModeFixture({2, 2, 2, 2}).Bytes()), 2), 0);
   EXPECT_EQ(p.mode, 2);
   EXPECT_EQ(p.clutx, 16);
   EXPECT_EQ(p.cluty, 481);

   // A relative name is kept as the full path; one whose full path does not
   // fit a page name is refused, though the file opens.
   char cwd[PATH_MAX];
   ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
   std::string dir = TestTempPath("");
   ASSERT_EQ(chdir(dir.c_str()), 0);
   char here[PATH_MAX];
   ASSERT_NE(getcwd(here, sizeof(here)), nullptr);
   EXPECT_EQ(Load("./record.TIM", 5), 0);
   EXPECT_EQ(std::string(psxtex[5].name), std::string(here) + "/record.TIM");
   mkdir("d", 0777);
   std::string longname;
   while (longname.size() < PATH_MAX - 20)
      longname += "d/../";
   longname += "record.TIM";
   FILE *f = fopen(longname.c_str(), "rb");
   EXPECT_NE(f, nullptr);
   if (f)
      fclose(f);
   clear_to_color(tim[6], 0xFFFF);
   EXPECT_EQ(Load(longname, 6), 5);
   EXPECT_EQ(getpixel(tim[6], 0, 0), 0xFFFF);
   EXPECT_STREQ(psxtex[6].name, "null");
   ASSERT_EQ(chdir(cwd), 0);
}

// ImageMagick's reading of a file, 8 bits a channel; empty when it cannot read it.
std::string ImageMagickRgb(const std::string &path, int w, int h)
{
   std::string cmd = "convert '" + path + "' -depth 8 rgb:- 2>/dev/null";
   FILE *p = popen(cmd.c_str(), "r");
   std::string s;
   if (p == NULL)
      return s;
   int c;
   while ((c = getc(p)) != EOF)
      s += (char)c;
   pclose(p);
   return s.size() == (size_t)w * h * 3 ? s : std::string();
}

TEST_F(TimRead, RealTimsReadAsImageMagickReadsThem)
{
   // ImageMagick widens 5 bits as (c << 3) | (c >> 2), the editor by 8: the
   // 5-bit values are compared.
   struct { const char *file; int x, y, w, h, mode, clutx, cluty, pixw; } cases[] = {
      {"TIM4.tim", 512, 0, 16, 128, 8, 0, 481, 64},
      {"TIM8.tim", 512, 256, 32, 128, 9, 0, 480, 64},
      {"TIM16.tim", 768, 0, 64, 128, 2, 0, 480, 64},
      {"ball16c.tim", 960, 256, 4, 16, 8, 960, 272, 16},
      {"HUT_trailpad.TIM", 384, 0, 38, 130, 8, 384, 130, 152},
   };
   for (auto &c : cases) {
      SCOPED_TRACE(c.file);
      TestBlankTexturePages();
      clear_to_color(tim[0], 0xFFFF);
      std::string path = realtims + c.file;
      ASSERT_EQ(Load(path, 0), 0);
      const TexturePage &p = psxtex[0];
      EXPECT_EQ(p.vramx, c.x);
      EXPECT_EQ(p.vramy, c.y);
      EXPECT_EQ(p.imagew, c.w);
      EXPECT_EQ(p.imageh, c.h);
      EXPECT_EQ(p.mode, c.mode);
      EXPECT_EQ(p.clutx, c.clutx);
      EXPECT_EQ(p.cluty, c.cluty);
      std::string rgb = ImageMagickRgb(path, c.pixw, c.h);
      ASSERT_FALSE(rgb.empty()) << "ImageMagick's convert cannot read " << path;
      int wrong = 0, lit = 0;
      for (int y = 0; y < c.h; y++)
         for (int x = 0; x < c.pixw; x++) {
            const unsigned char *q = (const unsigned char *)&rgb[3 * (y * c.pixw + x)];
            int want = makecol((q[0] >> 3) * 8, (q[1] >> 3) * 8, (q[2] >> 3) * 8);
            wrong += getpixel(tim[0], x, y) != want;
            lit += want != 0;
         }
      EXPECT_EQ(wrong, 0);
      EXPECT_GT(lit, c.pixw * c.h / 4);   // a picture, not a black page
      EXPECT_EQ(getpixel(tim[0], c.pixw, 0), 0);
      EXPECT_EQ(getpixel(tim[0], 0, c.h), 0);
   }
}

}  // namespace
