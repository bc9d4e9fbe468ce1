// The glTF 2.0 writer: the model as triangles in a .GLTF with its .BIN beside it, and the texture pages it uses as PNG pictures.
#include <limits.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <map>
#include <tuple>
#include <vector>
#include "formats.h"
#include "saveset.h"
#include "textmodel.h"

/* A primitive of the file: the triangles of one material. glTF multiplies
   a picture and vertex colours by the material's colour, so a gradation's
   and a texture's material are white: one colour a polygon is its
   material's, a gradation the colours of its corners, a texture its page. */
struct GltfPart {
   int filling;                 // 0 one colour, 1 gradation, 2 texture
   float colour[3];             // the material's colour
   int page;                    // a texture's page
   std::vector<float> pos;      // x, y, z a vertex, in the file's axes
   std::vector<float> extra;    // r, g, b (gradation) or u, v (texture) a vertex
   std::vector<uint32_t> index; // three a triangle
   std::map<std::tuple<int, uint32_t, uint32_t, uint32_t>, uint32_t> vertex;   // (vertex, its extra) to its number
};

// The part's number of a model vertex with the extra values it has at a corner.
static uint32_t PartVertex(GltfPart *t, int v, const float *extra, int numextra)
{
   float e[3] = {0, 0, 0};
   for (int i = 0; i < numextra; i++)
      e[i] = Finite(extra[i]);
   auto key = std::make_tuple(v, FloatBits(e[0]), FloatBits(e[1]), FloatBits(e[2]));
   auto at = t->vertex.find(key);
   if (at != t->vertex.end())
      return at->second;
   const Vertex &x = mymodel.vert[v];
   // The tools' z runs out of the screen.
   float p[3] = {Finite(x.x), Finite(x.y), -Finite(x.z)};
   t->pos.insert(t->pos.end(), p, p + 3);
   t->extra.insert(t->extra.end(), e, e + numextra);
   uint32_t n = (uint32_t)(t->pos.size() / 3 - 1);
   t->vertex[key] = n;
   return n;
}

// A float as the file holds it: little-endian, through the byte helpers.
static void WriteFloat(FILE *f, float v)
{
   uint32_t b;
   memcpy(&b, &v, 4);
   WriteU32(f, b);
}

/* WriteName: a file name beside the model as a JSON string's text, as it
   is: escaped for JSON only. The model library reads a URI without undoing
   %-escapes, so "my ship.bin" escaped as a URI would be a file it cannot
   find; the other tools read the name as it is too. */
static void WriteName(FILE *f, const char *name)
{
   for (const unsigned char *c = (const unsigned char *)name; *c; c++) {
      if (*c == '"' || *c == '\\')
         fprintf(f, "\\%c", *c);
      else if (*c < 0x20)
         fprintf(f, "\\u%04x", *c);
      else
         fputc(*c, f);
   }
}

// One accessor of the buffer: where its bytes are and what they are.
struct GltfView {
   long offset, length;
   int target;                  // 34962 vertex data, 34963 indices
};

static void WriteJson(FILE *out, const SaveSet *set, int pass, const std::vector<GltfPart> &parts,
                      const std::vector<GltfView> &views, long size);

/* SaveGLTF: writes mymodel as glTF 2.0, each polygon a fan of triangles
   (the polygons are convex), with the .BIN of its numbers and the pictures
   of the pages it uses beside it, in the tools' axes (z out of the screen,
   y up). Returns 0, or 5 when a file cannot be created or written; then
   every old file stays as it was (saveset.h). */
int SaveGLTF(char *path)
{
   int numverts = VertsInUse(), numpolys = PolysInUse();
   SaveSet set;
   if (SaveSetOpen(&set, path) != 0)
      return 5;

   std::vector<GltfPart> parts;
   int used[NUMTEXPAGES] = {0}, written = 0, triangles = 0;
   for (int i = 0; i < numpolys; i++) {
      const Poly *p = &mymodel.poly[i];
      if (!WrittenPoly(i, numverts))
         continue;
      written++;
      int page = TexturedPage(p);
      int filling = page >= 0 ? 2 : p->filling == 1 ? 1 : 0;
      float colour[3] = {1.0f, 1.0f, 1.0f};
      for (int c = 0; c < 3 && filling == 0; c++)
         colour[c] = Finite(p->colour[c]);
      size_t t = 0;
      while (t < parts.size() && !(parts[t].filling == filling && parts[t].page == page &&
                                   memcmp(parts[t].colour, colour, sizeof(colour)) == 0))
         t++;
      if (t == parts.size()) {
         parts.push_back(GltfPart());
         parts[t].filling = filling;
         parts[t].page = page;
         memcpy(parts[t].colour, colour, sizeof(colour));
      }
      if (page >= 0)
         used[page] = 1;
      uint32_t corner[MAXPOLYVERTS];
      for (int k = 0; k < p->numverts; k++) {
         // The page's v runs down the picture, as glTF's does.
         float uv[2] = {p->texvert[k][0] / 255.0f, p->texvert[k][1] / 255.0f};
         corner[k] = filling == 2   ? PartVertex(&parts[t], p->vidx[k], uv, 2)
                     : filling == 1 ? PartVertex(&parts[t], p->vidx[k], p->vcolour[k], 3)
                                    : PartVertex(&parts[t], p->vidx[k], NULL, 0);
      }
      for (int k = 1; k + 1 < p->numverts; k++) {
         uint32_t tri[3] = {corner[0], corner[k], corner[k + 1]};
         parts[t].index.insert(parts[t].index.end(), tri, tri + 3);
         triangles++;
      }
   }
   // A model without polygons has no numbers to put beside it.
   FILE *bin = parts.empty() ? NULL : SaveSetSide(&set, ".bin", 0, FINAL);
   if (!parts.empty() && bin == NULL)
      return SaveSetCommit(&set);
   AddPagePictures(&set, used);

   // The buffer: per part its positions, its colours or texture vertices, its indices.
   std::vector<GltfView> views;
   long size = 0;
   for (const GltfPart &t : parts) {
      long nv = (long)t.pos.size() / 3;
      views.push_back({size, 12 * nv, 34962});
      size += 12 * nv;
      if (t.filling) {
         long bytes = 4L * (long)t.extra.size();
         views.push_back({size, bytes, 34962});
         size += bytes;
      }
      views.push_back({size, 4L * (long)t.index.size(), 34963});
      size += 4L * (long)t.index.size();
      for (float v : t.pos)
         WriteFloat(bin, v);
      for (float v : t.extra)
         WriteFloat(bin, v);
      for (uint32_t v : t.index)
         WriteU32(bin, v);
   }

   for (int pass = 0; pass < NUMPASSES; pass++)
      if (FILE *out = SaveSetModel(&set, pass))
         WriteJson(out, &set, pass, parts, views, size);
   int r = SaveSetCommit(&set);
   if (r == 0)
      fprintf(stderr, "%d polygons saved as %d triangles.\n", written, triangles);
   return r;
}

/* WriteJson: the .GLTF of the model's parts, its buffer of size bytes in
   views, naming its files as pass of set does. */
static void WriteJson(FILE *out, const SaveSet *set, int pass, const std::vector<GltfPart> &parts,
                      const std::vector<GltfView> &views, long size)
{
   char ref[PATH_MAX];
   fprintf(out, "{\n\"asset\": {\"version\": \"2.0\", \"generator\": \"Vyk\"},\n");
   fprintf(out, "\"scene\": 0,\n\"scenes\": [{\"nodes\": [0]}],\n");
   if (parts.empty()) {
      // glTF allows no empty lists: a model without polygons is a node without a mesh.
      fprintf(out, "\"nodes\": [{\"name\": \"model\"}]\n}\n");
   } else {
      fprintf(out, "\"nodes\": [{\"name\": \"model\", \"mesh\": 0}],\n");
      fprintf(out, "\"meshes\": [{\"name\": \"model\", \"primitives\": [");
      int view = 0;
      for (size_t t = 0; t < parts.size(); t++) {
         const GltfPart &pt = parts[t];
         int pos = view++, extra = pt.filling ? view++ : -1, index = view++;
         fprintf(out, "%s\n  {\"attributes\": {\"POSITION\": %d", t ? "," : "", pos);
         if (pt.filling == 1)
            fprintf(out, ", \"COLOR_0\": %d", extra);
         if (pt.filling == 2)
            fprintf(out, ", \"TEXCOORD_0\": %d", extra);
         fprintf(out, "}, \"indices\": %d, \"material\": %d, \"mode\": 4}", index, (int)t);
      }
      fprintf(out, "\n]}],\n\"accessors\": [");
      view = 0;
      for (size_t t = 0; t < parts.size(); t++) {
         const GltfPart &pt = parts[t];
         long nv = (long)pt.pos.size() / 3;
         float lo[3], hi[3];
         for (int c = 0; c < 3; c++) {
            lo[c] = hi[c] = pt.pos[c];
            for (long v = 1; v < nv; v++) {
               lo[c] = fminf(lo[c], pt.pos[3 * v + c]);
               hi[c] = fmaxf(hi[c], pt.pos[3 * v + c]);
            }
         }
         fprintf(out, "%s\n  {\"bufferView\": %d, \"componentType\": 5126, \"count\": %ld, \"type\": \"VEC3\", "
                      "\"min\": [%.9g, %.9g, %.9g], \"max\": [%.9g, %.9g, %.9g]}",
                 t ? "," : "", view++, nv, lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]);
         if (pt.filling)
            fprintf(out, ",\n  {\"bufferView\": %d, \"componentType\": 5126, \"count\": %ld, \"type\": \"%s\"}", view++,
                    nv, pt.filling == 1 ? "VEC3" : "VEC2");
         fprintf(out, ",\n  {\"bufferView\": %d, \"componentType\": 5125, \"count\": %ld, \"type\": \"SCALAR\"}", view++,
                 (long)pt.index.size());
      }
      fprintf(out, "\n],\n\"bufferViews\": [");
      for (size_t v = 0; v < views.size(); v++)
         fprintf(out, "%s\n  {\"buffer\": 0, \"byteOffset\": %ld, \"byteLength\": %ld, \"target\": %d}", v ? "," : "",
                 views[v].offset, views[v].length, views[v].target);
      fprintf(out, "\n],\n\"buffers\": [{\"uri\": \"");
      WriteName(out, SideRef(set, ".bin", pass, ref, sizeof(ref)));
      fprintf(out, "\", \"byteLength\": %ld}],\n\"materials\": [", size);
      std::vector<int> image(NUMTEXPAGES, -1);
      int numimages = 0;
      for (size_t t = 0; t < parts.size(); t++) {
         const GltfPart &pt = parts[t];
         fprintf(out, "%s\n  {\"name\": \"vyk%d\", \"pbrMetallicRoughness\": {\"baseColorFactor\": [%.9g, %.9g, %.9g, 1]",
                 t ? "," : "", (int)t, pt.colour[0], pt.colour[1], pt.colour[2]);
         if (pt.filling == 2) {
            if (image[pt.page] < 0)
               image[pt.page] = numimages++;
            fprintf(out, ", \"baseColorTexture\": {\"index\": %d}", image[pt.page]);
         }
         fprintf(out, ", \"metallicFactor\": 0, \"roughnessFactor\": 1}}");
      }
      fprintf(out, "\n]");
      if (numimages > 0) {
         // Texels as they are, like the console draws them.
         fprintf(out, ",\n\"samplers\": [{\"magFilter\": 9728, \"minFilter\": 9728, \"wrapS\": 33071, \"wrapT\": 33071}]");
         fprintf(out, ",\n\"textures\": [");
         for (int i = 0; i < numimages; i++)
            fprintf(out, "%s{\"sampler\": 0, \"source\": %d}", i ? ", " : "", i);
         fprintf(out, "],\n\"images\": [");
         for (int i = 0; i < numimages; i++)
            for (int page = 0; page < NUMTEXPAGES; page++) {
               char tail[32];
               if (image[page] != i)
                  continue;
               fprintf(out, "%s{\"uri\": \"", i ? ", " : "");
               WriteName(out, SideRef(set, PageTail(page, tail, sizeof(tail)), pass, ref, sizeof(ref)));
               fprintf(out, "\"}");
            }
         fprintf(out, "]");
      }
      fprintf(out, "\n}\n");
   }
}
