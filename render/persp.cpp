// The lit, z-buffered perspective view, windowed and full screen.
#include <math.h>
#include <string.h>
#include <stdio.h>
#include "render.h"
#include "console.h"
#include "zbpoly3d.h"
#include "../textures/textures.h"

Camera mycamera = {{0.1f, 0.1f, -15.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}};
Instance myinst = {0.0f, 0.0f, 0.0f};
float perspzoom = 15.0f;
float fullscreen = 0.0f;
int consoleview = 0;
ConsoleSettings consolesettings;
const unsigned short *(*consolevram)(void) = NULL;
MATRIX_f mfcamera, mfxform, mffinal;
float polycentroid[MAXPOLYS][2];
BITMAP *bmp_target = NULL;

#define POLYPICK2 100.0f   // PolyNear: squared distance in window pixels below this, 10 pixels
#define NEARZ 0.5f     // camera-space z of the near clipping plane
#define FARZ 300.0f    // and of the far one, at least: the views fit a large model rather than shrink it
static float farz = FARZ;   // the far plane of the frame: three camera distances, so a whole model stays in front of it

// Each of the clipper's six planes can add at most half as many vertices
// again as it is given (one per run of vertices it cuts off), and a polygon
// read from a file need not be convex: six corners can become 6 x 1.5^6, 69.
// A convex polygon never needs more than 12.
#define MAXCLIPVERTS 70

// Per-frame working storage: fixed, so a frame allocates nothing.
static V3D_f camvert[MAXVERTS];                // every model vertex in camera space
static float projx[MAXVERTS], projy[MAXVERTS]; // and projected, when inside the view volume
static unsigned char vinside[MAXVERTS];        // 1 when strictly inside it, so unclipped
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

PerspFill perspfill = zb::zb_polygon3d_ex_f;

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
   return v->z > NEARZ && v->z < farz && v->x > -v->z && v->x < v->z && v->y > -v->z && v->y < v->z;
}

static inline int Finite(const V3D_f *v)
{
   return isfinite(v->x) && isfinite(v->y) && isfinite(v->z);
}

/* Dot: one pixel of the r, g, b float colour c at the truncated position, as
   the library's putpixel would set it, written straight into a 16-bit
   memory bitmap: the dots of every corner and centre are a good part of a
   frame otherwise. Outside the clip rectangle (and NaN) nothing. */
static inline void Dot(BITMAP *b, float x, float y, int colour)
{
   if (!(x >= b->cl && x < b->cr && y >= b->ct && y < b->cb))
      return;
   if (bitmap_color_depth(b) == 16 && is_memory_bitmap(b))
      ((unsigned short *)b->line[(int)y])[(int)x] = (unsigned short)colour;
   else
      putpixel(b, (int)x, (int)y, colour);
}

static inline int DotColour(BITMAP *b, const float *c)
{
   int r = ColourByte(c[0]), g = ColourByte(c[1]), bl = ColourByte(c[2]);
   return bitmap_color_depth(b) == 16 ? makecol16(r, g, bl) : makecol(r, g, bl);
}

/* ViewMatrices: the camera at distance perspzoom looking along +Z at the
   origin, the model turned by myinst, and their product. aspect is the
   viewport's width / height, so that a square draws square: the library's
   camera matrix scales y by it against x. */
void ViewMatrices(float aspect, MATRIX_f *camera, MATRIX_f *xform, MATRIX_f *final)
{
   get_camera_matrix_f(camera, mycamera.pos[0], mycamera.pos[1], -perspzoom,
                       mycamera.front[0], mycamera.front[1], mycamera.front[2],
                       mycamera.up[0], mycamera.up[1], mycamera.up[2], 40.0f, aspect);
   get_transformation_matrix_f(xform, 1.0f, myinst.rotx, myinst.roty, myinst.rotz, 0.0f, 0.0f, 0.0f);
   matrix_mul_f(xform, camera, final);
}

static void SetUpMatrices(float aspect)
{
   mycamera.pos[2] = -perspzoom;
   farz = fmaxf(FARZ, 3.0f * perspzoom);
   ViewMatrices(aspect, &mfcamera, &mfxform, &mffinal);
}

// Projection of the frame: screen = (ox - sx x / z, oy + sy y / z).
struct Viewport {
   float sx, sy, ox, oy;
   int windowed;
   // How much the camera matrix stretched each camera axis (field of view
   // and aspect): dividing by it gives the camera's own rigid frame, where a
   // polygon's angle to the view is its real one.
   float axisscale[3];
};

/* AxisScales: the stretch of each camera axis, read off the combined
   matrix: the model turn and the camera's own turn keep lengths, so row i
   of the 3 x 3 part has the length of axis i's scaling. */
static void AxisScales(const MATRIX_f *m, float *scale)
{
   for (int i = 0; i < 3; i++) {
      float len = sqrtf(m->v[i][0] * m->v[i][0] + m->v[i][1] * m->v[i][1] + m->v[i][2] * m->v[i][2]);
      scale[i] = len > 0.0f ? len : 1.0f;
   }
}

/* Facing: how squarely the clipped polygon faces the eye, in the camera's
   rigid frame: the z of its unit normal towards the eye, 1 face-on, 0
   edge-on, below 0 turned away; NaN when it has no area. The normal is
   Newell's over every corner, so three corners in a row (as clipping can
   leave them) do not lose the direction. */
static float Facing(V3D_f *const *list, int n, const float *scale)
{
   float nx = 0.0f, ny = 0.0f, nz = 0.0f;
   for (int k = 0; k < n; k++) {
      const V3D_f *a = list[k], *b = list[k + 1 < n ? k + 1 : 0];
      float ax = a->x / scale[0], ay = a->y / scale[1], az = a->z / scale[2];
      float bx = b->x / scale[0], by = b->y / scale[1], bz = b->z / scale[2];
      nx += (ay - by) * (az + bz);
      ny += (az - bz) * (ax + bx);
      nz += (ax - bx) * (ay + by);
   }
   return nz / sqrtf(nx * nx + ny * ny + nz * nz);
}

/* ScreenArea: twice the signed area of the projected polygon; below 0 when
   its corners run the way of a polygon that faces the eye. */
static float ScreenArea(V3D_f *const *list, int n)
{
   float a = 0.0f;
   for (int k = 0; k < n; k++) {
      const V3D_f *p = list[k], *q = list[k + 1 < n ? k + 1 : 0];
      a += p->x * q->y - q->x * p->y;
   }
   return a;
}

/* Fill: lights the projected polygon list[0 .. n - 1] by its facing and fills
   it; vertcol holds each vertex's unlit colour. Returns 1 (drawn). */
static int Fill(Poly *p, int filling, float facing, V3D_f **list, int n)
{
   // An unlit polygon is drawn in its own colours, as the console draws it
   // with the light calculation off.
   float light = p->unlit ? 1.0f : 0.3f + 0.7f * (facing > 0.0f ? facing : 0.0f);
   if (light > 1.0f)
      light = 1.0f;

   BITMAP *texture = tim[0];   // not read by the colour fillers
   const unsigned char *mask = NULL;
   // A page number outside 0..15 from a file keeps its low four bits (-1 is
   // page 15, 17 is page 1) instead of reaching past the 16 pages.
   int page = p->texture & (NUMTEXPAGES - 1);
   if (filling == 0) {
      list[0]->c = makecol(ColourByte(p->colour[0] * light), ColourByte(p->colour[1] * light), ColourByte(p->colour[2] * light));
   } else if (filling == 1) {
      for (int k = 0; k < n; k++)
         list[k]->c = makecol(ColourByte(vertcol[k][0] * light), ColourByte(vertcol[k][1] * light),
                              ColourByte(vertcol[k][2] * light));
   } else {
      // Textures are not lit. Their texels follow the console's rules: the
      // mask says which are its transparent 0x0000 and which blend. Each
      // polygon through its own CLUT row, or the console page its words name.
      PolyTexture(p, &texture, &mask);
   }
   // A semi-transparent polygon blends at its rate: a textured one at the
   // rate of its page word, any other at its page's, the console's drawing
   // mode being unknown to the file.
   int blend = zb::ZB_OPAQUE;
   if (p->semitrans)
      blend = filling == 2 ? (PolyTSB(p) >> 5) & 3 : psxtex[page].abr & 3;
   perspfill(zb::zbuffer, bmp_target, drawtype[filling], texture, mask, blend, n, list);
   return 1;
}

/* DrawInside: a polygon whose corners all lie inside the view volume needs
   no clipping: its corners' projections were made once a frame, so its
   winding, centre and dots come from them, and a back face costs no more.
   Same result as through the clipper, which passes such a polygon as it is. */
static int DrawInside(Poly *p, float *centre, int filling, const Viewport *vp)
{
   int n = p->numverts;
   float sumx = 0.0f, sumy = 0.0f, area = 0.0f;
   for (int k = 0; k < n; k++) {
      int a = p->vidx[k], b = p->vidx[k + 1 < n ? k + 1 : 0];
      sumx += projx[a];
      sumy += projy[a];
      area += projx[a] * projy[b] - projx[b] * projy[a];
      const float *src = (filling == 0) ? p->colour : p->vcolour[k];
      vertcol[k][0] = src[0];
      vertcol[k][1] = src[1];
      vertcol[k][2] = src[2];
      // Usually covered by the polygon itself.
      if (vp->windowed)
         Dot(bmp_target, projx[a], projy[a], DotColour(bmp_target, vertcol[k]));
   }
   centre[0] = sumx / n;
   centre[1] = sumy / n;
   int back = !(area < 0.0f);
   if (back && !p->twosided)
      return 0;

   const V3D_f *cam[MAXPOLYVERTS];
   for (int k = 0; k < n; k++) {
      int vi = p->vidx[k];
      cam[k] = &camvert[vi];
      V3D_f *c = &corner[k];
      c->x = projx[vi];
      c->y = projy[vi];
      c->z = camvert[vi].z;
      if (filling == 2) {
         c->u = p->texvert[k][0];
         c->v = p->texvert[k][1];
      }
   }
   float facing = Facing((V3D_f *const *)cam, n, vp->axisscale);
   return Fill(p, filling, back ? -facing : facing, cornerptr, n);
}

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
      inside &= vinside[vi];
   }
   if (inside)
      return DrawInside(p, centre, filling, vp);

   for (int j = 0; j < nv; j++) {
      int vi = p->vidx[j];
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
   }

   V3D_f **list;
   int n;
   {
      n = clip3d_f(cliptype[filling], NEARZ, farz, nv, (const V3D_f **)cornerptr, clipoutptr, cliptmpptr, clipflags);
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

   // Facing before projection, while the corners are in camera space.
   float facing = Facing(list, n, vp->axisscale);

   float sumx = 0.0f, sumy = 0.0f;
   for (int k = 0; k < n; k++) {
      V3D_f *v = list[k];
      v->x = vp->ox - vp->sx * (v->x / v->z);
      v->y = vp->oy + vp->sy * (v->y / v->z);
      sumx += v->x;
      sumy += v->y;
      // Usually covered by the polygon itself.
      if (vp->windowed)
         Dot(bmp_target, v->x, v->y, DotColour(bmp_target, vertcol[k]));
   }
   centre[0] = sumx / n;
   centre[1] = sumy / n;

   // Back faces go by the winding on the screen, as the console culls them:
   // a polygon off the view's axis can face the eye while its normal is
   // square to the axis, and must still be drawn.
   // A two-sided polygon is drawn from behind too, lit by its reversed normal.
   int back = !(ScreenArea(list, n) < 0.0f);
   if (back && !p->twosided)
      return 0;
   return Fill(p, filling, back ? -facing : facing, list, n);
}

/* DrawPerspFrame: one frame of the view filling target, with the corner and
   centre dots of the window when windowed is non-zero. Returns 0, or -1
   (nothing drawn) when the depth buffer is smaller than target. */
int DrawPerspFrame(BITMAP *target, int windowed)
{
   if (!storageready)
      SetUpStorage();

   Viewport vp;
   vp.windowed = windowed;
   int w = target->w, h = target->h;
   if (w > zb::zbuffer->w || h > zb::zbuffer->h)
      return -1;
   bmp_target = target;
   set_projection_viewport(0, 0, w, h);
   vp.sx = w / 2.0f;
   vp.sy = h / 2.0f;
   vp.ox = w / 2.0f;
   vp.oy = h / 2.0f;
   clear_bitmap(bmp_target);
   // Only what the frame draws on: a windowed frame uses a fifteenth of it.
   for (int y = 0; y < h && y < zb::zbuffer->h; y++)
      memset(zb::zbuffer->line[y], 0, sizeof(float) * (w < zb::zbuffer->w ? w : zb::zbuffer->w));

   SetUpMatrices((float)w / h);
   AxisScales(&mffinal, vp.axisscale);

   // Each vertex once, however many polygons share it.
   numcamverts = VertsInUse();
   for (int i = 0; i < numcamverts; i++) {
      const Vertex *v = &mymodel.vert[i];
      V3D_f *c = &camvert[i];
      apply_matrix_f(&mffinal, v->x, v->y, v->z, &c->x, &c->y, &c->z);
      vinside[i] = Inside(c);
      if (vinside[i]) {
         projx[i] = vp.ox - vp.sx * (c->x / c->z);
         projy[i] = vp.oy + vp.sy * (c->y / c->z);
      }
   }

   int numpolys = PolysInUse();
   int drawn = 0;
   // Opaque polygons first, then the semi-transparent ones over them: those
   // blend with what lies behind and store no depth, as the console draws
   // them after the rest.
   for (int pass = 0; pass < 2; pass++)
      for (int i = 0; i < numpolys; i++) {
         if ((mymodel.poly[i].semitrans != 0) != (pass == 1) || !DrawPoly(i, &vp))
            continue;
         drawn++;
         if (key[KEY_V])
            fprintf(stderr, "Polys drawn: %d \n", drawn);
      }

   if (vp.windowed) {
      // Every centre, back faces included, so the user sees what a right click can pick.
      for (int i = 0; i < numpolys; i++)
         Dot(target, polycentroid[i][0], polycentroid[i][1], 0xFFFF);
   }
   return 0;
}

/* PolyNear: the polygon whose centre in the last frame of the window lies
   nearest to (x, y), within 10 pixels; ties keep the lower index, and a
   polygon with no centre (NaN: clipped away) is never found. -1 for none. */
int PolyNear(float x, float y)
{
   int best = -1;
   float bestd = POLYPICK2;
   int np = PolysInUse();
   for (int i = 0; i < np; i++) {
      float dx = x - polycentroid[i][0], dy = y - polycentroid[i][1];
      float d = dx * dx + dy * dy;
      if (d < bestd) {
         best = i;
         bestd = d;
      }
   }
   return best;
}

/* DrawConsoleFrame: the console view's frame into target; when it cannot
   be drawn, black with the reason, and no polygon to pick. */
static void DrawConsoleFrame(BITMAP *target)
{
   const unsigned short *vram = consolevram ? consolevram() : NULL;
   if (DrawConsoleView(&consolesettings, vram, target) >= 0) {
      // A large model at its fitted camera lies past the ordering table and shows
      // nothing at all: say why, or the view looks broken.
      const ConsoleStats *st = &consolestats;
      if (st->drawn == 0 && st->farther + st->nearer > 0) {
         int far = st->farther >= st->nearer;
         textout_ex(target, font, far ? "Too far for the console:" : "Too near for the console:", 2, 2, 0xFFE0, -1);
         textout_ex(target, font, far ? "come nearer (Page Up)" : "go farther (Page Down)", 2, 12, 0xFFE0, -1);
      }
      return;
   }
   clear_bitmap(target);
   for (int i = 0; i < MAXPOLYS; i++)
      polycentroid[i][0] = polycentroid[i][1] = NAN;
   const char *why = vram ? ConsoleSettingsFault(&consolesettings) : "no VRAM";
   textout_ex(target, font, "No console view:", 2, 2, 0xF800, -1);
   textout_ex(target, font, why ? why : "", 2, 12, 0xF800, -1);
}

/* DrawPerspView: one frame of the view, the editor's own or the console's,
   windowed into bmp3D or full screen into buffer, copied to the screen; the
   loop that asked for it shows it after its retrace wait. */
void DrawPerspView(void)
{
   int windowed = fullscreen == 0.0f;
   BITMAP *target = windowed ? bmp3D : buffer;
   if (consoleview)
      DrawConsoleFrame(target);
   else
      DrawPerspFrame(target, windowed);

   scare_mouse();
   if (windowed) {
      blit(bmp3D, screen, 0, 0, 600, 400, 200, 200);
   } else {
      blit(buffer, screen, 0, 0, 0, 0, 800, 600);
      // On the screen only: buffer keeps the frame alone for the preview picture.
      textout_ex(screen, font,
                 consoleview ? "Console view: 'P' the editor's view, 'S' save the picture, 'Esc' exit."
                             : "Press 'S' to save bitmap, 'Esc' to exit.",
                 2, 588, 0xFFE0, -1);
   }
   unscare_mouse();
}

/* ResetCamera: no turn, and a camera distance of five times the largest
   coordinate of the model (signed, from 0: a model wholly below zero gets 0). */
void ResetCamera(void)
{
   mycamera.pos[1] = 0.1f;
   myinst.rotx = myinst.roty = myinst.rotz = 0.0f;
   float m = 0.0f;
   int numverts = VertsInUse();
   for (int i = 0; i < numverts; i++) {
      const Vertex *v = &mymodel.vert[i];
      if (v->x > m) m = v->x;
      if (v->y > m) m = v->y;
      if (v->z > m) m = v->z;
   }
   perspzoom = 5.0f * m;
   mycamera.pos[2] = -5.0f * m;
}
