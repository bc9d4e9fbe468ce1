// Shared set-up for tests that run without a display.
#include "testenv.h"
#include <gtest/gtest.h>
#include "model/model.h"
#include "shell/shell.h"
#include "textures/textures.h"

static bool started = false;
static ScriptedUi *script = nullptr;
static UiSeam saved;

void TestInitAllegro(void)
{
   if (!started) {
      // The editor's own bitmaps and, when the build has made it, its datafile.
      StartHeadless();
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
   if (f == NULL) {
      ADD_FAILURE() << "cannot write " << path;
      return path;
   }
   bool whole = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
   if (fclose(f) != 0 || !whole)
      ADD_FAILURE() << "cannot write " << path;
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

int TestRunLogged(int (*fn)(char *), const std::string &path, std::string *log)
{
   std::string copy = path;
   testing::internal::CaptureStderr();
   int r = fn(&copy[0]);
   std::string l = testing::internal::GetCapturedStderr();
   if (log)
      *log = l;
   return r;
}

int TestLoadBytes(int (*load)(char *), const std::string &name, const std::string &bytes, std::string *log)
{
   std::string path = TestTempPath(name);
   TestWriteFile(path, bytes);
   return TestRunLogged(load, path, log);
}

void TestExpectLoad(int (*load)(char *), const std::string &name, const std::string &bytes, int result, int verts,
                    int polys, const std::string &line)
{
   std::string log;
   EXPECT_EQ(TestLoadBytes(load, name, bytes, &log), result);
   EXPECT_EQ(mymodel.numverts, verts);
   EXPECT_EQ(mymodel.numpolys, polys);
   EXPECT_NE(log.find(line), std::string::npos) << line << " not in the log, which ends:\n"
                                               << log.substr(log.size() > 400 ? log.size() - 400 : 0);
}

void TestSetCorners(int i, const std::vector<int> &corners)
{
   Poly *p = &mymodel.poly[i];
   p->numverts = (short)corners.size();
   int k = 0;
   for (int c : corners)
      p->vidx[k++] = (short)c;
}

void TestExpectColour(const float *c, float r, float g, float b, const std::string &what)
{
   EXPECT_FLOAT_EQ(c[0], r) << what;
   EXPECT_FLOAT_EQ(c[1], g) << what;
   EXPECT_FLOAT_EQ(c[2], b) << what;
}

void TestExpectCorners(int i, const std::vector<int> &corners)
{
   const Poly &p = mymodel.poly[i];
   ASSERT_EQ(p.numverts, (int)corners.size()) << "polygon " << i;
   for (int k = 0; k < (int)corners.size(); k++)
      EXPECT_EQ(p.vidx[k], corners[k]) << "polygon " << i << " corner " << k;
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

// Each answer ends its question as the library's does: the keys down then have answered it.
static int Ended(int answer)
{
   ModalEnded();
   return answer;
}

static int s_alert(const char *s1, const char *s2, const char *s3, const char *, const char *, int, int)
{
   script->alertsasked.push_back(s1 ? s1 : "");
   script->alerttexts.push_back(std::string(s1 ? s1 : "") + " " + (s2 ? s2 : "") + " " + (s3 ? s3 : ""));
   if (script->alerts.empty())
      return Ended(2);
   int a = script->alerts.front();
   script->alerts.erase(script->alerts.begin());
   return Ended(a);
}

static int s_popup(DIALOG *d, int focus)
{
   script->dialogsshown.push_back(d);
   script->focuses.push_back(focus);
   if (script->ondialog)
      script->ondialog(d);
   if (script->dialogs.empty())
      return Ended(-1);
   int r = script->dialogs.front();
   script->dialogs.erase(script->dialogs.begin());
   return Ended(r);
}

static int s_file(const char *, char *path, const char *, int size)
{
   if (script->files.empty())
      return Ended(0);
   std::string f = script->files.front();
   script->files.erase(script->files.begin());
   if (f.empty())
      return Ended(0);
   snprintf(path, size, "%s", f.c_str());
   return Ended(1);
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
