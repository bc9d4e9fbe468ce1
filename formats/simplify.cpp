// Models over the console's limits simplified with meshoptimizer, its seams kept, gentlest way first.
#include <math.h>
#include <stdio.h>
#include <time.h>
#include <unordered_map>
#include <vector>
#include <meshoptimizer.h>
#include "quads.h"
#include "simplify.h"

// The error the simplifier may reach, a share of the model's size: the
// count is what the console needs, so the model goes as far as that takes
// and the error it came to is told.
#define SIMPLIFYERROR 1.0f
// Tries a way gets: each aims lower by what the last one missed, or higher
// by what the quads left unused.
#define SIMPLIFYTRIES 8
// The seconds the tries may take in all, well within the child's limit: a
// model of millions of triangles takes a second or more a try.
#define SIMPLIFYSECONDS 5.0

// A look at a place, as the key to the corner of that look there.
struct LookPlace {
   int look;
   PlaceKey at;
   bool operator==(const LookPlace &o) const { return look == o.look && at == o.at; }
};
struct LookPlaceHash {
   size_t operator()(const LookPlace &k) const { return PlaceHash()(k.at) ^ (size_t)k.look * 2654435761u; }
};

/* SameLooks: after the sloppy way, whose corners come from anywhere in
   their grid cell, a triangle's corners of another look than its first
   corner's are swapped for the corner of that look at the same place (the
   other side of a seam), or one made there with the first corner's texel
   and colour, so a triangle is one look. */
static void SameLooks(Mesh *m, std::vector<unsigned> *tris)
{
   std::unordered_map<LookPlace, unsigned, LookPlaceHash> twin;
   for (unsigned i = 0; i < m->corner.size(); i++)
      twin.emplace(LookPlace{m->corner[i].look, KeyOf(m->corner[i].pos)}, i);
   for (size_t t = 0; t < tris->size(); t += 3) {
      unsigned *c = &(*tris)[t];
      int look = m->corner[c[0]].look;
      for (int k = 1; k < 3; k++) {
         if (m->corner[c[k]].look == look)
            continue;
         auto at = twin.find(LookPlace{look, KeyOf(m->corner[c[k]].pos)});
         if (at != twin.end()) {
            c[k] = at->second;
            continue;
         }
         MeshCorner made = m->corner[c[0]];
         memcpy(made.pos, m->corner[c[k]].pos, sizeof(made.pos));
         c[k] = (unsigned)MeshCornerOf(m, made);
      }
   }
}

// Triangles with two corners at one place have no area to draw.
static size_t DropFlat(const Mesh *m, std::vector<unsigned> *tris, size_t count)
{
   size_t kept = 0;
   for (size_t t = 0; t < count; t++) {
      const unsigned *c = &(*tris)[3 * t];
      PlaceKey a = KeyOf(m->corner[c[0]].pos), b = KeyOf(m->corner[c[1]].pos), d = KeyOf(m->corner[c[2]].pos);
      if (a == b || b == d || a == d)
         continue;
      for (int k = 0; k < 3; k++)
         (*tris)[3 * kept + k] = c[k];
      kept++;
   }
   return kept;
}

/* Run: one way aimed at target triangles of src, the polygons it makes
   into m (joined into quads when quads is set) and *note. Returns the
   triangles the simplifier gave. */
static size_t Run(Mesh *m, const std::vector<unsigned> &src, size_t corners, int way, size_t target, int quads,
                  std::vector<unsigned> *dst, SimplifyNote *note)
{
   dst->resize(src.size());
   float error = 0.0f;
   size_t got;
   // The sloppy way may make corners of its own (SameLooks), past those
   // the source names; the simplifier reads only those.
   const float *pos = m->corner[0].pos;
   if (way == SIMPLIFY_SLOPPY)
      got = meshopt_simplifySloppy(dst->data(), src.data(), src.size(), pos, corners, sizeof(MeshCorner), target * 3,
                                   SIMPLIFYERROR, &error);
   else
      got = meshopt_simplify(dst->data(), src.data(), src.size(), pos, corners, sizeof(MeshCorner), target * 3,
                             SIMPLIFYERROR, way == SIMPLIFY_KEPT ? meshopt_SimplifyLockBorder : 0, &error);
   dst->resize(got);
   if (way == SIMPLIFY_SLOPPY)
      SameLooks(m, dst);
   dst->resize(3 * DropFlat(m, dst, got / 3));
   MeshSetTriangles(m, dst->data(), dst->size() / 3);
   if (quads)
      RebuildQuads(m);
   note->how = way;
   note->polys = (long)m->poly.size();
   note->verts = MeshPositions(m);
   note->error = error;
   fprintf(stderr, "Simplified (way %d, aiming at %lu triangles) to %ld polygons at %ld places, error %g.\n", way,
           (unsigned long)target, note->polys, note->verts, error);
   return got / 3;
}

// Seconds on a clock that only goes forward.
static double Seconds(void)
{
   struct timespec t;
   clock_gettime(CLOCK_MONOTONIC, &t);
   return t.tv_sec + t.tv_nsec / 1e9;
}

int SimplifyMesh(Mesh *m, long maxpolys, long maxverts, int quads, SimplifyNote *note,
                 void (*progress)(long done, long total))
{
   static const int ways[] = {SIMPLIFY_KEPT, SIMPLIFY_MOVED, SIMPLIFY_SLOPPY};
   const int numways = (int)(sizeof(ways) / sizeof(ways[0]));
   std::vector<unsigned> src, dst, best;
   MeshTriangles(m, &src);
   size_t corners = m->corner.size(), all = src.size() / 3;
   note->how = SIMPLIFY_NONE;
   note->polys = (long)m->poly.size();
   note->verts = MeshPositions(m);
   note->error = 0.0f;
   if (all == 0 || maxpolys < 1 || maxverts < 3)
      return -1;
   SimplifyNote bestnote = *note, nearest = *note;   // the most detail within the limits; the fewest polygons
   int found = 0;
   double start = Seconds(), last = 0.0;   // when it began, and how long the last try took
   for (int w = 0; w < numways && !found; w++) {
      // Aims between the most triangles known to fit (lo) and the fewest known not to (hi).
      size_t target = all < (size_t)maxpolys ? all : (size_t)maxpolys, lo = 0, hi = all + 1;
      for (int tries = 0; tries < SIMPLIFYTRIES; tries++) {
         // Past its time a way's first try is still made, so that the roughest gets its chance.
         if (tries > 0 && Seconds() - start + last > SIMPLIFYSECONDS)
            break;
         if (progress)
            progress(w * SIMPLIFYTRIES + tries, numways * SIMPLIFYTRIES);
         double begun = Seconds();
         size_t got = Run(m, src, corners, ways[w], target, quads, &dst, note);
         last = Seconds() - begun;
         if (note->polys >= 1 && (nearest.how == SIMPLIFY_NONE || note->polys < nearest.polys))
            nearest = *note;
         double aim;   // the triangles to aim at next
         if (note->polys == 0) {
            // Nothing left is no model, however well it fits: more is needed.
            lo = target;
            aim = 2.0 * target;
         } else if (note->polys <= maxpolys && note->verts <= maxverts) {
            // Within the limits: the most detail found so far is kept, and
            // more is tried while the quads leave a good part unused and
            // aiming higher gives more.
            if (found && note->polys <= bestnote.polys)
               break;
            best = dst;
            bestnote = *note;
            found = 1;
            lo = target;
            if (note->polys >= maxpolys * 0.98 || target >= all)
               break;
            aim = target * fmin((double)maxpolys / note->polys, (double)maxverts / note->verts);
         } else {
            // Short of its aim: this way can go no further.
            if (got > target)
               break;
            hi = target;
            aim = target * fmin((double)maxpolys / note->polys, (double)maxverts / note->verts) * 0.97;
         }
         size_t next = aim < (double)hi ? (size_t)aim : hi;
         if (next <= lo || next >= hi)
            next = lo + (hi - lo) / 2;
         if (next <= lo || next >= hi)
            break;
         target = next;
      }
   }
   if (!found) {
      // How near it came, in polygons that are a model.
      if (nearest.how != SIMPLIFY_NONE)
         *note = nearest;
      return -1;
   }
   MeshSetTriangles(m, best.data(), best.size() / 3);
   if (quads)
      RebuildQuads(m);
   *note = bestnote;
   return 0;
}
