// Polygon editing: building, picking, reversing, deleting and giving properties to polygons.
#include <math.h>
#include <stdio.h>
#include "model.h"

#define TEXGRAB2 200.0f   // GrabTexCorner: squared distance in texels below this, about 14 (a texel is a pixel of the page view)

Poly *SelectedPoly(void)
{
   if (polyselected < 0 || polyselected >= MAXPOLYS)
      return NULL;
   return &mymodel.poly[polyselected];
}

/* AddPoly: a polygon on page from the selected vertices, in selection
   order, with the start-up properties; it becomes the selected polygon and
   the vertex selection empties. A refusal keeps the selection, so the user
   can mend it (Backspace drops the last vertex); of the refusals that apply
   the one about the selection is given, since it is what the user mends
   first. Entries of the selection outlive the vertices they named ("New",
   "Del Vx"): a polygon built on one would be saved as a file that no reader
   takes (EDIT_GONE). */
int AddPoly(int page)
{
   int i = PolysInUse();
   if (numselected <= 2)
      return EDIT_FEW;
   if (numselected > MAXPOLYVERTS)
      return EDIT_MANY;
   if (SelectionGone(numselected) != -1)
      return EDIT_GONE;
   if (i >= MAXPOLYS)
      return EDIT_FULL;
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
   p->texture = (short)page;
   p->colour[0] = p->colour[1] = p->colour[2] = 0.5f;
   mymodel.numpolys = (short)(i + 1);
   numselected = 0;
   polyselected = i;
   return EDIT_DONE;
}

/* DeletePoly: the selected polygon (EDIT_DONE), or the last one when none
   is selected or the selected one is the last (EDIT_LAST); with no polygons
   EDIT_NONE. A selection left from before "New" lies beyond the polygons:
   the last one goes, as EDIT_DONE. The vertices stay, and no polygon or
   vertex is selected afterwards. */
int DeletePoly(void)
{
   int n = PolysInUse();
   int d = polyselected;
   int r = EDIT_NONE;
   if (d >= 0 && d < n - 1) {
      // Whole records, normal indices included, so every later polygon keeps its own normal.
      for (int i = d + 1; i < n; i++)
         mymodel.poly[i - 1] = mymodel.poly[i];
      mymodel.numpolys = (short)(n - 1);
      r = EDIT_DONE;
   } else if (n > 0) {
      mymodel.numpolys = (short)(n - 1);
      r = d >= n ? EDIT_DONE : EDIT_LAST;
   }
   polyselected = -1;
   numselected = 0;
   return r;
}

/* ReverseSlots: p's corners from order in reverse (slot i takes the vertex
   order[n - 1 - i]), each slot taking the texture corner and corner colour of
   the slot it mirrors, so a texture and a gradient stay on their vertices. Per
   corner normals (a normal named beyond slot 0) go with their corners too; a
   lone normal in slot 0 is the polygon's own and stays there. */
static void ReverseSlots(Poly *p, const int *order, int n)
{
   Poly was = *p;
   int corners = 0;
   for (int k = 1; k < n; k++)
      corners = corners || was.nidx[k] >= 0;
   for (int i = 0; i < n; i++) {
      int from = n - 1 - i;
      p->vidx[i] = (short)order[from];
      p->texvert[i][0] = was.texvert[from][0];
      p->texvert[i][1] = was.texvert[from][1];
      for (int c = 0; c < 3; c++)
         p->vcolour[i][c] = was.vcolour[from][c];
      if (corners)
         p->nidx[i] = was.nidx[from];
   }
}

/* ReversePoly: the selected polygon takes the first n entries of the vertex
   selection in reverse, and the selection becomes its new order. After a pick
   the selection is the polygon's own corners, so this reverses it. */
int ReversePoly(void)
{
   Poly *p = SelectedPoly();
   if (p == NULL)
      return EDIT_NOSEL;
   int n = CornersOf(p);
   // The selection gives the new order only while it covers the polygon:
   // entries past numselected are left over (after "Rev All" they hold the
   // last polygon's corners) and one naming no vertex any more would make
   // a polygon no reader takes. Otherwise the polygon's own corners.
   if (numselected < n || SelectionGone(n) != -1) {
      for (int i = 0; i < n; i++)
         selected[i] = p->vidx[i];
   }
   numselected = n;
   ReverseSlots(p, selected, n);
   for (int i = 0; i < n; i++)
      selected[i] = p->vidx[i];
   return EDIT_DONE;
}

/* ReverseAllPolys: every polygon's corner order reversed, through the
   selection list, which is left empty (its entries hold the last polygon's
   order from before). */
void ReverseAllPolys(void)
{
   int np = PolysInUse();
   for (int i = 0; i < np; i++) {
      Poly *p = &mymodel.poly[i];
      int n = CornersOf(p);
      numselected = n;
      for (int k = 0; k < n; k++)
         selected[k] = p->vidx[k];
      ReverseSlots(p, selected, n);
   }
   numselected = 0;
}

// The three stepped properties, by StepPolyProp's which: the field and how
// many values it cycles through.
static const struct {
   short Poly::*field;
   int values;
} polyprops[3] = {
   {&Poly::shade, 2},
   {&Poly::gouraud, 2},
   {&Poly::filling, 3},
};

/* StepPolyProp: the selected polygon's shade (0), gouraud (1) or filling (2)
   one step on. The remainder keeps the sign of the dividend, so a value from a
   file below -1 stays negative. */
int StepPolyProp(int which)
{
   Poly *p = SelectedPoly();
   if (which < 0 || which > 2 || p == NULL)
      return EDIT_NOSEL;
   short &v = p->*polyprops[which].field;
   v = (short)((v + 1) % polyprops[which].values);
   return EDIT_DONE;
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

// The console's three polygon properties that the panel toggles, by which.
static short Poly::*const polyflags[3] = {&Poly::semitrans, &Poly::unlit, &Poly::twosided};

short *PolyFlag(Poly *p, int which)
{
   if (p == NULL || which < 0 || which > 2)
      return NULL;
   return &(p->*polyflags[which]);
}

/* TogglePolyFlag: the selected polygon's semi-transparency (0), unlit (1) or
   two-sided (2) property on or off; any value but 0 counts as on. */
int TogglePolyFlag(int which)
{
   short *v = PolyFlag(SelectedPoly(), which);
   if (v == NULL)
      return EDIT_NOSEL;
   *v = *v ? 0 : 1;
   return EDIT_DONE;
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
}

/* SelectPoly: polygon i becomes the selected one and its corners the vertex selection. */
void SelectPoly(int i)
{
   if (i < 0 || i >= PolysInUse())
      return;
   const Poly *p = &mymodel.poly[i];
   int n = CornersOf(p);
   polyselected = i;
   numselected = n;
   for (int k = 0; k < n; k++)
      selected[k] = p->vidx[k];
}

/* GrabTexCorner: the selected polygon's texture corner nearest to the texel
   (u, v), within TEXGRAB2 of where its whole texel lies; the first of equal
   distances. Returns its slot, or -1 with no polygon selected or no corner
   near. Nothing changes. */
int GrabTexCorner(int u, int v)
{
   const Poly *p = SelectedPoly();
   if (p == NULL)
      return -1;
   int grab = -1;
   float bestd = TEXGRAB2;
   int n = CornersOf(p);
   for (int j = 0; j < n; j++) {
      // In floats: a file's value may not fit an int.
      float dx = truncf(p->texvert[j][0]) - u;
      float dy = truncf(p->texvert[j][1]) - v;
      float d = dx * dx + dy * dy;
      if (d < bestd) {
         grab = j;
         bestd = d;
      }
   }
   return grab;
}

// A texel coordinate held to the page.
static float OnPage(int t)
{
   return (float)(t < 0 ? 0 : t > 255 ? 255 : t);
}

/* MoveTexCorner: texture corner slot of the selected polygon to the texel
   (u, v), held to the page's 0..255 on each axis. Returns EDIT_DONE, or
   EDIT_NOSEL with no polygon selected or no such corner. */
int MoveTexCorner(int slot, int u, int v)
{
   Poly *p = SelectedPoly();
   if (p == NULL || slot < 0 || slot >= CornersOf(p))
      return EDIT_NOSEL;
   p->texvert[slot][0] = OnPage(u);
   p->texvert[slot][1] = OnPage(v);
   return EDIT_DONE;
}

/* SetPolyPage: the selected polygon onto another page, with its first CLUT
   row: the words a file gave it are not its own any more (its texture
   vertices now count from the page's image's corner). Returns 1 when it
   changed. */
int SetPolyPage(int page)
{
   Poly *p = SelectedPoly();
   // Its own slot again keeps the words a file gave it.
   if (p == NULL || (p->texture == page && (p->texwords || p->clutrow == 0)))
      return 0;
   p->texture = (short)page;
   p->texwords = 0;
   p->clutrow = 0;
   return 1;
}
