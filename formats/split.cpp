// Splitting polygons into flat, convex pieces of at most six corners, along diagonals only.
#include <math.h>
#include <stdint.h>
#include <unordered_map>
#include "split.h"

// Flat: every corner lies within this share of the polygon's size from its
// plane. Modelling tools leave quads a little bent; the console draws a quad
// as two triangles anyway, so only a visible bend is split.
#define FLATNESS 0.01
// Convex: a corner may turn the wrong way by this share of the size squared,
// which rounding and straight corners (a corner on an edge) give.
#define STRAIGHT 1e-6

struct Plane {
   double u[3], v[3];   // unit axes in the polygon's plane, u x v along its normal
};

// The Newell normal of corners idx[0..n-1]: its length is twice the area,
// and it points the way the corners run counter-clockwise round.
static void NewellNormal(const float (*pts)[3], const int *idx, int n, double nrm[3])
{
   nrm[0] = nrm[1] = nrm[2] = 0.0;
   for (int k = 0; k < n; k++) {
      const float *a = pts[idx[k]], *b = pts[idx[(k + 1) % n]];
      nrm[0] += ((double)a[1] - b[1]) * ((double)a[2] + b[2]);
      nrm[1] += ((double)a[2] - b[2]) * ((double)a[0] + b[0]);
      nrm[2] += ((double)a[0] - b[0]) * ((double)a[1] + b[1]);
   }
}

static double Length(const double v[3]) { return sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// The diagonal of the box round corners idx[0..n-1].
static double Size(const float (*pts)[3], const int *idx, int n)
{
   double lo[3], hi[3];
   for (int c = 0; c < 3; c++)
      lo[c] = hi[c] = pts[idx[0]][c];
   for (int k = 1; k < n; k++)
      for (int c = 0; c < 3; c++) {
         lo[c] = fmin(lo[c], pts[idx[k]][c]);
         hi[c] = fmax(hi[c], pts[idx[k]][c]);
      }
   double d[3] = {hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]};
   return Length(d);
}

// Whether corners idx[0..n-1] have an area and lie in one plane.
static int IsFlat(const float (*pts)[3], const int *idx, int n)
{
   double nrm[3];
   NewellNormal(pts, idx, n, nrm);
   double len = Length(nrm), size = Size(pts, idx, n);
   if (!(len > STRAIGHT * size * size))
      return 0;
   double mid[3] = {0, 0, 0};
   for (int k = 0; k < n; k++)
      for (int c = 0; c < 3; c++)
         mid[c] += pts[idx[k]][c] / (double)n;
   for (int k = 0; k < n; k++) {
      double d = 0.0;
      for (int c = 0; c < 3; c++)
         d += (pts[idx[k]][c] - mid[c]) * nrm[c] / len;
      if (fabs(d) > FLATNESS * size)
         return 0;
   }
   return 1;
}

// Axes of the plane square to nrm (not the zero vector).
static Plane PlaneOf(const double nrm[3])
{
   double len = Length(nrm);
   double n[3] = {nrm[0] / len, nrm[1] / len, nrm[2] / len};
   // The coordinate axis least along the normal gives a well-conditioned u.
   int a = 0;
   for (int c = 1; c < 3; c++)
      if (fabs(n[c]) < fabs(n[a]))
         a = c;
   double axis[3] = {0, 0, 0};
   axis[a] = 1.0;
   Plane p;
   p.u[0] = n[1] * axis[2] - n[2] * axis[1];
   p.u[1] = n[2] * axis[0] - n[0] * axis[2];
   p.u[2] = n[0] * axis[1] - n[1] * axis[0];
   double ul = Length(p.u);
   for (int c = 0; c < 3; c++)
      p.u[c] /= ul;
   p.v[0] = n[1] * p.u[2] - n[2] * p.u[1];
   p.v[1] = n[2] * p.u[0] - n[0] * p.u[2];
   p.v[2] = n[0] * p.u[1] - n[1] * p.u[0];
   return p;
}

struct Flat2 {
   double x, y;
};

static double Cross(Flat2 o, Flat2 a, Flat2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

/* IsConvex: whether corners idx[0..n-1] of the projected polygon q run
   counter-clockwise round a convex shape once. Straight corners are allowed,
   a corner that turns back on itself is not, and neither is a star whose
   corners all turn one way but go round twice. */
static int IsConvex(const std::vector<Flat2> &q, const int *idx, int n, double size)
{
   double tiny = STRAIGHT * size * size, area = 0.0, turned = 0.0;
   for (int k = 0; k < n; k++) {
      Flat2 a = q[idx[(k + n - 1) % n]], b = q[idx[k]], c = q[idx[(k + 1) % n]];
      area += b.x * c.y - c.x * b.y;
      double e1x = b.x - a.x, e1y = b.y - a.y, e2x = c.x - b.x, e2y = c.y - b.y;
      double cr = e1x * e2y - e1y * e2x, dot = e1x * e2x + e1y * e2y;
      if (cr < -tiny || (cr <= tiny && dot < 0.0))
         return 0;
      turned += atan2(cr > 0.0 ? cr : 0.0, dot);
   }
   return area > tiny && fabs(turned - 2.0 * M_PI) < 0.5;
}

// Whether p lies inside the counter-clockwise triangle a b c or on its edges.
static int InTriangle(Flat2 p, Flat2 a, Flat2 b, Flat2 c)
{
   return Cross(a, b, p) >= 0.0 && Cross(b, c, p) >= 0.0 && Cross(c, a, p) >= 0.0;
}

/* Triangulate: the projected polygon cut into n - 2 triangles by clipping
   ears. A polygon that crosses itself may have no clean ear left; then the
   corner that turns most is clipped anyway, so every step removes a corner
   and the count stays n - 2. */
static void Triangulate(const std::vector<Flat2> &q, int n, double size, std::vector<SplitPiece> *tris)
{
   std::vector<int> prev(n), next(n);
   for (int k = 0; k < n; k++) {
      prev[k] = (k + n - 1) % n;
      next[k] = (k + 1) % n;
   }
   double tiny = STRAIGHT * size * size;
   int left = n, at = 0;
   while (left > 3) {
      int ear = -1, best = at;
      double bestcross = -INFINITY;
      int v = at;
      for (int tries = 0; tries < left && ear < 0; tries++, v = next[v]) {
         int a = prev[v], c = next[v];
         double cr = Cross(q[a], q[v], q[c]);
         if (cr > bestcross) {
            bestcross = cr;
            best = v;
         }
         if (cr <= tiny)
            continue;
         int clean = 1;
         for (int w = next[c]; w != a && clean; w = next[w]) {
            const Flat2 &p = q[w];
            // A corner at the same place as one of the ear's (a pinch) does not block it.
            int shared = (p.x == q[a].x && p.y == q[a].y) || (p.x == q[v].x && p.y == q[v].y) ||
                         (p.x == q[c].x && p.y == q[c].y);
            if (!shared && InTriangle(p, q[a], q[v], q[c]))
               clean = 0;
         }
         if (clean)
            ear = v;
      }
      if (ear < 0)
         ear = best;
      SplitPiece t = {3, {prev[ear], ear, next[ear]}};
      tris->push_back(t);
      next[prev[ear]] = next[ear];
      prev[next[ear]] = prev[ear];
      at = next[ear];
      left--;
   }
   SplitPiece t = {3, {prev[at], at, next[at]}};
   tris->push_back(t);
}

static uint64_t EdgeKey(int a, int b) { return (uint64_t)(uint32_t)a << 32 | (uint32_t)b; }

/* MergePieces: neighbouring pieces joined across their shared diagonal for
   as long as the joined piece stays flat, convex and of at most six
   corners. */
static void MergePieces(const float (*pts)[3], const std::vector<Flat2> &q, std::vector<SplitPiece> *pieces)
{
   std::vector<SplitPiece> &p = *pieces;
   std::vector<char> alive(p.size(), 1);
   std::unordered_map<uint64_t, int> owner;   // edge a -> b to the piece that runs along it
   for (int i = 0; i < (int)p.size(); i++)
      for (int k = 0; k < p[i].numcorners; k++)
         owner[EdgeKey(p[i].corner[k], p[i].corner[(k + 1) % p[i].numcorners])] = i;

   for (int i = 0; i < (int)p.size(); i++) {
      for (int k = 0; alive[i] && k < p[i].numcorners; k++) {
         int a = p[i].corner[k], b = p[i].corner[(k + 1) % p[i].numcorners];
         auto found = owner.find(EdgeKey(b, a));
         if (found == owner.end())
            continue;
         int j = found->second;
         if (j == i || !alive[j] || p[i].numcorners + p[j].numcorners - 2 > MAXPOLYVERTS)
            continue;
         // Round piece i from b to a, then round piece j from after a to before b.
         SplitPiece m;
         m.numcorners = 0;
         for (int s = 0; s < p[i].numcorners; s++)
            m.corner[m.numcorners++] = p[i].corner[(k + 1 + s) % p[i].numcorners];
         int at = 0;
         while (at < p[j].numcorners && !(p[j].corner[at] == b && p[j].corner[(at + 1) % p[j].numcorners] == a))
            at++;
         if (at == p[j].numcorners)
            continue;   // the map's entry is from before an earlier join
         for (int s = 2; s < p[j].numcorners; s++)
            m.corner[m.numcorners++] = p[j].corner[(at + s) % p[j].numcorners];
         double size = Size(pts, m.corner, m.numcorners);
         if (!IsFlat(pts, m.corner, m.numcorners) || !IsConvex(q, m.corner, m.numcorners, size))
            continue;
         p[i] = m;
         alive[j] = 0;
         owner.erase(EdgeKey(a, b));
         owner.erase(EdgeKey(b, a));
         for (int s = 0; s < m.numcorners; s++)
            owner[EdgeKey(m.corner[s], m.corner[(s + 1) % m.numcorners])] = i;
         k = -1;   // the joined piece may join again
      }
   }
   std::vector<SplitPiece> kept;
   for (int i = 0; i < (int)p.size(); i++)
      if (alive[i])
         kept.push_back(p[i]);
   p.swap(kept);
}

int SplitPolygon(const float (*pts)[3], int n, std::vector<SplitPiece> *pieces)
{
   pieces->clear();
   std::vector<int> all(n);
   for (int k = 0; k < n; k++)
      all[k] = k;
   double nrm[3];
   NewellNormal(pts, all.data(), n, nrm);
   double size = Size(pts, all.data(), n);

   if (!(Length(nrm) > STRAIGHT * size * size)) {
      // No area, so no shape to respect: a fan of pieces of up to six corners.
      for (int s = 1; s + 1 < n; s += MAXPOLYVERTS - 2) {
         SplitPiece f;
         f.numcorners = 1;
         f.corner[0] = 0;
         for (int k = s; k < n && f.numcorners < MAXPOLYVERTS; k++)
            f.corner[f.numcorners++] = k;
         pieces->push_back(f);
      }
      return (int)pieces->size();
   }

   Plane pl = PlaneOf(nrm);
   std::vector<Flat2> q(n);
   for (int k = 0; k < n; k++) {
      const float *p = pts[k];
      q[k].x = p[0] * pl.u[0] + p[1] * pl.u[1] + p[2] * pl.u[2];
      q[k].y = p[0] * pl.v[0] + p[1] * pl.v[1] + p[2] * pl.v[2];
   }
   if (n <= MAXPOLYVERTS && IsFlat(pts, all.data(), n) && IsConvex(q, all.data(), n, size)) {
      SplitPiece whole;
      whole.numcorners = n;
      for (int k = 0; k < n; k++)
         whole.corner[k] = k;
      pieces->push_back(whole);
      return 1;
   }
   Triangulate(q, n, size, pieces);
   MergePieces(pts, q, pieces);
   return (int)pieces->size();
}
