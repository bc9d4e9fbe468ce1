// The z-buffered polygon rasteriser: convex polygons filled with a per-pixel 1/z depth test.
#ifndef VYK_ZBPOLY3D_H
#define VYK_ZBPOLY3D_H

#include <allegro.h>

// A namespace of its own: the library declares create_zbuffer and
// destroy_zbuffer for its own, different depth buffer.
namespace zb {

BITMAP *create_zbuffer(int w, int h);   // a 32-bit bitmap of floats, or NULL
void destroy_zbuffer(BITMAP *zbuf);
void zb_polygon3d_f(BITMAP *zbuf, BITMAP *bmp, int type, BITMAP *texture, int vc, V3D_f *vtx[]);

extern BITMAP *zbuffer;   // the editor's 800 x 600 depth buffer

}

#endif
