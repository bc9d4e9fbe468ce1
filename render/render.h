// The edit views, the perspective view and the colour and property panels.
#ifndef VYK_RENDER_H
#define VYK_RENDER_H

#include <allegro.h>
#include "../model/model.h"

struct EditWindow {
   int view;        // 1 X-Z, 2 X-Y, 3 Z-Y, 4 texture page
   float zoom;      // 10 x zoom pixels per model unit
   float offx;      // model coordinate at the window centre, horizontal axis
   float offy;      // the same, vertical axis
};

extern EditWindow edwin[3];   // 1 = left, 2 = right; 0 unused

void DrawView(int window);
extern int texvertnote;    // the texture corner a drag just moved, written under the page by the next
                           // redraw of the texture view, which then forgets it; -1 for none
void UpdateCounts(void);   // the counts line and its unsaved mark, redrawn only when they changed
int SetZoom(int button, float zoom);   // returns the window number, 1 or 2
void DrawBackGround(void);
void RefreshViews(void);

struct Camera {
   float pos[3];      // camera position; z is rewritten as -perspzoom every frame
   float front[3];    // forward vector, never changes
   float up[3];       // up vector, never changes
};

struct Instance {
   float rotx, roty, rotz;   // model turns, 256 units a full turn
};

extern Camera mycamera;
extern Instance myinst;
extern float perspzoom;       // camera distance from the origin
extern float fullscreen;      // 0.0 windowed, -1.0 full screen
extern MATRIX_f mfcamera, mfxform, mffinal;
extern float polycentroid[MAXPOLYS][2];   // projected centre per polygon, NaN when clipped away
extern BITMAP *bmp_target;    // bmp3D or buffer, where the current frame goes

void DrawPerspView(void);
// What fills the view's polygons, projected, lit and culled: the rasteriser's
// zb_polygon3d_ex_f, or a benchmark's recorder of the editor's own frames.
typedef void (*PerspFill)(BITMAP *zbuf, BITMAP *bmp, int type, BITMAP *texture, const unsigned char *texmask, int blend, int vc,
                          V3D_f *vtx[]);
extern PerspFill perspfill;
int DrawPerspFrame(BITMAP *target, int windowed);   // the frame into target (window dots when windowed); -1 when the depth buffer is smaller
// The view's camera, model turn and their product, for a viewport of aspect width / height.
void ViewMatrices(float aspect, MATRIX_f *camera, MATRIX_f *xform, MATRIX_f *final);
void ResetCamera(void);
void FullScreen(void);
struct Keys;
int FullScreenPass(Keys *keys, int drag, int dx, int dy);   // one pass of FullScreen's loop; 0 when the user leaves

// A colour float as a 0..255 component, truncated. Values from a file can lie
// outside 0..1; held at the ends they cannot spill into the neighbouring
// channels of a 16-bit colour.
static inline int ColourByte(float c)
{
   if (!(c > 0.0f))
      return 0;
   if (c >= 1.0f)
      return 255;
   return (int)(255 * c);
}

// An r, g, b float triple as a screen colour.
static inline int ColourOf(const float *c)
{
   return makecol(ColourByte(c[0]), ColourByte(c[1]), ColourByte(c[2]));
}

void DrawRGB(void);
void DrawPolyProps(void);

#endif
