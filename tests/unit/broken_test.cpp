// The folders of broken files, tests/data/<format>/broken/: each through its reader, from a full model
// or page set, leaves sound state behind, and a broken model that loads still saves and loads again.
#include <gtest/gtest.h>
#include <dirent.h>
#include <math.h>
#include <string.h>
#include <strings.h>
#include <map>
#include <string>
#include <vector>
#include "testenv.h"
#include "io/fileio.h"
#include "formats/formats.h"
#include "model/model.h"
#include "textures/textures.h"

namespace {

const std::string data = std::string(VYK_SOURCE_DIR) + "/tests/data/";

// What each file is known to give; a file not listed only has to leave sound state.
const std::map<std::string, int> results = {
   {"3do/broken/bangcmd.3DO", 2},
   {"3do/broken/hugenormal.3DO", 0},
   {"3do/broken/noend.3DO", 3},
   {"3do/broken/props.3DO", 0},
   {"cob/broken/hugecolour.COB", 0},
};

// Every file under tests/data/*/broken/, as "format/broken/name".
std::vector<std::string> BrokenFiles()
{
   std::vector<std::string> files;
   DIR *d = opendir(data.c_str());
   while (dirent *e = d ? readdir(d) : nullptr) {
      std::string sub = std::string(e->d_name) + "/broken/";
      if (e->d_name[0] == '.')
         continue;
      if (DIR *b = opendir((data + sub).c_str())) {
         while (dirent *f = readdir(b))
            if (f->d_name[0] != '.' && strcasecmp(f->d_name, "README.md") != 0)
               files.push_back(sub + f->d_name);
         closedir(b);
      }
   }
   if (d)
      closedir(d);
   std::sort(files.begin(), files.end());
   return files;
}

// Every slot of the model in use: what a reader leaves of it must be sound too.
void FullModel()
{
   mymodel.numverts = MAXVERTS;
   mymodel.numnorms = MAXPOLYS;
   mymodel.numpolys = MAXPOLYS;
   for (int i = 0; i < MAXVERTS; i++)
      mymodel.vert[i] = Vertex{(float)(i % 7), (float)(i % 5), 1.0f, 0.5f, 0.5f, 0.5f};
   for (int i = 0; i < MAXPOLYS; i++) {
      mymodel.norm[i] = Normal{0.0f, 0.0f, -1.0f};
      std::vector<int> corners;
      for (int k = 0; k < MAXPOLYVERTS; k++)
         corners.push_back(MAXVERTS - 1 - (i + k) % 50);
      TestSetCorners(i, corners);
      mymodel.poly[i].texture = (short)(i % NUMTEXPAGES);
   }
}

struct Broken : ::testing::Test {
   ScriptedUi script;
   void SetUp() override {
      TestInitAllegro();
      TestUseScript(&script);
   }
   void TearDown() override { TestRestoreUi(); }
};

bool IsModel(const std::string &ext)
{
   for (const char *e : {".3DO", ".ASC", ".COB", ".3DS", ".TMD"})
      if (strcasecmp(ext.c_str(), e) == 0)
         return true;
   return false;
}

}

TEST_F(Broken, EveryBrokenFileLeavesSoundStateAndWhatLoadsSavesAgain)
{
   std::vector<std::string> files = BrokenFiles();
   ASSERT_FALSE(files.empty());
   for (const std::string &name : files) {
      SCOPED_TRACE(name);
      std::string path = data + name, ext = FileExtension(path.c_str());
      auto known = results.find(name);
      int r;
      if (IsModel(ext)) {
         FullModel();
         r = TestRunLogged(LoadModel, path);
         const char *fault = ModelFault();
         EXPECT_EQ(fault, nullptr) << fault;
         if (fault)
            continue;
         // Whatever a load leaves, every writer takes, and its file loads again;
         // but a .TMD refuses, saying which, a value its fields cannot hold.
         for (const char *out : {"again.3DO", "again.ASC", "again.COB", "again.TMD"}) {
            SCOPED_TRACE(out);
            int verts = mymodel.numverts;
            script.alerts = {1};   // fresh normals, where any polygon is shaded
            int saved = TestRunLogged(SaveModel, TestTempPath(out));
            if (saved == 9 && strcmp(out, "again.TMD") == 0) {
               EXPECT_EQ(strncmp(savenote, "Not saved - ", 12), 0) << savenote;
               continue;
            }
            ASSERT_EQ(saved, 0);
            if (savenote[0] == '\0') {
               EXPECT_EQ(TestRunLogged(LoadModel, TestTempPath(out)), 0);
               EXPECT_EQ(mymodel.numverts, verts);
            }
            fault = ModelFault();
            EXPECT_EQ(fault, nullptr) << fault;
         }
         TestRunLogged(LoadModel, path);
      } else {
         TestBlankTexturePages();
         currtex = 4;
         strcpy(psxtex[4].name, "before");
         clear_to_color(tim[4], 0x1234);
         testing::internal::CaptureStderr();
         r = strcasecmp(ext.c_str(), ".LST") == 0 ? LoadTextureList(path.c_str()) : LoadTexture(path.c_str(), 4);
         testing::internal::GetCapturedStderr();
         const char *fault = TexturePagesFault();
         EXPECT_EQ(fault, nullptr) << fault;
         if (r != 0) {
            EXPECT_STREQ(psxtex[4].name, "before") << "a failed load changed the page";
            EXPECT_EQ(getpixel(tim[4], 255, 255), 0x1234) << "a failed load changed the page";
         }
      }
      if (known != results.end()) {
         EXPECT_EQ(r, known->second);
      }
   }
}

// The invariant the fuzzers hold every reader to: each way a model can break is named.
TEST(ModelInvariant, NamesEachWayAModelCanBreak)
{
   struct Case {
      const char *fault;               // the start of what ModelFault says, nullptr for none
      void (*breakit)(void);
   } cases[] = {
      {nullptr, [] {}},
      {"numverts -1", [] { mymodel.numverts = -1; }},
      {"numpolys 2051", [] { mymodel.numpolys = MAXPOLYS + 1; }},
      {"numnorms -3", [] { mymodel.numnorms = -3; }},
      {"polygon 1 has 7 corners", [] { mymodel.poly[1].numverts = 7; }},
      {"polygon 0 has 0 corners", [] { mymodel.poly[0].numverts = 0; }},
      {"polygon 1 corner 2 names vertex 4 of 4", [] { mymodel.poly[1].vidx[2] = 4; }},
      {"polygon 0 corner 0 names vertex -1", [] { mymodel.poly[0].vidx[0] = -1; }},
      // Two corners: the third slot, which a normal is made from, must still name a slot.
      {nullptr, [] { mymodel.poly[0].numverts = 2; mymodel.poly[0].vidx[2] = MAXVERTS - 1; }},
      {"polygon 0 unused slot 2", [] { mymodel.poly[0].numverts = 2; mymodel.poly[0].vidx[2] = MAXVERTS; }},
      {"polygon 1 corner 3 names normal -2", [] { mymodel.poly[1].nidx[3] = -2; }},
      {nullptr, [] { mymodel.poly[1].nidx[3] = -1; }},
      {"polygon 1 has texture page 16", [] { mymodel.poly[1].texture = 16; }},
      {"vertex 2 is not finite", [] { mymodel.vert[2].y = NAN; }},
      {"normal 0 is not finite", [] { mymodel.norm[0].z = INFINITY; }},
      {"polygon 1 has a colour", [] { mymodel.poly[1].vcolour[3][1] = NAN; }},
      // Beyond the counts nothing is looked at.
      {nullptr, [] { mymodel.vert[4].x = NAN; mymodel.poly[2].numverts = 99; mymodel.norm[1].x = NAN; }},
   };
   for (const Case &c : cases) {
      SCOPED_TRACE(c.fault ? c.fault : "sound");
      ResetModel();
      for (int i = 0; i < 4; i++)
         mymodel.vert[i] = Vertex{(float)i, 1.0f, 2.0f, 0.5f, 0.5f, 0.5f};
      mymodel.numverts = 4;
      mymodel.norm[0] = Normal{0.0f, 0.0f, -1.0f};
      mymodel.numnorms = 1;
      TestSetCorners(0, {0, 1, 2});
      TestSetCorners(1, {0, 1, 2, 3});
      for (int k = 0; k < MAXPOLYVERTS; k++)
         mymodel.poly[0].nidx[k] = mymodel.poly[1].nidx[k] = 0;
      mymodel.poly[0].texture = mymodel.poly[1].texture = 15;
      mymodel.numpolys = 2;
      c.breakit();
      const char *fault = ModelFault();
      if (c.fault == nullptr) {
         EXPECT_EQ(fault, nullptr) << fault;
      } else {
         ASSERT_NE(fault, nullptr);
         EXPECT_EQ(std::string(fault).substr(0, strlen(c.fault)), c.fault);
      }
   }
}
