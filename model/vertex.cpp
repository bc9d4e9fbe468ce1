// Vertex editing: the 3D cursor, adding, picking, moving, editing and deleting vertices.
#include <math.h>
#include <stdio.h>
#include "model.h"

#define SNAPRADIUS2 10.0f   // snap to vertex: squared distance below this, about 3.16 units
#define PICKRADIUS2 0.12f   // SelectVert: squared distance below this, about 0.35 units

float vyk::round(float f)
{
   float fl = floorf(f);
   return (f - fl >= 0.5f) ? fl + 1.0f : fl;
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
   int n = VertsInUse();
   for (int i = 0; i < n; i++) {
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

/* PlaceCursor: h and v (model units along the view's horizontal and upward
   axes) into the cursor, snapped to whole units or to the nearest vertex. */
void PlaceCursor(int view, float h, float v)
{
   if (snaptogrid) {
      h = vyk::round(h);
      v = vyk::round(v);
   }
   PutPlane(view, h, v, cursor);
   if (snaptovert) {
      // All three coordinates count, the one this view does not set too.
      int i = Nearest(SNAPRADIUS2, 0);
      if (i >= 0) {
         cursor[0] = mymodel.vert[i].x;
         cursor[1] = mymodel.vert[i].y;
         cursor[2] = mymodel.vert[i].z;
      }
   }
}

/* AppendVertex: a new last vertex, of no file's object. */
int AppendVertex(float x, float y, float z, const float rgb[3])
{
   if (mymodel.numverts < 0 || mymodel.numverts >= MAXVERTS)
      return -1;
   Vertex *v = &mymodel.vert[mymodel.numverts];
   v->x = x;
   v->y = y;
   v->z = z;
   v->r = rgb[0];
   v->g = rgb[1];
   v->b = rgb[2];
   v->object = 0;
   v->pad = 0;
   return mymodel.numverts++;
}

/* AddVert: a vertex at the cursor in the edit colour; the selection stays. */
int AddVert(void)
{
   return AppendVertex(cursor[0], cursor[1], cursor[2], editcol) < 0 ? EDIT_FULL : EDIT_DONE;
}

/* SelectVert: appends the vertex nearest to the cursor to the selection and
   puts its index in *found (-1 for none). A vertex clicked in an edit window
   is found even when the cursor's third coordinate, set in the other window,
   lies far from it: with none near in 3D, the nearest in plane, the view of
   the window that last set the cursor. Returns EDIT_DONE, EDIT_AGAIN when it
   was selected already, EDIT_NONE when there is none, EDIT_FULL when the
   list has no room. */
int SelectVert(int plane, int *found)
{
   int i = Nearest(PICKRADIUS2, 1);
   if (i < 0 && plane >= 1 && plane <= 3)
      i = Nearest(PICKRADIUS2, 1, plane);
   *found = i;
   if (i < 0)
      return EDIT_NONE;
   for (int k = 0; k < numselected; k++)
      if (selected[k] == i)
         return EDIT_AGAIN;
   if (numselected >= MAXVERTS)
      return EDIT_FULL;
   selected[numselected++] = i;
   return EDIT_DONE;
}

void SelectAllVerts(void)
{
   numselected = VertsInUse();
   for (int i = 0; i < numselected; i++)
      selected[i] = i;
}

int SelectionGone(int n)
{
   for (int i = 0; i < n; i++)
      if (selected[i] < 0 || selected[i] >= mymodel.numverts)
         return i;
   return -1;
}

/* MoveVert: the first selected vertex to the cursor, in the view's plane;
   the selection shrinks to that vertex. */
int MoveVert(int view)
{
   if (numselected == 0)
      return EDIT_NOSEL;
   numselected = 1;
   Vertex *v = &mymodel.vert[selected[0]];
   switch (view) {
   case 1: v->x = cursor[0]; v->z = cursor[2]; break;
   case 2: v->x = cursor[0]; v->y = cursor[1]; break;
   case 3: v->z = cursor[2]; v->y = cursor[1]; break;
   }
   return EDIT_DONE;
}

/* EditVertex: the first selected vertex takes the position xyz and the
   colour rgb; the selection shrinks to that vertex. */
int EditVertex(const float xyz[3], const float rgb[3])
{
   if (numselected == 0)
      return EDIT_NOSEL;
   numselected = 1;
   Vertex *v = &mymodel.vert[selected[0]];
   v->x = xyz[0];
   v->y = xyz[1];
   v->z = xyz[2];
   v->r = rgb[0];
   v->g = rgb[1];
   v->b = rgb[2];
   return EDIT_DONE;
}

// Whether any polygon in use has vertex d in one of its corners.
static int VertInUse(int d)
{
   int np = PolysInUse();
   for (int i = 0; i < np; i++) {
      const Poly *p = &mymodel.poly[i];
      int n = CornersOf(p);
      for (int k = 0; k < n; k++)
         if (p->vidx[k] == d)
            return 1;
   }
   return 0;
}

/* DeleteVert: removes the first selected vertex unless a polygon uses it
   (EDIT_INUSE, the selection stays); later vertices move down a slot and the
   polygons are renumbered to match, and the selection empties. A selection
   left over from a model since emptied names no vertex: it empties, and
   the result is EDIT_NOSEL as for none. */
int DeleteVert(void)
{
   int d = numselected > 0 ? selected[0] : -1;
   if (numselected > 0 && (d < 0 || d >= mymodel.numverts))
      numselected = 0;
   if (numselected == 0)
      return EDIT_NOSEL;
   if (VertInUse(d))
      return EDIT_INUSE;
   for (int i = d + 1; i < mymodel.numverts; i++)
      mymodel.vert[i - 1] = mymodel.vert[i];
   mymodel.numverts--;
   int np = PolysInUse();
   for (int i = 0; i < np; i++) {
      Poly *p = &mymodel.poly[i];
      int n = CornersOf(p);
      for (int k = 0; k < n; k++)
         if (p->vidx[k] > d)
            p->vidx[k]--;
   }
   numselected = 0;
   return EDIT_DONE;
}
