// Splitting a polygon into flat, convex pieces of at most six corners: the rasteriser fills convex polygons only.
#ifndef VYK_SPLIT_H
#define VYK_SPLIT_H

#include <vector>
#include "../model/model.h"

struct SplitPiece {
   int numcorners;                 // 3 .. MAXPOLYVERTS
   int corner[MAXPOLYVERTS];       // corner numbers of the polygon split, in its own order round
};

/* SplitPolygon: the pieces of the polygon pts[0] .. pts[n - 1] (n >= 3, in
   order round, no two neighbours at one place) into *pieces, which it
   empties first. A polygon that is flat, convex and of at most six corners
   is one piece, itself. Otherwise the pieces are cut along diagonals, so
   they use the polygon's own corners, keep its direction round and make
   n - 2 triangles together, as any triangulation of it does. Returns the
   number of pieces. */
int SplitPolygon(const float (*pts)[3], int n, std::vector<SplitPiece> *pieces);

#endif
