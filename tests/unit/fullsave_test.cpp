// Every writer onto a full file system and onto a read-only one: the save fails, the old file stays
// byte for byte, and nothing is left beside it. The file systems are tmpfs mounts of the test's
// own, so this needs root (CI runs as root); elsewhere it is skipped.
#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <time.h>
#include <unistd.h>
#include <algorithm>
#include <string>
#include <vector>
#include "testenv.h"
#include "formats/formats.h"
#include "model/model.h"
#include "render/render.h"
#include "shell/shell.h"
#include "textures/textures.h"

namespace {

const std::string oldbytes = "the old file\r\n";

// The names in a folder, sorted.
std::vector<std::string> Names(const std::string &dir)
{
   std::vector<std::string> names;
   if (DIR *d = opendir(dir.c_str())) {
      while (dirent *e = readdir(d))
         if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
            names.push_back(e->d_name);
      closedir(d);
   }
   std::sort(names.begin(), names.end());
   return names;
}

// The preview pictures the next few seconds may name, so whichever the save picks is an old file.
std::vector<std::string> PreviewNames()
{
   std::vector<std::string> names;
   unsigned now = (unsigned)time(NULL);
   for (unsigned t = now; t < now + 10; t++)
      names.push_back("prev" + std::to_string(t % 1000) + ".pcx");
   return names;
}

int SaveAs(const std::string &path)
{
   std::string copy = path;
   return TestRunLogged(SaveModel, copy);
}

int SaveList(const std::string &path)
{
   testing::internal::CaptureStderr();
   int r = SaveTextureList(path.c_str());
   testing::internal::GetCapturedStderr();
   return r;
}

int SavePage(const std::string &path) { return SavePageImage(path.c_str(), 0); }

// The screen while the view pauses on its message, before the next frame covers it.
BITMAP *atrest;
void SnapRest(unsigned int ms)
{
   blit(screen, atrest, 0, 0, 0, 0, 800, 600);
}

// The full-screen view's S, in the folder of path: the preview goes to the working directory.
int SavePreviewIn(const std::string &path)
{
   std::string dir = path.substr(0, path.rfind('/'));
   char here[PATH_MAX];
   if (!getcwd(here, sizeof(here)) || chdir(dir.c_str()) != 0)
      return -1;
   Keys keys;
   fullscreen = -1.0f;
   KeysInit(&keys, 0);
   key[KEY_S] = 1;
   if (!atrest)
      atrest = create_bitmap(800, 600);
   clear_bitmap(atrest);
   void (*rest)(unsigned int) = ui.rest;
   ui.rest = SnapRest;
   testing::internal::CaptureStderr();
   FullScreenPass(&keys, 0, 0, 0);
   testing::internal::GetCapturedStderr();
   ui.rest = rest;
   key[KEY_S] = 0;
   fullscreen = 0.0f;
   if (chdir(here) != 0)
      return -1;
   // The view has no result to return: it says so on the screen in red and goes on.
   for (int y = 16; y < 28; y++)
      for (int x = 280; x < 560; x++)
         if (getpixel(atrest, x, y) == 0xF800)
            return 5;
   return 0;
}

struct Writer {
   const char *name;             // the file it replaces
   int (*save)(const std::string &path);
};

const Writer writers[] = {
   {"old.3DO", SaveAs},
   {"old.ASC", SaveAs},
   {"old.COB", SaveAs},
   {"old.TMD", SaveAs},
   {"old.LST", SaveList},
   {"page.bmp", SavePage},
   {"page.pcx", SavePage},
   {"prev", SavePreviewIn},
};

struct FullSave : ::testing::Test {
   ScriptedUi script;
   std::vector<std::string> mounts;
   void SetUp() override {
      if (geteuid() != 0)
         GTEST_SKIP() << "mounting the test file systems needs root";
      TestInitAllegro();
      TestUseScript(&script);
      TestBlankTexturePages();
      // A small model with a polygon of every corner count the writers split.
      ResetModel();
      for (int i = 0; i < 6; i++)
         mymodel.vert[i] = Vertex{(float)i, (float)(i % 2), 1.0f, 0.5f, 0.5f, 0.5f};
      mymodel.numverts = 6;
      TestSetCorners(0, {0, 1, 2});
      TestSetCorners(1, {0, 1, 2, 3, 4, 5});
      mymodel.numpolys = 2;
   }
   void TearDown() override {
      for (const std::string &m : mounts)
         umount2(m.c_str(), MNT_DETACH);
      TestRestoreUi();
   }
   // A 1 MB tmpfs at a new folder, holding the old files.
   std::string Mount(const std::string &name) {
      std::string dir = TestTempPath(name);
      mkdir(dir.c_str(), 0755);
      if (mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=1m") != 0) {
         ADD_FAILURE() << "cannot mount a tmpfs at " << dir;
         return dir;
      }
      mounts.push_back(dir);
      std::vector<std::string> old = PreviewNames();
      for (const Writer &w : writers)
         if (std::string(w.name) != "prev")
            old.push_back(w.name);
      for (const std::string &n : old)
         TestWriteFile(dir + "/" + n, oldbytes);
      return dir;
   }
   // Saves with every writer onto dir and expects each old file, and the folder, as they were.
   void ExpectEveryWriterFails(const std::string &dir) {
      std::vector<std::string> before = Names(dir);
      for (const Writer &w : writers) {
         SCOPED_TRACE(w.name);
         EXPECT_EQ(w.save(dir + "/" + w.name), 5);
         EXPECT_EQ(Names(dir), before) << "the folder changed";
         for (const std::string &n : before) {
            if (n != "filler") {
               EXPECT_EQ(TestReadFile(dir + "/" + n), oldbytes) << n << " changed";
            }
         }
      }
   }
};

// What a save onto an unfilled copy of the mount writes: the writers do write here.
TEST_F(FullSave, EveryWriterSavesWhereThereIsRoom)
{
   std::string dir = Mount("room");
   for (const Writer &w : writers) {
      if (std::string(w.name) == "prev")
         continue;
      SCOPED_TRACE(w.name);
      EXPECT_EQ(w.save(dir + "/" + w.name), 0);
      EXPECT_NE(TestReadFile(dir + "/" + w.name), oldbytes);
   }
}

TEST_F(FullSave, OntoAFullFileSystemEveryWriterKeepsTheOldFile)
{
   std::string dir = Mount("full");
   // Filled to the last byte.
   int fd = open((dir + "/filler").c_str(), O_WRONLY | O_CREAT, 0644);
   ASSERT_GE(fd, 0);
   char block[4096] = {};
   while (write(fd, block, sizeof(block)) > 0)
      ;
   while (write(fd, block, 1) > 0)
      ;
   close(fd);
   ExpectEveryWriterFails(dir);
}

TEST_F(FullSave, OntoAReadOnlyFileSystemEveryWriterKeepsTheOldFile)
{
   std::string dir = Mount("ro");
   ASSERT_EQ(mount("tmpfs", dir.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=1m"), 0);
   ExpectEveryWriterFails(dir);
}

}
