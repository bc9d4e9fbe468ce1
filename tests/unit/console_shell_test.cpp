// The console view in the editor: the switch by key and button, windowed and full screen, its settings dialog, the preview picture it saves, and its VRAM kept up with the pages.
#include <string.h>
#include <time.h>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "testenv.h"
#include "model/model.h"
#include "render/console.h"
#include "render/render.h"
#include "shell/shell.h"
#include "textures/textures.h"

namespace {

struct ConsoleShell : ::testing::Test {
   ScriptedUi script;
   LoopState ls;

   void SetUp() override
   {
      TestUseScript(&script);
      numbuttons = InitButtons();
      numzones = InitZones();
      InitLoopState(&ls);
      memset((void *)key, 0, KEY_MAX);
      key_shifts = 0;
      ResetModel();
      TestBlankTexturePages();
      mycamera = Camera{{0.1f, 0.1f, -15.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}};
      myinst = Instance{0.0f, 0.0f, 0.0f};
      perspzoom = 10.0f;
      fullscreen = 0.0f;
      InitConsoleView();
   }

   void TearDown() override
   {
      memset((void *)key, 0, KEY_MAX);
      fullscreen = 0.0f;
      InitConsoleView();
      TestRestoreUi();
   }

   int Vert(float x, float y, float z)
   {
      mymodel.vert[mymodel.numverts] = Vertex{x, y, z, 0.5f, 0.5f, 0.5f, 0};
      return mymodel.numverts++;
   }

   // The square of side 2 s at depth z facing the eye, in one colour, or textured from page 0 when tex.
   Poly *Square(float s, float z, const float colour[3], bool tex = false)
   {
      Poly *p = &mymodel.poly[mymodel.numpolys++];
      *p = Poly{};
      p->numverts = 4;
      const float xy[4][2] = {{-s, -s}, {s, -s}, {s, s}, {-s, s}};
      const float uv[4][2] = {{0, 255}, {255, 255}, {255, 0}, {0, 0}};
      for (int k = 0; k < 4; k++) {
         p->vidx[k] = (short)Vert(xy[k][0], xy[k][1], z);
         p->nidx[k] = -1;
         for (int c = 0; c < 3; c++)
            p->vcolour[k][c] = colour[c];
         p->texvert[k][0] = uv[k][0];
         p->texvert[k][1] = uv[k][1];
      }
      memcpy(p->colour, colour, sizeof(p->colour));
      p->filling = tex ? 2 : 0;
      p->unlit = 1;
      return p;
   }

   void Press(int k)
   {
      key[k] = 1;
   }
};

// Each way to switch, in the view it serves: the view changes once a press,
// and the frame drawn is the console's (a picture of 640 x 480 in the middle of
// the full screen, where the editor's own fills it) or the editor's again.
TEST_F(ConsoleShell, KeyAndButtonSwitchTheViewOncePerPress)
{
   const float grey[3] = {0.8f, 0.8f, 0.8f};
   Square(8.0f, 0.0f, grey);   // wider than either view
   struct Way {
      const char *name;
      bool full, button;
   } ways[] = {{"P in the editor", false, false}, {"the button", false, true}, {"P full screen", true, false}};
   for (const Way &w : ways) {
      SCOPED_TRACE(w.name);
      fullscreen = w.full ? -1.0f : 0.0f;
      Keys keys;
      KeysInit(&keys, 0);
      for (int on : {-1, 0}) {
         if (w.button) {
            mouse_x = mybutton[BTN_CONSOLE].x + 2;
            mouse_y = mybutton[BTN_CONSOLE].y + 2;
            ls.leftbefore = 0;
            EXPECT_EQ(RunClick(&ls, 0), REDRAW_PERSP);
         } else {
            Press(KEY_P);
            if (w.full) {
               EXPECT_EQ(FullScreenPass(&keys, 0, 0, 0), 1);
               EXPECT_EQ(FullScreenPass(&keys, 0, 0, 0), 1) << "held: no second switch";
            } else {
               EXPECT_EQ(RunKeys(&ls, 0), REDRAW_PERSP);
               RunKeys(&ls, 0);
            }
            key[KEY_P] = 0;
            if (w.full)
               FullScreenPass(&keys, 0, 0, 0);
            else
               RunKeys(&ls, 0);
         }
         EXPECT_EQ(consoleview, on);
         if (!w.full) {
            EXPECT_TRUE(TestStatusShows(on ? "Console view, 320 x 240 (right click its button for the settings)."
                                           : "Editor's view."));
            DrawPerspView();
         }
         BITMAP *shown = w.full ? buffer : bmp3D;
         // Full screen: the console's 640 x 480 at (80, 60). Windowed: 200 x 150 at (0, 25).
         int outx = w.full ? 40 : 100, outy = w.full ? 300 : 10;
         EXPECT_NE(getpixel(shown, shown->w / 2, shown->h / 2), 0);
         EXPECT_EQ(getpixel(shown, outx, outy) == 0, on != 0) << "outside the console's picture";
      }
   }
}

// A right click picks by the polygons as the console view shows them: each
// centre on its own polygon in the window's picture, none for one left out.
TEST_F(ConsoleShell, PolygonsArePickedWhereTheConsoleViewShowsThem)
{
   const float red[3] = {1, 0, 0}, blue[3] = {0, 0, 1};
   Square(1.0f, 0.0f, red);
   Square(1.0f, 0.0f, blue);
   for (int k = 4; k < 8; k++)
      mymodel.vert[k].x += 4.0f;   // the blue one to the right
   Square(1.0f, -9.5f, red);       // nearer than the limit
   consoleview = -1;
   DrawPerspView();
   for (int i = 0; i < 2; i++) {
      SCOPED_TRACE(i);
      float x = polycentroid[i][0], y = polycentroid[i][1];
      ASSERT_TRUE(x == x && y == y) << "no centre";
      int c = getpixel(bmp3D, (int)x, (int)y);
      EXPECT_GT(i ? getb16(c) : getr16(c), 200) << "the centre is off its polygon";
      EXPECT_EQ(PolyNear(x, y), i);
   }
   EXPECT_TRUE(polycentroid[2][0] != polycentroid[2][0]) << "a polygon left out has a centre";
}

// A model that lies wholly past the ordering table, or nearer than the
// limit, shows nothing on the console: the view says which way to move.
TEST_F(ConsoleShell, AnEmptyConsoleViewSaysWhichWayToMove)
{
   const float grey[3] = {0.8f, 0.8f, 0.8f};
   Square(1.0f, 0.0f, grey);
   consoleview = -1;
   auto yellow = [] {
      int n = 0;
      for (int y = 0; y < 24; y++)
         for (int x = 0; x < 200; x++)
            n += getpixel(bmp3D, x, y) == 0xFFE0;
      return n;
   };
   struct Case {
      float zoom;
      int says;
   } cases[] = {{10.0f, 0}, {400.0f, 1}, {0.7f, 1}};
   for (const Case &c : cases) {
      SCOPED_TRACE(c.zoom);
      perspzoom = c.zoom;
      DrawPerspView();
      EXPECT_EQ(yellow() > 0, c.says != 0);
   }
   EXPECT_GT(consolestats.nearer, 0);
}

// Every resolution, the light, the ambient colour, the near limit and the dither survive the dialog.
TEST_F(ConsoleShell, SettingsGoThroughTheDialogUnchanged)
{
   for (int w : {256, 320, 368, 512, 640})
      for (int h : {240, 480}) {
         ConsoleSettings s, back;
         ConsoleDefaults(&s);
         s.width = w;
         s.height = h;
         s.lightcolour[1] = w % 256;
         s.ambient[2] = h % 256;
         s.nearlimit = w + h;
         s.dither = h == 240;
         PutConsoleDlgVals(&s);
         ConsoleDefaults(&back);
         ASSERT_EQ(GetConsoleDlgVals(&back), 0) << w << " x " << h;
         EXPECT_EQ(memcmp(&s, &back, sizeof(s)), 0) << w << " x " << h;
      }
}

// A value out of range keeps the dialog up with the reason on the status
// line, and the view's settings as they were; "OK" with every value good
// takes them all, "Cancel" and Esc none.
TEST_F(ConsoleShell, SettingsDialogTakesValuesOnlyWhenAllPass)
{
   struct Case {
      char *field;           // NULL: the width radio buttons all cleared
      const char *text;
      const char *says;      // NULL: taken
   } cases[] = {
      {str_conlight[0], "256", "Invalid light red - must be between 0 and 255 !"},
      {str_conambient[2], "-1", "Invalid ambient blue - must be between 0 and 255 !"},
      {str_connear, "65536", "Invalid near limit - must be between 0 and 65535 !"},
      {str_connear, "-5", "Invalid near limit - must be between 0 and 65535 !"},
      {NULL, "", "Please set one of the Width radio buttons!"},
      {str_conlight[2], "255", NULL},
      {str_connear, "0", NULL},   // 0: H / 2
   };
   static const Case *now;
   for (const Case &c : cases) {
      SCOPED_TRACE(c.text);
      ConsoleDefaults(&consolesettings);
      ConsoleSettings before = consolesettings;
      now = &c;
      script.ondialog = [](DIALOG *d) {
         if (d != dlg_console)
            return;
         if (now->field)
            strcpy(now->field, now->text);
         else
            for (int k = 0; k < NUMCONWIDTHS; k++)
               DialogChoose(dlg_console, CON_W256 + k, 0);
         DialogChoose(dlg_console, CON_H480, 1);
         DialogChoose(dlg_console, CON_H240, 0);
      };
      script.dialogsshown.clear();
      script.dialogs = {CON_OK, CON_CANCEL};
      int changed = ConsoleSettingsFlow();
      if (c.says) {
         EXPECT_EQ(changed, 0);
         EXPECT_EQ(script.dialogsshown.size(), 2u) << "shown again after the refusal";
         EXPECT_TRUE(TestStatusShows(c.says));
         EXPECT_EQ(memcmp(&consolesettings, &before, sizeof(before)), 0) << "a refused dialog changed the settings";
      } else {
         EXPECT_EQ(changed, 1);
         EXPECT_EQ(script.dialogsshown.size(), 1u);
         EXPECT_EQ(consolesettings.height, 480);
         EXPECT_TRUE(TestStatusShows("Console view settings: 320 x 480, dither on."));
      }
      EXPECT_EQ(script.focuses[0], CON_LIGHTR);
   }
   // Cancel or Esc with good values changed: nothing taken.
   for (int closed : {(int)CON_CANCEL, -1}) {
      ConsoleDefaults(&consolesettings);
      ConsoleSettings before = consolesettings;
      script.ondialog = [](DIALOG *) { strcpy(str_conambient[0], "12"); };
      script.dialogs = {closed};
      EXPECT_EQ(ConsoleSettingsFlow(), 0);
      EXPECT_EQ(memcmp(&consolesettings, &before, sizeof(before)), 0) << "closed by " << closed;
   }
   script.ondialog = nullptr;
}

// The button's right click opens the dialog; Return on a radio button or
// the check box closes it as "OK", as it does from a field.
TEST_F(ConsoleShell, RightClickOpensTheSettingsAndReturnClosesThemAsOk)
{
   mouse_x = mybutton[BTN_CONSOLE].x + 3;
   mouse_y = mybutton[BTN_CONSOLE].y + 3;
   mouse_b = 2;
   ls.rightbefore = 0;
   script.dialogs = {-1};
   RunRightZone(&ls, 0);
   ASSERT_EQ(script.dialogsshown.size(), 1u);
   EXPECT_EQ(script.dialogsshown[0], dlg_console);
   EXPECT_EQ(consoleview, 0) << "the right click switched the view";
   // Held from the previous pass: no second dialog.
   ls.rightbefore = 1;
   RunRightZone(&ls, 0);
   EXPECT_EQ(script.dialogsshown.size(), 1u);
   mouse_b = 0;

   for (int e : {(int)CON_W256, CON_W256 + 4, (int)CON_H480, (int)CON_DITHER}) {
      SCOPED_TRACE(e);
      EXPECT_EQ(dlg_console[e].proc(MSG_CHAR, &dlg_console[e], KEY_ENTER << 8), D_CLOSE);
      EXPECT_EQ(DialogResult(dlg_console, e), CON_OK);
   }
}

struct ConsolePreview : ConsoleShell {
   TestWorkDir work;
   void SetUp() override
   {
      ConsoleShell::SetUp();
      ASSERT_TRUE(work.Enter());
   }
   void TearDown() override
   {
      work.Leave();
      ConsoleShell::TearDown();
   }
};

// S in the full-screen console view: the console's own picture at the
// resolution set, one pixel a pixel, as "prev<n>.png"; the names the clock
// gives are taken already, and those files stay as they were.
TEST_F(ConsolePreview, SWritesTheConsolePictureAtItsResolutionUnderAFreeName)
{
   const float colour[3] = {0.9f, 0.3f, 0.6f};
   Square(2.0f, 0.0f, colour)->filling = 1;   // gouraud-shaded, so dithered
   mymodel.poly[0].vcolour[2][1] = 0.1f;
   consoleview = -1;
   fullscreen = -1.0f;
   consolesettings.width = 256;
   consolesettings.height = 480;
   std::vector<std::string> old;
   unsigned now = (unsigned)time(NULL);
   for (unsigned t = now; t < now + 20; t++) {
      old.push_back("prev" + std::to_string(t % 1000) + ".png");
      TestWriteFile(old.back(), "old " + old.back());
   }
   Keys keys;
   KeysInit(&keys, 0);
   Press(KEY_S);
   EXPECT_EQ(FullScreenPass(&keys, 0, 0, 0), 1);
   key[KEY_S] = 0;
   for (const std::string &n : old)
      EXPECT_EQ(TestReadFile(n), "old " + n);
   std::string name = "prev" + std::to_string((now + 20) % 1000) + ".png";
   int w, h;
   std::vector<unsigned char> rgb = TestReadPng(name, &w, &h);
   ASSERT_EQ(w, 256) << name;
   ASSERT_EQ(h, 480);

   BITMAP *want = create_bitmap_ex(24, 256, 480);
   ASSERT_GT(DrawConsoleView(&consolesettings, consolevram(), want), 0);
   int differ = 0, lit = 0;
   for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) {
         int c = getpixel(want, x, y);
         const unsigned char *p = &rgb[3 * ((size_t)y * w + x)];
         differ += p[0] != getr24(c) || p[1] != getg24(c) || p[2] != getb24(c);
         lit += p[0] != 0;
      }
   destroy_bitmap(want);
   EXPECT_EQ(differ, 0);
   EXPECT_GT(lit, 1000);
}

// A texture page loaded after a console frame shows in the next one: the
// view's VRAM is made again from the pages once they change.
TEST_F(ConsoleShell, APageLoadedShowsInTheNextFrame)
{
   const float white[3] = {1, 1, 1};
   Square(2.0f, 0.0f, white, true);
   consoleview = -1;
   auto centre = [] {
      DrawPerspView();
      int c = getpixel(bmp3D, 100, 100);
      return std::vector<int>{getr16(c), getg16(c), getb16(c)};
   };
   // Page 0 in 15 bits, one colour a time, every texel drawn.
   psxtex[0].mode = 2;
   strcpy(psxtex[0].name, "test");
   auto fill = [](int r, int g, int b) {
      clear_to_color(tim[0], makecol_depth(bitmap_color_depth(tim[0]), r, g, b));
      memset(texmask[0], TexelBits((unsigned)(r >> 3 | (g >> 3) << 5 | (b >> 3) << 10)), sizeof(texmask[0]));
   };
   fill(248, 0, 0);
   DrawThumb(0);
   std::vector<int> red = centre();
   EXPECT_GT(red[0], 200);
   EXPECT_LT(red[2], 50);
   fill(0, 0, 248);
   DrawThumb(0);   // as every command that changes a page shows it
   std::vector<int> blue = centre();
   EXPECT_LT(blue[0], 50);
   EXPECT_GT(blue[2], 200);
}

}  // namespace
