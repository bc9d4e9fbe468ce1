// The TIM reader: small fixtures built byte by byte, the placement question, refused files, and real TIMs against ImageMagick.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <array>
#include <algorithm>
#include "testenv.h"
#include "textures/textures.h"

namespace {

const std::string realtims = std::string(VYK_SOURCE_DIR) + "/tests/data/tim/";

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
      s += Le32(id);
      s += Le32(flags);
      if (flags & 8) {
         s += Le32(clutbnum >= 0 ? (unsigned long)clutbnum : 12 + 2 * clut.size());
         s += Le16(clutx);
         s += Le16(cluty);
         s += Le16((unsigned)clut.size());
         s += Le16(1);
         for (unsigned e : clut)
            s += Le16(e);
      }
      s += Le32(imagebnum >= 0 ? (unsigned long)imagebnum : 12 + pixels.size());
      s += Le16(x);
      s += Le16(y);
      s += Le16(w);
      s += Le16(h);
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
            t.pixels += Le16(Direct(x, y));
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
   script.alerts = {2};   // its CLUT over the first one's: loaded as it says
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
   script.alerts = {2};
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

/* A TIM goes onto the page it is loaded into, at its own VRAM position,
   without a question; its console page gives the page word, and its
   texels count from its corner, the offset inside the console page
   added only on the console. */
TEST_F(TimRead, ATimLoadsWhereItSaysOntoTheGivenPage)
{
   struct { int x, y, mode, tsb, du, dv; } cases[] = {
      {640, 0, 8, 10, 0, 0},
      {640, 256, 8, 26, 0, 0},
      {0, 256, 8, 16, 0, 0},
      {672, 128, 8, 10, 128, 128},     // not at a page corner: page (640, 0), texels from 128
      {700, 300, 9, 26 | 128, 120, 44},
      {1023, 511, 2, 31 | 256, 63, 255},
   };
   for (auto &c : cases) {
      SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
      TestBlankTexturePages();
      currtex = 7;
      alertcalls.clear();
      Tim t = ModeFixture({c.mode, 1, 1, c.mode == 8 ? 4 : c.mode == 9 ? 2 : 1});
      t.x = c.x;
      t.y = c.y;
      ASSERT_EQ(Load(Write("place.TIM", t.Bytes()), 3), 0);
      EXPECT_TRUE(alertcalls.empty());
      EXPECT_TRUE(script.alertsasked.empty());
      EXPECT_EQ(currtex, 7);
      EXPECT_EQ(getpixel(tim[3], 0, 0), Expected(c.mode, 0, 0));
      EXPECT_EQ(psxtex[3].vramx, c.x);
      EXPECT_EQ(psxtex[3].vramy, c.y);
      EXPECT_EQ(PageTSB(&psxtex[3]), c.tsb);
      int du, dv;
      PageOffset(&psxtex[3], &du, &dv);
      EXPECT_EQ(du, c.du);
      EXPECT_EQ(dv, c.dv);
      int slot = PageSlot(VramPageNumber(c.x, c.y));
      if (slot != 3) {
         EXPECT_STREQ(psxtex[slot].name, "null");
      }
   }
}

/* Only a TIM that would cover another page's image or CLUT is asked
   about: loaded as it says, moved where VRAM is free, or not loaded. An
   identical CLUT at the same place is shared and asks nothing. */
TEST_F(TimRead, ATimOverAnotherPageIsAskedAbout)
{
   Tim first = ModeFixture({8, 4, 4, 16});
   first.x = 640;
   std::string a = Write("first.TIM", first.Bytes());
   Tim other = first;
   other.x = 641;          // its image over the first's
   other.clut[0] ^= 1;
   std::string b = Write("other.TIM", other.Bytes());
   Tim sharing = first;
   sharing.x = 704;        // its CLUT the first's, word for word
   std::string c = Write("sharing.TIM", sharing.Bytes());
   struct { int answer, result, vramx; } cases[] = {{2, 0, 641}, {3, 10, -1}, {1, 0, -2}};
   for (auto &k : cases) {
      SCOPED_TRACE(k.answer);
      TestBlankTexturePages();
      ASSERT_EQ(Load(a, 2), 0);
      script.alertsasked.clear();
      script.alerts = {k.answer};
      EXPECT_EQ(Load(b, 3), k.result);
      ASSERT_EQ(script.alertsasked.size(), 1u);
      EXPECT_EQ(script.alertsasked[0], "The TIM for page 3 would cover page 2's image.");
      if (k.vramx == -1) {
         EXPECT_STREQ(psxtex[3].name, "null");
         EXPECT_EQ(getpixel(tim[3], 0, 0), 0);
         continue;
      }
      if (k.vramx >= 0) {
         EXPECT_EQ(psxtex[3].vramx, k.vramx);
      }
      VramProblem p[8];
      EXPECT_EQ(VramProblems(p, 8) > 0, k.vramx >= 0) << "a free place overlaps nothing";
   }
   TestBlankTexturePages();
   ASSERT_EQ(Load(a, 2), 0);
   script.alertsasked.clear();
   EXPECT_EQ(Load(c, 4), 0);
   EXPECT_TRUE(script.alertsasked.empty());
   VramProblem p[8];
   EXPECT_EQ(VramProblems(p, 8), 0);
}

TEST_F(TimRead, ImageOrClutOutsideVramIsRefused)
{
   struct { int x, y, clutx, cluty; } cases[] = {{0, 512, 0, 480}, {0, 600, 0, 480}, {1024, 0, 0, 480},
                                                 {0, 0, 0, 512}};
   for (auto &c : cases) {
      SCOPED_TRACE(testing::Message() << c.x << ", " << c.y << " CLUT " << c.clutx << ", " << c.cluty);
      TestBlankTexturePages();
      clear_to_color(tim[3], 0xFFFF);
      Tim t = ModeFixture({8, 1, 1, 4});
      t.x = c.x;
      t.y = c.y;
      t.clutx = c.clutx;
      t.cluty = c.cluty;
      EXPECT_EQ(Load(Write("outside.TIM", t.Bytes()), 3), 5);
      EXPECT_EQ(getpixel(tim[3], 0, 0), 0xFFFF);
      EXPECT_STREQ(psxtex[3].name, "null");
      EXPECT_EQ(psxtex[3].vramx, 192);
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

/* ======================================================================
   The console's view of the texels, and pages saved as TIMs
   ====================================================================== */

// A 24-bit BMP of the colours given, one pixel each along a line and then the next, w wide.
std::string TrueColourBmp(const std::string &name, const std::vector<std::array<int, 3>> &colours, int w)
{
   int h = ((int)colours.size() + w - 1) / w;
   BITMAP *b = create_bitmap_ex(24, w, h);
   clear_to_color(b, makecol24(0, 0, 0));
   for (size_t i = 0; i < colours.size(); i++)
      putpixel(b, (int)i % w, (int)i / w, makecol24(colours[i][0], colours[i][1], colours[i][2]));
   std::string path = TestTempPath(name);
   save_bitmap(path.c_str(), b, NULL);
   destroy_bitmap(b);
   return path;
}

unsigned Get16(const std::string &s, size_t at) { return (unsigned char)s[at] | (unsigned char)s[at + 1] << 8; }
unsigned long Get32(const std::string &s, size_t at) { return Get16(s, at) | (unsigned long)Get16(s, at + 2) << 16; }

// A block's header as written; its length must be what its width and height take.
struct TimHead {
   unsigned long bnum = 0;
   unsigned x = 0, y = 0, w = 0, h = 0;
   void Read(const std::string &s, size_t at) {
      bnum = Get32(s, at);
      x = Get16(s, at + 4);
      y = Get16(s, at + 6);
      w = Get16(s, at + 8);
      h = Get16(s, at + 10);
      EXPECT_EQ(bnum, 12 + 2ul * w * h);
   }
};

// A TIM as written, read back block by block.
struct TimFile {
   unsigned long flags = 0;
   TimHead cb, ib;
   std::vector<unsigned> clut;
   std::string pixels;
};

TimFile ReadTim(const std::string &s)
{
   TimFile t;
   EXPECT_GE(s.size(), 20u);
   if (s.size() < 20)
      return t;
   EXPECT_EQ(Get32(s, 0), 0x10u);
   t.flags = Get32(s, 4);
   size_t at = 8;
   if ((t.flags & 0xFF) != 2) {
      t.cb.Read(s, at);
      for (unsigned i = 0; i < t.cb.w * t.cb.h; i++)
         t.clut.push_back(Get16(s, at + 12 + 2 * i));
      at += t.cb.bnum;
   }
   t.ib.Read(s, at);
   EXPECT_EQ(s.size(), at + t.ib.bnum) << "nothing after the image block";
   t.pixels = s.substr(at + 12);
   return t;
}

// The texel (x, y) of a 4-bit, 8-bit or 15-bit TIM as its console value.
unsigned TimTexel(const TimFile &t, int x, int y)
{
   int mode = (int)(t.flags & 0xFF);
   size_t row = 2ul * t.ib.w * y;
   if (mode == 2)
      return Get16(t.pixels, row + 2 * x);
   unsigned i = mode == 9 ? (unsigned char)t.pixels[row + x] : ((unsigned char)t.pixels[row + x / 2] >> (4 * (x & 1))) & 15;
   return t.clut[i];
}

int TimIndex(const TimFile &t, int x, int y)
{
   size_t row = 2ul * t.ib.w * y;
   return (t.flags & 0xFF) == 9 ? (unsigned char)t.pixels[row + x] : ((unsigned char)t.pixels[row + x / 2] >> (4 * (x & 1))) & 15;
}

std::string SaveTimOf(int page, const TexturePage *place = nullptr, const std::string &name = "saved.TIM")
{
   std::string path = TestTempPath(name);
   remove(path.c_str());
   testing::internal::CaptureStderr();
   int r = SaveTIM(path.c_str(), page, place);
   testing::internal::GetCapturedStderr();
   EXPECT_EQ(r, 0);
   return TestReadFile(path);
}

/* A sample TIM saved again is its own blocks, byte for byte; placed anew,
   only the placement in the block headers differs; and what is saved loads
   as the page it came from. */
TEST_F(TimRead, RealTimsSaveBackWithTheirOwnBlocks)
{
   struct { const char *file; size_t blocks; } cases[] = {
      {"TIM4.tim", 4160}, {"TIM8.tim", 8736}, {"TIM16.tim", 16404}, {"ball16c.tim", 192},
      // 16 bytes follow its image block: no part of a block.
      {"HUT_trailpad.TIM", 9944},
   };
   for (auto &c : cases) {
      SCOPED_TRACE(c.file);
      TestBlankTexturePages();
      std::string original = TestReadFile(realtims + c.file);
      ASSERT_EQ(Load(realtims + c.file, 2), 0);
      EXPECT_EQ(SaveTimOf(2), original.substr(0, c.blocks));

      TexturePage place = psxtex[2];
      place.vramx = 320;
      place.vramy = 256;
      place.clutx = 16;
      place.cluty = 500;
      std::string moved = SaveTimOf(2, &place);
      ASSERT_EQ(moved.size(), c.blocks);
      size_t image = 8;
      if (place.mode != 2) {
         EXPECT_EQ(Get16(moved, 12), 16u);
         EXPECT_EQ(Get16(moved, 14), 500u);
         image += Get32(original, 8);
      }
      EXPECT_EQ(Get16(moved, image + 4), 320u);
      EXPECT_EQ(Get16(moved, image + 6), 256u);
      std::string same = original.substr(0, c.blocks);
      for (size_t at : {image + 4, image + 6})
         same.replace(at, 2, moved.substr(at, 2));
      if (place.mode != 2)
         for (size_t at : {12, 14})
            same.replace(at, 2, moved.substr(at, 2));
      EXPECT_EQ(moved, same);

      // Loaded into another page, the saved file is the same page.
      std::string path = TestWriteFile(TestTempPath("again.TIM"), moved);
      ASSERT_EQ(Load(path, 7), 0);
      int wrong = 0;
      for (int y = 0; y < 256; y++)
         for (int x = 0; x < 256; x++)
            wrong += getpixel(tim[7], x, y) != getpixel(tim[2], x, y) || texmask[7][256 * y + x] != texmask[2][256 * y + x];
      EXPECT_EQ(wrong, 0);
   }
}

/* The flags' low three bits are the colour mode and bit 3 says a CLUT
   block comes first; real files set other bits (0x18, 0x88, 0x6FF589),
   which ImageMagick passes over too. A 15-bit image with a CLUT block draws
   from its pixels and saves back with the block. */
TEST_F(TimRead, FlagsGiveTheModeByTheirLowBitsAndTheClutByBitThree)
{
   struct {
      unsigned long flags;
      int fixture;   // the mode the bytes are made for: 8 4-bit, 9 8-bit, 2 15-bit
      int code, mode;
   } cases[] = {
      {0x08, 8, 0, 8},       {0x18, 8, 0, 8},     {0x88, 8, 0, 8},     {0xFFFFFFF8, 8, 0, 8},
      {0x09, 9, 0, 9},       {0x6FF589, 9, 0, 9}, {0x02, 2, 0, 2},     {0x0A, 2, 0, 2},
      {0xF2, 2, 0, 2},       {0x00, 8, 6, 0},     {0x01, 9, 6, 0},     {0x10, 8, 6, 0},
      {0x03, 2, 6, 0},       {0x0B, 2, 6, 0},     {0x04, 2, 6, 0},     {0x0C, 8, 6, 0},
   };
   for (auto &c : cases) {
      SCOPED_TRACE(testing::Message() << std::hex << "flags 0x" << c.flags);
      TestBlankTexturePages();
      Tim t = ModeFixture({c.fixture, 2, 3, c.fixture == 8 ? 8 : c.fixture == 9 ? 4 : 2});
      t.flags = c.flags;
      if (c.fixture == 2 && (c.flags & 8))
         t.clut = {0x7FFF, 0x001F, 0x03E0, 0x7C00};
      std::string bytes = t.Bytes(), path = Write("flags.TIM", bytes);
      ASSERT_EQ(Load(path, 4), c.code);
      if (c.code != 0) {
         EXPECT_EQ(psxtex[4].mode, 0);
         continue;
      }
      EXPECT_EQ(psxtex[4].mode, c.mode);
      int wrong = 0;
      for (int y = 0; y < 3; y++)
         for (int x = 0; x < t.w * (c.fixture == 8 ? 4 : c.fixture == 9 ? 2 : 1); x++)
            wrong += getpixel(tim[4], x, y) != Expected(c.fixture, x, y);
      EXPECT_EQ(wrong, 0);
      EXPECT_EQ(SaveTimOf(4), bytes) << "saved back as it was, flags and blocks";
      // ImageMagick takes a CLUT flag as a CLUT for the image: it refuses a 15-bit one.
      if (c.fixture == 2 && (c.flags & 8))
         continue;
      int w = t.w * (c.fixture == 8 ? 4 : c.fixture == 9 ? 2 : 1);
      std::string im = ImageMagickRgb(path, w, 3);
      ASSERT_FALSE(im.empty()) << "ImageMagick reads it";
      for (int i = 0; i < w * 3; i++) {
         int x = i % w, y = i / w;
         unsigned v = c.fixture == 2 ? Direct(x, y) : Entry(c.fixture, Index(c.fixture, x, y));
         for (int ch = 0; ch < 3; ch++)
            ASSERT_EQ((unsigned char)im[3 * i + ch] >> 3, (v >> (5 * ch)) & 31) << x << ", " << y;
      }
   }
}

/* The mask keeps what the screen's colours cannot: each texel's STP bit and
   the console's transparent 0x0000, through the CLUT or from the pixels;
   outside the image the page is clear. */
TEST_F(TimRead, MaskHoldsTheStpBitsAndTheTransparentTexels)
{
   Tim t;
   t.flags = 8;
   t.clut = {0x0000, 0x8000, 0x801F, 0x001F, 0x7FFF};
   t.w = 1;
   t.h = 2;
   t.pixels = {(char)0x10, (char)0x32, (char)0x04, (char)0x00};   // 0 1 2 3 / 4 0 0 0
   ASSERT_EQ(Load(Write("mask4.tim", t.Bytes()), 3), 0);
   const unsigned char want4[8] = {TEXEL_CLEAR, TEXEL_STP, TEXEL_STP, 0, 0, TEXEL_CLEAR, TEXEL_CLEAR, TEXEL_CLEAR};
   const unsigned value4[8] = {0x0000, 0x8000, 0x801F, 0x001F, 0x7FFF, 0, 0, 0};
   for (int i = 0; i < 8; i++) {
      EXPECT_EQ(texmask[3][256 * (i / 4) + i % 4], want4[i]) << i;
      EXPECT_EQ(TexelValue(3, i % 4, i / 4), (int)value4[i]) << i;
   }
   EXPECT_EQ(texmask[3][4], TEXEL_CLEAR) << "past the image";
   EXPECT_EQ(texmask[3][256 * 255 + 255], TEXEL_CLEAR);

   Tim d;
   d.flags = 2;
   d.w = 3;
   d.h = 1;
   for (unsigned v : {0x0000u, 0x8421u, 0x0421u})
      d.pixels += Le16(v);
   ASSERT_EQ(Load(Write("mask16.tim", d.Bytes()), 3), 0);
   EXPECT_EQ(texmask[3][0], TEXEL_CLEAR);
   EXPECT_EQ(texmask[3][1], TEXEL_STP);
   EXPECT_EQ(texmask[3][2], 0);
   EXPECT_EQ(texmask[3][256], TEXEL_CLEAR) << "the 4-bit image's second line is gone with it";
   EXPECT_EQ(TexelValue(3, 1, 0), 0x8421);

   // Cleared, a page is all clear again.
   ClearPage(3);
   EXPECT_EQ(texmask[3][1], TEXEL_CLEAR);
   EXPECT_EQ(pagesource[3].timmode, 0);
}

// A CLUT block of several CLUTs (one a line) is kept whole: every entry goes back.
TEST_F(TimRead, SeveralClutsOfOneTimAreKept)
{
   Tim t;
   t.flags = 8;
   for (int i = 0; i < 48; i++)
      t.clut.push_back((unsigned)(i * 683) & 0xFFFF);
   t.w = 2;
   t.h = 1;
   t.pixels = "\x21\x43\x65\x87";
   std::string bytes = t.Bytes();
   // Three CLUTs of 16: width 16, height 3.
   bytes[16] = 16;
   bytes[18] = 3;
   ASSERT_EQ(Load(Write("cluts.tim", bytes), 4), 0);
   EXPECT_EQ(SaveTimOf(4), bytes);
}

/* 15-bit: black is the transparent 0x0000, any other colour has the STP bit
   0, and one too dark for 15 bits is the opaque black 0x8000. */
TEST_F(TimRead, TrueColourPagesSaveAsTheConsolesColours)
{
   std::string bmp = TrueColourBmp("colours.bmp", {{0, 0, 0}, {4, 4, 4}, {255, 0, 0}, {8, 0, 0}, {0, 0, 255}, {7, 6, 5}},
                                   3);
   ASSERT_EQ(LoadTexture(bmp.c_str(), 5), 0);
   const unsigned char mask[6] = {TEXEL_CLEAR, TEXEL_STP, 0, 0, 0, TEXEL_STP};
   for (int i = 0; i < 6; i++)
      EXPECT_EQ(texmask[5][256 * (i / 3) + i % 3], mask[i]) << i;
   EXPECT_EQ(texmask[5][3], TEXEL_CLEAR) << "past the picture";
   TexturePage place = psxtex[5];
   place.mode = 2;
   place.vramx = 448;
   TimFile f = ReadTim(SaveTimOf(5, &place));
   EXPECT_EQ(f.flags, 2u);
   EXPECT_EQ(f.ib.x, 448u);
   EXPECT_EQ(f.ib.w, 3u);
   EXPECT_EQ(f.ib.h, 2u);
   const unsigned want[6] = {0x0000, 0x8000, 0x001F, 0x0001, 0x7C00, 0x8000};
   for (int i = 0; i < 6; i++)
      EXPECT_EQ(TimTexel(f, i % 3, i / 3), want[i]) << i;
}

/* Saved as 4- or 8-bit, the colours themselves when they fit after the
   transparent entry at index 0; more are quantised to 15 (or 255), index 0
   still the transparent one and no other texel on it. */
TEST_F(TimRead, PalettesKeepIndexZeroForTheTransparentTexels)
{
   std::vector<std::array<int, 3>> few = {{0, 0, 0}, {200, 16, 8}, {0, 0, 0}, {8, 8, 240}, {200, 16, 8}, {4, 0, 0}};
   ASSERT_EQ(LoadTexture(TrueColourBmp("few.bmp", few, 6).c_str(), 6), 0);
   TexturePage place = psxtex[6];
   place.mode = 0;
   TimFile f = ReadTim(SaveTimOf(6, &place));
   EXPECT_EQ(f.flags, 8u);
   ASSERT_EQ(f.clut.size(), 16u);
   EXPECT_EQ(f.ib.w, 2u) << "six pixels take two units of four";
   EXPECT_EQ(f.clut[0], 0u);
   for (int x = 0; x < 6; x++)
      EXPECT_EQ(TimTexel(f, x, 0), ConsoleColour(few[x][0], few[x][1], few[x][2])) << x;
   EXPECT_EQ(TimIndex(f, 6, 0), 0) << "the padding is transparent";

   // More colours than entries, and black: quantised, black alone on index 0.
   for (int mode : {8, 9}) {
      SCOPED_TRACE(mode);
      int count = mode == 8 ? 40 : 300;
      std::vector<std::array<int, 3>> many;
      for (int i = 0; i < count; i++) {
         many.push_back({(i * 37) % 256, (i * 8) % 256, 255 - (i * 53) % 256});
         if (i % 5 == 0)
            many.push_back({0, 0, 0});
      }
      ASSERT_EQ(LoadTexture(TrueColourBmp("many.bmp", many, 16).c_str(), 6), 0);
      place = psxtex[6];
      place.mode = mode;
      TimFile q = ReadTim(SaveTimOf(6, &place));
      ASSERT_EQ(q.clut.size(), mode == 8 ? 16u : 256u);
      EXPECT_EQ(q.clut[0], 0u);
      for (size_t k = 1; k < q.clut.size(); k++)
         EXPECT_NE(q.clut[k], 0u) << "entry " << k;
      int worst = 0;
      for (size_t i = 0; i < many.size(); i++) {
         int x = (int)i % 16, y = (int)i / 16;
         bool black = many[i][0] == 0 && many[i][1] == 0 && many[i][2] == 0;
         EXPECT_EQ(TimIndex(q, x, y) == 0, black) << i;
         unsigned v = TimTexel(q, x, y), o = ConsoleColour(many[i][0], many[i][1], many[i][2]);
         for (int c = 0; c < 15; c += 5)
            worst = std::max(worst, abs((int)((v >> c) & 31) - (int)((o >> c) & 31)));
      }
      // In 5-bit steps: 255 colours come near 300, 15 less near 40.
      EXPECT_LE(worst, mode == 9 ? 2 : 12);
   }
}

// An 8-bit picture keeps its palette's order, and its indices where they fit.
TEST_F(TimRead, PalettePicturesKeepTheirPalettesOrder)
{
   PALETTE pal;
   for (int i = 0; i < 256; i++)
      pal[i] = RGB{(unsigned char)(63 - i / 4), (unsigned char)(i % 64), (unsigned char)(i / 8), 0};
   pal[9] = RGB{0, 0, 0, 0};
   for (int top : {16, 256}) {
      SCOPED_TRACE(top);
      BITMAP *b = create_bitmap_ex(8, 20, 4);
      for (int y = 0; y < 4; y++)
         for (int x = 0; x < 20; x++)
            putpixel(b, x, y, (x * 7 + y * 3) % top);
      std::string path = TestTempPath("pal.pcx");
      save_bitmap(path.c_str(), b, pal);
      ASSERT_EQ(LoadTexture(path.c_str(), 8), 0);
      TexturePage place = psxtex[8];
      for (int mode : {9, 8}) {
         place.mode = mode;
         TimFile f = ReadTim(SaveTimOf(8, &place));
         bool own = mode == 9 || top == 16;
         for (int y = 0; y < 4; y++)
            for (int x = 0; x < 20; x++) {
               int i = getpixel(b, x, y);
               unsigned want = ConsoleColour(_rgb_scale_6[pal[i].r], _rgb_scale_6[pal[i].g], _rgb_scale_6[pal[i].b]);
               if (own) {
                  EXPECT_EQ(TimIndex(f, x, y), i) << "mode " << mode << " at " << x << ", " << y;
                  EXPECT_EQ(TimTexel(f, x, y), want);
               } else {
                  EXPECT_EQ(TimIndex(f, x, y) == 0, want == 0) << "quantised, index 0 is the transparent one";
               }
            }
         if (own) {
            EXPECT_EQ(f.clut[9], 0u) << "black, where the palette had it";
         }
      }
      destroy_bitmap(b);
   }
}

// A TIM page saved in another mode than its own: the console's colours of its texels, STP bits and all.
TEST_F(TimRead, ATimPageSavedInAnotherModeKeepsItsTexels)
{
   Tim t;
   t.flags = 8;
   t.clut = {0x0000, 0x8000, 0x801F, 0x001F, 0x7FFF, 0x03E0};
   t.w = 2;
   t.h = 1;
   t.pixels = {(char)0x10, (char)0x32, (char)0x54, (char)0x01};
   ASSERT_EQ(Load(Write("modes.tim", t.Bytes()), 1), 0);
   for (int mode : {9, 2}) {
      TexturePage place = psxtex[1];
      place.mode = mode;
      TimFile f = ReadTim(SaveTimOf(1, &place));
      EXPECT_EQ(f.flags, (unsigned long)mode);
      for (int x = 0; x < 8; x++)
         EXPECT_EQ(TimTexel(f, x, 0), (unsigned)TexelValue(1, x, 0)) << "mode " << mode << " texel " << x;
      EXPECT_EQ(TimTexel(f, 2, 0), 0x801Fu);
   }
   EXPECT_EQ(SaveTIM(TestTempPath("nofolder/x.TIM").c_str(), 1, NULL), 5);
   EXPECT_EQ(SaveTIM(TestTempPath("x.TIM").c_str(), 16, NULL), 5);
}

}  // namespace
