// Texture page placement: the page, TSB and CBA words, the properties dialog's values and checks, and the colour pick.
#include <gtest/gtest.h>
#include <stdlib.h>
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
      {-64, 0, 0, 0, 15},          // each field held to its width: no placement sets the rate or depth bits
      {672, 128, 0, 8, 10},        // the console page the image lies in, not its corner's shifts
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
   struct { int vramy, mode, abr; int colourbutton, abrbutton; const char *pagenote; } cases[] = {
      {256, 9, 3, 9, 19, "1. Console page 21; the image at u 0, v 0"},
      {0, 8, 0, 8, 16, "1. Console page 5; the image at u 0, v 0"},
      {100, 0, 1, 8, 17, "1. Console page 5; the image at u 0, v 100"},
      {0, 2, 2, 10, 18, "1. Console page 5; the image at u 0, v 0"},
      {0, 5, 7, -1, -1, "1. Console page 5; the image at u 0, v 0"},   // no mode or rate the dialog knows: none chosen
   };
   for (auto &c : cases) {
      SCOPED_TRACE(testing::Message() << "mode " << c.mode);
      psxtex[4] = TexturePage{"null", 320, c.vramy, 0, 0, 16, 481, c.mode, c.abr};
      Radio(8, 19, -1);
      PutPsxTexDlgVals(4);
      EXPECT_STREQ(str_vramx, "320");
      EXPECT_EQ(atoi(str_vramy), c.vramy);
      EXPECT_STREQ(str_clutx, "16");
      EXPECT_STREQ(str_cluty, "481");
      EXPECT_STREQ(str_pagenote, c.pagenote);
      for (int e = 8; e <= 10; e++)
         EXPECT_EQ(On(e), e == c.colourbutton) << e;
      for (int e = 16; e <= 19; e++)
         EXPECT_EQ(On(e), e == c.abrbutton) << e;
   }
}

/* The dialog's values become a placement only when every one passes: a
   refused value is said and the page itself is never touched, so a
   Cancel after it leaves the page as it was. */
TEST_F(TexProps, DialogValuesAreCheckedInOrderAndNeverReachThePageUnlessAllPass)
{
   struct {
      const char *vramx, *vramy, *clutx, *cluty;
      int colour, abr;                     // chosen buttons, -1 none
      int result;
      const char *status;
      int vramxafter, vramyafter, modeafter, clutxafter, clutyafter, abrafter;   // of the placement made
   } cases[] = {
      {"960", "256", "1008", "511", 8, 17, 0, "", 960, 256, 0, 1008, 511, 1},
      {"100", "0", "0", "0", 9, 19, 0, "", 100, 0, 9, 0, 0, 3},
      {"1023", "511", "16", "480", 8, 16, 0, "", 1023, 511, 0, 16, 480, 0},   // an image may lie anywhere
      {"1024", "0", "16", "480", 8, 16, 1, "Invalid VRAM X value - must be between 0 and 1023 !"},
      {"-64", "0", "16", "480", 8, 16, 1, "Invalid VRAM X value - must be between 0 and 1023 !"},
      {"64", "512", "16", "480", 8, 16, 1, "Invalid VRAM Y value - must be between 0 and 511 !"},
      {"64", "600", "16", "480", 8, 16, 1, "Invalid VRAM Y value - must be between 0 and 511 !"},
      {"64", "0", "1009", "480", 10, 16, 1, "Invalid CLUT X value - must be between 0 and 1008 !"},
      {"64", "0", "24", "480", 10, 16, 1, "Invalid CLUT X value - must be a multiple of 16 !"},
      {"64", "0", "16", "512", 9, 16, 1, "Invalid CLUT Y value - must be between 0 and 511 !"},
      {"64", "0", "16", "480", -1, 16, 1, "Please set one of the Colour mode radio buttons!"},
      {"64", "256", "16", "480", 10, 16 - 1, 1, "Please set one of the ABR radio buttons!"},
      // A field without a number keeps the old value.
      {"", "", "x", " 32", 8, 18, 0, "", 192, 0, 0, 0, 32, 2},
   };
   for (auto &c : cases) {
      SCOPED_TRACE(testing::Message() << c.vramx << " " << c.vramy << " " << c.clutx << " " << c.cluty);
      TestBlankTexturePages();
      Status("");
      strcpy(str_vramx, c.vramx);
      strcpy(str_vramy, c.vramy);
      strcpy(str_clutx, c.clutx);
      strcpy(str_cluty, c.cluty);
      Radio(8, 10, c.colour);
      Radio(16, 19, c.abr);
      TexturePage before = psxtex[3], place = psxtex[3];
      EXPECT_EQ(GetPsxTexDlgVals(3, &place), c.result);
      EXPECT_TRUE(TestStatusShows(c.status));
      EXPECT_EQ(memcmp(&before, &psxtex[3], sizeof(before)), 0) << "the page itself is not touched";
      if (c.result != 0)
         continue;
      EXPECT_EQ(place.vramx, c.vramxafter);
      EXPECT_EQ(place.vramy, c.vramyafter);
      EXPECT_EQ(place.mode, c.modeafter);
      EXPECT_EQ(place.clutx, c.clutxafter);
      EXPECT_EQ(place.cluty, c.clutyafter);
      EXPECT_EQ(place.abr, c.abrafter);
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
   // "OK" with 1024 is refused and the dialog comes back with the text; then "OK" with 960.
   typed = {"1024", "960"};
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
   // The right button on the page image picks the pixel under the pointer,
   // the page's first and last texels included, where they are drawn.
   numzones = InitZones();
   edwin[2].view = 4;
   currtex = 2;
   struct { int mx, my, x, y, pixel; float r, g; } picks[] = {
      {412, 22, 10, 20, 0xF800, 1.0f, 0.0f}, {402, 2, 0, 0, 2016, 0.0f, 1.0f}, {657, 257, 255, 255, 0xFFE0, 1.0f, 1.0f},
   };
   LoopState ls;
   InitLoopState(&ls);
   for (auto &c : picks) {
      SCOPED_TRACE(testing::Message() << c.mx << ", " << c.my);
      putpixel(tim[2], c.x, c.y, c.pixel);
      editcol[0] = editcol[1] = editcol[2] = 0.5f;
      mouse_x = c.mx;
      mouse_y = c.my;
      testing::internal::CaptureStderr();
      RunRightZone(&ls, 0);
      testing::internal::GetCapturedStderr();
      EXPECT_FLOAT_EQ(editcol[0], c.r);
      EXPECT_FLOAT_EQ(editcol[1], c.g);
   }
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
   // 1024 is refused and nothing is saved; 320 is saved; "Cancel" stores nothing.
   typed = {"1024", "320", "320"};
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

   // "OK" with another place: the page moves; polygons whose words name no image keep them.
   typed = {"320"};
   script.dialogs = {TEX_OK};
   testing::internal::CaptureStderr();
   RunLeftZone(&ls, 0);
   testing::internal::GetCapturedStderr();
   EXPECT_EQ(psxtex[6].vramx, 320);
   EXPECT_EQ(mymodel.poly[1].texwords, 1);
   EXPECT_EQ(mymodel.poly[0].texwords, 1);
   script.ondialog = nullptr;
}

}  // namespace

namespace {

std::vector<std::vector<std::string>> framesTyped;   // per showing, the eight fields
void TypeFrames(DIALOG *)
{
   if (framesTyped.empty())
      return;
   for (int i = 0; i < 8; i++)
      strcpy(str_frame[i], framesTyped.front()[i].c_str());
   framesTyped.erase(framesTyped.begin());
}

/* The frame buffers are settings of the map: one outside VRAM is refused
   and the dialog comes back; a width of 0 is no buffer, and what overlapped
   it no longer does. Cancel keeps them. */
TEST_F(TexProps, FrameBufferDialogRefusesABufferOutsideVram)
{
   TestBlankTexturePages();
   psxtex[0].vramx = 0;
   psxtex[0].vramy = 256;
   psxtex[0].clutx = 64;   // beside its image, not in it
   clear_to_color(tim[0], 0xFFFF);
   memset(texmask[0], 0, sizeof(texmask[0]));
   PageChanged(0);
   VramProblem p[8];
   ASSERT_GE(VramProblems(p, 8), 1) << "the page over frame buffer 2";
   script.ondialog = TypeFrames;
   framesTyped = {{"0", "0", "320", "240", "800", "240", "320", "240"}, {"0", "0", "320", "240", "0", "240", "0", "240"}};
   script.dialogs = {FB_OK, FB_OK};
   FrameBufferFlow();
   EXPECT_EQ(script.dialogsshown.size(), 2u);
   EXPECT_EQ(framebuffers[1].w, 0);
   EXPECT_FALSE(DefaultFrameBuffersSet());
   EXPECT_EQ(VramProblems(p, 8), 0);
   framesTyped = {{"1", "2", "3", "4", "5", "6", "7", "8"}};
   script.dialogs = {FB_CANCEL};
   FrameBufferFlow();
   EXPECT_EQ(framebuffers[0].x, 0);
   script.ondialog = nullptr;
   DefaultFrameBuffers();
}

/* "OK" with a place over another page asks: "Back" shows the dialog again,
   "Free place" moves the page where it overlaps nothing. The placement is
   an undo step and leaves the model unsaved. */
TEST_F(TexProps, APlaceOverAnotherPageIsAskedAboutAndIsAnUndoStep)
{
   LoopState ls;
   PageView(&ls, 3);
   for (int page : {2, 3}) {
      clear_to_color(tim[page], 0xFFFF);
      memset(texmask[page], 0, sizeof(texmask[page]));
      PageChanged(page);
      psxtex[page].vramx = 512 + 64 * page;
   }
   UndoClear();
   script.ondialog = TypeVramX;
   typed = {"640", "640"};
   script.dialogs = {TEX_OK, TEX_OK};
   script.alerts = {3, 2};
   mouse_x = 700;
   mouse_y = 200;
   testing::internal::CaptureStderr();
   RunLeftZone(&ls, 0);
   testing::internal::GetCapturedStderr();
   ASSERT_EQ(script.alertsasked.size(), 2u);
   EXPECT_EQ(script.alertsasked[0], "Page 3's image would overlap page 2's image.");
   EXPECT_EQ(script.dialogsshown.size(), 2u);
   VramProblem p[8];
   EXPECT_EQ(VramProblems(p, 8), 0);
   EXPECT_NE(psxtex[3].vramx, 704);
   EXPECT_TRUE(ModelModified());
   EXPECT_STREQ(Undo(), "Place page");
   EXPECT_EQ(psxtex[3].vramx, 704);
   EXPECT_FALSE(ModelModified());
   script.ondialog = nullptr;
}

}  // namespace
