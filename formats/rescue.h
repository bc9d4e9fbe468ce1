// The recovery copy: the whole model as it stood, with the name of its file, in a file of its own.
#ifndef VYK_RESCUE_H
#define VYK_RESCUE_H

/* A copy holds every field of the model exactly (no format the model is
   saved in does: .3DO rounds its numbers and drops the shade flags), and
   the path of the model's own file, "" for a new model. Little-endian:

     "VYKRECOV" 8 bytes, version (2 bytes, 1)
     path length (2), the path's bytes
     vertex, normal and polygon counts (2 each)
     each vertex: x, y, z, r, g, b (4 each, float bits), object (2)
     each normal: x, y, z (4 each), object (2)
     each polygon: corners, 6 vertex and 6 normal indices, colour (3 x 4),
       6 corner colours (3 x 4 each), shade, gouraud, filling, texture,
       6 texture vertices (2 x 4 each), semitrans, unlit, twosided,
       object, texwords, cba, tsb (2 each) */

struct Model;

/* SaveRescue: model m and modelpath as a copy at file, through the safe
   writer. Returns 0, or 5 when it cannot be written. */
int SaveRescue(const char *file, const Model *m, const char *modelpath);

/* PeekRescue: the model path a copy at file holds, into modelpath (size
   bytes). Returns 0, 5 when file cannot be opened, 8 when it is no copy. */
int PeekRescue(const char *file, char *modelpath, int size);

/* LoadRescue: the copy at file into mymodel, its model path into modelpath.
   Returns 0, 5 or 8 as PeekRescue, also 8 for a copy whose model does not
   hold (a count or an index out of its range); then mymodel is as it was. */
int LoadRescue(const char *file, char *modelpath, int size);

#endif
