// The Wavefront .OBJ writer: the model, its materials in an .MTL beside it, and the texture pages it uses as PNG pictures.
#include <limits.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <map>
#include <tuple>
#include <vector>
#include "formats.h"
#include "saveset.h"
#include "textmodel.h"

// A material of the file: a colour, and the page it is textured from (-1 none).
struct ObjMaterial {
   float colour[3];
   int page;
};

// The corner's colour as the file's vertex colours carry it: a gradation's own, else the polygon's.
static const float *CornerColour(const Poly *p, int k)
{
   return p->filling == 1 ? p->vcolour[k] : p->colour;
}

/* SaveOBJ: writes mymodel as .OBJ with its .MTL (and the pages its textured
   polygons use as pictures) beside it, in the tools' axes: z runs out of the
   screen there, and y stays up. Polygons keep their corners; one colour a
   polygon is its material's, a gradation the colours of its corners' vertex
   records (so a model with gradation gives every record a colour, and a
   vertex a record per colour it has), a texture its material's picture and
   its texture vertices. Returns 0, or 5 when a file cannot be created or
   written; then every old file stays as it was (saveset.h). */
int SaveOBJ(char *path)
{
   int numverts = VertsInUse(), numpolys = PolysInUse();
   SaveSet set;
   if (SaveSetOpen(&set, path) != 0)
      return 5;

   int graded = 0, used[NUMTEXPAGES] = {0}, written = 0;
   std::vector<ObjMaterial> materials;
   std::vector<int> material(numpolys, -1);
   for (int i = 0; i < numpolys; i++) {
      const Poly *p = &mymodel.poly[i];
      if (!WrittenPoly(i, numverts))
         continue;
      written++;
      graded |= p->filling == 1;
      int page = TexturedPage(p);
      if (page >= 0)
         used[page] = 1;
      int m = 0;
      while (m < (int)materials.size() &&
             !(materials[m].page == page && memcmp(materials[m].colour, p->colour, sizeof(p->colour)) == 0))
         m++;
      if (m == (int)materials.size())
         materials.push_back({{p->colour[0], p->colour[1], p->colour[2]}, page});
      material[i] = m;
   }
   AddPagePictures(&set, used);

   char line[PATH_MAX], ref[PATH_MAX];
   const char *name = LineSafe(path, line, sizeof(line));
   for (int pass = 0; pass < NUMPASSES; pass++) {
      FILE *mtl = SaveSetSide(&set, ".mtl", 1, pass);
      if (mtl == NULL)
         return SaveSetCommit(&set);
      fprintf(mtl, "# Materials of %s, written by Vyk\n", name);
      for (int m = 0; m < (int)materials.size(); m++) {
         const ObjMaterial &t = materials[m];
         fprintf(mtl, "newmtl vyk%d\nKd %.9g %.9g %.9g\n", m, Finite(t.colour[0]), Finite(t.colour[1]),
                 Finite(t.colour[2]));
         char tail[32];
         if (t.page >= 0)
            fprintf(mtl, "map_Kd %s\n", SideRef(&set, PageTail(t.page, tail, sizeof(tail)), pass, ref, sizeof(ref)));
      }
   }

   // The vertices and faces, the same in both of the model's passes.
   char *body = NULL;
   size_t bodysize = 0;
   FILE *obj = open_memstream(&body, &bodysize);
   if (obj == NULL) {
      set.failed = 1;
      return SaveSetCommit(&set);
   }
   // With gradation, a vertex gets a record for each colour its corners have.
   std::map<std::tuple<int, uint32_t, uint32_t, uint32_t>, int> records;
   std::vector<std::vector<int>> corner(numpolys);
   int numrecords = 0;
   auto Record = [&](int v, const float *rgb) {
      auto key = std::make_tuple(v, FloatBits(rgb[0]), FloatBits(rgb[1]), FloatBits(rgb[2]));
      auto at = records.find(key);
      if (at != records.end())
         return at->second;
      const Vertex &x = mymodel.vert[v];
      fprintf(obj, "v %.9g %.9g %.9g %.9g %.9g %.9g\n", Finite(x.x), Finite(x.y), -Finite(x.z), Finite(rgb[0]),
              Finite(rgb[1]), Finite(rgb[2]));
      return records[key] = ++numrecords;
   };
   if (!graded) {
      for (int v = 0; v < numverts; v++)
         fprintf(obj, "v %.9g %.9g %.9g\n", Finite(mymodel.vert[v].x), Finite(mymodel.vert[v].y),
                 -Finite(mymodel.vert[v].z));
   } else {
      // Each vertex's first record in its own order, so the numbers follow the model's.
      std::vector<const float *> first(numverts, NULL);
      static const float grey[3] = {0.5f, 0.5f, 0.5f};
      for (int i = 0; i < numpolys; i++)
         for (int k = 0; material[i] >= 0 && k < mymodel.poly[i].numverts; k++)
            if (first[mymodel.poly[i].vidx[k]] == NULL)
               first[mymodel.poly[i].vidx[k]] = CornerColour(&mymodel.poly[i], k);
      for (int v = 0; v < numverts; v++)
         Record(v, first[v] ? first[v] : grey);
   }
   std::map<std::pair<uint32_t, uint32_t>, int> texels;
   for (int i = 0; i < numpolys; i++) {
      const Poly *p = &mymodel.poly[i];
      if (material[i] < 0)
         continue;
      for (int k = 0; k < p->numverts; k++) {
         corner[i].push_back(graded ? Record(p->vidx[k], CornerColour(p, k)) : p->vidx[k] + 1);
         if (TexturedPage(p) < 0)
            continue;
         // The page's v runs down the picture, the file's up it.
         auto key = std::make_pair(FloatBits(p->texvert[k][0]), FloatBits(p->texvert[k][1]));
         if (texels.find(key) == texels.end()) {
            int n = (int)texels.size() + 1;
            texels[key] = n;
            fprintf(obj, "vt %.9g %.9g\n", Finite(p->texvert[k][0]) / 255.0, 1.0 - Finite(p->texvert[k][1]) / 255.0);
         }
         corner[i].push_back(texels[key]);
      }
   }
   int current = -1;
   for (int i = 0; i < numpolys; i++) {
      const Poly *p = &mymodel.poly[i];
      if (material[i] < 0)
         continue;
      if (material[i] != current) {
         current = material[i];
         fprintf(obj, "usemtl vyk%d\n", current);
      }
      int textured = TexturedPage(p) >= 0;
      fprintf(obj, "f");
      for (int k = 0; k < p->numverts; k++) {
         if (textured)
            fprintf(obj, " %d/%d", corner[i][2 * k], corner[i][2 * k + 1]);
         else
            fprintf(obj, " %d", corner[i][k]);
      }
      fprintf(obj, "\n");
   }
   if (fclose(obj) != 0)
      set.failed = 1;
   for (int pass = 0; pass < NUMPASSES; pass++) {
      FILE *m = SaveSetModel(&set, pass);
      if (m == NULL)
         break;
      fprintf(m, "# %s, written by Vyk: %d vertices, %d polygons\n", name, numverts, written);
      fprintf(m, "mtllib %s\n", SideRef(&set, ".mtl", pass, ref, sizeof(ref)));
      fwrite(body, 1, bodysize, m);
   }
   free(body);
   int r = SaveSetCommit(&set);
   if (r == 0)
      fprintf(stderr, "%d vertices and %d polygons saved.\n", numverts, written);
   return r;
}
