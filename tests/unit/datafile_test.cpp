// Checks the built vyk.dat: what each object is, that the faces fit the buttons, the font and the cursor.
#include <gtest/gtest.h>
#include "testenv.h"
#include <string>
#include <vector>
#include "shell/shell.h"

// Loaded once from the build directory (the tests' working directory), after the 16-bit set-up,
// because load_datafile converts bitmaps to the colour depth and pixel layout in force.
static DATAFILE *Dat(void)
{
   static DATAFILE *d = nullptr;
   if (!d) {
      TestInitAllegro();
      d = load_datafile("vyk.dat");
   }
   return d;
}

static BITMAP *Bmp(int i) { return (BITMAP *)Dat()[i].dat; }

static int CountObjects(DATAFILE *d)
{
   int n = 0;
   while (d[n].type != DAT_END)
      n++;
   return n;
}

TEST(Datafile, ObjectsAreWhereTheProgramTakesThem)
{
   DATAFILE *d = Dat();
   ASSERT_NE(d, nullptr) << "vyk.dat missing from the build directory";
   ASSERT_GE(CountObjects(d), 50);
   for (int i = 0; i <= 49; i++) {
      if (i == 45) {
         EXPECT_EQ(d[i].type, DAT_FONT) << "object " << i;
      } else {
         ASSERT_EQ(d[i].type, DAT_BITMAP) << "object " << i;
         EXPECT_EQ(bitmap_color_depth(Bmp(i)), 16) << "object " << i;
      }
   }
}

// Face sizes drawn: the hit area (w + 1) x (h + 1) of the buttons that use them.
struct FaceSize { int first, last, w, h; };
static const FaceSize facesizes[] = {
   { 0, 1, 18, 13 },     // turns to 0
   { 2, 2, 105, 13 },    // texture list buttons, pressed
   { 3, 3, 72, 15 },     // command buttons, pressed
   { 4, 5, 33, 13 },     // view X-Y
   { 6, 18, 18, 13 },    // full screen, camera and turn buttons (15, 16 also step the properties)
   { 19, 20, 33, 13 },   // view Z-Y
   { 21, 22, 49, 13 },   // texture view
   { 23, 24, 33, 13 },   // view X-Z
   { 25, 25, 72, 15 },   // command buttons
   { 26, 26, 105, 13 },  // texture list buttons
   { 27, 44, 18, 13 },   // zoom factors
   { 48, 49, 18, 13 },   // the console view
};

TEST(Datafile, FacesHaveTheirDrawnSizesAndAreOpaque)
{
   ASSERT_NE(Dat(), nullptr);
   for (const FaceSize &f : facesizes)
      for (int i = f.first; i <= f.last; i++) {
         BITMAP *b = Bmp(i);
         EXPECT_EQ(b->w, f.w) << "object " << i;
         EXPECT_EQ(b->h, f.h) << "object " << i;
         // a see-through pixel would leave stale screen showing inside a button
         int holes = 0;
         for (int y = 0; y < b->h; y++)
            for (int x = 0; x < b->w; x++)
               holes += getpixel(b, x, y) == MASK_COLOR_16;
         EXPECT_EQ(holes, 0) << "object " << i;
      }
}

// Buttons whose face deliberately differs from the hit area.
struct FaceException { int button, w, h; const char *why; };
static const FaceException exceptions[] = {
   { 48, 18, 13, "property panel writes its text from x + 20; a wider face drawn after it hides it" },
   { 49, 18, 13, "same" },
   { 50, 18, 13, "same" },
   { 58, 72, 15, "shares the 14-high command face; the 2 rows below its 12-high area are free" },
};

static bool Overlap(int ax1, int ay1, int ax2, int ay2, int bx1, int by1, int bx2, int by2)
{
   return ax1 <= bx2 && bx1 <= ax2 && ay1 <= by2 && by1 <= ay2;
}

TEST(Datafile, EveryButtonFaceFitsItsButtonAndSpillsOntoNothing)
{
   ASSERT_NE(Dat(), nullptr);
   // the caller keeps the counts, as the editor's start-up does
   numbuttons = InitButtons();
   numzones = InitZones();
   ASSERT_EQ(numbuttons, NUMBUTTONDEFS);
   ASSERT_EQ(numzones, NUMZONEDEFS);
   for (int i = 0; i < numbuttons; i++) {
      const Button &bt = mybutton[i];
      int w = bt.w + 1, h = bt.h + 1;
      for (const FaceException &e : exceptions)
         if (e.button == i) {
            w = e.w;
            h = e.h;
         }
      for (int img : { bt.imgoff, bt.imgon }) {
         ASSERT_TRUE((img >= 0 && img <= 44) || (img >= 48 && img <= 49)) << "button " << i;
         BITMAP *b = Bmp(img);
         EXPECT_EQ(b->w, w) << "button " << i << " face " << img;
         EXPECT_EQ(b->h, h) << "button " << i << " face " << img;
         int x2 = bt.x + b->w - 1, y2 = bt.y + b->h - 1;
         for (int j = 0; j < numbuttons; j++) {
            const Button &o = mybutton[j];
            if (j != i) {
               EXPECT_FALSE(Overlap(bt.x, bt.y, x2, y2, o.x, o.y, o.x + o.w, o.y + o.h))
                  << "face " << img << " of button " << i << " covers button " << j;
            }
         }
         // the views and panels are redrawn on their own, so a face must not cover them
         for (int z = 2; z < numzones; z++) {
            const Zone &zn = myzone[z];
            EXPECT_FALSE(Overlap(bt.x, bt.y, x2, y2, zn.x1, zn.y1, zn.x2, zn.y2))
               << "face " << img << " of button " << i << " covers zone " << z;
         }
         // and so are the counts line and the status line below them
         EXPECT_FALSE(Overlap(bt.x, bt.y, x2, y2, 0, 572, 599, 599))
            << "face " << img << " of button " << i << " covers the counts or the status line";
      }
   }
}

TEST(Datafile, PressedFacesLookDifferentAndColoursSurviveTheLoad)
{
   ASSERT_NE(Dat(), nullptr);
   numbuttons = InitButtons();
   ASSERT_EQ(numbuttons, NUMBUTTONDEFS);
   for (int i = 0; i < numbuttons; i++) {
      const Button &bt = mybutton[i];
      if (bt.imgon == bt.imgoff)   // full screen shows one face in both states
         continue;
      BITMAP *n = Bmp(bt.imgoff), *p = Bmp(bt.imgon);
      int same = 0;
      for (int y = 0; y < n->h; y++)
         for (int x = 0; x < n->w; x++)
            same += getpixel(n, x, y) == getpixel(p, x, y);
      EXPECT_LT(same, n->w * n->h / 2) << "button " << i;
   }
   // The plain command faces: grey normal, dark blue pressed. r != b, so a BGR load shows here.
   int cn = getpixel(Bmp(25), 60, 7), cp = getpixel(Bmp(3), 60, 7);
   EXPECT_EQ(cn, 0xC618);   // 192, 192, 192
   EXPECT_EQ(cp, 0x298B);   // 40, 48, 88 as RGB565; BGR would read 0x5985
}

TEST(Datafile, FontIsSmallMonoAndComplete)
{
   ASSERT_NE(Dat(), nullptr);
   FONT *f = (FONT *)Dat()[45].dat;
   EXPECT_LE(text_height(f), 8);
   EXPECT_TRUE(is_mono_font(f)) << "a colour font ignores the colour the labels are drawn in";
   numbuttons = InitButtons();
   ASSERT_EQ(numbuttons, NUMBUTTONDEFS);
   for (int i = 0; i < numbuttons; i++) {
      if (mybutton[i].label[0]) {
         EXPECT_LE(text_length(f, mybutton[i].label), mybutton[i].w - 3) << mybutton[i].label;
      }
   }

   BITMAP *b = create_bitmap_ex(16, 16, 16);
   int yellow = makecol16(255, 255, 0);
   for (int c = 32; c <= 126; c++) {
      char s[2] = { (char)c, 0 };
      clear_bitmap(b);
      textout_ex(b, f, s, 0, 0, yellow, -1);
      int ink = 0, other = 0;
      for (int y = 0; y < 16; y++)
         for (int x = 0; x < 16; x++) {
            int px = getpixel(b, x, y);
            ink += px == yellow;
            other += px != yellow && px != 0;
            if (px && (x >= text_length(f, s) || y >= text_height(f)))
               ADD_FAILURE() << "glyph " << c << " inks outside its cell at " << x << "," << y;
         }
      EXPECT_EQ(other, 0) << "glyph " << c;
      if (c == ' ') {
         EXPECT_EQ(ink, 0);
      } else {
         EXPECT_GT(ink, 0) << "glyph " << c << " is blank";
      }
   }
   destroy_bitmap(b);
}

// File names of European languages show as the desktop has them: Latin-1
// and Latin Extended-A have glyphs of their own, not the library's mark
// for a missing one ("^").
TEST(Datafile, FontHasLatin1AndLatinExtendedA)
{
   ASSERT_NE(Dat(), nullptr);
   FONT *f = (FONT *)Dat()[45].dat;
   BITMAP *b = create_bitmap_ex(16, 8, 8), *missing = create_bitmap_ex(16, 8, 8);
   clear_bitmap(missing);
   textout_ex(missing, f, "^", 0, 0, 0xFFFF, -1);
   int blank = 0;
   for (int c = 0xA0; c <= 0x17F; c++) {
      char s[8];
      s[usetc(s, c)] = 0;
      clear_bitmap(b);
      textout_ex(b, f, s, 0, 0, 0xFFFF, -1);
      int ink = 0, same = 1;
      for (int y = 0; y < 8; y++)
         for (int x = 0; x < 8; x++) {
            ink += getpixel(b, x, y) != 0;
            same &= getpixel(b, x, y) == getpixel(missing, x, y);
         }
      EXPECT_FALSE(same) << "U+" << std::hex << c << " is missing";
      blank += ink == 0;
      EXPECT_EQ(text_length(f, s), 8);
   }
   EXPECT_EQ(blank, 1) << "only the no-break space is blank";
   destroy_bitmap(b);
   destroy_bitmap(missing);
}

TEST(Datafile, CursorIsAn16x16MarkOnTheMaskColour)
{
   ASSERT_NE(Dat(), nullptr);
   BITMAP *c = Bmp(47);
   ASSERT_EQ(c->w, 16);
   ASSERT_EQ(c->h, 16);
   const int clear[][2] = { { 0, 0 }, { 15, 0 }, { 0, 15 }, { 15, 15 }, { 8, 8 } };   // corners, open centre
   for (auto &p : clear)
      EXPECT_EQ(getpixel(c, p[0], p[1]), MASK_COLOR_16) << p[0] << "," << p[1];
   const int arms[][2] = { { 8, 2 }, { 8, 13 }, { 2, 8 }, { 13, 8 } };   // crosshair through (8, 8)
   for (auto &p : arms)
      EXPECT_NE(getpixel(c, p[0], p[1]), MASK_COLOR_16) << p[0] << "," << p[1];
}

// Where each object of the datafile's bytes starts: after the 12-byte
// header, each object is its properties ("prop", type, size, bytes), its
// type, its size twice and its bytes.
static std::vector<size_t> ObjectStarts(const std::string &b)
{
   auto be32 = [&](size_t p) {
      return ((size_t)(unsigned char)b[p] << 24) | ((size_t)(unsigned char)b[p + 1] << 16) |
             ((size_t)(unsigned char)b[p + 2] << 8) | (unsigned char)b[p + 3];
   };
   std::vector<size_t> starts;
   size_t pos = 12;
   while (pos + 12 <= b.size()) {
      starts.push_back(pos);
      while (b.compare(pos, 4, "prop") == 0)
         pos += 12 + be32(pos + 8);
      pos += 12 + be32(pos + 4);
   }
   starts.push_back(pos);
   return starts;
}

static bool Whole(const std::string &b)
{
   return DatafileLooksWhole((const unsigned char *)b.data(), (long)b.size());
}

// The library's loader trusts every count and size in the file and crashes
// on a short or damaged one: such a file is refused before it gets there.
TEST(Datafile, ADamagedOrShortDatafileIsRefusedBeforeTheLoaderSeesIt)
{
   std::string b = TestReadFile("vyk.dat");
   ASSERT_GT(b.size(), 3000u);
   EXPECT_TRUE(Whole(b));
   std::vector<size_t> starts = ObjectStarts(b);
   ASSERT_EQ(starts.size(), 51u);
   ASSERT_EQ(starts.back(), b.size());

   // Cut anywhere: in the header, in an object, between objects.
   for (size_t n : {(size_t)0, (size_t)8, (size_t)12, (size_t)100, (size_t)3000, starts[20], starts[47], b.size() - 1})
      EXPECT_FALSE(Whole(b.substr(0, n))) << "cut at " << n;

   // Whole, but holding only the first 5 objects, or the 48 of a build
   // before the console view's faces (the one beside the program is taken).
   for (int n : {5, 48}) {
      std::string some = b.substr(0, starts[n]);
      some[8] = some[9] = some[10] = 0;
      some[11] = (char)n;
      EXPECT_FALSE(Whole(some)) << n << " objects";
   }

   // The font's place taken by a bitmap; a bitmap claiming more rows than it holds.
   std::string swapped = b;
   size_t font = starts[45];
   while (swapped.compare(font, 4, "prop") == 0)
      font += 12 + (unsigned char)swapped[font + 11];
   swapped.replace(font, 4, "BMP ");
   EXPECT_FALSE(Whole(swapped));
   std::string tall = b;
   size_t bmp = starts[3];
   while (tall.compare(bmp, 4, "prop") == 0)
      bmp += 12 + (unsigned char)tall[bmp + 11];
   tall[bmp + 12 + 5] = (char)(tall[bmp + 12 + 5] + 1);
   EXPECT_FALSE(Whole(tall));

   // Compressed, or the count beyond what follows.
   std::string packed = b;
   packed[3] = '!';
   EXPECT_FALSE(Whole(packed));
   std::string more = b;
   more[11] = (char)(more[11] + 1);
   EXPECT_FALSE(Whole(more));
}
