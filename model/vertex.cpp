// Vertex editing: the 3D cursor, adding, picking, moving, editing and deleting vertices.
#include <math.h>
#include <stdio.h>
#include "model.h"
#include "../shell/shell.h"
#include "../shell/ui.h"
#include "../render/render.h"

#define SNAPRADIUS2 10.0f   // snap to vertex: squared distance below this, about 3.16 units
#define PICKRADIUS2 0.12f   // SelectVert: squared distance below this, about 0.35 units

float vyk::round(float f)
{
   float fl = floorf(f);
   return (f - fl >= 0.5f) ? fl + 1.0f : fl;
}

// The view of edit window 1 or 2; anything else is taken as window 1.
static int ViewOf(int window)
{
   return edwin[window == 2 ? 2 : 1].view;
}

/* PutPlane: h and v into the two coordinates of the point p (x, y, z) that
   the view's pointer axes set; the third stays. View 4 (texture page) sets nothing. */
static void PutPlane(int view, float h, float v, float *p)
{
   switch (view) {
   case 1: p[0] = h; p[2] = v; break;
   case 2: p[0] = h; p[1] = v; break;
   case 3: p[2] = h; p[1] = v; break;
   }
}

static int cursorwindow = 1;   // the edit window that last set the cursor, 1 or 2

// Squared distance of v from p; with plane set (a view 1..3), in that view's
// plane only, the coordinate it does not show left out.
static float Dist2(const Vertex *v, const float *p, int plane = 0)
{
   float dx = v->x - p[0], dy = v->y - p[1], dz = v->z - p[2];
   switch (plane) {
   case 1: dy = 0.0f; break;
   case 2: dz = 0.0f; break;
   case 3: dx = 0.0f; break;
   }
   return dx * dx + dy * dy + dz * dz;
}

/* Nearest: the vertex nearest to the cursor within a squared distance of
   limit, in 3D or (plane 1..3) in that view's plane, or -1. Ties keep the
   lower index: a later vertex must be strictly nearer. With log set, every
   new best distance is logged. */
static int Nearest(float limit, int log, int plane = 0)
{
   int best = -1;
   float bestd = limit;
   for (int i = 0; i < mymodel.numverts && i < MAXVERTS; i++) {
      float d = Dist2(&mymodel.vert[i], cursor, plane);
      if (d < bestd) {
         best = i;
         bestd = d;
         if (log)
            fprintf(stderr, "dist = %3.3f\n", d);
      }
   }
   return best;
}

/* SetCursor: the cursor from the pointer in edit window 1 or 2, in that
   window's plane; snapped to whole units or to the nearest vertex. */
void SetCursor(int window)
{
   float s = 10.0f * edwin[window == 2 ? 2 : 1].zoom;
   // One pixel right of and below where the views draw the model origin.
   int ox = (window == 2) ? 603 : 203, oy = 203;
   float h = (mouse_x - ox) / s;
   float v = (oy - mouse_y) / s;
   if (snaptogrid) {
      h = vyk::round(h);
      v = vyk::round(v);
   }
   PutPlane(ViewOf(window), h, v, cursor);
   cursorwindow = window == 2 ? 2 : 1;
   if (snaptovert) {
      // All three coordinates count, the one this window does not set too.
      int i = Nearest(SNAPRADIUS2, 0);
      if (i >= 0) {
         cursor[0] = mymodel.vert[i].x;
         cursor[1] = mymodel.vert[i].y;
         cursor[2] = mymodel.vert[i].z;
      }
   }
}

/* AddVert: a vertex at the cursor in the edit colour; the selection stays. */
void AddVert(void)
{
   if (mymodel.numverts >= MAXVERTS) {
      Status("No more vertices allowed. Sorry.");
      return;
   }
   Vertex *v = &mymodel.vert[mymodel.numverts];
   v->x = cursor[0];
   v->y = cursor[1];
   v->z = cursor[2];
   v->r = editcol[0];
   v->g = editcol[1];
   v->b = editcol[2];
   v->object = 0;
   v->pad = 0;
   mymodel.numverts++;
   Status("New vertex added.");
}

/* SelectVert: appends the vertex nearest to the cursor to the selection.
   Returns its index (also when it was selected already), or -1. A vertex
   clicked in an edit window is found even when the cursor's third
   coordinate, set in the other window, lies far from it: with none near in
   3D, the nearest in the plane of the window that last set the cursor. */
int SelectVert(void)
{
   int i = Nearest(PICKRADIUS2, 1);
   if (i < 0 && ViewOf(cursorwindow) >= 1 && ViewOf(cursorwindow) <= 3)
      i = Nearest(PICKRADIUS2, 1, ViewOf(cursorwindow));
   if (i < 0) {
      Status("No vertex at the cursor to select!");
      return -1;
   }
   for (int k = 0; k < numselected; k++) {
      if (selected[k] == i) {
         Status("Vertex already selected!");
         return i;
      }
   }
   if (numselected >= MAXVERTS)
      return i;   // the list is full: no room to append
   selected[numselected++] = i;
   snprintf(mystring, sizeof mystring, "Vert %d selected. Total of %d.", i, numselected);
   Status(mystring);
   return i;
}

/* MoveVert: the first selected vertex to the cursor, in the window's plane;
   the selection shrinks to that vertex. */
void MoveVert(int window)
{
   if (numselected == 0) {
      Status("Please select a vertex to move first!");
      return;
   }
   numselected = 1;
   Vertex *v = &mymodel.vert[selected[0]];
   switch (ViewOf(window)) {
   case 1: v->x = cursor[0]; v->z = cursor[2]; break;
   case 2: v->x = cursor[0]; v->y = cursor[1]; break;
   case 3: v->z = cursor[2]; v->y = cursor[1]; break;
   }
}

/* ReadField: a number typed into a dialog field into *f. Text that is not a
   number leaves *f as it was; so does one too large for a float ("1e39"),
   which would otherwise put an infinite vertex into the model and its files. */
static void ReadField(const char *buf, float *f)
{
   float t;
   if (sscanf(buf, "%f", &t) == 1 && isfinite(t))
      *f = t;
}

/* EditVert: the first selected vertex's position and colour through the vertex dialog. */
void EditVert(void)
{
   DrawButton(35, -1);
   if (numselected == 0) {
      Status("Please select a vertex to edit first!");
   } else {
      numselected = 1;
      // Only this vertex shows as selected while the dialog is up.
      DrawView(1);
      DrawView(2);
      Status("Edit vertex parameters.");
      Vertex *v = &mymodel.vert[selected[0]];
      SetField(string1, NUMBERTEXT, "%3.3f", v->x);
      SetField(string2, NUMBERTEXT, "%3.3f", v->y);
      SetField(string3, NUMBERTEXT, "%3.3f", v->z);
      SetField(string4, NUMBERTEXT, "%1.3f", v->r);
      SetField(string5, NUMBERTEXT, "%1.3f", v->g);
      SetField(string6, NUMBERTEXT, "%1.3f", v->b);
      // Focus on the X field (element 8): element 5 is the "R:" label, which
      // would leave no field taking the keys.
      if (ui.popup_dialog(dlg_vtx_edit, 8) == 14) {
         ReadField(string1, &v->x);
         ReadField(string2, &v->y);
         ReadField(string3, &v->z);
         ReadField(string4, &v->r);
         ReadField(string5, &v->g);
         ReadField(string6, &v->b);
      }
   }
   ui.rest(100);
   DrawButton(35, 0);
}

// Whether any polygon in use has vertex d in one of its corners.
static int VertInUse(int d)
{
   for (int i = 0; i < mymodel.numpolys && i < MAXPOLYS; i++) {
      const Poly *p = &mymodel.poly[i];
      for (int k = 0; k < p->numverts && k < MAXPOLYVERTS; k++)
         if (p->vidx[k] == d)
            return 1;
   }
   return 0;
}

/* DeleteVert: removes the first selected vertex unless a polygon uses it;
   later vertices move down a slot and the polygons are renumbered to match. */
void DeleteVert(void)
{
   DrawButton(36, -1);
   int d = numselected > 0 ? selected[0] : -1;
   if (numselected > 0 && (d < 0 || d >= mymodel.numverts)) {
      // Left over from a model that has since been emptied: no vertex to delete.
      numselected = 0;
   }
   if (numselected == 0) {
      Status("Please select vertex to delete first!");
   } else if (VertInUse(d)) {
      Status("Cannot delete vertex belonging to a polygon. Delete polygon first!");
   } else {
      for (int i = d + 1; i < mymodel.numverts; i++)
         mymodel.vert[i - 1] = mymodel.vert[i];
      mymodel.numverts--;
      for (int i = 0; i < mymodel.numpolys && i < MAXPOLYS; i++) {
         Poly *p = &mymodel.poly[i];
         for (int k = 0; k < p->numverts && k < MAXPOLYVERTS; k++)
            if (p->vidx[k] > d)
               p->vidx[k]--;
      }
      Status("Vertex deleted.");
      numselected = 0;
   }
   ui.rest(100);
   DrawButton(36, 0);
}
