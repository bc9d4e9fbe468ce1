// The binary 3D Studio reader against Debian's lib3ds, on the real files of assimp-testmodels.
#include <gtest/gtest.h>
#include <algorithm>
#include <dirent.h>
#include <strings.h>
#include <string>
#include <vector>
#include <lib3ds/file.h>
#include <lib3ds/mesh.h>
#include "formats/formats.h"
#include "model/model.h"

// Installed by tools/install-deps.sh (assimp-testmodels).
static const std::string dir = "/usr/share/assimp/models/3DS/";

// Every 3D Studio file there: those named .3ds in any case, and the one
// kept for format detection, which has no extension.
static std::vector<std::string> Files3ds(void)
{
   std::vector<std::string> files;
   DIR *d = opendir(dir.c_str());
   if (d == NULL)
      return files;
   while (struct dirent *e = readdir(d)) {
      std::string name = e->d_name;
      if (name == "testFormatDetection" ||
          (name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".3ds") == 0))
         files.push_back(name);
   }
   closedir(d);
   std::sort(files.begin(), files.end());
   return files;
}

static int Load(const std::string &path)
{
   std::string copy = path;
   testing::internal::CaptureStderr();
   int r = Load3DSbin(&copy[0]);
   testing::internal::GetCapturedStderr();
   return r;
}

// Counts, every vertex and every face as lib3ds reads them: the meshes one
// after another, 3D Studio's y and z the editor's z and y, each face's
// corners as written, counted from its mesh's first vertex.
TEST(Read3dsAgainstLib3ds, EveryRealFileLoadsAsLib3dsReadsIt)
{
   std::vector<std::string> files = Files3ds();
   ASSERT_GE(files.size(), 10u) << "install assimp-testmodels (tools/install-deps.sh): " << dir;
   for (const std::string &name : files) {
      SCOPED_TRACE(name);
      std::string path = dir + name;
      Lib3dsFile *ref = lib3ds_file_load(path.c_str());
      ASSERT_NE(ref, nullptr);
      long points = 0, faces = 0;
      for (Lib3dsMesh *m = ref->meshes; m; m = m->next) {
         points += m->points;
         faces += m->faces;
      }
      ASSERT_LE(points, MAXVERTS);
      ASSERT_LE(faces, MAXPOLYS);

      ASSERT_EQ(Load(path), 0);
      EXPECT_EQ(mymodel.numverts, points);
      EXPECT_EQ(mymodel.numpolys, faces);
      int vbase = 0, fbase = 0;
      for (Lib3dsMesh *m = ref->meshes; m && !HasFailure(); m = m->next) {
         SCOPED_TRACE(m->name);
         for (unsigned i = 0; i < m->points; i++) {
            const Vertex &v = mymodel.vert[vbase + i];
            EXPECT_EQ(v.x, m->pointL[i].pos[0]);
            EXPECT_EQ(v.y, m->pointL[i].pos[2]);
            EXPECT_EQ(v.z, m->pointL[i].pos[1]);
         }
         for (unsigned i = 0; i < m->faces; i++) {
            const Poly &p = mymodel.poly[fbase + i];
            EXPECT_EQ(p.numverts, 3);
            EXPECT_EQ(p.vidx[0], vbase + m->faceL[i].points[0]);
            EXPECT_EQ(p.vidx[1], vbase + m->faceL[i].points[1]);
            EXPECT_EQ(p.vidx[2], vbase + m->faceL[i].points[2]);
         }
         vbase += m->points;
         fbase += m->faces;
      }
      lib3ds_file_free(ref);
   }
}
