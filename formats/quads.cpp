// Pairs of triangles in one plane joined into the quads they were cut from.
#include <math.h>
#include <stdint.h>
#include <algorithm>
#include <unordered_map>
#include <vector>
#include "quads.h"

// The two triangles' planes may differ by this angle: tools write a flat
// quad's halves flat to the last bits, and a visible bend is no quad.
#define QUADANGLE 0.5
// No corner of the quad may be straighter than this angle short of 180
// degrees: such a quad is a triangle with a corner on its edge.
#define QUADSTRAIGHT 1.0
// The fourth corner's texel may lie this far from where the first
// triangle's mapping puts it: each of the texels is rounded to a whole one.
#define QUADTEXELS 1.5
// And its colour this far (a step of the console's 5 bits is 1/31).
#define QUADCOLOUR (1.0 / 62.0)

struct Vec {
   double x, y, z;
};

static Vec Sub(const float *a, const float *b) { return {(double)a[0] - b[0], (double)a[1] - b[1], (double)a[2] - b[2]}; }
static Vec CrossOf(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
static double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
static double Len(Vec a) { return sqrt(Dot(a, a)); }

struct Join {
   int first, second;   // the triangles, first < second
   int quad[4];         // the quad's corners in order round
   double squareness;   // how far its corners are from right angles, radians in all
};

/* Fits: whether the quad q of corners c[0..3] is flat, convex and mapped as
   one flat polygon would be; its squareness into *sq. q[0..2] is the first
   triangle, q[2], q[3], q[0] the second. */
static int Fits(const std::vector<MeshCorner> &corner, const int q[4], double *sq)
{
   const MeshCorner *c[4] = {&corner[q[0]], &corner[q[1]], &corner[q[2]], &corner[q[3]]};
   Vec n1 = CrossOf(Sub(c[1]->pos, c[0]->pos), Sub(c[2]->pos, c[0]->pos));
   Vec n2 = CrossOf(Sub(c[3]->pos, c[2]->pos), Sub(c[0]->pos, c[2]->pos));
   double l1 = Len(n1), l2 = Len(n2);
   if (!(l1 > 0.0 && l2 > 0.0) || Dot(n1, n2) < cos(QUADANGLE * M_PI / 180.0) * l1 * l2)
      return 0;
   Vec n = {n1.x / l1 + n2.x / l2, n1.y / l1 + n2.y / l2, n1.z / l1 + n2.z / l2};
   double nl = Len(n);
   *sq = 0.0;
   for (int k = 0; k < 4; k++) {
      Vec in = Sub(c[k]->pos, c[(k + 3) % 4]->pos), out = Sub(c[(k + 1) % 4]->pos, c[k]->pos);
      double li = Len(in), lo = Len(out);
      if (!(li > 0.0 && lo > 0.0))
         return 0;
      double turn = Dot(CrossOf(in, out), n) / (nl * li * lo);
      if (turn < sin(QUADSTRAIGHT * M_PI / 180.0))
         return 0;
      // The corner's inner angle against a right angle.
      double inner = M_PI - acos(fmax(-1.0, fmin(1.0, Dot(in, out) / (li * lo))));
      *sq += fabs(inner - M_PI / 2.0);
   }
   // The fourth corner in the first triangle's terms, d = a + s (b - a) + t (c - a),
   // and what the first triangle's mapping gives there.
   Vec e1 = Sub(c[1]->pos, c[0]->pos), e2 = Sub(c[2]->pos, c[0]->pos), d = Sub(c[3]->pos, c[0]->pos);
   double a11 = Dot(e1, e1), a12 = Dot(e1, e2), a22 = Dot(e2, e2), b1 = Dot(d, e1), b2 = Dot(d, e2);
   double det = a11 * a22 - a12 * a12;
   if (!(det > 0.0))
      return 0;
   double s = (b1 * a22 - b2 * a12) / det, t = (a11 * b2 - a12 * b1) / det;
   for (int i = 0; i < 2; i++) {
      double want = c[0]->tex[i] + s * (c[1]->tex[i] - c[0]->tex[i]) + t * (c[2]->tex[i] - c[0]->tex[i]);
      if (!(fabs(want - c[3]->tex[i]) <= QUADTEXELS))
         return 0;
   }
   for (int i = 0; i < 3; i++) {
      double want = c[0]->rgb[i] + s * (c[1]->rgb[i] - c[0]->rgb[i]) + t * (c[2]->rgb[i] - c[0]->rgb[i]);
      if (!(fabs(want - c[3]->rgb[i]) <= QUADCOLOUR))
         return 0;
   }
   return 1;
}

static uint64_t EdgeKey(int a, int b) { return (uint64_t)(uint32_t)a << 32 | (uint32_t)b; }

long RebuildQuads(Mesh *m)
{
   // Every directed edge of a triangle, to the triangle.
   std::unordered_map<uint64_t, int> edge;
   for (int i = 0; i < (int)m->poly.size(); i++) {
      const MeshPoly &p = m->poly[i];
      if (p.n != 3)
         continue;
      for (int k = 0; k < 3; k++)
         edge.emplace(EdgeKey(m->index[p.first + k], m->index[p.first + (k + 1) % 3]), i);
   }
   std::vector<Join> joins;
   for (int i = 0; i < (int)m->poly.size(); i++) {
      const MeshPoly &p = m->poly[i];
      if (p.n != 3)
         continue;
      const int *t = &m->index[p.first];
      for (int k = 0; k < 3; k++) {
         // The edge t[k] -> t[k + 1] of this one runs the other way in its neighbour.
         auto at = edge.find(EdgeKey(t[(k + 1) % 3], t[k]));
         if (at == edge.end() || at->second <= i)
            continue;
         const int *u = &m->index[m->poly[at->second].first];
         int other = -1;
         for (int j = 0; j < 3; j++)
            if (u[j] != t[k] && u[j] != t[(k + 1) % 3])
               other = u[j];
         if (other < 0 || other == t[(k + 2) % 3])
            continue;
         // This triangle from the corner after the edge, then the neighbour's own corner.
         Join jn = {i, at->second, {t[(k + 1) % 3], t[(k + 2) % 3], t[k], other}, 0.0};
         if (Fits(m->corner, jn.quad, &jn.squareness))
            joins.push_back(jn);
      }
   }
   std::stable_sort(joins.begin(), joins.end(),
                    [](const Join &a, const Join &b) { return a.squareness < b.squareness; });

   std::vector<int> partner(m->poly.size(), -1);
   std::vector<const Join *> taken(m->poly.size(), NULL);
   long joined = 0;
   for (const Join &j : joins) {
      if (partner[j.first] >= 0 || partner[j.second] >= 0)
         continue;
      partner[j.first] = j.second;
      partner[j.second] = j.first;
      taken[j.first] = &j;
      joined++;
   }
   if (joined == 0)
      return 0;
   std::vector<int> index;
   std::vector<MeshPoly> poly;
   for (int i = 0; i < (int)m->poly.size(); i++) {
      const MeshPoly &p = m->poly[i];
      if (taken[i]) {
         poly.push_back({(int)index.size(), 4});
         index.insert(index.end(), taken[i]->quad, taken[i]->quad + 4);
      } else if (partner[i] < 0) {
         poly.push_back({(int)index.size(), p.n});
         index.insert(index.end(), m->index.begin() + p.first, m->index.begin() + p.first + p.n);
      }
   }
   m->index.swap(index);
   m->poly.swap(poly);
   return joined;
}
