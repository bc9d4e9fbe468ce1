// Tests of a model's pictures on their way to the console through the import: fitted, packed, given CLUT rows and placed in VRAM.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>
#include <stb_image_write.h>
#include "testenv.h"
#include "formats/assimp.h"
#include "formats/formats.h"
#include "model/model.h"
#include "textures/textures.h"

namespace {

// A picture of 8-bit red, green, blue, alpha, row-major.
struct Picture {
   int w, h;
   std::vector<unsigned char> rgba;
   void Put(int x, int y, int r, int g, int b, int a = 255)
   {
      unsigned char *p = &rgba[4 * ((size_t)y * w + x)];
      p[0] = (unsigned char)r, p[1] = (unsigned char)g, p[2] = (unsigned char)b, p[3] = (unsigned char)a;
   }
};

Picture Blank(int w, int h)
{
   return Picture{w, h, std::vector<unsigned char>(4 * (size_t)w * h, 0)};
}

/* The four pictures of the fixture, each asymmetric so a flip shows:
   small 32 x 32 of four colours (red top left, green top right, blue
   bottom left, white bottom right); stripe 32 x 32, yellow with a cyan
   column at x 0..7; wide 300 x 200, a gradient of too many colours for a
   CLUT of its own; clear 16 x 16, its top half transparent, its bottom
   left black and bottom right white. */
std::map<std::string, Picture> Pictures(void)
{
   std::map<std::string, Picture> p;
   Picture s = Blank(32, 32), t = Blank(32, 32), w = Blank(300, 200), c = Blank(16, 16);
   for (int y = 0; y < 32; y++)
      for (int x = 0; x < 32; x++) {
         int right = x >= 16, low = y >= 16;
         s.Put(x, y, !low ? (right ? 0 : 255) : (right ? 255 : 0), !low ? (right ? 255 : 0) : (right ? 255 : 0),
               low ? 255 : 0);
         if (x < 8)
            t.Put(x, y, 0, 255, 255);
         else
            t.Put(x, y, 255, 255, 0);
      }
   for (int y = 0; y < 200; y++)
      for (int x = 0; x < 300; x++)
         w.Put(x, y, x * 255 / 299, y * 255 / 199, 128);
   for (int y = 8; y < 16; y++)
      for (int x = 0; x < 16; x++)
         c.Put(x, y, x < 8 ? 0 : 255, x < 8 ? 0 : 255, x < 8 ? 0 : 255);
   p["small"] = s;
   p["stripe"] = t;
   p["wide"] = w;
   p["clear"] = c;
   return p;
}

/* The model: one quad a picture, each the whole of it, side by side along
   x in the order of names (small at x 0 .. 1, stripe at 2 .. 3, ...). */
const std::vector<std::string> names = {"small", "stripe", "wide", "clear"};

std::string WriteFixture(void)
{
   std::string obj = "mtllib fit.mtl\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n", mtl;
   auto pictures = Pictures();
   for (size_t i = 0; i < names.size(); i++) {
      const Picture &p = pictures[names[i]];
      std::string png = TestTempPath("fit_" + names[i] + ".png");
      EXPECT_TRUE(stbi_write_png(png.c_str(), p.w, p.h, 4, p.rgba.data(), 4 * p.w));
      mtl += "newmtl " + names[i] + "\nKd 1 1 1\nmap_Kd fit_" + names[i] + ".png\n";
      char v[200];
      int x = 2 * (int)i;
      snprintf(v, sizeof(v), "v %d 0 0\nv %d 0 0\nv %d 1 0\nv %d 1 0\n", x, x + 1, x + 1, x);
      obj += v;
      int b = 4 * (int)i;
      snprintf(v, sizeof(v), "usemtl %s\nf %d/1 %d/2 %d/3 %d/4\n", names[i].c_str(), b + 1, b + 2, b + 3, b + 4);
      obj += v;
   }
   TestWriteFile(TestTempPath("fit.mtl"), mtl);
   return TestWriteFile(TestTempPath("fit.obj"), obj);
}

// The polygon of picture name: the quad whose corners start at its x.
const Poly *PolyOf(const std::string &name)
{
   int i = (int)(std::find(names.begin(), names.end(), name) - names.begin());
   for (int k = 0; k < mymodel.numpolys; k++) {
      const Poly &p = mymodel.poly[k];
      float lo = 1e9f;
      for (int c = 0; c < p.numverts; c++)
         lo = std::min(lo, mymodel.vert[p.vidx[c]].x);
      if (lo == 2.0f * i)
         return &p;
   }
   return nullptr;
}

// The texels a polygon's corners reach: left, top, right, bottom.
std::vector<int> Span(const Poly *p)
{
   std::vector<int> s = {256, 256, -1, -1};
   for (int c = 0; c < p->numverts; c++) {
      s[0] = std::min(s[0], (int)p->texvert[c][0]);
      s[1] = std::min(s[1], (int)p->texvert[c][1]);
      s[2] = std::max(s[2], (int)p->texvert[c][0]);
      s[3] = std::max(s[3], (int)p->texvert[c][1]);
   }
   return s;
}

/* The console's colour of texel (u, v) of a polygon's page as the console
   reads it out of VRAM: the image word, its index, and the CLUT word of
   the polygon's own row. */
unsigned ConsoleTexel(const Poly *p, int u, int v)
{
   const unsigned short *vram = Vram();
   const TexturePage *t = &psxtex[p->texture];
   int per = PageTexelsPerWord(t->mode);
   unsigned word = vram[VRAMW * (t->vramy + v) + t->vramx + u / per];
   if (per == 1)
      return word;
   int bits = 16 / per;
   unsigned index = (word >> (bits * (u % per))) & ((1u << bits) - 1);
   return vram[VRAMW * (t->cluty + p->clutrow) + t->clutx + index];
}

class ImportFit : public testing::Test {
protected:
   ScriptedUi script;
   std::string model;
   void SetUp() override
   {
      TestInitAllegro();
      TestUseScript(&script);
      TestBlankTexturePages();
      model = WriteFixture();
   }
   void TearDown() override
   {
      TestRestoreUi();
      importtexbits = 0;
      importtexside = FITSIDE;
      importdither = 1;
   }
   int Load(std::string *log = nullptr) { return TestRunLogged(LoadModel, model, log); }
};

}   // namespace

TEST_F(ImportFit, PicturesAreFittedPackedByDepthAndReadFromVramThroughTheirOwnClutRow)
{
   ASSERT_EQ(Load(), 0);
   ASSERT_EQ(mymodel.numpolys, 4);
   EXPECT_EQ(importstats.pictures, 4);
   // The three of 16 colours or fewer (the clear one counted) share a 4-bit
   // page; the gradient takes an 8-bit one.
   EXPECT_EQ(importstats.fitpages, 2);
   EXPECT_EQ(importstats.pages, 2);
   const Poly *small = PolyOf("small"), *stripe = PolyOf("stripe"), *wide = PolyOf("wide"), *clear = PolyOf("clear");
   ASSERT_TRUE(small && stripe && wide && clear);
   for (const Poly *p : {small, stripe, wide, clear})
      EXPECT_EQ(p->filling, 2);
   EXPECT_EQ(small->texture, stripe->texture);
   EXPECT_EQ(small->texture, clear->texture);
   EXPECT_NE(small->texture, wide->texture);
   EXPECT_EQ(psxtex[small->texture].mode, 8);
   EXPECT_EQ(psxtex[wide->texture].mode, 9);
   EXPECT_EQ(PageClutRows(small->texture), 3);
   EXPECT_EQ(std::set<int>({small->clutrow, stripe->clutrow, clear->clutrow}), std::set<int>({0, 1, 2}));

   // Each picture keeps its size (never enlarged), the 300 x 200 one scaled
   // whole to 256 x 171; its texels span it, and no two overlap.
   struct {
      const Poly *p;
      int w, h;
   } sizes[] = {{small, 32, 32}, {stripe, 32, 32}, {clear, 16, 16}, {wide, 256, 171}};
   std::vector<std::vector<int>> spans;
   for (auto &s : sizes) {
      std::vector<int> sp = Span(s.p);
      EXPECT_EQ(sp[2] - sp[0] + 1, s.w) << s.w << " x " << s.h;
      EXPECT_EQ(sp[3] - sp[1] + 1, s.h) << s.w << " x " << s.h;
      if (s.p != wide)
         spans.push_back(sp);
   }
   for (size_t a = 0; a < spans.size(); a++)
      for (size_t b = a + 1; b < spans.size(); b++)
         EXPECT_TRUE(spans[a][2] < spans[b][0] || spans[b][2] < spans[a][0] || spans[a][3] < spans[b][1] ||
                     spans[b][3] < spans[a][1])
            << "pieces " << a << " and " << b << " overlap";
   int w, h;
   ASSERT_TRUE(PageTexelSize(wide->texture, &w, &h));
   EXPECT_EQ(h, 171);

   // What the console reads at each picture's corners, through the row of
   // the polygon (obj's v runs up: the picture's top is the page's top).
   struct {
      const Poly *p;
      int du, dv;       // from the span's top left
      unsigned want;
   } texels[] = {
      {small, 0, 0, OpaqueColour(255, 0, 0)},    {small, 31, 0, OpaqueColour(0, 255, 0)},
      {small, 0, 31, OpaqueColour(0, 0, 255)},   {small, 31, 31, OpaqueColour(255, 255, 255)},
      {stripe, 0, 0, OpaqueColour(0, 255, 255)}, {stripe, 31, 0, OpaqueColour(255, 255, 0)},
      {clear, 0, 0, 0x0000},                     {clear, 15, 0, 0x0000},
      {clear, 0, 15, 0x8000},                    {clear, 15, 15, OpaqueColour(255, 255, 255)},
   };
   for (auto &t : texels) {
      std::vector<int> sp = Span(t.p);
      EXPECT_EQ(ConsoleTexel(t.p, sp[0] + t.du, sp[1] + t.dv), t.want)
         << "row " << t.p->clutrow << " at " << t.du << ", " << t.dv;
      // The page view shows the same, each through its own row.
      EXPECT_EQ((unsigned)TexelValue(t.p->texture, sp[0] + t.du, sp[1] + t.dv), t.want);
   }
   // The gradient, quantised to 255 colours, stays near its own colours.
   std::vector<int> sp = Span(wide);
   int rgb[3];
   Unpack555(ConsoleTexel(wide, sp[2], sp[3]), rgb);
   EXPECT_NEAR(rgb[0], 255, 24);
   EXPECT_NEAR(rgb[1], 255, 24);
   EXPECT_NEAR(rgb[2], 128, 24);

   // Clear of the frame buffers and of each other.
   char problems[256];
   EXPECT_EQ(VramProblemsText(problems, sizeof(problems)), 0) << problems;
}

TEST_F(ImportFit, TheDepthAndTheSizeAskedFor)
{
   // 16 bits: no CLUT, one page for all four; the clear texels stay clear.
   importtexbits = 16;
   ASSERT_EQ(Load(), 0);
   EXPECT_EQ(importstats.fitpages, 1);
   const Poly *clear = PolyOf("clear"), *wide = PolyOf("wide");
   ASSERT_TRUE(clear && wide);
   EXPECT_EQ(psxtex[clear->texture].mode, 2);
   EXPECT_EQ(clear->texture, wide->texture);
   std::vector<int> sp = Span(clear);
   EXPECT_EQ(ConsoleTexel(clear, sp[0], sp[1]), 0x0000u);
   EXPECT_EQ(ConsoleTexel(clear, sp[0], sp[3]), 0x8000u);

   // 8 bits asked of all: the few-colour pictures too. A size of 64: the
   // gradient is scaled whole to 64 x 43, the others are not enlarged.
   importtexbits = 8;
   importtexside = 64;
   ASSERT_EQ(Load(), 0);
   EXPECT_EQ(importstats.fitpages, 1);
   wide = PolyOf("wide");
   const Poly *small = PolyOf("small");
   ASSERT_TRUE(small && wide);
   EXPECT_EQ(psxtex[small->texture].mode, 9);
   sp = Span(wide);
   EXPECT_EQ(sp[2] - sp[0] + 1, 64);
   EXPECT_EQ(sp[3] - sp[1] + 1, 43);
   sp = Span(small);
   EXPECT_EQ(sp[2] - sp[0] + 1, 32);
}

TEST_F(ImportFit, PagesAreSavedBesideATmdAsTimsWithTheirList)
{
   ASSERT_EQ(Load(), 0);
   int slot4 = PolyOf("small")->texture, slot8 = PolyOf("wide")->texture;
   std::string tmd = TestTempPath("fitted.tmd");
   static char tims[NUMTEXPAGES][PATH_MAX];
   char list[PATH_MAX];
   ASSERT_EQ(ImportedPageFiles(tmd.c_str(), tims, list, sizeof(list)), 2);
   // The model's extension in lower case: so are theirs.
   EXPECT_EQ(std::string(tims[slot4]), TestTempPath("fitted_p" + std::to_string(slot4) + ".tim"));
   EXPECT_EQ(std::string(list), TestTempPath("fitted.lst"));
   ASSERT_EQ(SaveImportedPages(tmd.c_str()), 0);
   EXPECT_STREQ(psxtex[slot8].name, tims[slot8]);
   std::string bytes = TestReadFile(tims[slot4]);
   ASSERT_GT(bytes.size(), 20u);
   EXPECT_EQ((unsigned char)bytes[0], 0x10);
   EXPECT_EQ((unsigned char)bytes[4], 8);     // 4-bit with a CLUT
   EXPECT_EQ((unsigned char)bytes[18], 3);    // of three rows
   // The list names them as they lie beside it, and brings the same VRAM back.
   std::string text = TestReadFile(list);
   EXPECT_NE(text.find("\nfitted_p" + std::to_string(slot8) + ".tim\r\n"), std::string::npos) << text;
   static unsigned short before[VRAMW * VRAMH];
   BuildVram(before);
   TestBlankTexturePages();
   ASSERT_EQ(LoadTextureList(list), 0);
   EXPECT_EQ(listmissed, 0);
   EXPECT_EQ(memcmp(Vram(), before, sizeof(before)), 0);
}

namespace {
std::vector<std::string> stages;
int RecordStage(const char *stage, int permille, double seconds)
{
   if (stages.empty() || stages.back() != stage)
      stages.push_back(stage);
   return 0;
}
}   // namespace

// A large picture takes long enough to be heard being fitted, after the model is converted and
// before its triangles are joined.
TEST_F(ImportFit, FittingIsAStageOfItsOwn)
{
   Picture big = Blank(4096, 4096);
   for (int y = 0; y < big.h; y++)
      for (int x = 0; x < big.w; x++)
         big.Put(x, y, (x ^ y) & 255, (x * 7 + y) & 255, (x + y * 3) & 255);
   std::string jpg = TestTempPath("fit_big.jpg");
   ASSERT_TRUE(stbi_write_jpg(jpg.c_str(), big.w, big.h, 4, big.rgba.data(), 90));
   TestWriteFile(TestTempPath("big.mtl"), "newmtl big\nKd 1 1 1\nmap_Kd fit_big.jpg\n");
   model = TestWriteFile(TestTempPath("big.obj"), "mtllib big.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nvt 0 0\nvt 1 0\n"
                                                  "vt 1 1\nusemtl big\nf 1/1 2/2 3/3\n");
   stages.clear();
   importwatch = RecordStage;
   int r = Load();
   importwatch = NULL;
   ASSERT_EQ(r, 0);
   auto at = std::find(stages.begin(), stages.end(), std::string(ImportStageName(IMPORT_FITTING)));
   ASSERT_NE(at, stages.end());
   EXPECT_TRUE(std::find(stages.begin(), at, std::string(ImportStageName(IMPORT_CONVERTING))) != at ||
               std::find(stages.begin(), at, std::string(ImportStageName(IMPORT_READING))) != at);
   EXPECT_EQ(psxtex[mymodel.poly[0].texture].mode, 9);
}
