// Words and names in model files longer than any buffer: read whole and dropped where they do not
// matter, refused where they are a command, never spilling into the next word.
#include <gtest/gtest.h>
#include <limits.h>
#include <stdio.h>
#include <string>
#include <sys/stat.h>
#include "testenv.h"
#include "formats/formats.h"
#include "model/model.h"

TEST(LongWords, AreReadWholeAndNeverTakenForTheNextWord)
{
   TestInitAllegro();
   const std::string longword(5000, 'w');
   const std::string tri3do = "vert 0 0 0\nvert 1 0 0\nvert 0 1 0\n";
   const std::string cob = "Caligari V00.01ALH\nPolH V0.02 Id 1 Parent 0 Size -1\n";
   struct Case {
      int (*load)(char *);
      const char *name;
      std::string text;
      int result, verts, polys;
      const char *line;
   } cases[] = {
      // A command word: unrecognised, whatever its first 79 characters say.
      {Load3DO, "cmd.3DO", tri3do + "end" + longword + "\nend\n", 2, 0, 0, "Model Command not recognised"},
      // The word after a polygon's corners is not used.
      {Load3DO, "polyword.3DO", tri3do + "poly 3 1 2 3 " + longword + "\nend\n", 0, 3, 1, "1 polys loaded"},
      {Load3DS, "name.ASC", "Named object: \"" + longword + "\"\nTri-mesh, Vertices: 3 Faces: 1\n"
                            "Vertex 0: X:0 Y:0 Z:0\nVertex 1: X:1 Y:0 Z:0\nVertex 2: X:0 Y:1 Z:0\n"
                            "Face 0: A:0 B:1 C:2 AB:1 BC:1 CA:1\n", 0, 3, 1, "3 verts and 1 polys loaded"},
      {LoadCOB, "name.COB", cob + "Name " + longword + "\nWorld Vertices 3\n0 0 0\n1 0 0\n0 1 0\n"
                            "Faces 1\nFace verts 3 flags 0 mat 0\n<0,0> <1,0> <2,0>\n"
                            "Mat1 " + longword + " END V1.00\n", 0, 3, 1, "3 verts and 1 polys loaded"},
   };
   for (const Case &c : cases) {
      SCOPED_TRACE(c.name);
      TestExpectLoad(c.load, c.name, c.text, c.result, c.verts, c.polys, c.line);
   }
}

// Names of files as this system allows them: every one that loads saves, and what it saves loads again.
TEST(FileNames, ANameWithALineBreakOrOfTheLongestLengthSavesAndLoadsAgain)
{
   TestInitAllegro();
   // A model read from a .TMD is shaded, and the save asks about normals.
   ScriptedUi script;
   TestUseScript(&script);
   std::string dir = TestTempPath("filenames");
   mkdir(dir.c_str(), 0755);
   ResetModel();
   mymodel.numverts = 3;
   for (int i = 0; i < 3; i++) {
      mymodel.vert[i].x = (float)(i == 1);
      mymodel.vert[i].y = (float)(i == 2);
      mymodel.vert[i].z = 0.0f;
   }
   mymodel.numpolys = 1;
   TestSetCorners(0, {0, 1, 2});
   const std::string names[] = {"line\nbreak", "cr\rlf", std::string(251, 'x'), std::string(244, 'y')};
   for (const std::string &name : names)
      for (const char *ext : {".3DO", ".ASC", ".COB", ".TMD"}) {
         SCOPED_TRACE(name.substr(0, 10) + ext);
         std::string path = dir + "/" + name + ext;
         char buf[PATH_MAX];
         snprintf(buf, sizeof(buf), "%s", path.c_str());
         ASSERT_EQ(SaveModel(buf), 0);
         snprintf(buf, sizeof(buf), "%s", path.c_str());
         EXPECT_EQ(LoadModel(buf), 0);
         EXPECT_EQ(mymodel.numverts, 3);
         EXPECT_EQ(mymodel.numpolys, 1);
      }
   // The header still names the file, its line break shown as "?".
   std::string head = TestReadFile(dir + "/line\nbreak.3DO").substr(0, 200);
   EXPECT_NE(head.find("filename " + dir + "/line?break.3DO\r\n"), std::string::npos) << head;
   TestRestoreUi();
}
