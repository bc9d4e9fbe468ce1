// Polygon editing: building, picking, reversing, deleting and giving properties to polygons.
#include <math.h>
#include <stdio.h>
#include "model.h"
#include "../shell/shell.h"
#include "../shell/ui.h"
#include "../render/render.h"
#include "../textures/textures.h"

#define POLYPICK2 100.0f   // PickPoly: squared distance in view pixels below this, 10 pixels
#define TEXGRAB2  200.0f   // DragTexVert: squared distance in screen pixels below this, about 14 pixels

// The page image of the texture view: a texel (u, v) is grabbed and set at (u + 403, v + 3).
#define TEXPAGEX 403
#define TEXPAGEY 3

Poly *SelectedPoly(void)
{
   if (polyselected < 0 || polyselected >= MAXPOLYS)
      return NULL;
   return &mymodel.poly[polyselected];
}

// The polygon's corner count held to its slots; a file may hold any number.
static int Corners(const Poly *p)
{
   if (p->numverts < 0)
      return 0;
   return p->numverts > MAXPOLYVERTS ? MAXPOLYVERTS : p->numverts;
}

// The polygons in use, held to the array.
static int PolysInUse(void)
{
   if (mymodel.numpolys < 0)
      return 0;
   return mymodel.numpolys > MAXPOLYS ? MAXPOLYS : mymodel.numpolys;
}

/* MissingVert: the place of the first of the first n selection entries that
   names no vertex of the model, or -1. Entries outlive the vertices they
   named ("New", "Del Vx"); a polygon built on one would be saved as a file
   that no reader takes. */
static int MissingVert(int n)
{
   for (int i = 0; i < n; i++)
      if (selected[i] < 0 || selected[i] >= mymodel.numverts)
         return i;
   return -1;
}

/* AddPoly: a polygon from the selected vertices, in selection order, with
   the start-up properties; it becomes the selected polygon. A refusal keeps
   the selection, so the user can mend it (Backspace drops the last vertex). */
void AddPoly(void)
{
   DrawButton(37, -1);
   int refused = 0;
   // Every refusal that applies is shown in turn; the last one stays.
   int i = PolysInUse();
   if (i >= MAXPOLYS) {
      Status("No more polygons allowed. Sorry.");
      refused = 1;
   }
   if (numselected <= 2) {
      Status("You need to select at least 3 vertices to create a polygon!");
      refused = 1;
   } else if (numselected > MAXPOLYVERTS) {
      Status("You can select at most 6 vertices for a polygon!");
      refused = 1;
   } else if (int m = MissingVert(numselected); m != -1) {
      snprintf(mystring, sizeof mystring, "Vertex %d no longer exists. Please select again!", selected[m]);
      Status(mystring);
      refused = 1;
   }
   if (!refused) {
      Poly *p = &mymodel.poly[i];
      p->numverts = (short)numselected;
      for (int k = 0; k < numselected; k++)
         p->vidx[k] = (short)selected[k];
      p->shade = p->gouraud = p->filling = 0;
      PlainPoly(p);
      // Built on an object's vertices, it moves with that object.
      p->object = mymodel.vert[selected[0]].object;
      // All six slots, so the panel's unused corner swatches show no older
      // polygon's colours; no normal yet, so a save gives it one of its own.
      DefaultCorners(p);
      p->texture = (short)currtex;
      p->colour[0] = p->colour[1] = p->colour[2] = 0.5f;
      mymodel.numpolys = (short)(i + 1);
      Status("New polygon added. Set new poly properties.");
      numselected = 0;
      polyselected = i;
      DrawPolyProps();
   }
   ui.rest(100);
   DrawButton(37, 0);
}

/* DeletePoly: the selected polygon, or the last one when none is selected
   (or the selected one is the last); the vertices stay, and no polygon is
   selected afterwards. */
void DeletePoly(void)
{
   DrawButton(39, -1);
   int n = PolysInUse();
   int d = polyselected;
   if (d >= 0 && d < n - 1) {
      // Whole records, normal indices included, so every later polygon keeps its own normal.
      for (int i = d + 1; i < n; i++)
         mymodel.poly[i - 1] = mymodel.poly[i];
      mymodel.numpolys = (short)(n - 1);
      snprintf(mystring, sizeof mystring, "Polygon %d deleted.", d);
      Status(mystring);
   } else if (d >= 0 && d >= n) {
      // A selection left from before "New".
      if (n > 0) {
         mymodel.numpolys = (short)(n - 1);
         snprintf(mystring, sizeof mystring, "Polygon %d deleted.", d);
         Status(mystring);
      }
   } else if (n > 0) {
      mymodel.numpolys = (short)(n - 1);
      Status("Last polygon deleted.");
   }
   polyselected = -1;
   numselected = 0;
   // The panel would otherwise go on showing the polygon that is gone.
   DrawPolyProps();
   ui.rest(100);
   DrawButton(39, 0);
}

/* ReversePoly: the selected polygon takes the first n entries of the vertex
   selection in reverse, and the selection becomes its new order. After a pick
   the selection is the polygon's own corners, so this reverses it. */
void ReversePoly(void)
{
   DrawButton(38, -1);
   Poly *p = SelectedPoly();
   if (p == NULL) {
      Status("Please select a poly to reverse!");
   } else {
      int n = Corners(p);
      // The selection gives the new order only while it covers the polygon:
      // entries past numselected are left over (after "Rev All" they hold the
      // last polygon's corners) and one naming no vertex any more would make
      // a polygon no reader takes. Otherwise the polygon's own corners.
      if (numselected < n || MissingVert(n) != -1) {
         for (int i = 0; i < n; i++)
            selected[i] = p->vidx[i];
      }
      numselected = n;
      for (int i = 0; i < n; i++)
         p->vidx[i] = (short)selected[n - 1 - i];
      for (int i = 0; i < n; i++)
         selected[i] = p->vidx[i];
      Status("Poly has been reversed!");
   }
   DrawButton(38, 0);
}

/* ReverseAllPolys: every polygon's corner order reversed, through the
   selection list, which is left empty (its entries hold the last polygon's
   order from before). */
void ReverseAllPolys(void)
{
   DrawButton(56, -1);
   int np = PolysInUse();
   for (int i = 0; i < np; i++) {
      Poly *p = &mymodel.poly[i];
      int n = Corners(p);
      numselected = n;
      for (int k = 0; k < n; k++)
         selected[k] = p->vidx[k];
      for (int k = 0; k < n; k++)
         p->vidx[k] = (short)selected[n - 1 - k];
   }
   numselected = 0;
   Status("All polys have been reversed!");
   DrawButton(56, 0);
}

// The three stepped properties, by StepPolyProp's which: the field, how many
// values it cycles through, and its button (48, 49, 50).
static const struct {
   short Poly::*field;
   int values;
   int button;
} polyprops[3] = {
   {&Poly::shade, 2, 48},
   {&Poly::gouraud, 2, 49},
   {&Poly::filling, 3, 50},
};

/* StepPolyProp: the selected polygon's shade (0), gouraud (1) or filling (2)
   one step on. The remainder keeps the sign of the dividend, so a value from a
   file below -1 stays negative. */
void StepPolyProp(int which)
{
   if (which < 0 || which > 2)
      return;
   Poly *p = SelectedPoly();
   if (p == NULL) {
      Status("Please select a polygon first!");
      return;
   }
   DrawButton(polyprops[which].button, -1);
   short &v = p->*polyprops[which].field;
   v = (short)((v + 1) % polyprops[which].values);
   DrawPolyProps();
   ui.rest(100);
   DrawButton(polyprops[which].button, 0);
}

// One property of the selected polygon copied to every polygon; nothing without a selection.
static void ToAll(int which)
{
   const Poly *p = SelectedPoly();
   if (p == NULL)
      return;
   short v = p->*polyprops[which].field;
   int np = PolysInUse();
   for (int i = 0; i < np; i++)
      mymodel.poly[i].*polyprops[which].field = v;
}

void ToAllShade(void) { ToAll(0); }
void ToAllGouraud(void) { ToAll(1); }
void ToAllFilling(void) { ToAll(2); }

/* The console's three polygon properties that the panel toggles, by which:
   the field and its button (61, 62, 63; their "To All" buttons are 64, 65, 66). */
static const struct {
   short Poly::*field;
   int button;
} polyflags[3] = {
   {&Poly::semitrans, 61},
   {&Poly::unlit, 62},
   {&Poly::twosided, 63},
};

short *PolyFlag(Poly *p, int which)
{
   if (p == NULL || which < 0 || which > 2)
      return NULL;
   return &(p->*polyflags[which].field);
}

/* TogglePolyFlag: the selected polygon's semi-transparency (0), unlit (1) or
   two-sided (2) property on or off; any value but 0 counts as on. */
void TogglePolyFlag(int which)
{
   if (which < 0 || which > 2)
      return;
   short *v = PolyFlag(SelectedPoly(), which);
   if (v == NULL) {
      Status("Please select a polygon first!");
      return;
   }
   *v = *v ? 0 : 1;
   DrawPolyProps();
}

/* ToAllFlag: that property of the selected polygon given to every polygon;
   nothing without a selection. */
void ToAllFlag(int which)
{
   const short *v = PolyFlag(SelectedPoly(), which);
   if (v == NULL)
      return;
   short on = *v ? 1 : 0;
   int np = PolysInUse();
   for (int i = 0; i < np; i++)
      *PolyFlag(&mymodel.poly[i], which) = on;
   DrawPolyProps();
}

/* ForgetTexWords: the textured polygons on page drop the words a file gave
   them, since the page now stands elsewhere in VRAM (or in another mode): a
   save writes the page's own words for them. */
void ForgetTexWords(int page)
{
   int np = PolysInUse();
   for (int i = 0; i < np; i++)
      if (mymodel.poly[i].texture == page)
         mymodel.poly[i].texwords = 0;
}

/* PickPoly: the polygon whose centre in the perspective window is nearest to
   the pointer, within 10 pixels; ties keep the lower index, and a polygon
   with no centre (NaN: clipped away) is never picked. Its corners become the
   vertex selection and its page the current one. Returns 0 when nothing was
   picked, which changes nothing. */
int PickPoly(void)
{
   float px = (float)(mouse_x - 600), py = (float)(mouse_y - 400);
   int best = -1;
   float bestd = POLYPICK2;
   int np = PolysInUse();
   for (int i = 0; i < np; i++) {
      float dx = px - polycentroid[i][0], dy = py - polycentroid[i][1];
      float d = dx * dx + dy * dy;
      if (d < bestd) {
         best = i;
         bestd = d;
      }
   }
   if (best < 0)
      return 0;
   const Poly *p = &mymodel.poly[best];
   int n = Corners(p);
   polyselected = best;
   numselected = n;
   snprintf(mystring, sizeof mystring, "Polygon %d selected (%d vertices).", best, n);
   Status(mystring);
   for (int k = 0; k < n; k++)
      selected[k] = p->vidx[k];
   DrawPolyProps();
   // The page the perspective view textures it with, whatever number a file gave.
   currtex = p->texture & (NUMTEXPAGES - 1);
   return 1;
}

/* DragTexVert: the selected polygon's texture corner nearest to the pointer
   on the page image goes to the pointer, in whole texels; the corner's number
   (0 when none was grabbed) is written under the page. */
void DragTexVert(void)
{
   int k = 0;
   Poly *p = SelectedPoly();
   if (p != NULL) {
      int grab = -1;
      float bestd = TEXGRAB2;
      int n = Corners(p);
      for (int j = 0; j < n; j++) {
         // Where the texture view draws the corner, in floats: a file's value may not fit an int.
         float dx = truncf(p->texvert[j][0]) + TEXPAGEX - mouse_x;
         float dy = truncf(p->texvert[j][1]) + TEXPAGEY - mouse_y;
         float d = dx * dx + dy * dy;
         if (d < bestd) {
            grab = j;
            bestd = d;
         }
      }
      if (grab >= 0) {
         k = grab;
         p->texvert[grab][0] = (float)(mouse_x - TEXPAGEX);
         p->texvert[grab][1] = (float)(mouse_y - TEXPAGEY);
      }
   }
   scare_mouse();
   textprintf_ex(screen, font, 408, 264, 0xFFFF, -1, "Texvert: %d  ", k);
   unscare_mouse();
   texvertnote = k;
}
