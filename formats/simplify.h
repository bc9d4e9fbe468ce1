// A model too large for the console's brought within its limits by the mesh simplifier (meshoptimizer).
#ifndef VYK_SIMPLIFY_H
#define VYK_SIMPLIFY_H

#include "mesh.h"

// How a mesh was simplified, from the gentlest way to the roughest.
enum {
   SIMPLIFY_NONE = 0,
   SIMPLIFY_KEPT,      // open edges kept where they are
   SIMPLIFY_MOVED,     // open edges moved too
   SIMPLIFY_SLOPPY,    // corners gathered on a grid, whatever their edges
};

struct SimplifyNote {
   int how;            // SIMPLIFY_..., the way of the nearest try when none was enough
   long polys, verts;  // what it came to
   float error;        // the simplifier's error as a share of the model's size
};

/* SimplifyMesh: m's polygons replaced by fewer triangles, joined into quads
   again when quads is set, until there are at most maxpolys polygons at at
   most maxverts places. Corners stay where they were (the simplifier drops
   corners, it moves none) and keep their texels and colours; where
   texels or colours differ at one place (a seam) the corners on each side
   stay on their side. The gentlest way that gets there is taken; each
   step of the work is told to progress (done of total) when it is set.
   Returns 0, or -1 when no way got there (m then as the last try left it,
   *note saying how near a try came: its fewest polygons, none counting
   only when every try left none). Tries stop after a few seconds but for
   each way's first. */
int SimplifyMesh(Mesh *m, long maxpolys, long maxverts, int quads, SimplifyNote *note,
                 void (*progress)(long done, long total));

#endif
