// Shared set-up for tests that run without a display.
#include "testenv.h"
#include <gtest/gtest.h>
#include "shell/shell.h"
#include "textures/textures.h"

static bool started = false;
static ScriptedUi *script = nullptr;
static UiSeam saved;

void TestInitAllegro(void)
{
   if (!started) {
      install_allegro(SYSTEM_NONE, &errno, atexit);
      _rgb_r_shift_16 = 11;
      _rgb_g_shift_16 = 5;
      _rgb_b_shift_16 = 0;
      set_color_depth(16);
      screen = create_bitmap_ex(16, 800, 600);
      // The editor's own bitmaps and, when the build has made it, its datafile.
      CreateBitmaps();
      datafile = LoadDatafile();
      saved = ui;
      started = true;
   }
   clear_bitmap(screen);
}

void TestBlankTexturePages(void)
{
   currtex = 0;
   InitTexturePages();
   for (int i = 0; i < NUMTEXPAGES; i++)
      clear_bitmap(tim[i]);
   clear_bitmap(tim_map);
}

std::string TestTempPath(const std::string &name)
{
   static std::string dir;
   if (dir.empty()) {
      std::string pattern = testing::TempDir() + "/vykXXXXXX";
      char *made = mkdtemp(&pattern[0]);
      if (made == NULL)
         abort();
      dir = made;
   }
   return dir + "/" + name;
}

std::string TestReadFile(const std::string &path)
{
   std::string s;
   FILE *f = fopen(path.c_str(), "rb");
   if (f == NULL)
      return s;
   int c;
   while ((c = getc(f)) != EOF)
      s += (char)c;
   fclose(f);
   return s;
}

std::string TestWriteFile(const std::string &path, const std::string &bytes)
{
   FILE *f = fopen(path.c_str(), "wb");
   if (f) {
      fwrite(bytes.data(), 1, bytes.size(), f);
      fclose(f);
   }
   return path;
}

std::string TestSavePicture(const std::string &path, int w, int h, int colour)
{
   BITMAP *b = create_bitmap_ex(16, w, h);
   clear_to_color(b, colour);
   save_bitmap(path.c_str(), b, NULL);
   destroy_bitmap(b);
   return path;
}

bool TestScreenShows(int sx, int sy, BITMAP *b)
{
   for (int y = 0; y < b->h; y++)
      for (int x = 0; x < b->w; x++)
         if (getpixel(b, x, y) != getpixel(screen, sx + x, sy + y))
            return false;
   return true;
}

bool TestStatusShows(const char *msg)
{
   // Drawn the way the status line draws it, then compared with the screen.
   BITMAP *b = create_bitmap_ex(16, 600, 12);
   clear_bitmap(b);
   textout_ex(b, font, msg, 2, 2, 0xFFFF, -1);
   rect(b, 0, 0, 599, 11, makecol(0, 128, 255));
   bool same = TestScreenShows(0, 588, b);
   destroy_bitmap(b);
   return same;
}

static int s_alert(const char *s1, const char *, const char *, const char *, const char *, int, int)
{
   script->alertsasked.push_back(s1 ? s1 : "");
   if (script->alerts.empty())
      return 2;
   int a = script->alerts.front();
   script->alerts.erase(script->alerts.begin());
   return a;
}

static int s_popup(DIALOG *d, int focus)
{
   script->dialogsshown.push_back(d);
   script->focuses.push_back(focus);
   if (script->ondialog)
      script->ondialog(d);
   if (script->dialogs.empty())
      return -1;
   int r = script->dialogs.front();
   script->dialogs.erase(script->dialogs.begin());
   return r;
}

static int s_file(const char *, char *path, const char *, int size)
{
   if (script->files.empty())
      return 0;
   std::string f = script->files.front();
   script->files.erase(script->files.begin());
   if (f.empty())
      return 0;
   snprintf(path, size, "%s", f.c_str());
   return 1;
}

static void s_vsync(void) { script->vsyncs++; }
static void s_rest(unsigned int ms) { script->rested += ms; }

void TestUseScript(ScriptedUi *s)
{
   TestInitAllegro();
   script = s;
   ui.alert = s_alert;
   ui.popup_dialog = s_popup;
   ui.file_select = s_file;
   ui.vsync = s_vsync;
   ui.rest = s_rest;
}

void TestRestoreUi(void)
{
   if (started)
      ui = saved;
   script = nullptr;
}
