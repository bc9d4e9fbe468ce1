// Tests of the shared file helpers: the bounded byte reader and the safe writer.
#include <gtest/gtest.h>
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <time.h>
#include <functional>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include "io/fileio.h"
#include "formats/formats.h"
#include "textures/textures.h"
#include "testenv.h"

namespace {

std::string Dir(const std::string &name)
{
   std::string d = TestTempPath(name);
   mkdir(d.c_str(), 0755);
   return d;
}

void Write(const std::string &path, const std::string &bytes)
{
   FILE *f = fopen(path.c_str(), "wb");
   ASSERT_NE(f, nullptr);
   fwrite(bytes.data(), 1, bytes.size(), f);
   fclose(f);
}

// The names in a folder, so a test sees that no temporary file was left behind.
std::vector<std::string> Names(const std::string &dir)
{
   std::vector<std::string> names;
   DIR *d = opendir(dir.c_str());
   while (struct dirent *e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
         names.push_back(e->d_name);
   closedir(d);
   std::sort(names.begin(), names.end());
   return names;
}

int Save(const std::string &target, const std::string &bytes, int failed = 0)
{
   SafeFile s;
   FILE *f = SafeCreate(&s, target.c_str());
   if (f == NULL)
      return 5;
   fwrite(bytes.data(), 1, bytes.size(), f);
   return SafeCommit(&s, failed);
}

}

TEST(ByteIn, ReadsLittleEndianAndNeverPastTheEnd)
{
   std::string p = TestTempPath("bytes.bin");
   Write(p, std::string("\x01\x02\x03\x04\x05\x06\x07", 7));
   ByteIn in;
   ASSERT_EQ(OpenByteIn(&in, p.c_str()), 0);
   EXPECT_EQ(in.size, 7);
   EXPECT_EQ(ReadU32(&in), 0x04030201ul);
   EXPECT_EQ(ReadU16(&in), 0x0605u);
   EXPECT_EQ(in.over, 0);
   EXPECT_EQ(BytesLeft(&in), 1);
   // Half a short is there: the read goes over, and so does every one after it.
   EXPECT_EQ(ReadU16(&in), 0u);
   EXPECT_EQ(in.over, 1);
   EXPECT_EQ(SeekByteIn(&in, 0), -1);
   EXPECT_EQ(ReadU8(&in), 0u);
   CloseByteIn(&in);

   ASSERT_EQ(OpenByteIn(&in, p.c_str()), 0);
   EXPECT_EQ(SeekByteIn(&in, 7), 0);    // the end itself is a place to be
   EXPECT_EQ(SeekByteIn(&in, 8), -1);
   EXPECT_EQ(in.over, 1);
   CloseByteIn(&in);
   EXPECT_EQ(OpenByteIn(&in, TestTempPath("none.bin").c_str()), 5);
   EXPECT_EQ(OpenByteIn(&in, Dir("adir").c_str()), 5);
}

TEST(SafeFile, ReplacesTheTargetOnlyWithAWholeFile)
{
   std::string d = Dir("safe1"), t = d + "/model.3DO";
   Write(t, "old contents");
   chmod(t.c_str(), 0640);

   EXPECT_EQ(Save(t, "new contents"), 0);
   EXPECT_EQ(TestReadFile(t), "new contents");
   struct stat st;
   ASSERT_EQ(stat(t.c_str(), &st), 0);
   EXPECT_EQ(st.st_mode & 0777, 0640u);   // the old file's permissions
   EXPECT_EQ(Names(d), std::vector<std::string>{"model.3DO"});

   // A failure anywhere: the old file stays byte for byte, nothing is left beside it.
   EXPECT_EQ(Save(t, "half a fi", 1), 5);
   EXPECT_EQ(TestReadFile(t), "new contents");
   EXPECT_EQ(Names(d), std::vector<std::string>{"model.3DO"});

   // A new file gets the usual permissions, not the temporary file's private ones.
   EXPECT_EQ(Save(d + "/fresh.3DO", "x"), 0);
   ASSERT_EQ(stat((d + "/fresh.3DO").c_str(), &st), 0);
   mode_t mask = umask(0);
   umask(mask);
   EXPECT_EQ(st.st_mode & 0777, 0666u & ~mask);
}

TEST(SafeFile, TheTemporaryFileKeepsTheExtensionAndTheFolder)
{
   std::string d = Dir("safe2"), t = d + "/preview.pcx";
   SafeFile s;
   ASSERT_NE(SafeCreate(&s, t.c_str()), nullptr);
   std::string temp = s.temp;
   EXPECT_EQ(temp.substr(0, d.size() + 6), d + "/.vyk-");
   EXPECT_EQ(temp.substr(temp.size() - 12), "-preview.pcx");
   // Written by name, as the library's picture writer does.
   fclose(s.f);
   s.f = NULL;
   Write(temp, "picture");
   EXPECT_EQ(SafeCommit(&s, 0), 0);
   EXPECT_EQ(TestReadFile(t), "picture");
   EXPECT_EQ(Names(d), std::vector<std::string>{"preview.pcx"});
}

TEST(SafeFile, RefusesWhatIsNoFileAndFollowsLinks)
{
   std::string d = Dir("safe3");
   EXPECT_EQ(Save(d + "/nodir/x.3DO", "x"), 5);
   mkdir((d + "/sub.3DO").c_str(), 0755);
   EXPECT_EQ(Save(d + "/sub.3DO", "x"), 5);
   EXPECT_EQ(Save("/dev/null", "x"), 5);   // a device is never replaced

   Write(d + "/real.3DO", "old");
   ASSERT_EQ(symlink("real.3DO", (d + "/link.3DO").c_str()), 0);
   EXPECT_EQ(Save(d + "/link.3DO", "new"), 0);
   EXPECT_EQ(TestReadFile(d + "/real.3DO"), "new");
   struct stat st;
   ASSERT_EQ(lstat((d + "/link.3DO").c_str(), &st), 0);
   EXPECT_TRUE(S_ISLNK(st.st_mode));
}

namespace {

// The exit code of fn run in a child process, or -1 when it did not end within seconds.
int InChild(const std::function<int()> &fn, int seconds)
{
   fflush(stdout);
   fflush(stderr);
   pid_t pid = fork();
   if (pid == 0) {
      alarm(seconds);
      _exit(fn());
   }
   int status = 0;
   waitpid(pid, &status, 0);
   return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}

TEST(OpenRead, AFifoIsRefusedAtOnceByEveryReader)
{
   TestInitAllegro();
   std::string d = Dir("fifos");
   struct Case {
      const char *name;
      std::function<int(const char *)> load;
      int result;
   } cases[] = {
      {"pipe.3DO", [](const char *p) { return LoadModel((char *)p); }, 5},
      {"pipe.ASC", [](const char *p) { return LoadModel((char *)p); }, 5},
      {"pipe.COB", [](const char *p) { return LoadModel((char *)p); }, 5},
      {"pipe.TMD", [](const char *p) { return LoadModel((char *)p); }, 5},
      {"pipe.3DS", [](const char *p) { return LoadModel((char *)p); }, 5},
      {"pipe.OBJ", [](const char *p) { return LoadModel((char *)p); }, 5},
      {"pipe.TIM", [](const char *p) { return LoadTexture(p, 0); }, 5},
      {"pipe.BMP", [](const char *p) { return LoadTexture(p, 0); }, 5},
      {"pipe.LST", [](const char *p) { return LoadTextureList(p); }, 5},
      // A list that names a FIFO: the page is missed, the rest of the list loads.
      {"names.LST", [](const char *p) { return LoadTextureList(p) * 10 + listmissed; }, 1},
   };
   TestWriteFile(d + "/names.LST", "pipe.BMP\r\nnull\r\n");
   for (const Case &c : cases) {
      SCOPED_TRACE(c.name);
      std::string path = d + "/" + c.name;
      if (access(path.c_str(), F_OK) != 0) {
         ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
      }
      EXPECT_EQ(InChild([&] { return c.load(path.c_str()); }, 5), c.result);
   }
}

TEST(SafeFile, TemporaryFilesOfKilledSavesGoAtTheNextSaveIntoTheirFolder)
{
   std::string d = Dir("stale");
   // A save killed while writing: its temporary file stays, unlocked.
   std::string stale;
   ASSERT_EQ(InChild([&] {
                SafeFile s;
                if (SafeCreate(&s, (d + "/model.3DO").c_str()) == NULL)
                   return 1;
                fputs("half", s.f);
                fflush(s.f);
                TestWriteFile(d + "/stale.name", s.temp);
                return 0;
             }, 5), 0);
   stale = TestReadFile(d + "/stale.name");
   unlink((d + "/stale.name").c_str());
   ASSERT_EQ(access(stale.c_str(), F_OK), 0);
   // A save still writing, in this process: its file is locked.
   SafeFile live;
   ASSERT_NE(SafeCreate(&live, (d + "/other.3DO").c_str()), nullptr);
   // Names like ours that are not ours, or not a file of ours.
   const std::vector<std::string> kept = {".vyk-abc-x.3DO", ".vyk-Ab12Cd_x.3DO", "vyk-Ab12Cd-x.3DO", ".vyk-Ab1$Cd-x.3DO",
                                          ".vyk-Ab12Cd-link.3DO", ".vyk-Ab12Cd-dir"};
   for (int i = 0; i < 4; i++)
      TestWriteFile(d + "/" + kept[i], "user");
   ASSERT_EQ(symlink("vyk-Ab12Cd-x.3DO", (d + "/" + kept[4]).c_str()), 0);
   mkdir((d + "/" + kept[5]).c_str(), 0755);

   EXPECT_EQ(Save(d + "/model.3DO", "whole"), 0);
   EXPECT_NE(access(stale.c_str(), F_OK), 0) << "the killed save's file stayed";
   EXPECT_EQ(access(live.temp, F_OK), 0) << "a save still writing lost its file";
   for (const std::string &n : kept)
      EXPECT_EQ(access((d + "/" + n).c_str(), F_OK), 0) << n;
   EXPECT_EQ(SafeCommit(&live, 0), 0);
   EXPECT_EQ(TestReadFile(d + "/model.3DO"), "whole");
}

TEST(SafeFile, NamesAsLongAsTheFolderTakesAreSaved)
{
   std::string d = Dir("long");
   for (int len : {247, 248, 251, 255}) {
      SCOPED_TRACE(len);
      std::string name = std::string(len - 4, 'x') + ".3DO";
      EXPECT_EQ(Save(d + "/" + name, "model"), 0);
      EXPECT_EQ(TestReadFile(d + "/" + name), "model");
      EXPECT_EQ(Names(d), std::vector<std::string>{name});
      unlink((d + "/" + name).c_str());
   }
   // Cut where the name has room, never inside a character, the extension kept.
   char out[64];
   EXPECT_STREQ(FitName("abcdef.png", 8, out, sizeof(out)), "abcd.png");
   EXPECT_STREQ(FitName("ab\xc3\xa9\xc3\xa9.png", 8, out, sizeof(out)), "ab\xc3\xa9.png");
   EXPECT_STREQ(FitName("ab\xc3\xa9\xc3\xa9.png", 7, out, sizeof(out)), "ab.png");
   EXPECT_STREQ(FitName("a.verylongextension", 6, out, sizeof(out)), "a.very");
   EXPECT_STREQ(FitName("short.3DO", 255, out, sizeof(out)), "short.3DO");
}

TEST(SafeFile, KeepsTheOwnerAndTellsReadOnlyAndLinkedFiles)
{
   std::string d = Dir("owned");
   std::string t = d + "/model.3DO", other = d + "/other.3DO";
   TestWriteFile(t, "old");
   chmod(t.c_str(), 0644);
   EXPECT_EQ(ReadOnlyTarget(t.c_str()), 0);
   EXPECT_EQ(LinkedTarget(t.c_str()), 0);
   chmod(t.c_str(), 0444);
   EXPECT_EQ(ReadOnlyTarget(t.c_str()), 1);
   EXPECT_EQ(ReadOnlyTarget((d + "/none.3DO").c_str()), 0);
   ASSERT_EQ(link(t.c_str(), other.c_str()), 0);
   EXPECT_EQ(LinkedTarget(t.c_str()), 1);
   // Replaced, it stays read-only; the other name keeps the old file.
   EXPECT_EQ(Save(t, "new"), 0);
   struct stat st;
   ASSERT_EQ(stat(t.c_str(), &st), 0);
   EXPECT_EQ(st.st_mode & 0777, 0444u);
   EXPECT_EQ(TestReadFile(other), "old");
   EXPECT_EQ(LinkedTarget(t.c_str()), 0);

   if (geteuid() != 0)
      GTEST_SKIP() << "giving a file to another user needs root";
   // Root saving over a user's file leaves it the user's.
   chmod(t.c_str(), 0640);
   ASSERT_EQ(chown(t.c_str(), 65534, 65534), 0);
   EXPECT_EQ(ReadOnlyTarget(t.c_str()), 0);
   EXPECT_EQ(Save(t, "root's save"), 0);
   ASSERT_EQ(stat(t.c_str(), &st), 0);
   EXPECT_EQ(st.st_uid, 65534u);
   EXPECT_EQ(st.st_gid, 65534u);
   EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// A failed save says why: the errno of its first failure, in the status
// line's words; an unknown reason names the file alone.
TEST(SafeFile, AFailedSaveKeepsItsReason)
{
   std::string dir = Dir("reasons");
   struct Case {
      std::string target;
      const char *text;
   } cases[] = {
      {dir + "/no/such/folder/m.3DO", "Could not write m.3DO: no such folder"},
      {dir, "Could not write m.3DO: it is a folder"},
      {"/dev/null", "Could not write m.3DO: not a regular file"},
   };
   for (const Case &c : cases) {
      SCOPED_TRACE(c.target);
      safeerrno = 0;
      EXPECT_EQ(Save(c.target, "end\n"), 5);
      char text[96];
      WriteFailText(text, sizeof(text), "m.3DO");
      EXPECT_STREQ(text, c.text);
   }
   // A write the disk refuses, with nothing left beside the target.
   SafeFile s;
   ASSERT_NE(SafeCreate(&s, (dir + "/full.3DO").c_str()), nullptr);
   fclose(s.f);
   s.f = fopen("/dev/full", "wb");
   ASSERT_NE(s.f, nullptr);
   fputs("end\n", s.f);
   safeerrno = 0;
   EXPECT_EQ(SafeCommit(&s, 0), 5);
   EXPECT_EQ(s.err, ENOSPC);
   char text[96];
   WriteFailText(text, sizeof(text), "full.3DO");
   EXPECT_STREQ(text, "Could not write full.3DO: no space left");
   unlink(s.temp);
   EXPECT_EQ(Names(dir), std::vector<std::string>{});
   safeerrno = 0;
   WriteFailText(text, sizeof(text), "x.LST");
   EXPECT_STREQ(text, "Could not write x.LST");
}

// A name in a message: no folders, and a long one cut between characters.
TEST(SafeFile, MessageNamesAreCutBetweenCharacters)
{
   char out[64];
   MessageName(out, sizeof(out), "/home/me/W\xC3\xBCrfel.3DO", 40);
   EXPECT_STREQ(out, "W\xC3\xBCrfel.3DO");
   // "ab" then "ü" (2 bytes) would be cut after its first byte at 4 bytes.
   MessageName(out, sizeof(out), "ab\xC3\xBC\xC3\xBC\xC3\xBC.3DO", 6);
   EXPECT_STREQ(out, "ab...");
   MessageName(out, sizeof(out), "models/abcdefghij.3DO", 10);
   EXPECT_STREQ(out, "abcdefg...");
}
