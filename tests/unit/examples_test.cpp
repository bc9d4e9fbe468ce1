// The textured sample in examples/: its generator makes it byte for byte, and the model and list load as the start command loads them.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include "testenv.h"
#include "formats/formats.h"
#include "model/model.h"
#include "textures/textures.h"

namespace {

// Checks the crate sample from two sides: the generator program is run into a temporary folder and
// its three files are compared with the stored ones, then the stored model and list are loaded
// through the normal loaders. The second test reads the loaded result from the global model,
// texture pages and page records.
const std::string examples = std::string(VYK_SOURCE_DIR) + "/examples/";

TEST(Examples, GeneratorMakesTheCrateAsItIsInTheRepository)
{
   std::string dir = TestTempPath("crate");
   mkdir(dir.c_str(), 0777);
   std::string cmd = std::string("'") + MKCRATE_PATH + "' '" + dir + "'";
   ASSERT_EQ(system(cmd.c_str()), 0);
   for (const char *name : {"crate.3DO", "crate.TIM", "crate.LST"}) {
      SCOPED_TRACE(name);
      std::string made = TestReadFile(dir + "/" + name);
      EXPECT_FALSE(made.empty());
      // Comparing inside EXPECT_TRUE keeps a mismatch from printing two whole binary files.
      EXPECT_TRUE(made == TestReadFile(examples + name)) << "run: build/mkcrate examples";
   }
}

TEST(Examples, CrateLoadsWithItsTextureOnPageZero)
{
   ScriptedUi script;
   TestUseScript(&script);
   TestBlankTexturePages();
   char cwd[PATH_MAX];
   ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
   ASSERT_EQ(chdir("/"), 0);
   char model[PATH_MAX], list[PATH_MAX];
   snprintf(model, sizeof(model), "%scrate.3DO", examples.c_str());
   snprintf(list, sizeof(list), "%scrate.LST", examples.c_str());
   EXPECT_EQ(LoadModel(model), 0);
   // Its TIM lies at (640, 0), console page 10: it loads onto the list's page 0 there, without a question,
   // and the VRAM map of the first model a newcomer opens shows nothing wrong.
   {
      EXPECT_EQ(LoadTextureList(list), 0);
      EXPECT_EQ(listmissed, 0);
      EXPECT_TRUE(script.alertsasked.empty());
      EXPECT_EQ(PageTSB(&psxtex[0]), 10);
      char problems[512];
      EXPECT_EQ(VramProblemsText(problems, sizeof problems), 0) << problems;
      EXPECT_EQ(psxtex[0].imagew, 64);
      EXPECT_EQ(psxtex[0].imageh, 256);
      EXPECT_NE(getpixel(tim[0], 64, 64), 0);
      EXPECT_NE(getpixel(tim[0], 255, 255), 0);
   }
   ASSERT_EQ(chdir(cwd), 0);
   TestRestoreUi();
   ASSERT_EQ(mymodel.numverts, 8);
   ASSERT_EQ(mymodel.numpolys, 6);
   for (int i = 0; i < mymodel.numpolys; i++) {
      const Poly &p = mymodel.poly[i];
      EXPECT_EQ(p.filling, 2);
      EXPECT_EQ(p.texture, 0);
      for (int k = 0; k < p.numverts; k++) {
         EXPECT_GE(p.texvert[k][0], 0.0f);
         EXPECT_LE(p.texvert[k][0], 255.0f);
         EXPECT_GE(p.texvert[k][1], 0.0f);
         EXPECT_LE(p.texvert[k][1], 255.0f);
      }
   }
}

}  // namespace
