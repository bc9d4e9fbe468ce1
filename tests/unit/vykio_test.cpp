// Tests of picking a model format by extension and of the .3DO text reader and writer.
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include "formats/formats.h"
#include "io/textscan.h"
#include "model/model.h"
#include "testenv.h"

static const std::string fixtures = std::string(VYK_SOURCE_DIR) + "/tests/data/3do/";

// One scratch directory for the whole run; every test names its own files in it.
static std::string TmpPath(const std::string &name)
{
   return TestTempPath(name);
}

static void WriteBytes(const std::string &path, const std::string &bytes)
{
   FILE *f = fopen(path.c_str(), "wb");
   ASSERT_NE(f, nullptr) << path;
   fwrite(bytes.data(), 1, bytes.size(), f);
   fclose(f);
}

static std::string ReadBytes(const std::string &path)
{
   return TestReadFile(path);
}

static bool Exists(const std::string &path)
{
   struct stat st;
   return stat(path.c_str(), &st) == 0;
}

// Runs a reader or writer on path, keeping its log; the path is passed as
// a buffer of its own, as the editor's, and must come back unchanged.
static int RunLogged(int (*fn)(char *), std::string &path, std::string *log = nullptr)
{
   std::string before = path;
   int r = TestRunLogged(fn, path, log);
   EXPECT_EQ(path, before);
   return r;
}

// Loads .3DO text given in the test, from a file of its own.
static int LoadText(const std::string &text, std::string *log = nullptr)
{
   std::string path = TmpPath("text.3DO");
   WriteBytes(path, text);
   return RunLogged(Load3DO, path, log);
}

static const std::string tri = "vert 0 0 0\nvert 1 0 0\nvert 0 1 0\n";
static const std::string tripoly = tri + "poly 3 1 2 3 none\n";

// The triangle of the format's own example: (0,0,0), (1,0,0), (0,1,0), normal (0,0,-1), orange.
static void MakeExampleTriangle(void)
{
   ResetModel();
   const float v[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
   for (int i = 0; i < 3; i++) {
      mymodel.vert[i].x = v[i][0];
      mymodel.vert[i].y = v[i][1];
      mymodel.vert[i].z = v[i][2];
   }
   mymodel.norm[0].x = 0.0f;
   mymodel.norm[0].y = 0.0f;
   mymodel.norm[0].z = -1.0f;
   Poly *p = &mymodel.poly[0];
   p->numverts = 3;
   p->vidx[0] = 0;
   p->vidx[1] = 1;
   p->vidx[2] = 2;
   p->nidx[0] = 0;
   p->filling = 0;
   p->colour[0] = 1.0f;
   p->colour[1] = 0.5f;
   p->colour[2] = 0.0f;
   mymodel.numverts = 3;
   mymodel.numnorms = 1;
   mymodel.numpolys = 1;
}

static void ExpectVert(int i, float x, float y, float z)
{
   EXPECT_FLOAT_EQ(mymodel.vert[i].x, x) << "vertex " << i;
   EXPECT_FLOAT_EQ(mymodel.vert[i].y, y) << "vertex " << i;
   EXPECT_FLOAT_EQ(mymodel.vert[i].z, z) << "vertex " << i;
}

static void ExpectColour(const float *c, float r, float g, float b, const char *what)
{
   EXPECT_FLOAT_EQ(c[0], r) << what;
   EXPECT_FLOAT_EQ(c[1], g) << what;
   EXPECT_FLOAT_EQ(c[2], b) << what;
}

TEST(Load3do, ReadsEveryCommandFromCrlfAndLfFilesAlike)
{
   for (const char *name : {"gradtex.3DO", "gradtex_lf.3do"}) {
      SCOPED_TRACE(name);
      // A texture vertex the file does not give is as a new polygon's, whatever was there.
      mymodel.poly[1].texvert[1][0] = 77.0f;
      mymodel.poly[1].texvert[1][1] = 88.0f;
      std::string path = fixtures + name;
      ASSERT_EQ(RunLogged(Load3DO, path), 0);

      ASSERT_EQ(mymodel.numverts, 4);   // the vert inside the comment is not read
      ASSERT_EQ(mymodel.numnorms, 2);
      ASSERT_EQ(mymodel.numpolys, 2);
      ExpectVert(2, 2.0f, 1.0f, -0.5f);
      ExpectVert(3, 0.0f, 3.0f, 0.25f);
      EXPECT_FLOAT_EQ(mymodel.vert[3].g, 0.5f);
      EXPECT_FLOAT_EQ(mymodel.norm[1].x, 0.6f);
      EXPECT_FLOAT_EQ(mymodel.norm[1].z, -0.8f);

      const Poly *q = &mymodel.poly[0];
      EXPECT_EQ(q->numverts, 4);
      EXPECT_EQ(q->vidx[0], 0);
      EXPECT_EQ(q->vidx[3], 3);
      EXPECT_EQ(q->nidx[0], 0);
      EXPECT_EQ(q->filling, 1);
      EXPECT_EQ(q->shade, 1);
      EXPECT_EQ(q->gouraud, 1);
      ExpectColour(q->colour, 0.9f, 0.1f, 0.2f, "quad colour");
      ExpectColour(q->vcolour[0], 1, 0, 0, "quad corner 1");
      ExpectColour(q->vcolour[1], 0, 1, 0, "quad corner 2");
      ExpectColour(q->vcolour[2], CornerGrey(2), CornerGrey(2), CornerGrey(2), "quad corner 3, not in the file");
      ExpectColour(q->vcolour[3], 0, 0, 1, "quad corner 4");

      const Poly *t = &mymodel.poly[1];
      EXPECT_EQ(t->numverts, 3);
      EXPECT_EQ(t->vidx[0], 3);
      EXPECT_EQ(t->vidx[1], 2);
      EXPECT_EQ(t->vidx[2], 0);
      EXPECT_EQ(t->nidx[0], 1);
      EXPECT_EQ(t->filling, 2);
      EXPECT_EQ(t->shade, 0);
      EXPECT_EQ(t->texture, 7);
      EXPECT_FLOAT_EQ(t->texvert[0][0], 10.0f);
      EXPECT_FLOAT_EQ(t->texvert[0][1], 20.0f);
      EXPECT_FLOAT_EQ(t->texvert[1][0], 0.0f);
      EXPECT_FLOAT_EQ(t->texvert[1][1], 0.0f);
      EXPECT_EQ(t->nidx[1], -1);
      EXPECT_FLOAT_EQ(t->texvert[2][0], 250.5f);
      EXPECT_FLOAT_EQ(t->texvert[2][1], 3.0f);
      ExpectColour(t->colour, 0.25f, 0.5f, 0.75f, "triangle colour");
   }
}

// Builds a file of count commands of one kind, with what they need around them.
static std::string ManyOf(const std::string &kind, int count)
{
   std::string s = kind == "poly" ? tri : "";
   for (int i = 0; i < count; i++)
      s += kind == "vert" ? "vert 1 -2 3.5\n" : kind == "norm" ? "norm 0 0 1\n" : "poly 3 3 2 1 none\n";
   return s + "end\n";
}

// As many of each kind as the model has slots, so that every model the
// editor can make (or read from another file: normals of every corner)
// loads again; one more is refused.
TEST(Load3do, TakesAsManyOfEachKindAsTheModelHolds)
{
   struct Case {
      const char *kind;
      int slots;
      int toomany;           // the result for one more
      const char *error;     // its log line
   } cases[] = {
      {"vert", MAXVERTS, 6, "Error - too many verts! Exiting...\n"},
      {"norm", MAXNORMS, 6, "Error - too many normals! Exiting...\n"},
      {"poly", MAXPOLYS, 7, "Error - too many polys! Exiting...\n"},
   };
   for (const Case &c : cases) {
      SCOPED_TRACE(c.kind);
      std::string kind = c.kind;
      ASSERT_EQ(LoadText(ManyOf(kind, c.slots)), 0);
      EXPECT_EQ(kind == "vert" ? mymodel.numverts : kind == "norm" ? mymodel.numnorms : mymodel.numpolys, c.slots);
      if (kind == "vert") {
         ExpectVert(2049, 1.0f, -2.0f, 3.5f);
      }
      if (kind == "poly") {
         EXPECT_EQ(mymodel.poly[2049].vidx[0], 2);
      }

      // A failed load empties the model but leaves the normal count as it was.
      mymodel.numnorms = 5;
      std::string log;
      EXPECT_EQ(LoadText(ManyOf(kind, c.slots + 1), &log), c.toomany);
      EXPECT_NE(log.find(c.error), std::string::npos);
      EXPECT_EQ(mymodel.numverts, 0);
      EXPECT_EQ(mymodel.numpolys, 0);
      EXPECT_EQ(mymodel.numnorms, 5);
   }
}

// A number beyond the float range would enter the model as an infinity,
// become NaN in the resize after the load and be saved as text no reader
// takes: the file is refused instead.
TEST(Load3do, NumbersBeyondTheFloatRangeRefuseTheFile)
{
   for (std::string text : {std::string("vert 1e39 0 0\n"), std::string("vert 0 -1e39 0\n"), std::string("norm 0 0 1e40\n"),
                            tripoly + "colour 0 0.5 1e39 0\n", tripoly + "colour 2 0 0 -1e39\n",
                            tripoly + "texvert 1 1e39 0\n"}) {
      SCOPED_TRACE(text);
      std::string log;
      EXPECT_EQ(LoadText(text + "end\n", &log), 2);
      EXPECT_NE(log.find("Error - number out of range! Exiting...\n"), std::string::npos);
      EXPECT_EQ(mymodel.numverts, 0);
   }
   // Tiny numbers are only rounded to 0; the largest float is taken.
   ASSERT_EQ(LoadText("vert 1e-50 3.4e38 -3.4e38\nend\n"), 0);
   ExpectVert(0, 0.0f, 3.4e38f, -3.4e38f);
}

TEST(Load3do, ChecksEveryCountAndIndexAgainstWhatItApplies)
{
   struct Case {
      std::string text;
      int result;
      const char *error;     // expected log line when refused
   } cases[] = {
      // corner colours 1..n, 0 for the polygon
      {tripoly + "colour 3 0.1 0.2 0.3\n", 0, nullptr},
      {tripoly + "colour 0 0.1 0.2 0.3\n", 0, nullptr},
      {tripoly + "colour 4 0.1 0.2 0.3\n", 2, "Error - vertex index exceeds poly numverts! Exiting...\n"},
      {tripoly + "colour -1 0.1 0.2 0.3\n", 2, "Error - vertex index exceeds poly numverts! Exiting...\n"},
      // texture pages 0..15
      {tripoly + "texture 15\n", 0, nullptr},
      {tripoly + "texture 0\n", 0, nullptr},
      {tripoly + "texture 16\n", 2, "Error - texture map index out of bounds! Exiting...\n"},
      {tripoly + "texture -1\n", 2, "Error - texture map index out of bounds! Exiting...\n"},
      // texture vertices 0..n-1
      {tripoly + "texvert 0 1 2\n", 0, nullptr},
      {tripoly + "texvert 2 1 2\n", 0, nullptr},
      {tripoly + "texvert 3 1 2\n", 2, "Error - texture vertex index exceeds poly numverts! Exiting...\n"},
      {tripoly + "texvert -1 1 2\n", 2, "Error - texture vertex index exceeds poly numverts! Exiting...\n"},
      // polygon vertex counts 1..6
      {tri + "poly 6 1 2 3 3 2 1 none\n", 0, nullptr},
      {tri + "poly 1 2 none\n", 0, nullptr},
      {tri + "poly 7 1 2 3 1 2 3 1 none\n", 2, "Error - poly vertex count out of range! Exiting...\n"},
      {tri + "poly 0 none\n", 2, "Error - poly vertex count out of range! Exiting...\n"},
      {tri + "poly -3 1 2 3 none\n", 2, "Error - poly vertex count out of range! Exiting...\n"},
      // vertex numbers 1..vertices read so far
      {tri + "poly 3 1 2 4 none\n", 2, "Error - vertex index out of bounds! Exiting...\n"},
      {tri + "poly 3 0 1 2 none\n", 2, "Error - vertex index out of bounds! Exiting...\n"},
      {"vert 0 0 0\nvert 1 0 0\npoly 3 1 2 3 none\nvert 0 1 0\n", 2, "Error - vertex index out of bounds! Exiting...\n"},
      // a vertex number that is not a number
      {tri + "poly 3 1 2 none\n", 2, "Error - vertex index out of bounds! Exiting...\n"},
      // polygon commands with no polygon yet
      {tri + "colour 0 1 1 1\n", 2, "Error - no current poly! Exiting...\n"},
      {tri + "texture 1\n", 2, "Error - no current poly! Exiting...\n"},
      {tri + "texvert 0 1 1\n", 2, "Error - no current poly! Exiting...\n"},
      {tri + "filling 1\n", 2, "Error - no current poly! Exiting...\n"},
      {tri + "shade 1\n", 2, "Error - no current poly! Exiting...\n"},
      {tri + "gouraud 1\n", 2, "Error - no current poly! Exiting...\n"},
   };
   for (const Case &c : cases) {
      SCOPED_TRACE(c.text);
      std::string log;
      EXPECT_EQ(LoadText(c.text + "end\n", &log), c.result);
      const char *line = c.error ? c.error : "End of model file.\n";
      EXPECT_NE(log.find(line), std::string::npos) << log;
   }
}

// What the status line says of a refused file: what was wrong and on which
// line (a comment and CR LF line ends count as lines too), and for a model
// over the limits both counts of the whole file.
TEST(Load3do, RefusedFilesSayWhatAndOnWhichLine)
{
   struct Case {
      std::string text;
      const char *said;
   } cases[] = {
      {tri + "poly 3 1 2 9 none\n", "line 4: vertex index 9, the model has 3"},
      {"! a comment\r\n" + tri + "\r\npoly 3 1 2 4 none\n", "line 6: vertex index 4, the model has 3"},
      {tri + "poly 3 1 2 none\n", "line 4: vertex index 0, the model has 3"},
      {tri + "poly 7 1 2 3 1 2 3 1 none\n", "line 4: a poly of 7 corners, at most 6"},
      {tripoly + "colour 4 0.1 0.2 0.3\n", "line 5: colour 4, the poly has 3 corners"},
      {tripoly + "texture 16\n", "line 5: texture page 16, the pages are 0 to 15"},
      {tripoly + "texvert 3 1 2\n", "line 5: texvert 3, the poly has 3 corners"},
      {tri + "shade 1\n", "line 4: shade before the first poly"},
      {"vert 0 1e39 0\n", "line 1: a number beyond the float range"},
      {tripoly + "filling 2\n  bogus 1\n", "line 6: unknown command \"bogus\""},
   };
   for (const Case &c : cases) {
      SCOPED_TRACE(c.text);
      loadwhy[0] = '\0';
      EXPECT_EQ(LoadText(c.text + "end\n"), 2);
      EXPECT_EQ(std::string(loadwhy), std::string("Cannot load 3D model - ") + c.said);
   }
   loadwhy[0] = '\0';
   std::string many;
   for (int i = 0; i < 2100; i++)
      many += "vert 1 2 3\n";
   // Counted to the end, a comment's words passed over.
   EXPECT_EQ(LoadText(many + "poly 3 1 2 3 none\n! poly\npoly 3 1 2 3 none\nend\n"), 6);
   EXPECT_STREQ(loadwhy, "Too big to load: 2100 vertices and 2 polygons, at most 2050 each!");
   loadwhy[0] = '\0';
   EXPECT_EQ(LoadText(ManyOf("poly", 2051)), 7);
   EXPECT_STREQ(loadwhy, "Too big to load: 3 vertices and 2051 polygons, at most 2050 each!");
}

TEST(Load3do, StoresPropertiesAtTheEdgesOfTheirRanges)
{
   ASSERT_EQ(LoadText(tripoly + "colour 3 0.1 0.2 0.3\ntexture 15\ntexvert 2 255 0.5\nfilling 7\n"
                                "poly 2 3 1 none\nend\n"), 0);
   const Poly *p = &mymodel.poly[0];
   ExpectColour(p->vcolour[2], 0.1f, 0.2f, 0.3f, "third corner");
   ExpectColour(p->colour, 0.5f, 0.5f, 0.5f, "polygon colour without a colour 0 line");
   EXPECT_EQ(p->texture, 15);
   EXPECT_FLOAT_EQ(p->texvert[2][0], 255.0f);
   EXPECT_FLOAT_EQ(p->texvert[2][1], 0.5f);
   EXPECT_EQ(p->filling, 7);   // filling is stored unchecked

   // A two-corner polygon: the unused slots name its own last corner, never an old model's vertex.
   const Poly *two = &mymodel.poly[1];
   EXPECT_EQ(two->numverts, 2);
   EXPECT_EQ(two->vidx[0], 2);
   for (int k = 1; k < MAXPOLYVERTS; k++)
      EXPECT_EQ(two->vidx[k], 0) << "slot " << k;
}

TEST(Load3do, CommentsEndAndTheEndOfTheFile)
{
   struct Case {
      std::string text;
      int result;
      int verts;               // vertex count after the load
   } cases[] = {
      {"! only comments\r\n!and more\nend\n", 0, 0},
      {"!vert 1 2 3\nend\n", 0, 0},
      {"vert 1 2 3 ! rest of the line vert 7 7 7\nvert 4 5 6\nend\n", 0, 2},
      {"vert 1 2 3\r\n! a CR LF comment vert 7 7 7\r\nvert 4 5 6\r\nend\r\n", 0, 2},
      {"vert 1 2 3\n!comment at the very end, no newline", 3, 0},
      {"vert 1 2 3\nend\nnot a command poly 99 ! anything\n", 0, 1},
      {"vert 1 2 3\nend", 0, 1},
      {"vert 1 2 3\nEND\n", 2, 0},        // commands are case-sensitive
      {"vert 1 2 3\nvert! 4 5 6\nend\n", 2, 0},
      {"", 3, 0},
   };
   for (const Case &c : cases) {
      SCOPED_TRACE(c.text);
      mymodel.numverts = 42;
      EXPECT_EQ(LoadText(c.text), c.result);
      EXPECT_EQ(mymodel.numverts, c.verts);
   }
}

TEST(Load3do, BrokenFixtures)
{
   std::string log;
   std::string noend = fixtures + "broken/noend.3DO";
   EXPECT_EQ(RunLogged(Load3DO, noend, &log), 3);
   EXPECT_NE(log.find("Comment encountered. Scanning till eol.\nError - EOF before end marker! Exiting...\n"), std::string::npos)
      << log;
   EXPECT_EQ(mymodel.numverts, 0);

   std::string bang = fixtures + "broken/bangcmd.3DO";
   EXPECT_EQ(RunLogged(Load3DO, bang, &log), 2);
   EXPECT_NE(log.find("Command is vert!\nError - Model Command not recognised! Exiting...\n"), std::string::npos)
      << log;
}

TEST(Load3do, NumberThatDoesNotParseIsTakenAsTheNextCommand)
{
   mymodel.vert[0].z = 99.0f;
   std::string log;
   ASSERT_EQ(LoadText("vert 1 2 end\n", &log), 0);
   EXPECT_EQ(mymodel.numverts, 1);
   ExpectVert(0, 1.0f, 2.0f, 0.0f);   // the missing number is 0, not what the slot held
   EXPECT_NE(log.find("Command is end\n"), std::string::npos);

   // Commands that begin like "nan" or "inf" are words, not numbers, and are read whole.
   ASSERT_EQ(LoadText("vert 1 2\nnorm 0 0 1\nvert 3 4\ninfo\n", &log), 2);
   EXPECT_NE(log.find("Command is norm\n"), std::string::npos);
   EXPECT_NE(log.find("Command is info\n"), std::string::npos);
   ASSERT_EQ(LoadText("vert nan inf 1\nend\n"), 2);

   mymodel.poly[0].colour[2] = 0.75f;
   ASSERT_EQ(LoadText(tripoly + "colour 0 0.1 0.2\nend\n"), 0);
   ExpectColour(mymodel.poly[0].colour, 0.1f, 0.2f, 0.0f, "colour with a number missing");
}

TEST(Load3do, WordsOf80CharactersOrMoreAreCutNotOverrun)
{
   std::string longword(200, 'v');
   std::string log;
   EXPECT_EQ(LoadText(tri + longword + "\nend\n", &log), 2);
   EXPECT_NE(log.find("Command is " + std::string(79, 'v') + "\n"), std::string::npos);

   EXPECT_EQ(LoadText("!" + longword + " vert 1 1 1\n" + tri + "end\n"), 0);
   EXPECT_EQ(mymodel.numverts, 3);

   // The word after a polygon's vertex numbers may be long too.
   EXPECT_EQ(LoadText(tri + "poly 3 1 2 3 " + longword + "\nfilling 2\nend\n"), 0);
   EXPECT_EQ(mymodel.numpolys, 1);
   EXPECT_EQ(mymodel.poly[0].filling, 2);

   // Exactly 79 characters still fit whole; 80 do not.
   std::string name79 = "!" + std::string(78, 'c');
   EXPECT_EQ(LoadText(name79 + "\nend\n", &log), 0);
   EXPECT_NE(log.find("Command is " + name79 + "\n"), std::string::npos);
   EXPECT_EQ(LoadText("vert" + std::string(76, 'x') + " 1 2 3\nend\n", &log), 2);
   EXPECT_NE(log.find("Command is vert" + std::string(75, 'x') + "\n"), std::string::npos);
}

TEST(TextScan, ReadWordReportsTheFullLengthAndResumesAfterTheWord)
{
   std::string text = "  " + std::string(100, 'a') + "\r\n\tnext\r\n";
   FILE *f = fmemopen(&text[0], text.size(), "rb");
   ASSERT_NE(f, nullptr);
   char word[10];
   EXPECT_EQ(ReadWord(f, word, sizeof(word)), 100);
   EXPECT_STREQ(word, "aaaaaaaaa");
   EXPECT_EQ(ReadWord(f, word, sizeof(word)), 4);
   EXPECT_STREQ(word, "next");
   EXPECT_EQ(ReadWord(f, word, sizeof(word)), 0);
   EXPECT_STREQ(word, "");
   fclose(f);
}

TEST(Load3do, MissingFileLeavesTheModelAlone)
{
   MakeExampleTriangle();
   std::string path = TmpPath("does-not-exist.3DO");
   std::string log;
   EXPECT_EQ(RunLogged(Load3DO, path, &log), 5);
   EXPECT_NE(log.find("Model file open failed.\n"), std::string::npos);
   EXPECT_EQ(mymodel.numverts, 3);
   EXPECT_EQ(mymodel.numpolys, 1);
}

static std::string ExampleFile(const std::string &path)
{
   return "! .3do 3D model (ver 3) filename " + path + "\r\n"
          "! Created by Tesk's 3D Model Editor ver 1.9\r\n"
          "! first, the vertices:\r\n"
          "vert 0.000 0.000 0.000\r\n"
          "vert 1.000 0.000 0.000\r\n"
          "vert 0.000 1.000 0.000\r\n"
          "! polygon normals:\r\n"
          "norm 0.000 0.000 -1.000\r\n"
          "! then, the polygons:\r\n"
          "poly 3 1 2 3 none\r\n"
          "filling 0\r\n"
          "colour 0 1.000 0.500 0.000\r\n"
          "! must end off with 'end'...\r\n"
          "end\r\n";
}

TEST(Save3do, WritesTheExampleFileByteForByte)
{
   MakeExampleTriangle();
   std::string path = TmpPath("BOX.3DO");
   std::string log;
   Model before = mymodel;
   ASSERT_EQ(RunLogged(Save3DO, path, &log), 0);
   EXPECT_EQ(ReadBytes(path), ExampleFile(path));
   EXPECT_EQ(memcmp(&before, &mymodel, sizeof(Model)), 0) << "the writer changed the model";
   EXPECT_NE(log.find("Opening model file " + path + " for writing...\n"), std::string::npos);
}

/* Everything the model holds comes back from a saved file: the flags, the
   corner colours, page and texture vertices of every polygon, the normals
   of its corners, every number to the bit (a TMD's 1/64 and 1/4096 steps, a
   colour byte / 255, values past the old three decimals), the pads and the
   object table of a .TMD; and what was read writes the same file again. */
TEST(Save3do, RoundTripKeepsEverythingTheModelHolds)
{
   ResetModel();
   const float v[5][3] = {{-1.5f, 0, 2}, {3, 0.015625f, -4}, {0, 7.125f, 1e-7f}, {200 / 255.0f, 511.984375f, -512},
                          {-8, -0.5f, 123456.789f}};
   for (int i = 0; i < 5; i++) {
      mymodel.vert[i].x = v[i][0];
      mymodel.vert[i].y = v[i][1];
      mymodel.vert[i].z = v[i][2];
      mymodel.vert[i].r = 0.9f;
      mymodel.vert[i].pad = (unsigned short)(i * 1000);
   }
   mymodel.norm[0] = {0.6f, 0.0f, -0.8f};
   mymodel.norm[1] = {1 / 4096.0f, 1.0f, -4095 / 4096.0f, 2, 77};
   mymodel.norm[2] = {0.0f, 0.0f, 1.0f};
   const short corners[3][5] = {{0, 1, 2, 3, -1}, {4, 2, 0, -1, -1}, {1, 4, 3, 0, 2}};
   const short counts[3] = {4, 3, 5};
   for (int i = 0; i < 3; i++) {
      Poly *p = &mymodel.poly[i];
      p->numverts = counts[i];
      for (int k = 0; k < counts[i]; k++)
         p->vidx[k] = corners[i][k];
      p->filling = (short)i;
      p->shade = (short)(i != 1);
      p->gouraud = (short)(i == 1 ? 3 : 1);
      p->colour[0] = 0.125f * (i + 1);
      p->colour[1] = 51 / 255.0f;
      p->colour[2] = 1.0f - 0.25f * i;
      for (int k = 0; k < counts[i]; k++) {
         p->vcolour[k][0] = 0.25f * k;
         p->vcolour[k][1] = 1.0f;
         p->vcolour[k][2] = 7 / 255.0f;
         p->texvert[k][0] = 16.5f * k;
         p->texvert[k][1] = 255.0f - k;
         p->nidx[k] = (short)((i + k) % 3);
      }
      p->texture = (short)(12 + i);
   }
   mymodel.poly[1].nidx[1] = -1;
   mymodel.poly[0].modeunlit = 1;
   mymodel.poly[0].object = 2;
   mymodel.numverts = 5;
   mymodel.numnorms = 3;
   mymodel.numpolys = 3;
   mymodel.numobjects = 3;
   mymodel.layout = 1;
   for (int o = 0; o < 3; o++)
      mymodel.object[o] = {40u + o, 5u, 80u, 3u, 0u, 3u, 0xFFFFFFFFu - o};
   Model saved = mymodel;

   std::string path = TmpPath("round.3DO");
   ASSERT_EQ(RunLogged(Save3DO, path), 0);
   std::string first = ReadBytes(path);
   EXPECT_EQ(memcmp(&saved, &mymodel, sizeof(Model)), 0) << "the writer changed the model";
   for (int i = 0; i < 3; i++) {
      mymodel.poly[i].texture = 3;
      mymodel.poly[i].texvert[1][0] = -1.0f;
   }
   ASSERT_EQ(RunLogged(Load3DO, path), 0);

   ASSERT_EQ(mymodel.numverts, 5);
   ASSERT_EQ(mymodel.numnorms, 3);
   ASSERT_EQ(mymodel.numpolys, 3);
   for (int i = 0; i < 5; i++) {
      SCOPED_TRACE(i);
      for (int c = 0; c < 3; c++)
         EXPECT_EQ((&mymodel.vert[i].x)[c], v[i][c]);
      EXPECT_FLOAT_EQ(mymodel.vert[i].r, 0.5f);   // the format has no vertex colours
      EXPECT_EQ(mymodel.vert[i].pad, saved.vert[i].pad);
   }
   for (int i = 0; i < 3; i++) {
      const Normal &n = mymodel.norm[i], &m = saved.norm[i];
      EXPECT_TRUE(n.x == m.x && n.y == m.y && n.z == m.z && n.pad == m.pad) << "normal " << i;
      EXPECT_EQ(n.object, m.object) << "normal " << i;
   }
   for (int i = 0; i < 3; i++) {
      SCOPED_TRACE(i);
      const Poly *p = &mymodel.poly[i], *s = &saved.poly[i];
      EXPECT_EQ(p->numverts, s->numverts);
      EXPECT_EQ(p->filling, s->filling);
      EXPECT_EQ(p->shade, s->shade);
      EXPECT_EQ(p->gouraud, s->gouraud);
      EXPECT_EQ(p->texture, s->texture);
      EXPECT_EQ(p->modeunlit, s->modeunlit);
      EXPECT_EQ(p->object, s->object);
      EXPECT_EQ(memcmp(p->colour, s->colour, sizeof(p->colour)), 0);
      for (int k = 0; k < s->numverts; k++) {
         EXPECT_EQ(p->vidx[k], s->vidx[k]);
         EXPECT_EQ(p->nidx[k], s->nidx[k]) << "corner " << k;
         EXPECT_EQ(memcmp(p->vcolour[k], s->vcolour[k], sizeof(p->vcolour[k])), 0) << "corner " << k;
         EXPECT_EQ(memcmp(p->texvert[k], s->texvert[k], sizeof(p->texvert[k])), 0) << "corner " << k;
      }
   }
   EXPECT_EQ(mymodel.numobjects, 3);
   EXPECT_EQ(mymodel.layout, 1);
   EXPECT_EQ(memcmp(mymodel.object, saved.object, 3 * sizeof(ModelObject)), 0);

   // What was read back writes the same file again.
   ASSERT_EQ(RunLogged(Save3DO, path), 0);
   EXPECT_EQ(ReadBytes(path), first);
}

/* A number keeps the old three decimals (one for texture vertices) where
   they read back as the same float, and takes the shortest text that does
   where they do not. */
TEST(Save3do, NumbersAreTheShortestThatReadBack)
{
   struct Case {
      float x;
      const char *text;
   } cases[] = {
      {0.5f, "0.500"}, {-2.0f, "-2.000"}, {0.1f, "0.100"}, {1 / 64.0f, "0.015625"}, {200 / 255.0f, "0.78431374"},
      {1e-7f, "1e-07"}, {511.984375f, "511.98438"}, {123456.789f, "123456.789"}, {3.4e38f, NULL},
   };
   for (const Case &c : cases) {
      SCOPED_TRACE(c.x);
      MakeExampleTriangle();
      mymodel.vert[1].x = c.x;
      std::string path = TmpPath("numbers.3DO");
      ASSERT_EQ(RunLogged(Save3DO, path), 0);
      std::string file = ReadBytes(path);
      size_t at = file.find("vert ", file.find("vert ") + 1) + 5;
      std::string text = file.substr(at, file.find(' ', at) - at);
      if (c.text) {
         EXPECT_EQ(text, c.text);
      }
      EXPECT_EQ(strtof(text.c_str(), NULL), c.x) << text;
      ASSERT_EQ(RunLogged(Load3DO, path), 0);
      EXPECT_EQ(mymodel.vert[1].x, c.x);
   }
}

TEST(Save3do, AFileThatCannotBeWrittenIsNotSaved)
{
   MakeExampleTriangle();
   std::string nodir = TmpPath("no-such-dir/x.3DO");
   std::string log;
   EXPECT_EQ(RunLogged(Save3DO, nodir, &log), 5);
   EXPECT_NE(log.find("Model file open failed.\n"), std::string::npos);
   if (Exists("/dev/full")) {
      std::string full = "/dev/full";
      EXPECT_EQ(RunLogged(Save3DO, full, &log), 5);   // every write fails
   }
}

// The extension is matched in any case, and the path stays as the user gave
// it: on this file system it names the file, and the next file selector and
// the saved header must name that file, not one beside it.
TEST(ModelDispatch, ExtensionsMatchInAnyCaseAndThePathStaysAsGiven)
{
   std::string in = fixtures + "gradtex_lf.3do";
   std::string log;
   ASSERT_EQ(RunLogged(LoadModel, in, &log), 0);
   EXPECT_EQ(in, fixtures + "gradtex_lf.3do");
   EXPECT_NE(log.find("ext is .3do\n"), std::string::npos);
   EXPECT_NE(log.find("Opening model file " + fixtures + "gradtex_lf.3do\n"), std::string::npos);
   EXPECT_EQ(mymodel.numpolys, 2);

   MakeExampleTriangle();
   std::string out = TmpPath("lower.3do");
   ASSERT_EQ(RunLogged(SaveModel, out), 0);
   EXPECT_EQ(out, TmpPath("lower.3do"));
   EXPECT_TRUE(Exists(TmpPath("lower.3do")));
   EXPECT_FALSE(Exists(TmpPath("lower.3DO")));
   EXPECT_EQ(ReadBytes(TmpPath("lower.3do")), ExampleFile(TmpPath("lower.3do")));
   // A second save goes over the same file, not beside it.
   ASSERT_EQ(RunLogged(SaveModel, out), 0);
   EXPECT_FALSE(Exists(TmpPath("lower.3DO")));

   std::string mixed = TmpPath("lower.3Do");
   WriteBytes(mixed, "end\n");
   EXPECT_EQ(RunLogged(LoadModel, mixed), 0);
   EXPECT_EQ(mymodel.numverts, 0);
   EXPECT_EQ(mixed, TmpPath("lower.3Do"));
}

// A folder or a device under a model's name opens but is no file to read:
// every reader refuses it as it refuses a missing file, and the model stays.
TEST(ModelDispatch, APathThatIsNoRegularFileLeavesTheModelAlone)
{
   mkdir(TmpPath("folder.3DO").c_str(), 0755);
   // A device has no extension to dispatch on, so the reader is called directly.
   struct Case {
      std::string path;
      int (*load)(char *);
   } cases[] = {{TmpPath("folder.3DO"), LoadModel}, {"/dev/null", Load3DO}, {"/dev/zero", Load3DO}};
   for (Case &c : cases) {
      SCOPED_TRACE(c.path);
      MakeExampleTriangle();
      std::string log;
      int r = RunLogged(c.load, c.path, &log);
      EXPECT_EQ(r, 5);
      EXPECT_NE(log.find("Model file open failed.\n"), std::string::npos);
      EXPECT_EQ(mymodel.numverts, 3);
      EXPECT_EQ(mymodel.numpolys, 1);
   }
}

// Records the normals question and whether the target file was already there when it came.
static int (*scriptedalert)(const char *, const char *, const char *, const char *, const char *, int, int);
static std::string watchedfile;
static std::vector<std::string> asked;     // every line and button of each alert
static bool fileexistedatquestion;

static int WatchingAlert(const char *s1, const char *s2, const char *s3, const char *b1, const char *b2, int c1,
                         int c2)
{
   asked = {s1, s2, s3, b1, b2, std::string(1, (char)c1), std::string(1, (char)c2)};
   fileexistedatquestion = Exists(watchedfile);
   return scriptedalert(s1, s2, s3, b1, b2, c1, c2);
}

static void WatchAlerts(ScriptedUi *script, const std::string &file)
{
   TestUseScript(script);
   scriptedalert = ui.alert;
   ui.alert = WatchingAlert;
   watchedfile = file;
   asked.clear();
   fileexistedatquestion = false;
}

TEST(ModelDispatch, UnrecognisedExtensionsReadAndWriteNothing)
{
   mkdir(TmpPath("dir.3do").c_str(), 0755);
   WriteBytes(TmpPath("dir.3do/model"), "end\n");
   struct Case {
      const char *name;
      int load;       // what loading it gives
   } cases[] = {
      {"noextension", 1},
      {"model.3ds", 5},   // no .3DS writer; the reader finds no such file
      {"model.3dx", 1},
      // An extension the model library reads loads through it; it writes none of its own.
      {"model.glb", 5},
      {"model.3dox", 1},
      {"model.3do.bak", 1},
      // A "." in a folder name is no extension.
      {"dir.3do/model", 1},
   };
   for (const Case &c : cases) {
      SCOPED_TRACE(c.name);
      MakeExampleTriangle();
      mymodel.poly[0].shade = 1;
      ScriptedUi script;
      WatchAlerts(&script, TmpPath(c.name));
      bool existed = Exists(TmpPath(c.name));

      std::string out = TmpPath(c.name);
      EXPECT_EQ(RunLogged(SaveModel, out), 1);
      EXPECT_EQ(out, TmpPath(c.name));
      EXPECT_TRUE(script.alertsasked.empty());
      EXPECT_EQ(Exists(TmpPath(c.name)), existed);
      EXPECT_EQ(mymodel.numnorms, 1);

      std::string in = TmpPath(c.name);
      EXPECT_EQ(RunLogged(LoadModel, in), c.load);
      EXPECT_EQ(mymodel.numverts, 3);   // nothing was read
      TestRestoreUi();
   }
}

TEST(ModelDispatch, NormalsQuestionComesOnlyForShadedModelsAndBeforeTheFile)
{
   struct Case {
      int shaded;          // shade flag of the one polygon
      int answer;          // 1 "Yes please", 2 "No thanks"
      bool asked;
      const char *norm;    // the normal line written
   } cases[] = {
      {0, 1, false, "norm 0.000 1.000 0.000\r\n"},
      {1, 1, true, "norm 0.000 0.000 -1.000\r\n"},
      {1, 2, true, "norm 0.000 1.000 0.000\r\n"},
   };
   int n = 0;
   for (const Case &c : cases) {
      SCOPED_TRACE(n);
      MakeExampleTriangle();
      mymodel.norm[0] = {0.0f, 1.0f, 0.0f};   // a stale normal, so computing it shows
      mymodel.norm[1] = {0.0f, 0.0f, 1.0f};
      mymodel.numnorms = 2;
      mymodel.poly[0].shade = (short)c.shaded;
      std::string name = "normals" + std::to_string(n++) + ".3DO";
      ScriptedUi script;
      script.alerts = {c.answer};
      WatchAlerts(&script, TmpPath(name));

      std::string out = TmpPath(name);
      std::string log;
      ASSERT_EQ(RunLogged(SaveModel, out, &log), 0);
      TestRestoreUi();
      std::string file = ReadBytes(TmpPath(name));
      EXPECT_NE(file.find(c.norm), std::string::npos) << file;
      if (!c.asked) {
         EXPECT_TRUE(script.alertsasked.empty());
         EXPECT_EQ(mymodel.numnorms, 2);
         continue;
      }
      std::vector<std::string> expected = {"This model contains shaded polygons.",
                                           "Do you want to calculate and save polygon",
                                           "normals for this model?", "Yes please", "No thanks", "o", "c"};
      EXPECT_EQ(asked, expected);
      EXPECT_FALSE(fileexistedatquestion);
      EXPECT_NE(log.find("Button no. for normal alert: " + std::to_string(c.answer) + "\n"), std::string::npos);
      EXPECT_EQ(mymodel.numnorms, c.answer == 1 ? 1 : 2);
   }
}

TEST(ModelExamples, CottageLoadsAndFitsTheEditWindows)
{
   std::string path = std::string(VYK_SOURCE_DIR) + "/examples/cottage.3DO";
   ASSERT_EQ(RunLogged(LoadModel, path), 0);
   EXPECT_EQ(mymodel.numnorms, mymodel.numpolys);
   EXPECT_GE(mymodel.numpolys, 24);
   for (int i = 0; i < mymodel.numverts; i++) {
      const Vertex &v = mymodel.vert[i];
      EXPECT_LE(fabsf(v.x), 8.0f);
      EXPECT_LE(fabsf(v.y), 8.0f);
      EXPECT_LE(fabsf(v.z), 8.0f);
   }
   // The stored normals are the facing ones, so every polygon faces out the same way.
   Model loaded = mymodel;
   CalculateNormals();
   for (int i = 0; i < mymodel.numpolys; i++) {
      EXPECT_NEAR(mymodel.norm[i].x, loaded.norm[i].x, 0.001f) << "polygon " << i;
      EXPECT_NEAR(mymodel.norm[i].y, loaded.norm[i].y, 0.001f) << "polygon " << i;
      EXPECT_NEAR(mymodel.norm[i].z, loaded.norm[i].z, 0.001f) << "polygon " << i;
   }
}

/* What a PlayStation file gives beyond the format's commands rides in
   "!psx" comment lines under its vertex or polygon, only where it is not
   the default, and reads back. */
TEST(Save3do, ConsolePropertiesGoInCommentLinesThatReadBack)
{
   MakeExampleTriangle();
   Poly *p = &mymodel.poly[0];
   p->semitrans = 1;
   p->twosided = 1;
   p->object = 3;
   p->texwords = 1;
   p->cba = 0x7801;
   p->tsb = 0x01CA;
   mymodel.vert[1].object = 3;
   mymodel.norm[0].object = 3;   // as a .TMD's object 3 has it: the polygon's, so no line says so
   std::string path = TmpPath("psx.3DO");
   ASSERT_EQ(RunLogged(Save3DO, path), 0);
   std::string file = ReadBytes(path);
   EXPECT_NE(file.find("vert 1.000 0.000 0.000\r\n!psx object 3\r\nvert 0.000 1.000 0.000\r\n"), std::string::npos)
      << file;
   EXPECT_NE(file.find("colour 0 1.000 0.500 0.000\r\n!psx semitrans\r\n!psx twosided\r\n!psx object 3\r\n"
                       "!psx cba 30721 tsb 458\r\n! must end"),
             std::string::npos)
      << file;
   EXPECT_EQ(file.find("!psx unlit"), std::string::npos);
   EXPECT_NE(file.find("norm 0.000 0.000 -1.000\r\n! then"), std::string::npos) << file;

   ResetModel();
   ASSERT_EQ(RunLogged(Load3DO, path), 0);
   p = &mymodel.poly[0];
   EXPECT_EQ(p->semitrans, 1);
   EXPECT_EQ(p->unlit, 0);
   EXPECT_EQ(p->twosided, 1);
   EXPECT_EQ(p->object, 3);
   EXPECT_EQ(p->texwords, 1);
   EXPECT_EQ(p->cba, 0x7801);
   EXPECT_EQ(p->tsb, 0x01CA);
   EXPECT_EQ(mymodel.vert[0].object, 0);
   EXPECT_EQ(mymodel.vert[1].object, 3);
   EXPECT_EQ(mymodel.norm[0].object, 3) << "the format's normal is its polygon's";
   ASSERT_EQ(RunLogged(Save3DO, path), 0);
   EXPECT_EQ(ReadBytes(path), file);

   // A line this reader does not know, or a value out of range, is the comment it is to every other reader.
   std::string log;
   EXPECT_EQ(LoadText(tripoly + "!psx glow 7\n!psx object -1\n!psx object 40000\n!psx object 2 more\n"
                                "!psx cba 65536 tsb 1\n!psx\n!psx unlit\nend\n", &log),
             0);
   EXPECT_EQ(mymodel.numpolys, 1);
   EXPECT_EQ(mymodel.poly[0].object, 0);
   EXPECT_EQ(mymodel.poly[0].texwords, 0);
   EXPECT_EQ(mymodel.poly[0].unlit, 1);
   EXPECT_NE(log.find("Unknown !psx line passed over.\n"), std::string::npos);
   // Before any vertex or polygon there is nothing for a line to apply to.
   EXPECT_EQ(LoadText("!psx semitrans\n!psx object 2\n" + tripoly + "end\n"), 0);
   EXPECT_EQ(mymodel.poly[0].semitrans, 0);
   EXPECT_EQ(mymodel.vert[0].object, 0);
}

/* Files saved before the console's properties were kept load and save as
   they always did: no "!psx" line appears, and a saved file saves the same
   again; the example saved by the editor comes back byte for byte. */
TEST(Save3do, FilesWithoutConsolePropertiesSaveAsBefore)
{
   const std::string root = std::string(VYK_SOURCE_DIR) + "/";
   for (const char *name : {"examples/cottage.3DO", "examples/crate.3DO", "tests/data/3do/gradtex.3DO",
                            "tests/data/3do/gradtex_lf.3do", "tests/data/loadsave/quad.3DO",
                            "tests/data/loadsave/tri.3DO", "tests/data/persp/box.3DO",
                            "tests/data/texture/textured.3DO"}) {
      SCOPED_TRACE(name);
      std::string in = root + name;
      ASSERT_EQ(RunLogged(Load3DO, in), 0);
      std::string once = TmpPath("once.3DO"), twice = TmpPath("twice.3DO");
      ASSERT_EQ(RunLogged(Save3DO, once), 0);
      std::string first = ReadBytes(once);
      EXPECT_EQ(first.find("!psx"), std::string::npos);
      ASSERT_EQ(RunLogged(Load3DO, once), 0);
      ASSERT_EQ(RunLogged(Save3DO, twice), 0);
      std::string second = ReadBytes(twice);
      EXPECT_EQ(second.substr(second.find('\n')), first.substr(first.find('\n')));
   }
   std::string example = root + "examples/cottage.3DO";
   std::string cottage = ReadBytes(example);
   ASSERT_EQ(RunLogged(Load3DO, example), 0);
   std::string saved = TmpPath("cottage.3DO");
   ASSERT_EQ(RunLogged(Save3DO, saved), 0);
   std::string again = ReadBytes(saved);
   EXPECT_EQ(again.substr(again.find('\n')), cottage.substr(cottage.find('\n')));
}
