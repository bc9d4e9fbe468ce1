// The mesh of a model on its way in: corners welded by all they carry, looks, polygons, and their counts.
#include <stdint.h>
#include <string.h>
#include <unordered_set>
#include "mesh.h"

PlaceKey KeyOf(const float p[3])
{
   PlaceKey k;
   float x = p[0] + 0.0f, y = p[1] + 0.0f, z = p[2] + 0.0f;
   memcpy(&k.x, &x, 4);
   memcpy(&k.y, &y, 4);
   memcpy(&k.z, &z, 4);
   return k;
}

size_t MeshCornerHash::operator()(const MeshCorner &c) const
{
   // FNV-1a over the bytes: every field takes part, as in the comparison.
   const unsigned char *b = (const unsigned char *)&c;
   uint64_t h = 14695981039346656037ull;
   for (size_t i = 0; i < sizeof(c); i++)
      h = (h ^ b[i]) * 1099511628211ull;
   return (size_t)h;
}

int MeshCornerOf(Mesh *m, const MeshCorner &c)
{
   MeshCorner k = c;
   for (int i = 0; i < 3; i++)
      k.pos[i] += 0.0f;
   auto at = m->weld.emplace(k, (int)m->corner.size());
   // The first corner at a place keeps its own sign of 0: the vertex made there is as the file has it.
   if (at.second)
      m->corner.push_back(c);
   return at.first->second;
}

int MeshLookOf(Mesh *m, int picture, const float colour[3])
{
   for (size_t i = 0; i < m->look.size(); i++)
      if (m->look[i].picture == picture && memcmp(m->look[i].colour, colour, sizeof(m->look[i].colour)) == 0)
         return (int)i;
   MeshLook l;
   l.picture = picture;
   memcpy(l.colour, colour, sizeof(l.colour));
   m->look.push_back(l);
   return (int)m->look.size() - 1;
}

void MeshAddPoly(Mesh *m, const int *c, int n)
{
   MeshPoly p = {(int)m->index.size(), n};
   m->index.insert(m->index.end(), c, c + n);
   m->poly.push_back(p);
}

int MeshPolyLook(const Mesh *m, int i)
{
   return m->corner[m->index[m->poly[i].first]].look;
}

long MeshPositions(const Mesh *m)
{
   std::unordered_set<PlaceKey, PlaceHash> places;
   for (const MeshPoly &p : m->poly)
      for (int k = 0; k < p.n; k++)
         places.insert(KeyOf(m->corner[m->index[p.first + k]].pos));
   return (long)places.size();
}

void MeshTriangles(const Mesh *m, std::vector<unsigned> *tris)
{
   tris->clear();
   for (const MeshPoly &p : m->poly)
      for (int k = 1; k + 1 < p.n; k++) {
         tris->push_back((unsigned)m->index[p.first]);
         tris->push_back((unsigned)m->index[p.first + k]);
         tris->push_back((unsigned)m->index[p.first + k + 1]);
      }
}

void MeshSetTriangles(Mesh *m, const unsigned *tris, size_t count)
{
   m->index.assign(tris, tris + 3 * count);
   m->poly.resize(count);
   for (size_t i = 0; i < count; i++)
      m->poly[i] = {(int)(3 * i), 3};
}
