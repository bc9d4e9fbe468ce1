// Tests of the shared file helpers: the bounded byte reader and the safe writer.
#include <gtest/gtest.h>
#include <dirent.h>
#include <errno.h>
#include <stdio.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include "io/fileio.h"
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
   EXPECT_EQ(temp.substr(0, d.size() + 1), d + "/");
   EXPECT_EQ(temp.substr(temp.size() - 4), ".pcx");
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
