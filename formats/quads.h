// Quads rebuilt from the pairs of triangles that tools write in their place.
#ifndef VYK_QUADS_H
#define VYK_QUADS_H

#include "mesh.h"

/* RebuildQuads: pairs of m's triangles joined into quads where the two share
   an edge (its two corners, so the look, texels and colours along it), lie
   in one plane, make a convex quad without a straight corner, and carry
   texels and colours that vary over the quad as over one flat polygon, so
   that however a quad is cut in two (the console along one diagonal, the
   glTF and OBJ writers along the other) it shows what the triangles did.
   Where a triangle could join several, the squarest quads are taken first.
   A quad takes the first triangle's place, its corners that triangle's,
   from the corner after the edge, and the other's: triangles (a, b, c) and
   (a, c, d) become (a, b, c, d). Other polygons stay as they are. Returns
   the pairs joined. */
long RebuildQuads(Mesh *m);

#endif
