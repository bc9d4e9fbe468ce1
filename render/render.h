// The edit views, the perspective view and the colour and property panels.
#ifndef VYK_RENDER_H
#define VYK_RENDER_H

#include <allegro.h>
#include "../model/model.h"

#define VIEW_TEXTURE 4   // an edit window's view of the texture page; 1 .. 3 are the model's planes
#define VIEW_VRAM 5      // window 2's map of the whole VRAM
// Where the map lies in window 2, in the window's pixels, and its size: VRAM at 3/8.
#define VRAMMAPX 6
#define VRAMMAPY 6
#define VRAMMAPW 384
#define VRAMMAPH 192

struct EditWindow {
   int view;        // 1 X-Z, 2 X-Y, 3 Z-Y, VIEW_TEXTURE the texture page, VIEW_VRAM the VRAM map
   float zoom;      // 10 x zoom pixels per model unit
   float offx;      // model coordinate at the window centre, horizontal axis
   float offy;      // the same, vertical axis
};

extern EditWindow edwin[3];   // 1 = left, 2 = right; 0 unused

/* What the views draw on: made once at start-up by the shell, never freed,
   and copied to the screen by the views themselves. */
extern BITMAP *buffer;       // 800 x 600, off-screen composition
extern BITMAP *bmpRGB;       // 128 x 200, colour panel
extern BITMAP *bmp3D;        // 200 x 200, perspective view
extern BITMAP *bmpStatus;    // 600 x 16, counts line and status line
extern BITMAP *cursorsprite; // the 3D cursor's mark (the datafile's object 47); NULL draws none

void DrawEditWindow(int window);   // edit window 1 or 2 composed and copied to the screen
void DrawFrames(int rows);         // both windows' frames, the top rows of the screen
extern int texvertnote;    // the texture corner a drag just moved, written under the page by the next
                           // redraw of the texture view, which then forgets it; -1 for none
void UpdateCounts(void);   // the counts line and its unsaved mark, redrawn only when they changed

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
int PolyNear(float x, float y);   // the polygon whose centre in the window lies within 10 pixels of (x, y), or -1
// What fills the view's polygons, projected, lit and culled: the rasteriser's
// zb_polygon3d_ex_f, or a benchmark's recorder of the editor's own frames.
typedef void (*PerspFill)(BITMAP *zbuf, BITMAP *bmp, int type, BITMAP *texture, const unsigned char *texmask, int blend, int vc,
                          V3D_f *vtx[]);
extern PerspFill perspfill;
int DrawPerspFrame(BITMAP *target, int windowed);   // the frame into target (window dots when windowed); -1 when the depth buffer is smaller
// The view's camera, model turn and their product, for a viewport of aspect width / height.
void ViewMatrices(float aspect, MATRIX_f *camera, MATRIX_f *xform, MATRIX_f *final);
void ResetCamera(void);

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
void DrawPolyPanel(void);

#endif
