// Tests of the command-line converter, run as the built program.
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <algorithm>
#include <time.h>
#include <unistd.h>
#include <vector>
#include <stb_image.h>
#include "testenv.h"
#include "edittest.h"
#include "model/model.h"
#include "formats/formats.h"
#include "render/console.h"
#include "render/render.h"
#include "textures/textures.h"

// Each test builds a command line, has Vykconv() run the converter on it, and checks the exit
// status, standard output and standard error that come back in a ConvRun. What a run writes is
// checked by reading its bytes with Slurp() or by a second run of the converter on the new file.
// Inputs come from the source tree, from installed sample models, or are written on the spot by
// the test. Some tables must keep their order, because a later row reads a file that an earlier
// row made. The page test also loads textures inside the test process, to compare them with what
// the converter wrote.
static const std::string fixtures = std::string(VYK_SOURCE_DIR) + "/tests/data/3do/";

// The tests count on the same name giving the same path again: one run writes ConvTmp("cube.COB")
// and the next reads it by asking anew.
static std::string ConvTmp(const std::string &name)
{
   return TestTempPath(name);
}

static std::string Slurp(const std::string &path)
{
   return TestReadFile(path);
}

struct ConvRun {
   int status;         // exit status
   std::string out;    // standard output
   std::string err;    // standard error
};

// Runs vykconv with args (already quoted for the shell where needed).
static ConvRun Vykconv(const std::string &args)
{
   // The two capture files have fixed names, so each run overwrites the last one's; the text is
   // copied into the ConvRun before returning.
   std::string out = ConvTmp("stdout"), err = ConvTmp("stderr");
   // Only the program and capture paths are quoted here. The shell splits args into words, so
   // callers put their own quotes round paths. Input from /dev/null means a prompt would meet end
   // of file instead of waiting at a terminal.
   std::string cmd = std::string("'") + VYKCONV_PATH + "' " + args + " </dev/null >'" + out + "' 2>'" + err + "'";
   int w = system(cmd.c_str());
   ConvRun r;
   // system() returns a wait status, not the exit code, so the code must be unpacked. A run ended
   // by a signal gives -1 or, if the shell outlives it and reports it, a number above 128; no test
   // expects either.
   r.status = WIFEXITED(w) ? WEXITSTATUS(w) : -1;
   r.out = Slurp(out);
   r.err = Slurp(err);
   return r;
}

// False for any failure of stat(), not just a missing file, and true for a directory as well.
static bool Exists(const std::string &path)
{
   struct stat st;
   return stat(path.c_str(), &st) == 0;
}

TEST(Vykconv, InfoCountsPolygonsByFilling)
{
   ConvRun r = Vykconv("info '" + fixtures + "gradtex.3DO'");
   EXPECT_EQ(r.status, 0);
   // The whole output is compared, so the order of the lines and the zero counts matter too. The
   // four kinds add up to the polygon count: 0 + 1 + 1 + 0 = 2.
   EXPECT_EQ(r.out, "vertices 4\nnormals 2\npolygons 2\nsolid 0\ncolour grad 1\ntexture 1\nother 0\n");
   EXPECT_NE(r.err.find("ext is .3DO\n"), std::string::npos);   // the log stays on standard error

   // -q must silence the log without changing a byte of the report.
   ConvRun quiet = Vykconv("-q info '" + fixtures + "gradtex.3DO'");
   EXPECT_EQ(quiet.out, r.out);
   EXPECT_EQ(quiet.err, "");
}

TEST(Vykconv, ConvertAnswersTheNormalsQuestionFromItsOption)
{
   // The fixture's quad is shaded; its computed normal differs from the one in the file.
   struct Case {
      const char *option;
      const char *norm;
   } cases[] = {
      {"", "norm 0.000 0.000 -1.000\r\nnorm 0.600 0.000 -0.800\r\n"},
      {"--no-normals", "norm 0.000 0.000 -1.000\r\nnorm 0.600 0.000 -0.800\r\n"},
      {"--normals", "norm 0.000 -0.4472136 -0.8944272\r\n"},
   };
   int n = 0;
   for (const Case &c : cases) {
      SCOPED_TRACE(c.option);
      std::string out = ConvTmp("conv" + std::to_string(n++) + ".3do");
      ConvRun r = Vykconv(std::string("-q ") + c.option + " convert '" + fixtures + "gradtex_lf.3do' '" + out + "'");
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.err, "");
      std::string file = Slurp(out);   // created under the name as given
      EXPECT_NE(file.find(c.norm), std::string::npos) << file;
      EXPECT_NE(file.find("poly 3 4 3 1 none\r\nfilling 2\r\ncolour 0 0.250 0.500 0.750\r\ntexture 7\r\n"),
                std::string::npos);
   }
}

TEST(Vykconv, FailuresExitWithTheResultCodeAndSayWhy)
{
   std::string noext = ConvTmp("noext");
   struct Case {
      std::string args;
      int status;
      std::string message;
   } cases[] = {
      {"convert '" + fixtures + "gradtex.3DO' '" + ConvTmp("out.3ds") + "'", 1, "Unrecognised file extension!"},
      {"info '" + noext + "'", 1, "Unrecognised file extension!"},
      {"info '" + fixtures + "broken/bangcmd.3DO'", 2, "Cannot load 3D model - line 2: unknown command \"vert!\""},
      {"info '" + fixtures + "broken/noend.3DO'", 3, "Cannot load 3D model - File ends before its end marker!"},
      {"info '" + ConvTmp("missing.3DO") + "'", 5, "Cannot load 3D model - File cannot be opened!"},
      {"convert '" + fixtures + "gradtex.3DO' '" + ConvTmp("no/such/dir.3DO") + "'", 5,
       "vykconv: Could not write " + ConvTmp("no/such/dir.3DO") + ": no such folder.\n"},
      // A name the path buffers cannot hold is refused before anything is read or made.
      {"convert '" + fixtures + "gradtex.3DO' '" + ConvTmp(std::string(PATH_MAX, 'a') + ".3DO") + "'", 5,
       "File name too long!"},
      {"info '" + std::string(PATH_MAX, 'a') + ".3DO'", 5, "File name too long!"},
   };
   for (const Case &c : cases) {
      SCOPED_TRACE(c.args);
      ConvRun r = Vykconv("-q " + c.args);
      EXPECT_EQ(r.status, c.status);
      EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
      EXPECT_EQ(r.err.find("ext is"), std::string::npos);   // -q keeps only the failure
   }
   EXPECT_FALSE(Exists(ConvTmp("out.3ds")));
}

TEST(Vykconv, UsageErrorsExit64)
{
   // Too few names, too many names, an unknown command and an unknown option. The files named need
   // not exist, because the arguments are to be refused before any file is opened; otherwise the
   // status would be 5 and not 64.
   for (const char *args : {"", "info", "convert a.3DO", "info a.3DO b.3DO", "frobnicate a.3DO", "--bogus info a.3DO",
                            "convert a.3DO b.3DO c.3DO d.3DO"}) {
      SCOPED_TRACE(args);
      ConvRun r = Vykconv(args);
      EXPECT_EQ(r.status, 64);
      EXPECT_NE(r.err.find("usage: vykconv"), std::string::npos);
   }
   // Help that was asked for is a success and goes to standard output, while the usage text after
   // an error goes to standard error.
   ConvRun help = Vykconv("--help");
   EXPECT_EQ(help.status, 0);
   EXPECT_NE(help.out.find("--no-normals  keep the normals the model has (the default)"), std::string::npos);
}

TEST(Vykconv, OptionsEndAtTwoDashesSoANameMayBeginWithADash)
{
   std::string dir = ConvTmp("dashes");
   mkdir(dir.c_str(), 0755);
   std::string cmd = "cd '" + dir + "' && '" + VYKCONV_PATH + "' -q convert -- '" + fixtures +
                     "gradtex.3DO' -model.3DO && '" + VYKCONV_PATH + "' -q info -- -model.3DO >/dev/null";
   EXPECT_EQ(system(cmd.c_str()), 0);
   EXPECT_TRUE(Exists(dir + "/-model.3DO"));
   // Without them it is an option, and an unknown one.
   EXPECT_EQ(Vykconv("info -model.3DO").status, 64);
}

// A text model of 2 GiB and more is refused at once: the count of a word's
// length once wrapped there and wrote past the reader's buffer after 14 s.
TEST(Vykconv, TextModelsOfGigabytesAreRefusedAtOnce)
{
   for (const char *name : {"huge.ASC", "huge.COB", "huge.3DO"})
      for (off_t size : {(off_t)1 << 31, ((off_t)1 << 32) + 1}) {
         SCOPED_TRACE(std::string(name) + " " + std::to_string((long long)size));
         std::string path = ConvTmp(name);
         // Sparse: no disk is used for the zeros.
         FILE *f = fopen(path.c_str(), "wb");
         ASSERT_NE(f, nullptr);
         ASSERT_EQ(ftruncate(fileno(f), size), 0);
         fclose(f);
         struct timespec t0, t1;
         clock_gettime(CLOCK_MONOTONIC, &t0);
         ConvRun r = Vykconv("-q info '" + path + "'");
         clock_gettime(CLOCK_MONOTONIC, &t1);
         unlink(path.c_str());
         EXPECT_EQ(r.status, 5);
         EXPECT_NE(r.err.find("MB is too large)"), std::string::npos) << r.err;
         EXPECT_LT(t1.tv_sec - t0.tv_sec, 2);
      }
}

// The 3D Studio and trueSpace formats go through the same load and save: read
// all three, write .ASC and .COB, and every result read back again.
TEST(Vykconv, ConvertsBetweenTheStudioAndTrueSpaceFormats)
{
   const std::string asc = std::string(VYK_SOURCE_DIR) + "/tests/data/asc/cube01.asc";
   const std::string bin = "/usr/share/assimp/models/3DS/RotatingCube.3DS";   // assimp-testmodels
   const std::string cube = "vertices 8\nnormals 0\npolygons 12\nsolid 12\ncolour grad 0\ntexture 0\nother 0\n";
   const std::string rotating = "vertices 26\nnormals 0\npolygons 12\nsolid 12\ncolour grad 0\ntexture 0\nother 0\n";
   // Keep the rows in order: the second reads the .COB that the first wrote, and the third reads
   // the .asc of the second. The extensions come in both upper and lower case, and both must be
   // recognised.
   struct Case {
      std::string in, out;
      // A reference, so the string it names must outlive the table, as cube and rotating do.
      const std::string &info;    // what the written file holds
   } cases[] = {
      {asc, ConvTmp("cube.COB"), cube},
      {ConvTmp("cube.COB"), ConvTmp("cube.asc"), cube},
      {ConvTmp("cube.asc"), ConvTmp("cube.3DO"), cube},
      {bin, ConvTmp("rotating.ASC"), rotating},
      {bin, ConvTmp("rotating.cob"), rotating},
   };
   for (const Case &c : cases) {
      SCOPED_TRACE(c.in + " -> " + c.out);
      ConvRun r = Vykconv("-q convert '" + c.in + "' '" + c.out + "'");
      EXPECT_EQ(r.status, 0) << r.err;
      // The written file is judged by loading it again, so a fault in either the writer or the
      // reader of a format shows up here.
      ConvRun info = Vykconv("-q info '" + c.out + "'");
      EXPECT_EQ(info.status, 0) << info.err;
      EXPECT_EQ(info.out, c.info);
   }

   // Text under a .3DS name: the extension alone picks the reader, which must then refuse the
   // content with status 8.
   std::string notbin = ConvTmp("text.3DS");
   FILE *f = fopen(notbin.c_str(), "wb");
   ASSERT_NE(f, nullptr);
   fputs("Caligari V00.01ALH\n", f);
   fclose(f);
   ConvRun r = Vykconv("-q info '" + notbin + "'");
   EXPECT_EQ(r.status, 8);
   EXPECT_NE(r.err.find("Cannot load 3D model - Damaged or not of its format!"), std::string::npos) << r.err;
}

// A model of 1100 quads is 2200 triangles as .ASC: more than a load takes.
// The file is saved all the same, and the converter says so.
TEST(Vykconv, ASaveWhoseFileHoldsMoreThanALoadTakesSaysSo)
{
   std::string in = ConvTmp("quads.3DO"), out = ConvTmp("quads.ASC");
   FILE *f = fopen(in.c_str(), "wb");
   ASSERT_NE(f, nullptr);
   fputs("vert 0 0 0\nvert 1 0 0\nvert 1 1 0\nvert 0 1 0\n", f);
   // Every quad uses the same four vertices, numbered from 1, so only the polygon count grows.
   // 1100 is within the load limit of 2050, so the .3DO loads; split into triangles it becomes 2 x
   // 1100 = 2200 and passes it.
   for (int i = 0; i < 1100; i++)
      fputs("poly 4 1 2 3 4 none\n", f);
   fputs("end\n", f);
   fclose(f);
   ConvRun r = Vykconv("-q convert '" + in + "' '" + out + "'");
   EXPECT_EQ(r.status, 0);
   EXPECT_TRUE(Exists(out));
   // The warning must appear although -q is given and the status is 0.
   EXPECT_NE(r.err.find("2200 polygons: more than a load takes (2050)"), std::string::npos) << r.err;
   // The counterpart: a model far below the limit is saved without a word.
   ConvRun small = Vykconv("-q convert '" + fixtures + "gradtex.3DO' '" + ConvTmp("small.ASC") + "'");
   EXPECT_EQ(small.err, "");
}

TEST(Vykconv, TmdInfoTalliesPacketsAndConvertRoundTrips)
{
   const std::string tmd = std::string(VYK_SOURCE_DIR) + "/tests/data/tmd/";
   ConvRun allan = Vykconv("-q info '" + tmd + "allan.tmd'");
   EXPECT_EQ(allan.status, 0) << allan.err;
   EXPECT_EQ(allan.out.substr(0, allan.out.find("objects")),
             "vertices 8\nnormals 3\npolygons 3\nsolid 3\ncolour grad 0\ntexture 0\nother 0\n");
   EXPECT_NE(allan.out.find("objects 1\nobjects read 1\nfile normals 3\npackets 3\nflat triangle one colour 2\n"),
             std::string::npos)
      << allan.out;
   EXPECT_NE(allan.out.find("flat quad one colour 1\n"), std::string::npos);
   EXPECT_NE(allan.out.find("unlit gouraud quad textured 0\nsemi-transparent packets 0\ntwo-sided packets 0\n"
                            "unlit by the mode alone 0\nlines 0\nsprites 0\nskipped 0\ndropped 0\n"
                            "object 0: vertices 8 normals 3 packets 3 polygons 3 lines 0 sprites 0 skipped 0 dropped 0\n"),
             std::string::npos)
      << allan.out;
   EXPECT_EQ(allan.out.find("semi-transparent 0"), std::string::npos) << "no property lines for a model without them";

   // Every packet semi-transparent: all read, and said so.
   ConvRun octagon = Vykconv("-q info '" + tmd + "octagon.tmd'");
   EXPECT_EQ(octagon.status, 0);
   EXPECT_NE(octagon.out.find("polygons 10\n"), std::string::npos);
   EXPECT_NE(octagon.out.find("semi-transparent 10\nunlit 0\ntwo-sided 0\n"), std::string::npos) << octagon.out;
   EXPECT_NE(octagon.out.find("packets 10\n"), std::string::npos);
   EXPECT_NE(octagon.out.find("semi-transparent packets 10\n"), std::string::npos);
   EXPECT_NE(octagon.out.find("skipped 0\n"), std::string::npos);

   // Another format has no packets to tally.
   ConvRun text = Vykconv("-q info '" + fixtures + "gradtex.3DO'");
   EXPECT_EQ(text.out.find("packets"), std::string::npos);

   // Written again, directly and through .3DO and back, a TMD is the same file.
   std::string direct = ConvTmp("direct.TMD"), via = ConvTmp("via.3DO"), back = ConvTmp("back.TMD");
   const std::string original = Slurp(tmd + "T_00.TMD");
   EXPECT_EQ(Vykconv("-q convert '" + tmd + "T_00.TMD' '" + direct + "'").status, 0);
   EXPECT_EQ(Slurp(direct), original);
   EXPECT_EQ(Vykconv("-q convert '" + tmd + "T_00.TMD' '" + via + "'").status, 0);
   EXPECT_EQ(Vykconv("-q convert '" + via + "' '" + back + "'").status, 0);
   EXPECT_EQ(Slurp(back), original);
}

static void WriteTmd(const std::string &path, int verts, int polys)
{
   std::string s;
   auto put32 = [&](unsigned long v) { s += Le32(v); };
   put32(0x41); put32(0); put32(1);
   unsigned long prim = 28, vert = prim + 16ul * polys, norm = vert + 8ul * verts;
   put32(vert); put32(verts); put32(norm); put32(1); put32(prim); put32(polys); put32(7);
   for (int i = 0; i < polys; i++) {
      put32(0x20000304); put32(0x20010203); put32(0x00000000); put32(0x00020001);
   }
   for (int i = 0; i < verts; i++) {
      put32((unsigned long)(i & 0x7FFF)); put32(0);
   }
   put32(0); put32(4096);
   FILE *f = fopen(path.c_str(), "wb");
   ASSERT_NE(f, nullptr);
   fwrite(s.data(), 1, s.size(), f);
   fclose(f);
}

/* A file past the model's limits: info prints what it holds, then refuses it
   with both its counts. */
TEST(Vykconv, InfoOfAFileTooLargePrintsItsCountsBeforeRefusing)
{
   struct Case {
      int verts, polys, status;
      const char *out, *err;
   } cases[] = {
      {3, 2100, 7, "vertices 3\nnormals 1\npolygons 2100\nobjects 1\n",
       "Too big to load: 3 vertices and 2100 polygons, at most 2050 each!"},
      {2100, 2200, 6, "vertices 2100\nnormals 1\npolygons 2200\nobjects 1\n",
       "Too big to load: 2100 vertices and 2200 polygons, at most 2050 each!"},
   };
   for (const Case &c : cases) {
      SCOPED_TRACE(c.status);
      std::string path = ConvTmp("large.TMD");
      WriteTmd(path, c.verts, c.polys);
      ConvRun r = Vykconv("-q info '" + path + "'");
      EXPECT_EQ(r.status, c.status);
      EXPECT_EQ(r.out.substr(0, strlen(c.out)), c.out) << r.out;
      EXPECT_NE(r.out.find("flat triangle one colour " + std::to_string(c.polys) + "\n"), std::string::npos);
      EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
   }
}

// A value a .TMD cannot hold: no file, and the exit status and message say which.
TEST(Vykconv, AConvertToAFormatThatCannotHoldAValueIsRefused)
{
   std::string in = ConvTmp("far.3DO"), out = ConvTmp("far.TMD");
   FILE *f = fopen(in.c_str(), "wb");
   ASSERT_NE(f, nullptr);
   fputs("vert 0 0 0\nvert 600 0 0\nvert 0 1 0\npoly 3 1 2 3 none\nend\n", f);
   fclose(f);
   ConvRun r = Vykconv("-q convert '" + in + "' '" + out + "'");
   EXPECT_EQ(r.status, 9);
   EXPECT_NE(r.err.find("Not saved - vertex 1 x is 600: a .TMD holds -512 to 511.98!"), std::string::npos) << r.err;
   EXPECT_FALSE(Exists(out));
}

// Compares the pixels of two 256 x 256 pages as loaded in this process; mode and placement are not
// looked at.
static bool SamePages(int a, int b)
{
   for (int y = 0; y < 256; y++)
      for (int x = 0; x < 256; x++)
         if (getpixel(tim[a], x, y) != getpixel(tim[b], x, y))
            return false;
   return true;
}

TEST(Vykconv, TextureWritesThePageAsTheEditorLoadsIt)
{
   ScriptedUi script;
   TestUseScript(&script);
   TestBlankTexturePages();
   std::string tims = std::string(VYK_SOURCE_DIR) + "/tests/data/tim/";
   struct Case {
      std::string in, out, options;
   } cases[] = {
      {tims + "TIM8.tim", ConvTmp("tim8.bmp"), ""},
      {tims + "HUT_trailpad.TIM", ConvTmp("hut.PCX"), "--page 3"},
      {ConvTmp("tim8.bmp"), ConvTmp("again.pcx"), "--page 15"},
      // A TIM out, in the page's mode and placement: the very file.
      {tims + "TIM16.tim", ConvTmp("tim16.TIM"), ""},
   };
   for (const Case &c : cases) {
      SCOPED_TRACE(c.in + " " + c.options);
      ConvRun r = Vykconv("-q " + c.options + " texture '" + c.in + "' '" + c.out + "'");
      ASSERT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.err, "");
      // The second over the first where it says: loaded there, as asked.
      script.alerts = {2};
      ASSERT_EQ(LoadTexture(c.in.c_str(), 0), 0);
      ASSERT_EQ(LoadTexture(c.out.c_str(), 1), 0);
      EXPECT_TRUE(SamePages(0, 1));
   }
   EXPECT_EQ(Slurp(ConvTmp("tim16.TIM")), Slurp(tims + "TIM16.tim"));
   // A picture goes out in the start-up 4-bit mode of its page, at the page's place.
   std::string made = ConvTmp("frombmp.tim");
   ConvRun r = Vykconv("-q --page 2 texture '" + ConvTmp("tim8.bmp") + "' '" + made + "'");
   ASSERT_EQ(r.status, 0) << r.err;
   std::string t = Slurp(made);
   ASSERT_GT(t.size(), 60u);
   EXPECT_EQ(t.substr(0, 8), std::string("\x10\0\0\0\x08\0\0\0", 8));
   EXPECT_EQ(t.substr(12, 4), std::string("\0\0\xE0\x01", 4)) << "the CLUT at (0, 480)";
   EXPECT_EQ(t.substr(20, 2), std::string("\0\0", 2)) << "entry 0 transparent";
   EXPECT_EQ(t.substr(52 + 4, 4), std::string("\x80\0\0\0", 4)) << "the image at (128, 0)";
   EXPECT_EQ(LoadTexture(made.c_str(), 4), 0);
   TestRestoreUi();
}

// Every object of a TMD listed with its counts; --object reads one alone.
TEST(Vykconv, TmdObjectsAreListedAndOneCanBeReadAlone)
{
   // Two objects: a triangle and an unlit quad that names its own vertices from 0.
   std::string s;
   auto put32 = [&](unsigned long v) { s += Le32(v); };
   for (unsigned long v : {0x41ul, 0ul, 2ul}) put32(v);
   // Object 0: packet at 56 (16 bytes), vertices at 72, a normal at 96.
   for (unsigned long v : {72ul, 3ul, 96ul, 1ul, 56ul, 1ul, 7ul}) put32(v);
   // Object 1: packet at 104 (16 bytes), vertices at 120.
   for (unsigned long v : {120ul, 4ul, 152ul, 0ul, 104ul, 1ul, 7ul}) put32(v);
   for (unsigned long v : {0x20000304ul, 0x20010203ul, 0x00000000ul, 0x00020001ul}) put32(v);
   for (int i = 0; i < 3; i++) { put32(64ul * i); put32(0); }
   put32(0); put32(0x1000);
   for (unsigned long v : {0x29010305ul, 0x29030201ul, 0x00010000ul, 0x00030002ul}) put32(v);
   for (int i = 0; i < 4; i++) { put32(64ul * i); put32(64); }
   std::string path = ConvTmp("two.TMD");
   FILE *f = fopen(path.c_str(), "wb");
   fwrite(s.data(), 1, s.size(), f);
   fclose(f);

   ConvRun all = Vykconv("-q info '" + path + "'");
   ASSERT_EQ(all.status, 0) << all.err;
   EXPECT_NE(all.out.find("vertices 7\n"), std::string::npos) << all.out;
   EXPECT_NE(all.out.find("polygons 2\n"), std::string::npos);
   EXPECT_NE(all.out.find("unlit 1\n"), std::string::npos);
   EXPECT_NE(all.out.find("objects 2\nobjects read 2\n"), std::string::npos);
   EXPECT_NE(all.out.find("object 0: vertices 3 normals 1 packets 1 polygons 1 lines 0 sprites 0 skipped 0 dropped 0\n"
                          "object 1: vertices 4 normals 0 packets 1 polygons 1 lines 0 sprites 0 skipped 0 dropped 0\n"),
             std::string::npos);
   ConvRun one = Vykconv("-q --object 1 info '" + path + "'");
   ASSERT_EQ(one.status, 0) << one.err;
   EXPECT_NE(one.out.find("vertices 4\n"), std::string::npos) << one.out;
   EXPECT_NE(one.out.find("polygons 1\n"), std::string::npos);
   EXPECT_NE(one.out.find("objects 2\nobjects read 1\n"), std::string::npos);
   EXPECT_NE(one.out.find("\nobject 1: vertices 4 "), std::string::npos);
   EXPECT_EQ(one.out.find("object 0:"), std::string::npos);
   ConvRun none = Vykconv("--object 2 info '" + path + "'");
   EXPECT_EQ(none.status, 8);
   EXPECT_NE(none.err.find("TMD has no object 2!"), std::string::npos);
   EXPECT_NE(none.err.find(": No object 2 (the file has 2: 0 and 1)\n"), std::string::npos) << none.err;
   EXPECT_EQ(Vykconv("--object -1 info '" + path + "'").status, 64);
   EXPECT_EQ(Vykconv("--object info '" + path + "'").status, 64);
   // Converted, both objects stay two.
   std::string again = ConvTmp("two-again.TMD");
   ASSERT_EQ(Vykconv("-q convert '" + path + "' '" + again + "'").status, 0);
   std::string back = Slurp(again);
   EXPECT_EQ(back.substr(0, 36), s.substr(0, 36));
   EXPECT_EQ(back.substr(40, 28), s.substr(40, 28));
   EXPECT_EQ(back.substr(72), s.substr(72));
}

TEST(Vykconv, TextureFailuresExitWithTheLoadersCode)
{
   std::string tims = std::string(VYK_SOURCE_DIR) + "/tests/data/tim/";
   std::string mode3 = ConvTmp("mode3.TIM");
   FILE *f = fopen(mode3.c_str(), "wb");
   fwrite("\x10\0\0\0\x03\0\0\0", 1, 8, f);
   fclose(f);
   // A BMP of the V5 header (124 bytes), and a 15-bit TIM cut in its image.
   std::string v5 = ConvTmp("v5.bmp"), cut = ConvTmp("cut.TIM");
   std::string bmp = std::string("BM") + std::string(8, '\0') + std::string("\x8a\0\0\0\x7c\0\0\0", 8);
   TestWriteFile(v5, bmp + std::string(200, '\0'));
   TestWriteFile(cut, TestReadFile(tims + "TIM16.tim").substr(0, 40));
   struct Case {
      std::string args;
      int status;
      std::string message;
   } cases[] = {
      {"texture '" + mode3 + "' '" + ConvTmp("m.bmp") + "'", 6, "TIM CLUT mode not supported!"},
      {"texture '" + ConvTmp("missing.TIM") + "' '" + ConvTmp("m.bmp") + "'", 5, "missing.TIM: File cannot be opened!"},
      {"texture '" + v5 + "' '" + ConvTmp("m.bmp") + "'", 5, "v5.bmp: BMP header kind not supported!"},
      {"texture '" + cut + "' '" + ConvTmp("m.bmp") + "'", 5, "cut.TIM: TIM file ends before its image!"},
      {"texture '" + fixtures + "gradtex.3DO' '" + ConvTmp("m.bmp") + "'", 1, "No picture that can be read!"},
      {"texture '" + tims + "TIM4.tim' '" + ConvTmp("m.tga") + "'", 1, "Unrecognised file extension!"},
      {"texture '" + tims + "TIM4.tim' '" + ConvTmp("no/such/m.bmp") + "'", 5,
       "Could not write " + ConvTmp("no/such/m.bmp") + ": no such folder."},
      {"--page 16 texture a.TIM b.bmp", 64, "usage: vykconv"},
      {"--page x texture a.TIM b.bmp", 64, "usage: vykconv"},
      {"texture a.TIM b.bmp --page", 64, "usage: vykconv"},
   };
   for (const Case &c : cases) {
      SCOPED_TRACE(c.args);
      ConvRun r = Vykconv("-q " + c.args);
      EXPECT_EQ(r.status, c.status);
      EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
   }
   EXPECT_FALSE(Exists(ConvTmp("m.bmp")));
   EXPECT_FALSE(Exists(ConvTmp("m.tga")));
}

// Files of today's tools through the model library: what it reported, a
// Blender-style .glb to a console .TMD in one command, and the counts of one
// too large.
TEST(Vykconv, ModelLibraryFormatsConvertAndTellWhatTheLibraryRead)
{
   const std::string pkg = "/usr/share/assimp/models/";   // assimp-testmodels
   ConvRun box = Vykconv("-q info '" + pkg + "OBJ/box.obj'");
   EXPECT_EQ(box.status, 0) << box.err;
   EXPECT_EQ(box.out, "vertices 8\nnormals 0\npolygons 6\nsolid 6\ncolour grad 0\ntexture 0\nother 0\n"
                      "library meshes 1\nmeshes placed 1\nfaces of 1 corner 0\nfaces of 2 corners 0\n"
                      "faces of 3 corners 0\nfaces of 4 corners 6\nfaces of 5 corners 0\nfaces of 6 corners 0\n"
                      "faces of more corners 0\nlibrary materials 2\nlibrary textures 0\ntexture pictures 0\n"
                      "texture pages packed 0\ntexture pages filled 0\n"
                      "faces split 0\npolygons from splits 0\npoints, lines and faces without area dropped 0\n"
                      "texture corners clamped 0\ntriangle pairs joined into quads 0\nsimplified no\n");

   std::string ship = ConvTmp("ship.TMD");
   ConvRun conv = Vykconv("-q convert '" + pkg + "glTF2/BoxTextured-glTF-Binary/BoxTextured.glb' '" + ship + "'");
   EXPECT_EQ(conv.status, 0) << conv.err;
   ConvRun tmd = Vykconv("-q info '" + ship + "'");
   // Its 12 triangles are its 6 sides again, unless they are to stay triangles.
   EXPECT_NE(tmd.out.find("polygons 6\nsolid 0\ncolour grad 0\ntexture 6\n"), std::string::npos) << tmd.out;
   EXPECT_NE(tmd.out.find("flat quad textured 6\n"), std::string::npos) << tmd.out;
   conv = Vykconv("-q --no-quads convert '" + pkg + "glTF2/BoxTextured-glTF-Binary/BoxTextured.glb' '" + ship + "'");
   EXPECT_EQ(conv.status, 0) << conv.err;
   tmd = Vykconv("-q info '" + ship + "'");
   EXPECT_NE(tmd.out.find("flat triangle textured 12\n"), std::string::npos) << tmd.out;

   // As glTF, the page its texture landed on goes beside it.
   std::string gltf = ConvTmp("ship.gltf");
   conv = Vykconv("-q convert '" + pkg + "glTF2/BoxTextured-glTF-Binary/BoxTextured.glb' '" + gltf + "'");
   EXPECT_EQ(conv.status, 0) << conv.err;
   EXPECT_TRUE(Exists(ConvTmp("ship.bin")));
   EXPECT_EQ(TestReadFile(ConvTmp("ship_page0.png")).substr(1, 3), "PNG");

   // One too large is simplified to fit, or to the count asked for, and
   // both the converter and "info" say from what to what.
   std::string small = ConvTmp("wuson.3DO");
   ConvRun big = Vykconv("-q convert '" + pkg + "OBJ/WusonOBJ.obj' '" + small + "'");
   EXPECT_EQ(big.status, 0) << big.err;
   EXPECT_NE(big.err.find("simplified from 3732 to 1968 polygons and 1268 vertices (keeping its open edges), error "
                          "0.22% of its size"),
             std::string::npos)
      << big.err;
   ConvRun again = Vykconv("-q info '" + small + "'");
   EXPECT_NE(again.out.find("vertices 1268\nnormals 0\npolygons 1968\n"), std::string::npos) << again.out;
   big = Vykconv("-q --max-polys 300 info '" + pkg + "OBJ/WusonOBJ.obj'");
   EXPECT_EQ(big.status, 0) << big.err;
   EXPECT_NE(big.out.find("simplified keeping its open edges\nsimplified from polygons 3732 vertices 2117\n"
                          "simplified to polygons "),
             std::string::npos)
      << big.out;
   EXPECT_NE(big.out.find("simplification error 0."), std::string::npos) << big.out;
   // One it cannot bring there is refused with the counts; the count must be one the model holds.
   big = Vykconv("-q --no-quads --max-polys 1 info '" + pkg + "OBJ/box.obj'");
   EXPECT_EQ(big.status, 7);
   EXPECT_NE(big.err.find("Too many polygons! (6, simplified to 2, at most 1)"), std::string::npos) << big.err;
   for (const char *bad : {"--max-polys 0", "--max-polys 2051", "--max-polys x", "--max-polys"}) {
      SCOPED_TRACE(bad);
      big = Vykconv(std::string(bad) + " info a.obj");
      EXPECT_EQ(big.status, 64);
      EXPECT_NE(big.err.find("--max-polys takes a polygon count 1..2050"), std::string::npos) << big.err;
   }
}

// A load that takes a while shows its stage on a terminal, written over on one line, and nothing
// of it where standard error is a file.
/* A model of the model library converted to .TMD has the pages its import
   filled beside it as TIMs, with the list naming them, ready for the
   console: what the editor then loads draws as the source does. A model
   whose pages came from elsewhere writes none. */
TEST(Vykconv, ATmdOfAnImportHasItsPagesBesideItAsTimsAndAList)
{
   const std::string glb = "/usr/share/assimp/models/glTF2/BoxTextured-glTF-Binary/BoxTextured.glb";
   std::string ship = ConvTmp("ship.TMD"), tim = ConvTmp("ship_p0.TIM"), list = ConvTmp("ship.LST");
   ConvRun conv = Vykconv("convert '" + glb + "' '" + ship + "'");
   ASSERT_EQ(conv.status, 0) << conv.err;
   std::string bytes = TestReadFile(tim);
   ASSERT_GT(bytes.size(), 20u);
   EXPECT_EQ((unsigned char)bytes[0], 0x10);
   EXPECT_TRUE(bytes[4] == 8 || bytes[4] == 9) << (int)bytes[4];
   std::string text = TestReadFile(list);
   EXPECT_EQ(text.substr(0, text.find('\n')), "ship_p0.TIM\r");
   // Its 211 x 211 picture as it is, 8-bit: 106 words a row.
   EXPECT_NE(conv.err.find("vykconv: " + tim + ": page 0, 212 x 211 texels at 8 bits"), std::string::npos) << conv.err;
   ConvRun vram = Vykconv("-q vram '" + list + "' '" + ConvTmp("ship_vram.png") + "'");
   EXPECT_EQ(vram.status, 0) << vram.out;

   // The package's duck (4212 triangles, a 512 x 512 picture) drawn by the
   // console view from the TMD and its pages as from the source.
   const std::string duck = "/usr/share/assimp/models/Collada/duck_triangulate.dae";
   ASSERT_EQ(Vykconv("-q convert '" + duck + "' '" + ConvTmp("duck.TMD") + "'").status, 0);
   ConvRun a = Vykconv("-q render '" + duck + "' '" + ConvTmp("src.png") + "' --turn 30,20");
   ConvRun b = Vykconv("-q render '" + ConvTmp("duck.TMD") + "' --list '" + ConvTmp("duck.LST") + "' '" +
                       ConvTmp("tmd.png") + "' --turn 30,20");
   ASSERT_EQ(a.status, 0) << a.err;
   ASSERT_EQ(b.status, 0) << b.err;
   int w, h, comp;
   unsigned char *p = stbi_load(ConvTmp("src.png").c_str(), &w, &h, &comp, 3);
   unsigned char *q = stbi_load(ConvTmp("tmd.png").c_str(), &w, &h, &comp, 3);
   ASSERT_TRUE(p && q);
   long lit = 0, off = 0;
   for (int i = 0; i < w * h; i++) {
      int d = 0;
      for (int c = 0; c < 3; c++)
         d = std::max(d, abs(p[3 * i + c] - q[3 * i + c]));
      lit += p[3 * i] + p[3 * i + 1] + p[3 * i + 2] > 0;
      off += d > 48;
   }
   stbi_image_free(p);
   stbi_image_free(q);
   EXPECT_GT(lit, 1000);
   // The TMD's coordinates are whole 1/64 units: an edge moves a pixel here and there.
   EXPECT_LT(off, lit / 10) << off << " of " << lit << " pixels differ";

   // A TMD's words keep their pages: a TMD of it, also with its list, writes none.
   for (std::string args : {std::string(""), "--list '" + list + "'"}) {
      std::string again = ConvTmp("again.TMD");
      ConvRun r = Vykconv("-q convert " + args + " '" + ship + "' '" + again + "'");
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_FALSE(Exists(ConvTmp("again_p0.TIM"))) << args;
      EXPECT_FALSE(Exists(ConvTmp("again.LST"))) << args;
   }
   // Nor does a model saved in another format.
   EXPECT_EQ(Vykconv("-q convert '" + glb + "' '" + ConvTmp("box.3DO") + "'").status, 0);
   EXPECT_FALSE(Exists(ConvTmp("box_p0.TIM")));
}

TEST(Vykconv, ALongLoadShowsItsStageOnATerminal)
{
   if (system("command -v script >/dev/null 2>&1") != 0)
      GTEST_SKIP() << "no script(1) to give the converter a terminal";
   // A sheet of 400 x 400 squares cut into triangles: a second or two to read and simplify.
   std::string big = ConvTmp("sheet.obj");
   FILE *f = fopen(big.c_str(), "w");
   ASSERT_TRUE(f);
   const int n = 400;
   for (int j = 0; j <= n; j++)
      for (int i = 0; i <= n; i++)
         fprintf(f, "v %d %g %d\n", i, sin(i / 9.0) * cos(j / 7.0), j);
   for (int j = 0; j < n; j++)
      for (int i = 0; i < n; i++) {
         int a = j * (n + 1) + i + 1;
         fprintf(f, "f %d %d %d\nf %d %d %d\n", a, a + 1, a + n + 2, a, a + n + 2, a + n + 1);
      }
   fclose(f);
   std::string shown = ConvTmp("terminal");
   std::string cmd = "script -qec \"'" + std::string(VYKCONV_PATH) + "' -q info '" + big + "'\" '" + shown +
                     "' >/dev/null 2>&1 </dev/null";
   ASSERT_EQ(system(cmd.c_str()), 0);
   std::string terminal = Slurp(shown);
   EXPECT_NE(terminal.find("\rvykconv: Simplifying the model... "), std::string::npos) << terminal;
   // The line is cleared once the load is done, before the counts.
   EXPECT_NE(terminal.find("\r\033[Kvertices "), std::string::npos) << terminal;

   ConvRun file = Vykconv("info '" + big + "'");
   EXPECT_EQ(file.status, 0);
   EXPECT_EQ(file.err.find("\rvykconv:"), std::string::npos);
   EXPECT_NE(file.out.find("\nsimplified from polygons 320000 vertices 160801\n"), std::string::npos) << file.out;
}

// A file with geometry that gave no polygon (points, lines) is not converted
// into an empty model; a .3DO of vertices alone is a model like any other.
// Texture corners held to the page's edge are said.
TEST(Vykconv, ConvertRefusesAFileThatGaveNoPolygonAndSaysWhatItClamped)
{
   std::string lines = ConvTmp("lines.obj"), points = ConvTmp("points.3DO");
   TestWriteFile(lines, "v 0 0 0\nv 1 0 0\nv 1 1 0\nl 1 2\nl 2 3\np 1\n");
   TestWriteFile(points, "vert 0 0 0\nvert 1 0 0\nend\n");
   ConvRun r = Vykconv("-q convert '" + lines + "' '" + ConvTmp("lines.3DO") + "'");
   EXPECT_EQ(r.status, 65);
   EXPECT_NE(r.err.find("lines.obj: no polygons to write"), std::string::npos) << r.err;
   EXPECT_FALSE(Exists(ConvTmp("lines.3DO")));
   r = Vykconv("-q convert '" + points + "' '" + ConvTmp("points.TMD") + "'");
   EXPECT_EQ(r.status, 0) << r.err;
   EXPECT_TRUE(Exists(ConvTmp("points.TMD")));

   // A square whose picture repeats twice across it: two of its corners lie past the page.
   std::string dir = ConvTmp("tiled");
   mkdir(dir.c_str(), 0755);
   std::string png = std::string(VYK_SOURCE_DIR) + "/tests/data/assimp/quadrants.png";
   TestWriteFile(dir + "/quadrants.png", TestReadFile(png));
   TestWriteFile(dir + "/tiled.mtl", "newmtl m\nmap_Kd quadrants.png\n");
   TestWriteFile(dir + "/tiled.obj", "mtllib tiled.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
                                     "vt 0 0\nvt 2 0\nvt 2 1\nvt 0 1\nusemtl m\nf 1/1 2/2 3/3 4/4\n");
   r = Vykconv("-q convert '" + dir + "/tiled.obj' '" + dir + "/tiled.3DO'");
   EXPECT_EQ(r.status, 0) << r.err;
   EXPECT_NE(r.err.find("tiled.obj: 2 texture corners outside the page: clamped\n"), std::string::npos) << r.err;
   r = Vykconv("-q info '" + dir + "/tiled.obj'");
   EXPECT_NE(r.out.find("texture corners clamped 2\n"), std::string::npos) << r.out;
}

// How many pixels of the picture differ from the bitmap's.
static int Differing(const std::vector<unsigned char> &rgb, BITMAP *b)
{
   int n = 0;
   for (int y = 0; y < b->h; y++)
      for (int x = 0; x < b->w; x++) {
         int c = getpixel(b, x, y);
         const unsigned char *p = &rgb[3 * ((size_t)y * b->w + x)];
         n += p[0] != getr16(c) || p[1] != getg16(c) || p[2] != getb16(c);
      }
   return n;
}

// The picture of either view, drawn headless, is the view's own of the model loaded and turned alike.
TEST(Vykconv, RenderDrawsThePixelsOfEitherView)
{
   ScriptedUi script;
   TestUseScript(&script);
   TestBlankTexturePages();
   std::string model = std::string(VYK_SOURCE_DIR) + "/examples/crate.3DO";
   std::string list = std::string(VYK_SOURCE_DIR) + "/examples/crate.LST";
   // As the converter loads it: the TIM onto its own page, the camera fitted, turned.
   std::string copy = model;
   ASSERT_EQ(TestRunLogged(LoadModel, copy), 0);
   script.alerts = {1, 1};
   ASSERT_EQ(LoadTextureList(list.c_str()), 0);
   ResetCamera();
   myinst.roty += 30.0f * 256 / 360;
   myinst.rotx += -15.0f * 256 / 360;
   static unsigned short vram[VRAMW * VRAMH];
   BuildVram(vram);

   struct Case {
      std::string options;
      int w, h;
      bool editor;
   } cases[] = {
      {"", 320, 240, false},
      {"--size 640x480", 640, 480, false},
      {"--editor", 200, 200, true},
      {"--editor --size 320x240", 320, 240, true},
   };
   for (const Case &c : cases) {
      SCOPED_TRACE(c.options);
      std::string out = ConvTmp("render.png");
      ConvRun r = Vykconv("-q render '" + model + "' '" + out + "' --list '" + list + "' --turn 30,-15 " + c.options);
      ASSERT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.err, "");
      int w = 0, h = 0;
      std::vector<unsigned char> rgb = TestReadPng(out, &w, &h);
      ASSERT_EQ(w, c.w);
      ASSERT_EQ(h, c.h);
      BITMAP *b = create_bitmap_ex(16, c.w, c.h);
      if (c.editor) {
         ASSERT_EQ(DrawPerspFrame(b, c.w == 200), 0);
      } else {
         ConsoleSettings s;
         ConsoleDefaults(&s);
         s.width = c.w;
         s.height = c.h;
         ASSERT_GT(DrawConsoleView(&s, vram, b), 0);
      }
      EXPECT_EQ(Differing(rgb, b), 0);
      // Something of the crate is there.
      int lit = 0;
      for (unsigned char v : rgb)
         lit += v != 0;
      EXPECT_GT(lit, c.w * c.h / 10);
      destroy_bitmap(b);
   }
   TestRestoreUi();
}

TEST(Vykconv, RenderRefusesWhatItCannotDraw)
{
   std::string model = std::string(VYK_SOURCE_DIR) + "/examples/crate.3DO";
   struct Case {
      std::string args;
      int status;
      std::string says;
   } cases[] = {
      {"--size 300x240", 64, "the console view is 256, 320, 368, 512 or 640 x 240 or 480"},
      {"--size 320", 64, "--size takes a size WxH"},
      {"--size 0x10 --editor", 64, "--size takes a size WxH"},
      {"--turn 30", 64, "--turn takes two angles"},
      {"--list", 64, "--list takes"},
      {"--list '" + ConvTmp("nolist.LST") + "'", 5, "nolist.LST"},
   };
   for (const Case &c : cases) {
      SCOPED_TRACE(c.args);
      std::string out = ConvTmp("refused.png");
      unlink(out.c_str());
      ConvRun r = Vykconv("-q render '" + model + "' '" + out + "' " + c.args);
      EXPECT_EQ(r.status, c.status);
      EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
      EXPECT_FALSE(Exists(out));
   }
   // A list naming a picture that is not there: no picture passes for the model's.
   std::string list = TestWriteFile(ConvTmp("missing.LST"), "gone.TIM\r\n");
   std::string out = ConvTmp("missing.png");
   ConvRun r = Vykconv("-q render '" + model + "' '" + out + "' --list '" + list + "'");
   EXPECT_EQ(r.status, 5);
   EXPECT_NE(r.err.find("1 of its pictures cannot be loaded"), std::string::npos) << r.err;
   EXPECT_FALSE(Exists(out));
   // A folder that cannot take the picture: the safe writer's 5.
   r = Vykconv("-q render '" + model + "' '" + ConvTmp("no/such/folder.png") + "'");
   EXPECT_EQ(r.status, 5);
}

/* ---- The converter's edits against the editor's own buttons ---- */

namespace {

const std::string cottage = std::string(VYK_SOURCE_DIR) + "/examples/cottage.3DO";

// A button of the editor and what is typed into the general dialog's X, Y, Z fields (none for "Rev All").
struct Step {
   int button;
   std::string x, y, z;
};

std::string typed[3];
void TypeXyz(DIALOG *)
{
   snprintf(string1, sizeof string1, "%s", typed[0].c_str());
   snprintf(string2, sizeof string2, "%s", typed[1].c_str());
   snprintf(string3, sizeof string3, "%s", typed[2].c_str());
}

// A file without its first line, which names the file itself.
std::string Body(const std::string &path)
{
   std::string s = Slurp(path);
   size_t eol = s.find('\n');
   return eol == std::string::npos ? s : s.substr(eol + 1);
}

struct ConvEdits : EditTest {
   // The model of in after the steps, made as a user makes them, saved as a .3DO at out.
   void InEditor(const std::string &in, const std::vector<Step> &steps, const std::string &out) {
      ASSERT_EQ(TestRunLogged(LoadModel, in), 0);
      // Shift+Space: every vertex selected.
      InitLoopState(&ls);
      key[KEY_SPACE] = 1;
      key_shifts = KB_SHIFT_FLAG;
      RunKeys(&ls, 0);
      key[KEY_SPACE] = 0;
      key_shifts = 0;
      ASSERT_EQ(numselected, mymodel.numverts);
      for (const Step &s : steps) {
         typed[0] = s.x;
         typed[1] = s.y;
         typed[2] = s.z;
         script.ondialog = TypeXyz;
         script.dialogs = {GP_OK};
         Press(s.button);
      }
      ASSERT_EQ(TestRunLogged(Save3DO, out), 0);
   }
   // vykconv's convert with the edits given as args, saved as a .3DO at out.
   static void InConverter(const std::string &in, const std::string &args, const std::string &out) {
      ConvRun r = Vykconv("-q convert '" + in + "' '" + out + "' " + args);
      ASSERT_EQ(r.status, 0) << r.err;
   }
};

// Each edit gives the very model the editor's dialog or button gives it, to the bit.
TEST_F(ConvEdits, EachEditIsTheEditorsOwn)
{
   struct Case {
      const char *args;
      std::vector<Step> steps;
   } cases[] = {
      {"--scale 2,3,-0.5", {{BTN_SCALE, "2", "3", "-0.5"}}},
      {"--scale 1.5", {{BTN_SCALE, "1.5", "1.5", "1.5"}}},
      {"--rotate 30,-45,100", {{BTN_ROTATE, "30", "-45", "100"}}},
      {"--translate 1,-2.5,0.1", {{BTN_XLATE, "1", "-2.5", "0.1"}}},
      // Negated and reversed, the model still faces out: a scale by -1 and "Rev All".
      {"--mirror y", {{BTN_SCALE, "1", "-1", "1"}, {BTN_REVALL, "", "", ""}}},
      {"--mirror X", {{BTN_SCALE, "-1", "1", "1"}, {BTN_REVALL, "", "", ""}}},
      {"--reverse-all", {{BTN_REVALL, "", "", ""}}},
      // In the order given: the other order is another model.
      {"--translate 1,0,0 --scale 2", {{BTN_XLATE, "1", "0", "0"}, {BTN_SCALE, "2", "2", "2"}}},
      {"--scale 2 --translate 1,0,0", {{BTN_SCALE, "2", "2", "2"}, {BTN_XLATE, "1", "0", "0"}}},
   };
   for (const Case &c : cases) {
      SCOPED_TRACE(c.args);
      InEditor(cottage, c.steps, TestTempPath("editor.3DO"));
      InConverter(cottage, c.args, TestTempPath("converted.3DO"));
      EXPECT_EQ(Body(TestTempPath("converted.3DO")), Body(TestTempPath("editor.3DO")));
   }
   InConverter(cottage, "--scale 2 --translate 1,0,0", TestTempPath("one.3DO"));
   InConverter(cottage, "--translate 1,0,0 --scale 2", TestTempPath("other.3DO"));
   EXPECT_NE(Body(TestTempPath("one.3DO")), Body(TestTempPath("other.3DO")));
}

// --fit scales evenly about the origin: the editor's "Scale" by the size over the longest side of the box.
TEST_F(ConvEdits, FitIsAnEvenScaleToTheSizeAsked)
{
   ASSERT_EQ(TestRunLogged(LoadModel, cottage), 0);
   double side = 0;
   for (int k = 0; k < 3; k++) {
      float lo = (&mymodel.vert[0].x)[k], hi = lo;
      for (int i = 1; i < mymodel.numverts; i++) {
         lo = std::min(lo, (&mymodel.vert[i].x)[k]);
         hi = std::max(hi, (&mymodel.vert[i].x)[k]);
      }
      side = std::max(side, (double)hi - lo);
   }
   char f[32];
   snprintf(f, sizeof f, "%.9g", (float)(300.0 / side));
   InEditor(cottage, {{BTN_SCALE, f, f, f}}, TestTempPath("editor.3DO"));
   InConverter(cottage, "--fit 300", TestTempPath("fitted.3DO"));
   EXPECT_EQ(Body(TestTempPath("fitted.3DO")), Body(TestTempPath("editor.3DO")));
   // In the order given: fitted, then moved.
   InConverter(cottage, "--fit 300 --center", TestTempPath("fitted.3DO"));
   ASSERT_EQ(TestRunLogged(LoadModel, TestTempPath("fitted.3DO")), 0);
   float lo = mymodel.vert[0].x, hi = lo;
   for (int i = 1; i < mymodel.numverts; i++) {
      lo = std::min(lo, mymodel.vert[i].x);
      hi = std::max(hi, mymodel.vert[i].x);
   }
   EXPECT_NEAR(lo + hi, 0.0f, 1e-3);
}

// --center moves the box's middle to the origin: the editor's "Xlate" by minus that middle.
TEST_F(ConvEdits, CenterIsATranslationByTheBoxsMiddle)
{
   ASSERT_EQ(TestRunLogged(LoadModel, cottage), 0);
   float lo[3], hi[3];
   for (int k = 0; k < 3; k++)
      lo[k] = hi[k] = (&mymodel.vert[0].x)[k];
   for (int i = 1; i < mymodel.numverts; i++)
      for (int k = 0; k < 3; k++) {
         float c = (&mymodel.vert[i].x)[k];
         lo[k] = c < lo[k] ? c : lo[k];
         hi[k] = c > hi[k] ? c : hi[k];
      }
   std::string minus[3];
   for (int k = 0; k < 3; k++) {
      char buf[32];
      snprintf(buf, sizeof buf, "%.9g", -(lo[k] / 2 + hi[k] / 2));
      minus[k] = buf;
   }
   EXPECT_NE(minus[1], "0") << "the fixture does not stand centred already";
   InEditor(cottage, {{BTN_XLATE, minus[0], minus[1], minus[2]}}, TestTempPath("editor.3DO"));
   InConverter(cottage, "--center", TestTempPath("centred.3DO"));
   EXPECT_EQ(Body(TestTempPath("centred.3DO")), Body(TestTempPath("editor.3DO")));
   // A centred model centred again stays.
   InConverter(TestTempPath("centred.3DO"), "--center", TestTempPath("again.3DO"));
   EXPECT_EQ(Body(TestTempPath("again.3DO")), Body(TestTempPath("centred.3DO")));
}

TEST(Vykconv, EditsRefuseWhatTheyCannotTake)
{
   const std::string in = "'" + cottage + "' '" + TestTempPath("x.3DO") + "'";
   struct Case {
      const char *args, *says;
   } cases[] = {
      {"--scale 1,2", "--scale takes three numbers X,Y,Z, or one for all"},
      {"--scale 1,2,3,4", "--scale takes three numbers"},
      {"--rotate 45", "--rotate takes three numbers X,Y,Z"},
      {"--translate 1,x,2", "--translate takes three numbers"},
      {"--scale 1e39", "--scale takes three numbers"},
      {"--mirror w", "--mirror takes an axis, x, y or z"},
      {"--mirror", "--mirror takes an axis"},
      {"--fit 0", "--fit takes a size in model units, above 0"},
      {"--fit -2", "--fit takes a size"},
      {"--fit 1x", "--fit takes a size"},
      {"--tex-bits 5", "--tex-bits takes 4, 8 or 16"},
      {"--tex-size 0", "--tex-size takes 1..256"},
      {"--tex-size 257", "--tex-size takes 1..256"},
   };
   for (const Case &c : cases) {
      ConvRun r = Vykconv(std::string("convert ") + in + " " + c.args);
      EXPECT_EQ(r.status, 64) << c.args;
      EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << ": " << r.err.substr(0, 200);
   }
   ConvRun r = Vykconv("info '" + cottage + "' --center");
   EXPECT_EQ(r.status, 64);
   EXPECT_NE(r.err.find("the edits are options of convert"), std::string::npos);
}

}  // namespace

namespace {

std::string ListOf(const std::string &name, const std::vector<std::string> &pages, const std::string &placement)
{
   std::string text;
   for (int i = 0; i < NUMTEXPAGES; i++)
      text += (i < (int)pages.size() ? pages[i] : std::string("null")) + "\r\n";
   std::string path = ConvTmp(name);
   FILE *f = fopen(path.c_str(), "wb");
   fputs((text + placement).c_str(), f);
   fclose(f);
   return path;
}

/* vram: the list's VRAM as a 1024 x 512 PNG, each problem a line on
   standard output and exit status 1 when there is any; a list that cannot
   be loaded whole fails as render's --list does. */
TEST(Vykconv, VramDrawsTheMapAndListsItsProblems)
{
   std::string tims = std::string(VYK_SOURCE_DIR) + "/tests/data/tim/";
   struct { std::vector<std::string> pages; std::string placement; int status; std::string out; } cases[] = {
      {{tims + "TIM4.tim", tims + "TIM8.tim"}, "", 0, ""},
      {{tims + "TIM4.tim", tims + "TIM4.tim"}, "", 1, "page 0's image over page 1's image\n"},
      {{tims + "TIM16.tim"}, "page 0 image 64 0 clut 0 480 bits 15 rate 0\r\n", 1, "page 0's image over frame buffer 1\n"},
      {{tims + "TIM4.tim", ConvTmp("missing.tim")}, "", 5, ""},
   };
   for (auto &c : cases) {
      SCOPED_TRACE(c.out);
      std::string list = ListOf("map.LST", c.pages, c.placement), png = ConvTmp("map.png");
      remove(png.c_str());
      ConvRun r = Vykconv("-q vram '" + list + "' '" + png + "'");
      EXPECT_EQ(r.status, c.status) << r.err;
      EXPECT_EQ(r.out, c.out);
      std::string picture = Slurp(png);
      if (c.status == 5) {
         EXPECT_EQ(picture, "");
         continue;
      }
      ASSERT_GT(picture.size(), 24u);
      EXPECT_EQ(picture.substr(1, 3), "PNG");
      // The IHDR's width and height, big-endian.
      auto be32 = [&](size_t at) {
         return (unsigned)(unsigned char)picture[at] << 24 | (unsigned)(unsigned char)picture[at + 1] << 16 |
                (unsigned)(unsigned char)picture[at + 2] << 8 | (unsigned char)picture[at + 3];
      };
      EXPECT_EQ(be32(16), 1024u);
      EXPECT_EQ(be32(20), 512u);
   }
}

// convert --list: a model made elsewhere takes the list's placement into the words it is saved with.
TEST(Vykconv, ConvertWithAListWritesTheWordsOfItsPlacement)
{
   ScriptedUi script;
   TestUseScript(&script);
   std::string examples = std::string(VYK_SOURCE_DIR) + "/examples/";
   std::string list = ListOf("crate.LST", {examples + "crate.TIM"}, "page 0 image 704 256 clut 32 490 bits 4 rate 1\r\n");
   std::string out = ConvTmp("crate.TMD"), plain = ConvTmp("plain.TMD");
   ConvRun r = Vykconv("-q convert '" + examples + "crate.3DO' '" + out + "' --list '" + list + "'");
   ASSERT_EQ(r.status, 0) << r.err;
   ASSERT_EQ(Vykconv("-q convert '" + examples + "crate.3DO' '" + plain + "'").status, 0);
   struct { std::string file; int tsb, cba; } cases[] = {
      {out, 11 | 16 | 1 << 5, 490 << 6 | 2},   // console page 27, rate 1, the CLUT at (32, 490)
      {plain, 0, 480 << 6},                      // page 0 where the editor starts it: (0, 0), CLUT (0, 480)
   };
   for (auto &c : cases) {
      SCOPED_TRACE(c.file);
      TestBlankTexturePages();
      ASSERT_EQ(TestRunLogged(LoadModel, c.file), 0);
      ASSERT_GT(mymodel.numpolys, 0);
      const Poly *p = &mymodel.poly[0];
      EXPECT_EQ(p->texwords, 1);
      EXPECT_EQ(p->tsb, c.tsb);
      EXPECT_EQ(p->cba, c.cba);
   }
   ConvRun bad = Vykconv("-q convert '" + examples + "crate.3DO' '" + out + "' --list '" + ConvTmp("none.LST") + "'");
   EXPECT_EQ(bad.status, 5);
   TestRestoreUi();
}

}  // namespace
