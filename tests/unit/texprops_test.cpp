// Texture page placement: the page, TSB and CBA words, the properties dialog's values and checks, and the colour pick.
#include <gtest/gtest.h>
#include <string.h>
#include <string>
#include "testenv.h"
#include "model/model.h"
#include "render/render.h"
#include "shell/shell.h"
#include "textures/textures.h"

namespace {

TEST(Placement, PageNumbersSlotsAndTheConsolesWords)
{
   struct { int x, y, number, slot; } pages[] = {
      {0, 0, 0, 0}, {640, 0, 10, 10}, {640, 256, 26, 10}, {63, 255, 0, 0}, {64, 256, 17, 1}, {1023, 511, 31, 15},
      // Either side of the halves' seam: the last page of the upper half keeps its number, the first of the lower one is slot 0.
      {960, 0, 15, 15}, {1023, 255, 15, 15}, {0, 256, 16, 0},
   };
   for (auto &c : pages) {
      EXPECT_EQ(VramPageNumber(c.x, c.y), c.number) << c.x << ", " << c.y;
      EXPECT_EQ(PageSlot(c.number), c.slot) << c.number;
   }
   struct { int vramx, vramy, abr, mode, tsb; } words[] = {
      {640, 256, 1, 9, 10 + 16 + 32 + 128},
      {100, 0, 0, 0, 1},           // no multiple of 64: shifted all the same
      {960, 0, 3, 2, 15 + 96 + 256},
      {0, 256, 0, 8, 16},          // 8 is 4-bit as 0 is
      {-64, 0, 0, 0, 0xFFFF},      // arithmetic shift, then 16 bits
   };
   for (auto &c : words) {
      TexturePage t = {"null", c.vramx, c.vramy, 0, 0, 0, 480, c.mode, c.abr};
      EXPECT_EQ(PageTSB(&t), c.tsb) << c.vramx << " mode " << c.mode;
   }
   TexturePage t = {"null", 0, 0, 0, 0, 16, 480, 0, 0};
   EXPECT_EQ(PageCBA(&t), 30721);
   t.clutx = 1008;
   t.cluty = 511;
   EXPECT_EQ(PageCBA(&t), 0x7FFF);
}

struct TexProps : ::testing::Test {
   ScriptedUi script;
   void SetUp() override {
      TestUseScript(&script);
      TestBlankTexturePages();
      Status("");
   }
   void TearDown() override { TestRestoreUi(); }
   static bool On(int elem) { return (dlg_psx_tex_props[elem].flags & D_SELECTED) != 0; }
   static void Radio(int first, int last, int chosen) {
      for (int e = first; e <= last; e++)
         dlg_psx_tex_props[e].flags = e == chosen ? D_SELECTED : 0;
   }
   // The texture view of window 2 on page, ready for clicks on the page information.
   static void PageView(LoopState *ls, int page) {
      numbuttons = InitButtons();
      numzones = InitZones();
      InitLoopState(ls);
      edwin[2].view = 4;
      currtex = page;
   }
};

TEST_F(TexProps, DialogShowsThePage)
{
   struct { int vramy, mode, abr; int ybutton, colourbutton, abrbutton; } cases[] = {
      {256, 9, 3, 6, 9, 19},
      {0, 8, 0, 5, 8, 16},
      {100, 0, 1, 5, 8, 17},    // neither half: "Y = 0"
      {0, 2, 2, 5, 10, 18},
      {0, 5, 7, 5, -1, -1},     // no mode or rate the dialog knows: none chosen
   };
   for (auto &c : cases) {
      SCOPED_TRACE(testing::Message() << "mode " << c.mode);
      psxtex[4] = TexturePage{"null", 320, c.vramy, 0, 0, 16, 481, c.mode, c.abr};
      Radio(5, 19, -1);
      PutPsxTexDlgVals(4);
      EXPECT_STREQ(str_vramx, "320");
      EXPECT_STREQ(str_clutx, "16");
      EXPECT_STREQ(str_cluty, "481");
      for (int e = 5; e <= 6; e++)
         EXPECT_EQ(On(e), e == c.ybutton) << e;
      for (int e = 8; e <= 10; e++)
         EXPECT_EQ(On(e), e == c.colourbutton) << e;
      for (int e = 16; e <= 19; e++)
         EXPECT_EQ(On(e), e == c.abrbutton) << e;
   }
}

TEST_F(TexProps, DialogValuesAreCheckedInOrderAndKeptAsRead)
{
   struct {
      const char *vramx, *clutx, *cluty;
      int y, colour, abr;                  // chosen buttons, -1 none
      int result;
      const char *status;
      int vramxafter, vramyafter, modeafter, clutxafter, clutyafter, abrafter;
   } cases[] = {
      {"960", "1008", "511", 6, 8, 17, 0, "", 960, 256, 0, 1008, 511, 1},
      {"100", "0", "0", 5, 9, 19, 0, "", 100, 0, 9, 0, 0, 3},
      {"961", "16", "480", 5, 8, 16, 1, "Invalid VRAM X value - must be between 0 and 960 !", 961, 0, 0, 0, 480, 0},
      {"-64", "16", "480", 5, 8, 16, 1, "Invalid VRAM X value - must be between 0 and 960 !", -64, 0, 0, 0, 480, 0},
      {"64", "1009", "480", 6, 10, 16, 1, "Invalid CLUT X value - must be between 0 and 1008 !", 64, 256, 2, 1009, 480, 0},
      {"64", "16", "512", 5, 9, 16, 1, "Invalid CLUT Y value - must be between 0 and 511 !", 64, 0, 9, 16, 512, 0},
      {"64", "16", "480", -1, 9, 16, 1, "Please set one of the VRAM Y value radio buttons!", 64, 0, 0, 0, 480, 0},
      {"64", "16", "480", 6, -1, 16, 1, "Please set one of the Colour mode radio buttons!", 64, 256, 0, 0, 480, 0},
      {"64", "16", "480", 6, 10, 16 - 1, 1, "Please set one of the ABR radio buttons!", 64, 256, 2, 16, 480, 0},
      // A field without a number keeps the old value.
      {"", "x", " 32", 5, 8, 18, 0, "", 192, 0, 0, 0, 32, 2},
   };
   for (auto &c : cases) {
      SCOPED_TRACE(testing::Message() << c.vramx << " " << c.clutx << " " << c.cluty);
      TestBlankTexturePages();
      Status("");
      strcpy(str_vramx, c.vramx);
      strcpy(str_clutx, c.clutx);
      strcpy(str_cluty, c.cluty);
      Radio(5, 6, c.y);
      Radio(8, 10, c.colour);
      Radio(16, 19, c.abr);
      EXPECT_EQ(GetPsxTexDlgVals(3, &psxtex[3]), c.result);
      EXPECT_TRUE(TestStatusShows(c.status));
      const TexturePage &t = psxtex[3];
      EXPECT_EQ(t.vramx, c.vramxafter);
      EXPECT_EQ(t.vramy, c.vramyafter);
      EXPECT_EQ(t.mode, c.modeafter);
      EXPECT_EQ(t.clutx, c.clutxafter);
      EXPECT_EQ(t.cluty, c.clutyafter);
      EXPECT_EQ(t.abr, c.abrafter);
   }
}

// The user's typing in the dialog: one text for VRAM X per showing.
std::vector<std::string> typed;
void TypeVramX(DIALOG *d)
{
   if (!typed.empty()) {
      strcpy(str_vramx, typed.front().c_str());
      typed.erase(typed.begin());
   }
}

TEST_F(TexProps, PageInformationClickRunsTheDialogUntilItsValuesAreAccepted)
{
   LoopState ls;
   PageView(&ls, 6);
   psxtex[6].mode = 9;
   script.ondialog = TypeVramX;
   // "OK" with 961 is refused and the dialog comes back with the text; then "OK" with 960.
   typed = {"961", "960"};
   script.dialogs = {TEX_OK, TEX_OK};
   mouse_x = 700;
   mouse_y = 200;
   testing::internal::CaptureStderr();
   RunLeftZone(&ls, 0);
   std::string log = testing::internal::GetCapturedStderr();
   ASSERT_EQ(script.dialogsshown.size(), 2u);
   EXPECT_EQ(script.focuses[0], 3);
   EXPECT_EQ(psxtex[6].vramx, 960);
   EXPECT_EQ(psxtex[6].mode, 9);
   EXPECT_NE(log.find("t1 = 20\n"), std::string::npos);
   // "Cancel" stores nothing.
   typed = {"0"};
   script.dialogs = {TEX_CANCEL};
   RunLeftZone(&ls, 0);
   EXPECT_EQ(script.dialogsshown.size(), 3u);
   EXPECT_EQ(psxtex[6].vramx, 960);
   EXPECT_STREQ(str_vramx, "0");
   script.ondialog = nullptr;
}

TEST_F(TexProps, TexturePixelGivesTheEditColour)
{
   struct { int pixel; float r, g, b; } cases[] = {
      {65535, 1.0f, 1.0f, 1.0f}, {2016, 0.0f, 1.0f, 0.0f}, {0xF800, 1.0f, 0.0f, 0.0f}, {31, 0.0f, 0.0f, 1.0f},
      {(15 << 11) | (40 << 5) | 3, 15 / 31.0f, 40 / 63.0f, 3 / 31.0f},
   };
   for (auto &c : cases) {
      SCOPED_TRACE(c.pixel);
      testing::internal::CaptureStderr();
      SetRGBFromTexture(c.pixel);
      std::string log = testing::internal::GetCapturedStderr();
      EXPECT_FLOAT_EQ(editcol[0], c.r);
      EXPECT_FLOAT_EQ(editcol[1], c.g);
      EXPECT_FLOAT_EQ(editcol[2], c.b);
      if (c.pixel == 2016) {
         EXPECT_EQ(log, "Colour is 2016\nr = 0  g = 63  b = 0  \n");
      }
   }
   // The right button on the page image picks the pixel under the pointer.
   numzones = InitZones();
   edwin[2].view = 4;
   currtex = 2;
   putpixel(tim[2], 10, 20, 0xF800);
   mouse_x = 412;
   mouse_y = 22;
   LoopState ls;
   InitLoopState(&ls);
   RunRightZone(&ls, 0);
   EXPECT_FLOAT_EQ(editcol[0], 1.0f);
   EXPECT_FLOAT_EQ(editcol[1], 0.0f);
   editcol[0] = editcol[1] = editcol[2] = 0.5f;
}

}  // namespace

namespace {

/* "Save .TIM" saves the page with the placement the fields give, once they
   pass the dialog's checks, and keeps the dialog up; the page takes the
   values only with "OK", and a page placed anew gives its polygons its own
   words from then on. */
TEST_F(TexProps, SaveTimFromTheDialogTakesTheFieldsOnceTheyPass)
{
   LoopState ls;
   PageView(&ls, 6);
   memset(&mymodel, 0, sizeof(mymodel));
   mymodel.numpolys = 2;
   for (int i = 0; i < 2; i++) {
      mymodel.poly[i].texture = (short)(5 + i);
      mymodel.poly[i].texwords = 1;
   }
   std::string path = TestTempPath("dialog.TIM");
   remove(path.c_str());
   script.ondialog = TypeVramX;
   // 961 is refused and nothing is saved; 320 is saved; "Cancel" stores nothing.
   typed = {"961", "320", "320"};
   script.dialogs = {TEX_SAVETIM, TEX_SAVETIM, TEX_CANCEL};
   script.files = {path};
   mouse_x = 700;
   mouse_y = 200;
   testing::internal::CaptureStderr();
   RunLeftZone(&ls, 0);
   testing::internal::GetCapturedStderr();
   EXPECT_EQ(script.dialogsshown.size(), 3u);
   EXPECT_TRUE(TestStatusShows("Texture page saved as TIM OK."));
   std::string tim = TestReadFile(path);
   ASSERT_GE(tim.size(), 20u + 32);
   size_t image = 8 + 12 + 32;   // a 4-bit page: a CLUT of 16 entries
   EXPECT_EQ((unsigned char)tim[image + 4] | (unsigned char)tim[image + 5] << 8, 320);
   EXPECT_EQ(psxtex[6].vramx, 384);
   EXPECT_EQ(mymodel.poly[1].texwords, 1);

   // "OK" with another place: the page's polygons take its words.
   typed = {"320"};
   script.dialogs = {TEX_OK};
   testing::internal::CaptureStderr();
   RunLeftZone(&ls, 0);
   testing::internal::GetCapturedStderr();
   EXPECT_EQ(psxtex[6].vramx, 320);
   EXPECT_EQ(mymodel.poly[1].texwords, 0);
   EXPECT_EQ(mymodel.poly[0].texwords, 1) << "another page's polygon keeps its words";
   // "OK" with nothing changed keeps them.
   mymodel.poly[1].texwords = 1;
   typed = {"320"};
   script.dialogs = {TEX_OK};
   testing::internal::CaptureStderr();
   RunLeftZone(&ls, 0);
   testing::internal::GetCapturedStderr();
   EXPECT_EQ(mymodel.poly[1].texwords, 1);
   script.ondialog = nullptr;
}

}  // namespace
