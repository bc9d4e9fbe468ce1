// Polygon and edge set-up of the z-buffered rasteriser.
#include "zbpoly3d.h"

namespace zb {

BITMAP *zbuffer = NULL;

BITMAP *create_zbuffer(int w, int h) { return create_bitmap_ex(32, w, h); }
void destroy_zbuffer(BITMAP *zbuf) { destroy_bitmap(zbuf); }
void zb_polygon3d_f(BITMAP *zbuf, BITMAP *bmp, int type, BITMAP *texture, int vc, V3D_f *vtx[]) {}

}
