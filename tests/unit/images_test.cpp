// BMP and PCX pictures into texture pages: what lands on the page, the header checks before the library's loaders, extensions, and pages written out.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include <string>
#include <sys/stat.h>
#include <stb_image_write.h>
#include "testenv.h"
#include "textures/textures.h"

namespace {

// Loads pictures into texture pages and compares the pages pixel by pixel with colours worked out
// from the same formulas that drew the pictures. Picture and PictureColour are such a pair and
// must change together; Palette serves both the saved files and the expected colours. Good files
// come from the library's own writer through SavePicture, and Patch16 and Patch32 then spoil
// single header fields. LoadTexture returns 0 when the page was filled, 1 for an extension it does
// not take and 5 for a file it refuses.
struct Images : ::testing::Test {
   ScriptedUi script;
   void SetUp() override {
      TestUseScript(&script);
      TestBlankTexturePages();
   }
   void TearDown() override { TestRestoreUi(); }
   static int Load(const std::string &path, int page) { return LoadTexture(path.c_str(), page); }
   static std::string Write(const std::string &name, const std::string &bytes) {
      return TestWriteFile(TestTempPath(name), bytes);
   }
};

// A palette whose channels all differ, in the library's 6-bit units.
void Palette(PALETTE pal)
{
   // Entry 10 becomes (10, 30, 53). The colours repeat every 64 entries, so entry 74 is the same
   // as entry 10.
   for (int i = 0; i < 256; i++)
      pal[i] = RGB{(unsigned char)(i & 63), (unsigned char)((i * 3) & 63), (unsigned char)(63 - (i & 63)), 0};
}

// An asymmetric picture: 8-bit indices, or 16-bit colours.
BITMAP *Picture(int depth, int w, int h)
{
   // In 8-bit pictures the index grows by 1 every three pixels and by 7 each line: pixel (30, 2)
   // has 10 + 14 = 24.
   BITMAP *b = create_bitmap_ex(depth, w, h);
   for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++)
         putpixel(b, x, y, depth == 8 ? (x / 3 + y * 7) & 255 : makecol16((x * 5) & 255, y & 255, (x + y) & 255));
   return b;
}

// The page colour of the picture's pixel (x, y).
int PictureColour(int depth, const PALETTE pal, int x, int y)
{
   if (depth != 8)
      return makecol16((x * 5) & 255, y & 255, (x + y) & 255);
   // Palette channels run from 0 to 63; _rgb_scale_6 stretches them to the 0 to 255 that makecol
   // takes.
   const RGB &c = pal[(x / 3 + y * 7) & 255];
   return makecol(_rgb_scale_6[c.r], _rgb_scale_6[c.g], _rgb_scale_6[c.b]);
}

std::string SavePicture(const std::string &name, int depth, int w, int h)
{
   PALETTE pal;
   Palette(pal);
   BITMAP *b = Picture(depth, w, h);
   std::string p = TestTempPath(name);
   // The extension in the name selects the file format, so one helper makes both BMP and PCX
   // files.
   save_bitmap(p.c_str(), b, pal);
   destroy_bitmap(b);
   return p;
}

TEST_F(Images, LargerPictureIsScaledWholeToFitThePage)
{
   // 320 x 240: red but for its last 20 columns, green, and its last 20 rows, blue.
   for (int depth : {16, 8}) {
      BITMAP *b = create_bitmap_ex(depth, 320, 240);
      PALETTE pal;
      memset(pal, 0, sizeof(pal));
      pal[1] = RGB{63, 0, 0};
      pal[2] = RGB{0, 63, 0};
      pal[3] = RGB{0, 0, 63};
      int red = depth == 8 ? 1 : makecol_depth(depth, 255, 0, 0), green = depth == 8 ? 2 : makecol_depth(depth, 0, 255, 0),
          blue = depth == 8 ? 3 : makecol_depth(depth, 0, 0, 255);
      clear_to_color(b, red);
      rectfill(b, 300, 0, 319, 239, green);
      rectfill(b, 0, 220, 319, 239, blue);
      for (const char *ext : {".bmp", ".PCX"}) {
         std::string path = TestTempPath("large" + std::to_string(depth) + ext);
         save_bitmap(path.c_str(), b, pal);
         SCOPED_TRACE(path);
         TestBlankTexturePages();
         clear_to_color(tim[2], 0xFFFF);
         ASSERT_EQ(Load(path, 2), 0);
         // Scaled, not cut: its right edge and bottom are on the page, 256 x 192.
         EXPECT_EQ(getpixel(tim[2], 10, 10), makecol(248, 0, 0));
         EXPECT_EQ(getpixel(tim[2], 254, 10), makecol(0, 248, 0));
         EXPECT_EQ(getpixel(tim[2], 10, 190), makecol(0, 0, 248));
         EXPECT_EQ(getpixel(tim[2], 10, 192), 0);
         EXPECT_EQ(texmask[2][256 * 192 + 10], TEXEL_CLEAR);
         EXPECT_EQ(pagesource[2].w, 256);
         EXPECT_EQ(pagesource[2].h, 192);
         EXPECT_STREQ(psxtex[2].name, path.c_str());
         EXPECT_EQ(psxtex[2].vramx, 128);   // the placement stays
         EXPECT_EQ(psxtex[2].mode, 0);
      }
      destroy_bitmap(b);
   }
   // A smaller picture fills only its own size, as it is.
   PALETTE pal;
   Palette(pal);
   ASSERT_EQ(Load(SavePicture("small.bmp", 16, 20, 10), 2), 0);
   EXPECT_EQ(getpixel(tim[2], 19, 9), PictureColour(16, pal, 19, 9));
   EXPECT_EQ(getpixel(tim[2], 20, 0), 0);
   EXPECT_EQ(getpixel(tim[2], 0, 10), 0);
}

// A PNG (or JPG, TGA) loads as a model's picture does: its alpha cut at half, a black that shows 0x8000.
TEST_F(Images, PngLoadsWithItsAlphaWhateverItsName)
{
   // 4 x 2: clear, black, red, white on top; below, half-clear grey and three opaque greys.
   unsigned char px[4 * 8] = {0, 0, 0, 0, 0, 0, 0, 255, 255, 0, 0, 255, 255, 255, 255, 255,
                              99, 99, 99, 127, 99, 99, 99, 128, 99, 99, 99, 255, 99, 99, 99, 255};
   for (const char *name : {"alpha.png", "alpha.TIM", "alpha"}) {
      SCOPED_TRACE(name);
      std::string path = TestTempPath(name);
      ASSERT_TRUE(stbi_write_png(path.c_str(), 4, 2, 4, px, 16));
      TestBlankTexturePages();
      ASSERT_EQ(Load(path, 4), 0);
      EXPECT_EQ(TexelValue(4, 0, 0), 0x0000);
      EXPECT_EQ(TexelValue(4, 1, 0), 0x8000);
      EXPECT_EQ(TexelValue(4, 2, 0), (int)OpaqueColour(255, 0, 0));
      EXPECT_EQ(TexelValue(4, 3, 0), (int)OpaqueColour(255, 255, 255));
      EXPECT_EQ(TexelValue(4, 0, 1), 0x0000);
      EXPECT_EQ(TexelValue(4, 1, 1), (int)OpaqueColour(99, 99, 99));
      EXPECT_EQ(TexelValue(4, 4, 0), 0) << "the rest of the page is clear";
      EXPECT_EQ(pagesource[4].w, 4);
      EXPECT_STREQ(psxtex[4].name, path.c_str());
   }
   // Bytes that are no picture at all are as a name not known was; a damaged PNG cannot be read.
   std::string png = TestReadFile(TestTempPath("alpha.png"));
   EXPECT_EQ(Load(Write("text.png", "hello, world"), 4), 1);
   EXPECT_EQ(Load(Write("cut.png", png.substr(0, png.size() / 2)), 4), 5);
   EXPECT_STREQ(psxtex[4].name, (TestTempPath("alpha")).c_str());
}

void Patch32(std::string &s, size_t at, long v) { TestPatchLe(s, at, (unsigned long)v, 4); }
void Patch16(std::string &s, size_t at, long v) { TestPatchLe(s, at, (unsigned long)v, 2); }

TEST_F(Images, HeadersTheLibraryCannotTakeSafelyAreRefusedFirst)
{
   // The library's own writer makes the good files; each case spoils one field.
   std::string bmp = TestReadFile(SavePicture("good8.bmp", 8, 4, 2));
   std::string pcx = TestReadFile(SavePicture("good24.pcx", 16, 4, 2));
   ASSERT_GT(bmp.size(), 1078u);
   ASSERT_GT(pcx.size(), 128u);
   struct { const char *what; const char *ext; std::string bytes; int code; } cases[] = {
      {"good BMP", ".bmp", bmp, 0},
      {"good PCX", ".pcx", pcx, 0},
      // Told by its bytes, a file that does not start as a BMP is none, whatever its name.
      {"BMP not starting BM", ".bmp", "XM" + bmp.substr(2), 1},
      {"BMP run-length coded", ".bmp", bmp, 5},
      {"BMP width 0", ".bmp", bmp, 5},
      {"BMP width negative", ".bmp", bmp, 5},
      {"BMP top-down", ".bmp", bmp, 5},
      {"BMP width 5000", ".bmp", bmp, 5},
      {"BMP 2 bits a pixel", ".bmp", bmp, 5},
      {"BMP 8 bits with bit fields", ".bmp", bmp, 5},
      {"BMP header of 124 bytes", ".bmp", bmp, 5},
      {"BMP of 300 colours", ".bmp", bmp, 5},
      {"BMP pixels past a 256-colour palette", ".bmp", bmp + std::string(8, '\0'), 5},
      {"BMP one byte short", ".bmp", bmp.substr(0, bmp.size() - 1), 5},
      {"BMP header only", ".bmp", bmp.substr(0, 20), 5},
      {"PCX of another maker", ".pcx", pcx, 1},
      {"PCX not run-length coded", ".pcx", pcx, 5},
      {"PCX of 4-bit planes", ".pcx", pcx, 5},
      {"PCX of two planes", ".pcx", pcx, 5},
      {"PCX right edge left of the left", ".pcx", pcx, 5},
      {"PCX lines shorter than the width", ".pcx", pcx, 5},
      {"PCX too short for its rows", ".pcx", pcx.substr(0, 129), 5},
      {"PCX of 4096 x 4096 in a few bytes", ".pcx", pcx, 5},
   };
   Patch32(cases[3].bytes, 30, 1);
   Patch32(cases[4].bytes, 18, 0);
   Patch32(cases[5].bytes, 18, -4);
   Patch32(cases[6].bytes, 22, -2);
   Patch32(cases[7].bytes, 18, 5000);
   Patch16(cases[8].bytes, 28, 2);
   Patch32(cases[9].bytes, 30, 3);
   Patch32(cases[10].bytes, 14, 124);
   Patch32(cases[11].bytes, 46, 300);
   Patch32(cases[12].bytes, 10, 14 + 40 + 1024 + 8);
   cases[15].bytes[0] = 5;
   cases[16].bytes[2] = 0;
   cases[17].bytes[3] = 4;
   cases[18].bytes[65] = 2;
   Patch16(cases[19].bytes, 4, 10);
   Patch16(cases[20].bytes, 66, 2);
   Patch16(cases[22].bytes, 8, 4095);
   Patch16(cases[22].bytes, 10, 4095);
   Patch16(cases[22].bytes, 66, 4096);
   for (auto &c : cases) {
      SCOPED_TRACE(c.what);
      TestBlankTexturePages();
      clear_to_color(tim[1], 0xFFFF);
      EXPECT_EQ(Load(Write(std::string("case") + c.ext, c.bytes), 1), c.code);
      if (c.code == 0)
         continue;
      EXPECT_EQ(getpixel(tim[1], 0, 0), 0xFFFF);
      EXPECT_STREQ(psxtex[1].name, "null");
   }
}

// The widths at the edges of what the checks let through to the library.
TEST_F(Images, WidthsAtTheEdgesLoadOrAreRefused)
{
   PALETTE pal;
   Palette(pal);
   std::string wide = TestReadFile(SavePicture("wide.bmp", 16, 8192, 2));
   std::string narrow = TestReadFile(SavePicture("narrow.pcx", 8, 1, 3));
   std::string four = TestReadFile(SavePicture("four.pcx", 16, 4, 2));
   ASSERT_EQ(wide[28], 24) << "the library writes 24 bits a pixel";
   ASSERT_EQ(four[66], 4) << "bytes a line of a plane, the width";
   std::string wider = wide + std::string(8, '\0');   // room for the rows of 8193 pixels
   Patch32(wider, 18, 8193);
   std::string shortlines = four;
   Patch16(shortlines, 66, 3);
   struct { const char *what, *ext; std::string bytes; int code; int x, y; } cases[] = {
      // The one bound of every picture; within it, a wide one is scaled to fit the page.
      {"BMP 8192 wide", ".bmp", wide, 0, -1, 0},
      {"BMP 8193 wide", ".bmp", wider, 5, 0, 0},
      {"PCX 1 wide", ".pcx", narrow, 0, 0, 2},
      {"PCX of 4 whose lines hold 4", ".pcx", four, 0, 3, 1},
      {"PCX of 4 whose lines hold 3", ".pcx", shortlines, 5, 0, 0},
   };
   for (auto &c : cases) {
      SCOPED_TRACE(c.what);
      TestBlankTexturePages();
      clear_to_color(tim[1], 0xFFFF);
      EXPECT_EQ(Load(Write(std::string("edge") + c.ext, c.bytes), 1), c.code);
      if (c.code == 0 && c.x < 0) {
         EXPECT_EQ(pagesource[1].w, 256);
         EXPECT_EQ(pagesource[1].h, 1);
      } else if (c.code == 0) {
         int depth = c.bytes == narrow ? 8 : 16;
         EXPECT_EQ(getpixel(tim[1], c.x, c.y), PictureColour(depth, pal, c.x, c.y));
      } else {
         EXPECT_EQ(getpixel(tim[1], 0, 0), 0xFFFF);
      }
   }
}

TEST_F(Images, TheBytesNotTheNameTellTheKindAndThePathStaysAsGiven)
{
   std::string bmp = TestReadFile(SavePicture("any.bmp", 8, 4, 2));
   std::string tim = std::string("\x10\0\0\0\x02\0\0\0\x0e\0\0\0\0\0\0\0\x01\0\x01\0\xff\x7f", 22);
   mkdir(TestTempPath("pics.bmp").c_str(), 0777);
   struct { const char *name; std::string bytes; int code; } cases[] = {
      // Told by the bytes: a name of another kind, or of none, loads what they hold.
      {"a.bmp", bmp, 0}, {"b.Bmp", bmp, 0}, {"c.tIm", tim, 0},
      {"d.png", bmp, 0}, {"noext", bmp, 0}, {"pics.bmp/inside", bmp, 0}, {"e.PCX", bmp, 0},
      // A TIM is told by its first byte alone.
      {"f.bmp", "\x10\x05\x07" + tim.substr(3), 0},
   };
   for (auto &c : cases) {
      SCOPED_TRACE(c.name);
      TestBlankTexturePages();
      std::string path = Write(c.name, c.bytes);
      char buf[PATH_MAX];
      snprintf(buf, sizeof(buf), "%s", path.c_str());
      EXPECT_EQ(LoadTexture(buf, 0), c.code);
      EXPECT_EQ(std::string(buf), path);
      EXPECT_STREQ(psxtex[0].name, c.code == 0 ? path.c_str() : "null");
   }
}

TEST_F(Images, PageWrittenAsBmpOrPcxReadsBackTheSame)
{
   BITMAP *b = Picture(16, 256, 256);
   blit(b, tim[5], 0, 0, 0, 0, 256, 256);
   destroy_bitmap(b);
   for (const char *name : {"page.bmp", "page.PCX"}) {
      SCOPED_TRACE(name);
      std::string path = TestTempPath(name);
      ASSERT_EQ(SavePageImage(path.c_str(), 5), 0);
      // Page 6 is emptied each time, so the PCX round cannot pass on pixels left by the BMP round.
      clear_bitmap(tim[6]);
      ASSERT_EQ(Load(path, 6), 0);
      int wrong = 0;
      for (int y = 0; y < 256; y++)
         for (int x = 0; x < 256; x++)
            wrong += getpixel(tim[6], x, y) != getpixel(tim[5], x, y);
      EXPECT_EQ(wrong, 0);
   }
   // Saving uses the same codes as loading: 1 for an extension it does not write, 5 when the file
   // cannot be made.
   EXPECT_EQ(SavePageImage(TestTempPath("page.tga").c_str(), 5), 1);
   EXPECT_EQ(SavePageImage(TestTempPath("nofolder/page.bmp").c_str(), 5), 5);
}

}  // namespace
