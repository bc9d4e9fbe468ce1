// The lit, z-buffered perspective view, windowed and full screen, and the preview save.
#include <math.h>
#include <stdio.h>
#include <time.h>
#include "render.h"
#include "zbpoly3d.h"
#include "../shell/shell.h"
#include "../shell/ui.h"
#include "../textures/textures.h"

Camera mycamera = {{0.1f, 0.1f, -15.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}};
Instance myinst = {0.0f, 0.0f, 0.0f};
float perspzoom = 15.0f;
float fullscreen = 0.0f;
MATRIX_f mfcamera, mfxform, mffinal;
float polycentroid[MAXPOLYS][2];
BITMAP *bmp_target = NULL;

#define NEARZ 0.5f     // camera-space z of the near clipping plane
#define FARZ 300.0f    // and of the far one

// Each of the clipper's six planes can add at most half as many vertices
// again as it is given (one per run of vertices it cuts off), and a polygon
// read from a file need not be convex: six corners can become 6 x 1.5^6, 69.
// A convex polygon never needs more than 12.
#define MAXCLIPVERTS 70

// Per-frame working storage: fixed, so a frame allocates nothing.
static V3D_f camvert[MAXVERTS];                // every model vertex in camera space
static int numcamverts = 0;                    // entries of camvert made this frame
static V3D_f corner[MAXPOLYVERTS];             // the current polygon's corners
static V3D_f *cornerptr[MAXPOLYVERTS];
static V3D_f clipout[MAXCLIPVERTS];            // the clipper's output and scratch lists
static V3D_f cliptmp[MAXCLIPVERTS];
static V3D_f *clipoutptr[MAXCLIPVERTS];
static V3D_f *cliptmpptr[MAXCLIPVERTS];
static int clipflags[MAXCLIPVERTS];            // the clipper's own bookkeeping
static float vertcol[MAXCLIPVERTS][3];         // unlit colour of each clipped vertex, 0.0 .. 1.0
static int storageready = 0;                   // the pointer arrays are set up once

// By `filling` (0 solid, 1 colour gradient, 2 texture; any other value a file
// holds draws as solid). What the clipper carries to the vertices it makes:
// nothing for one colour; red, green and blue apart for a gradient (c holds
// 0xRRGGBB: the library's own gradient type would blend a 16-bit colour as one
// packed number); u and v for a texture, whose colour the filler never reads.
static const int cliptype[3] = {POLYTYPE_FLAT, POLYTYPE_GRGB, POLYTYPE_ATEX};
static const int drawtype[3] = {POLYTYPE_FLAT, POLYTYPE_GCOL, POLYTYPE_ATEX};

static void SetUpStorage(void)
{
   for (int i = 0; i < MAXPOLYVERTS; i++)
      cornerptr[i] = &corner[i];
   for (int i = 0; i < MAXCLIPVERTS; i++) {
      clipoutptr[i] = &clipout[i];
      cliptmpptr[i] = &cliptmp[i];
   }
   storageready = 1;
}

static inline int Rgb24(const float *c)
{
   return (ColourByte(c[0]) << 16) | (ColourByte(c[1]) << 8) | ColourByte(c[2]);
}

// Strictly inside the clipper's volume: such a polygon comes out of the
// clipper unchanged, so it need not go through it.
static inline int Inside(const V3D_f *v)
{
   return v->z > NEARZ && v->z < FARZ && v->x > -v->z && v->x < v->z && v->y > -v->z && v->y < v->z;
}

static inline int Finite(const V3D_f *v)
{
   return isfinite(v->x) && isfinite(v->y) && isfinite(v->z);
}

/* SetUpMatrices: the camera at distance perspzoom looking along +Z at the
   origin, the model turned by myinst, and their product. */
static void SetUpMatrices(float aspect)
{
   mycamera.pos[2] = -perspzoom;
   get_camera_matrix_f(&mfcamera, mycamera.pos[0], mycamera.pos[1], mycamera.pos[2],
                       mycamera.front[0], mycamera.front[1], mycamera.front[2],
                       mycamera.up[0], mycamera.up[1], mycamera.up[2], 40.0f, aspect);
   get_transformation_matrix_f(&mfxform, 1.0f, myinst.rotx, myinst.roty, myinst.rotz, 0.0f, 0.0f, 0.0f);
   matrix_mul_f(&mfxform, &mfcamera, &mffinal);
}

// Projection of the frame: screen = (ox - sx x / z, oy + sy y / z).
struct Viewport {
   float sx, sy, ox, oy;
   int windowed;
};

/* DrawPoly: clips, projects, lights and fills polygon i into bmp_target and
   stores its centre. Returns 1 when it was drawn, 0 when it faces away, is
   clipped away or names vertices the model does not have. */
static int DrawPoly(int i, const Viewport *vp)
{
   Poly *p = &mymodel.poly[i];
   float *centre = polycentroid[i];
   centre[0] = centre[1] = NAN;   // until it is known to be on screen

   int nv = p->numverts;
   if (nv < 3 || nv > MAXPOLYVERTS)
      return 0;
   int filling = (p->filling == 1 || p->filling == 2) ? p->filling : 0;

   int inside = 1;
   for (int j = 0; j < nv; j++) {
      int vi = p->vidx[j];
      if (vi < 0 || vi >= numcamverts)
         return 0;
      V3D_f *c = &corner[j];
      const V3D_f *t = &camvert[vi];
      c->x = t->x;
      c->y = t->y;
      c->z = t->z;
      if (filling == 0) {
         c->c = Rgb24(p->colour);
      } else {
         c->c = Rgb24(p->vcolour[j]);
         if (filling == 2) {
            c->u = p->texvert[j][0];
            c->v = p->texvert[j][1];
         }
      }
      inside &= Inside(c);
   }

   V3D_f **list;
   int n;
   if (inside) {
      // Unclipped corners keep their exact colours.
      list = cornerptr;
      n = nv;
      for (int k = 0; k < n; k++) {
         const float *src = (filling == 0) ? p->colour : p->vcolour[k];
         vertcol[k][0] = src[0];
         vertcol[k][1] = src[1];
         vertcol[k][2] = src[2];
      }
   } else {
      n = clip3d_f(cliptype[filling], NEARZ, FARZ, nv, (const V3D_f **)cornerptr, clipoutptr, cliptmpptr, clipflags);
      list = clipoutptr;
      if (n < 3)
         return 0;
      for (int k = 0; k < n; k++) {
         if (!Finite(list[k]))
            return 0;
         // Only the gradient's clip interpolates colour; the others leave the
         // colour of a cut vertex unset, so take the polygon's own.
         const float *src;
         float cut[3];
         if (filling == 1) {
            int c = list[k]->c;
            cut[0] = ((c >> 16) & 255) / 255.0f;
            cut[1] = ((c >> 8) & 255) / 255.0f;
            cut[2] = (c & 255) / 255.0f;
            src = cut;
         } else if (filling == 0) {
            src = p->colour;
         } else {
            src = p->vcolour[k < nv ? k : nv - 1];
         }
         vertcol[k][0] = src[0];
         vertcol[k][1] = src[1];
         vertcol[k][2] = src[2];
      }
   }

   // Facing from the first three vertices in camera space, before projection.
   const V3D_f *c0 = list[0], *c1 = list[1], *c2 = list[2];
   float nx, ny, nz;
   cross_product_f(c1->x - c0->x, c1->y - c0->y, c1->z - c0->z,
                   c1->x - c2->x, c1->y - c2->y, c1->z - c2->z, &nx, &ny, &nz);
   normalize_vector_f(&nx, &ny, &nz);
   float facing = -nz;   // NaN for a degenerate polygon, which then is not drawn

   float sumx = 0.0f, sumy = 0.0f;
   for (int k = 0; k < n; k++) {
      V3D_f *v = list[k];
      v->x = vp->ox - vp->sx * (v->x / v->z);
      v->y = vp->oy + vp->sy * (v->y / v->z);
      sumx += v->x;
      sumy += v->y;
      // Usually covered by the polygon itself.
      if (vp->windowed)
         putpixel(bmp_target, (int)v->x, (int)v->y,
                  makecol(ColourByte(vertcol[k][0]), ColourByte(vertcol[k][1]), ColourByte(vertcol[k][2])));
   }
   centre[0] = sumx / n;
   centre[1] = sumy / n;

   if (!(facing > 0.0f))
      return 0;
   float light = 0.3f + 0.7f * facing;
   if (light > 1.0f)
      light = 1.0f;

   BITMAP *texture = tim[0];   // not read by the colour fillers
   if (filling == 0) {
      list[0]->c = makecol(ColourByte(p->colour[0] * light), ColourByte(p->colour[1] * light), ColourByte(p->colour[2] * light));
   } else if (filling == 1) {
      for (int k = 0; k < n; k++)
         list[k]->c = makecol(ColourByte(vertcol[k][0] * light), ColourByte(vertcol[k][1] * light),
                              ColourByte(vertcol[k][2] * light));
   } else {
      // Textures are not lit. A page number outside 0..15 from a file keeps
      // its low four bits (-1 is page 15, 17 is page 1) instead of reaching
      // past the 16 pages.
      texture = tim[p->texture & (NUMTEXPAGES - 1)];
   }
   zb::zb_polygon3d_f(zb::zbuffer, bmp_target, drawtype[filling], texture, n, list);
   return 1;
}

/* DrawPerspView: one frame of the view, windowed into bmp3D or full screen
   into buffer, copied to the screen after the retrace. */
void DrawPerspView(void)
{
   if (!storageready)
      SetUpStorage();

   Viewport vp;
   vp.windowed = (fullscreen == 0.0f);
   int w = vp.windowed ? 200 : 800, h = vp.windowed ? 200 : 600;
   bmp_target = vp.windowed ? bmp3D : buffer;
   set_projection_viewport(0, 0, w, h);
   vp.sx = w / 2.0f;
   vp.sy = h / 2.0f;
   vp.ox = w / 2.0f;
   vp.oy = h / 2.0f;
   clear_bitmap(bmp_target);
   // All of it, in the windowed view too: cheaper than tracking what was used.
   clear_bitmap(zb::zbuffer);

   SetUpMatrices(vp.windowed ? 0.75f : 0.97f);

   // Each vertex once, however many polygons share it.
   numcamverts = mymodel.numverts < MAXVERTS ? mymodel.numverts : MAXVERTS;
   for (int i = 0; i < numcamverts; i++) {
      const Vertex *v = &mymodel.vert[i];
      apply_matrix_f(&mffinal, v->x, v->y, v->z, &camvert[i].x, &camvert[i].y, &camvert[i].z);
   }

   int numpolys = mymodel.numpolys < MAXPOLYS ? mymodel.numpolys : MAXPOLYS;
   int drawn = 0;
   for (int i = 0; i < numpolys; i++) {
      if (!DrawPoly(i, &vp))
         continue;
      drawn++;
      if (key[KEY_V])
         fprintf(stderr, "Polys drawn: %d \n", drawn);
   }

   if (vp.windowed) {
      // Every centre, back faces included, so the user sees what a right click can pick.
      for (int i = 0; i < numpolys; i++)
         if (!isnan(polycentroid[i][0]))
            putpixel(bmp3D, (int)polycentroid[i][0], (int)polycentroid[i][1], 0xFFFF);
   } else {
      textout_ex(buffer, font, "Press 'S' to save bitmap, 'Esc' to exit.", 2, 588, 0xFFE0, -1);
   }

   ui.vsync();
   scare_mouse();
   if (vp.windowed)
      blit(bmp3D, screen, 0, 0, 600, 400, 200, 200);
   else
      blit(buffer, screen, 0, 0, 0, 0, 800, 600);
   unscare_mouse();
}

/* ResetCamera: no turn, and a camera distance of five times the largest
   coordinate of the model (signed, from 0: a model wholly below zero gets 0). */
void ResetCamera(void)
{
   mycamera.pos[1] = 0.1f;
   myinst.rotx = myinst.roty = myinst.rotz = 0.0f;
   float m = 0.0f;
   int numverts = mymodel.numverts < MAXVERTS ? mymodel.numverts : MAXVERTS;
   for (int i = 0; i < numverts; i++) {
      const Vertex *v = &mymodel.vert[i];
      if (v->x > m) m = v->x;
      if (v->y > m) m = v->y;
      if (v->z > m) m = v->z;
   }
   perspzoom = 5.0f * m;
   mycamera.pos[2] = -5.0f * m;
}

/* SavePreview: the whole screen as "prev%d.pcx" in the working directory, the
   number from the calendar time, so saves a thousand seconds apart reuse it.
   Returns 0 when saved, else non-zero; either way the screen says so. */
static int SavePreview(void)
{
   scare_mouse();
   textout_ex(screen, font, "Saving preview bitmap...", 280, 0, 0xFFE0, -1);
   char name[32];
   snprintf(name, sizeof(name), "prev%d.pcx", (int)((unsigned)time(NULL) % 1000));
   PALETTE pal;
   get_palette(pal);
   int failed = 1;
   BITMAP *whole = create_sub_bitmap(screen, 0, 0, screen->w, screen->h);
   if (whole) {
      failed = save_bitmap(name, whole, pal) != 0;
      destroy_bitmap(whole);
   }
   if (failed) {
      textout_ex(screen, font, "ERROR! Unable to save bitmap!", 280, 16, 0xF800, -1);
   } else {
      char msg[64];
      snprintf(msg, sizeof(msg), "Preview bitmap saved as %s", name);
      textout_ex(screen, font, msg, 280, 16, 0xFFFF, -1);
   }
   ui.rest(1000);
   unscare_mouse();
   return failed;
}

/* FullScreenPass: one pass of the full-screen view once input has arrived:
   S saves a preview, Esc or F ask to leave, Page Down / Page Up move the
   camera, and a drag (the left button held since the previous pass) turns the
   model by the mouse movement (dx, dy); then a new frame. Returns 0 when the
   user leaves, else 1. */
int FullScreenPass(int drag, int dx, int dy)
{
   int stay = 1;
   if (key[KEY_S])
      SavePreview();
   if (key[KEY_ESC] || key[KEY_F]) {
      ui.rest(200);
      stay = 0;
   }
   if (key[KEY_PGDN])
      perspzoom *= 1.05f;
   if (key[KEY_PGUP])
      perspzoom *= 0.95f;
   if (drag) {
      myinst.roty += dx / 10.0f;
      myinst.rotx += dy / 10.0f;
   }
   DrawPerspView();
   return stay;
}

/* FullScreen: the view at 800 x 600 until the user leaves it, then the whole
   editor screen again. */
void FullScreen(void)
{
   fullscreen = -1.0f;
   DrawPerspView();
   int leftbefore = 0;   // left button down at the end of the previous pass
   int stay = 1;
   while (stay) {
      clear_keybuf();
      int waited = 0;
      while (!mouse_b && !keypressed()) {
         waited = 1;
         ui.rest(5);
      }
      // Read every pass, so a new drag starts from no movement.
      int dx, dy;
      get_mouse_mickeys(&dx, &dy);
      stay = FullScreenPass(leftbefore && !waited, dx, dy);
      leftbefore = mouse_b & 1;
   }
   fullscreen = 0.0f;
   scare_mouse();
   DrawBackGround();
   // The background draws every button normal; show the choices still in force.
   DrawChosenButtons();
   RefreshViews();
   DrawRGB();
   DrawPolyProps();
   unscare_mouse();
}
