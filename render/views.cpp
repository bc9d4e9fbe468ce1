// The orthographic edit windows, the texture page view, the frames and the zoom buttons.
#include <math.h>
#include <stdio.h>
#include "render.h"
#include "../textures/textures.h"
#include "vrammap.h"

EditWindow edwin[3];
BITMAP *buffer;
BITMAP *bmpRGB;
BITMAP *bmp3D;
BITMAP *bmpStatus;
BITMAP *cursorsprite = NULL;
int texvertnote = -1;

// Scaled coordinates are kept within this many pixels of the buffer origin
// before they become integers: far beyond anything a window shows, small
// enough that the library's drawing arithmetic cannot overflow, and a
// float-to-int conversion of a huge or NaN value never happens.
#define FARPIXELS 16384.0f

/* ToPixel: f truncated toward zero, with far (and NaN) values held at the
   edge of the safe range, where they are still off every window. */
static int ToPixel(float f)
{
   if (!(f > -FARPIXELS))
      return (int)-FARPIXELS;
   if (f > FARPIXELS)
      return (int)FARPIXELS;
   return (int)f;
}

/* SafeLine: the library's line from (x1, y1) to (x2, y2), end points
   truncated toward zero. A line with an end point out of the safe range is
   cut to that range first, along its own direction, so the part a window
   shows is where it would be and the library never walks millions of
   off-screen pixels. Lines with a NaN end are not drawn. */
static void SafeLine(BITMAP *bmp, float x1, float y1, float x2, float y2, int colour)
{
   if (!isfinite(x1) || !isfinite(y1) || !isfinite(x2) || !isfinite(y2))
      return;
   const float lim = FARPIXELS;
   if (fabsf(x1) > lim || fabsf(y1) > lim || fabsf(x2) > lim || fabsf(y2) > lim) {
      // Liang-Barsky against the square of side 2 lim.
      double dx = (double)x2 - x1, dy = (double)y2 - y1;
      double t0 = 0.0, t1 = 1.0;
      double p[4] = {-dx, dx, -dy, dy};
      double q[4] = {x1 + lim, lim - x1, y1 + lim, lim - y1};
      for (int i = 0; i < 4; i++) {
         if (p[i] == 0.0) {
            if (q[i] < 0.0)
               return;
            continue;
         }
         double t = q[i] / p[i];
         if (p[i] < 0.0) {
            if (t > t1)
               return;
            if (t > t0)
               t0 = t;
         } else {
            if (t < t0)
               return;
            if (t < t1)
               t1 = t;
         }
      }
      float nx1 = (float)(x1 + t0 * dx), ny1 = (float)(y1 + t0 * dy);
      float nx2 = (float)(x1 + t1 * dx), ny2 = (float)(y1 + t1 * dy);
      x1 = nx1;
      y1 = ny1;
      x2 = nx2;
      y2 = ny2;
   }
   line(bmp, ToPixel(x1), ToPixel(y1), ToPixel(x2), ToPixel(y2), colour);
}

// The window's horizontal and vertical model coordinates of a point.
static void ViewAxes(int view, float x, float y, float z, float *h, float *v)
{
   switch (view) {
   case 1: *h = x; *v = z; break;
   case 2: *h = x; *v = y; break;
   default: *h = z; *v = y; break;
   }
}

/* Scaled: a model distance in window pixels, as d x zoom x 10 in that order:
   taking 10 x zoom first rounds a pixel differently at some zooms. */
static float Scaled(float d, const EditWindow *w)
{
   return d * w->zoom * 10;
}

/* DrawGrid: one dot per integer model position from -20 to 20 on both axes,
   whatever the zoom, and a ring round the model origin. */
static void DrawGrid(const EditWindow *w)
{
   for (int i = -20; i <= 20; i++)
      for (int j = -20; j <= 20; j++)
         putpixel(buffer, 200 + ToPixel(Scaled(i - w->offx, w)), 200 - ToPixel(Scaled(j - w->offy, w)), gridcol);
   circle(buffer, 200 + ToPixel(Scaled(-w->offx, w)), 200 - ToPixel(Scaled(-w->offy, w)), 3, gridcol);
}

/* DrawProjection: polygon outlines, vertex rings, selection frames and the
   3D cursor of a projected view into buffer. */
static void DrawProjection(const EditWindow *w)
{
   int numverts = VertsInUse();
   int numpolys = PolysInUse();

   for (int i = 0; i < numpolys; i++) {
      const Poly *p = &mymodel.poly[i];
      int n = CornersOf(p);
      float px[MAXPOLYVERTS], py[MAXPOLYVERTS];
      int k;
      for (k = 0; k < n; k++) {
         int vi = p->vidx[k];
         if (vi < 0 || vi >= MAXVERTS)
            break;
         const Vertex *v = &mymodel.vert[vi];
         float h, vv;
         ViewAxes(w->view, v->x, v->y, v->z, &h, &vv);
         px[k] = Scaled(h - w->offx, w) + 200;
         py[k] = 200 - Scaled(vv - w->offy, w);
      }
      if (k < n || n < 1)
         continue;   // a corner that names no vertex slot: nothing sensible to draw
      for (k = 0; k + 1 < n; k++)
         SafeLine(buffer, px[k], py[k], px[k + 1], py[k + 1], 0xFFFF);
      SafeLine(buffer, px[n - 1], py[n - 1], px[0], py[0], 0xFFFF);
   }

   for (int i = 0; i < numverts; i++) {
      const Vertex *v = &mymodel.vert[i];
      float h, vv;
      ViewAxes(w->view, v->x, v->y, v->z, &h, &vv);
      int x = ToPixel(Scaled(h - w->offx, w)), y = -ToPixel(Scaled(vv - w->offy, w));
      rect(buffer, x + 199, y + 199, x + 201, y + 201,
           makecol(ColourByte(v->r), ColourByte(v->g), ColourByte(v->b)));
   }

   int orange = makecol(255, 64, 0);
   int nsel = numselected > MAXVERTS ? MAXVERTS : numselected;
   for (int i = 0; i < nsel; i++) {
      if (selected[i] < 0 || selected[i] >= MAXVERTS)
         continue;
      const Vertex *v = &mymodel.vert[selected[i]];
      float h, vv;
      ViewAxes(w->view, v->x, v->y, v->z, &h, &vv);
      int x = ToPixel(Scaled(h - w->offx, w)), y = ToPixel(Scaled(vv - w->offy, w));
      rect(buffer, x + 198, 198 - y, x + 202, 202 - y, orange);
   }

   // The cursor ignores the offsets, which never leave 0.
   if (cursorsprite) {
      float ch, cv;
      ViewAxes(w->view, cursor[0], cursor[1], cursor[2], &ch, &cv);
      draw_sprite(buffer, cursorsprite, ToPixel(Scaled(ch, w)) + 192, 192 - ToPixel(Scaled(cv, w)));
   }
}

// The colour mode line of the page information.
static const char *ModeText(int mode, char *buf, int size)
{
   switch (mode) {
   case 2: return "(16-bit)";
   case 0:
   case 8: return "(4-bit)";
   case 9: return "(8-bit)";
   }
   // Only the dialog's values are meant to reach a page; say plainly what is there.
   snprintf(buf, size, "(mode %d?)", mode);
   return buf;
}

/* DrawTexturePage: the current page, the selected polygon's texture outline
   when it lies on that page (a textured one's page drawn as it is drawn,
   through its own CLUT row or as the console page its words name), the
   thumbnail strip with page numbers and the page information. */
static void DrawTexturePage(void)
{
   int page = (currtex >= 0 && currtex < NUMTEXPAGES) ? currtex : 0;
   const Poly *onpage = NULL;
   if (polyselected >= 0 && polyselected < MAXPOLYS && (mymodel.poly[polyselected].texture & (NUMTEXPAGES - 1)) == page)
      onpage = &mymodel.poly[polyselected];
   BITMAP *shown = tim[page];
   if (onpage && onpage->filling == 2) {
      const unsigned char *mask;
      PolyTexture(onpage, &shown, &mask);
   }
   if (shown)
      blit(shown, buffer, 0, 0, 0, 0, 256, 256);

   if (onpage) {
      const Poly *p = onpage;
      int n = CornersOf(p);
      if (n >= 1) {
         // Each side a shade darker, so the winding shows.
         int k;
         for (k = 1; k < n; k++) {
            int g = 240 - 20 * k;
            SafeLine(buffer, p->texvert[k - 1][0], p->texvert[k - 1][1], p->texvert[k][0], p->texvert[k][1],
                     makecol(g, g, g));
         }
         int g = 240 - 20 * n;
         SafeLine(buffer, p->texvert[n - 1][0], p->texvert[n - 1][1], p->texvert[0][0], p->texvert[0][1],
                  makecol(g, g, g));
         // XOR, so a corner stays visible over any texel.
         drawing_mode(DRAW_MODE_XOR, NULL, 0, 0);
         for (k = 0; k < n; k++)
            circle(buffer, ToPixel(p->texvert[k][0]), ToPixel(p->texvert[k][1]), 2, 0xFFFF);
         solid_mode();
      }
   }

   // What a drag of a texture corner wrote on the screen, or the redraw would cover it.
   if (texvertnote >= 0) {
      textprintf_ex(buffer, font, 6, 262, 0xFFFF, -1, "Texvert: %d  ", texvertnote);
      texvertnote = -1;
   }

   if (tim_map)
      blit(tim_map, buffer, 0, 0, 0, 320, 384, 24);
   for (int k = 0; k < NUMTEXPAGES; k++)
      textprintf_ex(buffer, font, 4 + 24 * k, 310, k == currtex ? 0xFFFF : 0x630C, -1, "%d", k);

   const TexturePage *t = &psxtex[page];
   const PageSource *s = &pagesource[page];
   // A BMP or PCX has no VRAM size of its own: it takes what its pixels
   // need in the page's mode, as its TIM would, and says what it was.
   int w = s->kind ? PictureUnits(s->w, t->mode) : t->imagew, h = s->kind ? s->h : t->imageh;
   textprintf_ex(buffer, font, 280, 128, 0x630C, -1, "tex page: %d", currtex);
   textprintf_ex(buffer, font, 280, 144, 0x630C, -1, " image x: %d", t->vramx);
   textprintf_ex(buffer, font, 280, 160, 0x630C, -1, " image y: %d", t->vramy);
   textprintf_ex(buffer, font, 280, 176, 0x630C, -1, " image w: %d", w);
   textprintf_ex(buffer, font, 280, 192, 0x630C, -1, " image h: %d", h);
   if (s->kind)
      textprintf_ex(buffer, font, 280, 256, 0x630C, -1, " %d-bit %s", s->bits, s->kind);
   char modebuf[24];
   textout_ex(buffer, font, ModeText(t->mode, modebuf, sizeof(modebuf)), 300, 240, 0x630C, -1);
   // A 16-bit page has no colour table.
   if (t->mode != 2) {
      textprintf_ex(buffer, font, 280, 208, 0x630C, -1, "  clut x: %d", t->clutx);
      textprintf_ex(buffer, font, 280, 224, 0x630C, -1, "  clut y: %d", t->cluty);
   }
}

// What the counts line shows now, so that a change which redraws no edit
// window (a polygon's colour, say) can still bring it up to date.
static int shownverts = -1, shownpolys = -1, shownmark = -1;

/* ComposeCounts: the counts line into bmpStatus, with " *" after it while
   the model has changes that are not saved. */
static void ComposeCounts(void)
{
   shownverts = mymodel.numverts;
   shownpolys = mymodel.numpolys;
   shownmark = ModelModified() != 0;
   clear_bitmap(bmpStatus);
   textprintf_ex(bmpStatus, font, 2, 0, 0xFFE0, -1, "%d Vertices and %d Polygons%s", shownverts, shownpolys,
                 shownmark ? " *" : "");
}

void UpdateCounts(void)
{
   if (shownverts == mymodel.numverts && shownpolys == mymodel.numpolys && shownmark == (ModelModified() != 0))
      return;
   ComposeCounts();
   scare_mouse();
   blit(bmpStatus, screen, 0, 0, 0, 572, 600, 16);
   unscare_mouse();
}

/* DrawEditWindow: composes edit window 1 or 2 in buffer and copies it to
   the screen with the cursor read-out and the counts line. Waits for
   nothing: the main loop shows what a pass drew after its one retrace wait. */
void DrawEditWindow(int window)
{
   const EditWindow *w = &edwin[window == 2 ? 2 : 1];
   int destx = (window == 2) ? 402 : 2;

   clear_bitmap(buffer);
   if (w->view >= 1 && w->view <= 3 && grid)
      DrawGrid(w);
   if (w->view >= 1 && w->view <= 3)
      DrawProjection(w);
   else if (w->view == VIEW_TEXTURE)
      DrawTexturePage();
   else if (w->view == VIEW_VRAM)
      DrawVramWindow(buffer, currtex);

   clear_bitmap(bmp3D);
   textprintf_ex(bmp3D, font, 0, 0, 0xFFE0, -1, "X %3.3f", cursor[0]);
   textprintf_ex(bmp3D, font, 0, 8, 0xFFE0, -1, "Y %3.3f", cursor[1]);
   textprintf_ex(bmp3D, font, 0, 16, 0xFFE0, -1, "Z %3.3f", cursor[2]);

   ComposeCounts();

   // Onto the screen in memory: the pass shows it with the rest of its drawing.
   scare_mouse();
   blit(buffer, screen, 0, 0, destx, 2, 396, 383);
   blit(bmp3D, screen, 0, 0, 480, 402, 64, 24);
   blit(bmpStatus, screen, 0, 0, 0, 572, 600, 16);
   unscare_mouse();
}

// The grooved frames of both windows into buffer: light lines first, so the
// dark ones win where they cross.
static void ComposeFrames(void)
{
   int light = makecol(0, 128, 255), dark = makecol(0, 64, 128);
   for (int f = 0; f < 2; f++) {
      int o = 400 * f;
      hline(buffer, o + 0, 0, o + 399, light);
      hline(buffer, o + 1, 398, o + 398, light);
      vline(buffer, o + 0, 0, 399, light);
      vline(buffer, o + 398, 1, 398, light);
   }
   // The two frames differ by a pixel in their dark lines.
   hline(buffer, 1, 1, 397, dark);
   hline(buffer, 1, 399, 399, dark);
   vline(buffer, 1, 1, 397, dark);
   vline(buffer, 399, 0, 399, dark);
   hline(buffer, 401, 1, 798, dark);
   hline(buffer, 401, 399, 799, dark);
   vline(buffer, 401, 1, 398, dark);
   vline(buffer, 799, 0, 399, dark);
}

/* DrawFrames: the frames of both windows over a cleared buffer, the top rows of it copied to the screen. */
void DrawFrames(int rows)
{
   clear_bitmap(buffer);
   ComposeFrames();
   scare_mouse();
   blit(buffer, screen, 0, 0, 0, 0, 800, rows);
   unscare_mouse();
}
