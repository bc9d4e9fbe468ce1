// Transforms and generators: scale, translate, rotate, mirror, arcs, and how far the model reaches.
#include <math.h>
#include <stdio.h>
#include <allegro.h>
#include "model.h"

float arc_radius = 0.0f;   // radius of the last arc, model units
float arc_sa = 0.0f;       // start angle of the last arc, radians
float arc_ea = 0.0f;       // end angle of the last arc, radians
int arc_nv = 0;            // steps of the last arc; it has arc_nv + 1 vertices

/* XformModel: scales (1), translates (2) or rotates (3, degrees about the
   X, Y and Z axes) every selected vertex by f, about the model origin. A
   vertex listed twice is transformed twice; the selection stays. */
void XformModel(int kind, const float f[3])
{
   MATRIX_f turn;
   if (kind == 3)
      // Degrees to the library's 256 units a turn.
      get_rotation_matrix_f(&turn, f[0] * 64.0f / 90.0f, f[1] * 64.0f / 90.0f, f[2] * 64.0f / 90.0f);
   for (int i = 0; i < numselected && i < MAXVERTS; i++) {
      Vertex *v = &mymodel.vert[selected[i]];
      float x = v->x, y = v->y, z = v->z;
      switch (kind) {
      case 1:
         x *= f[0];
         y *= f[1];
         z *= f[2];
         break;
      case 2:
         x += f[0];
         y += f[1];
         z += f[2];
         break;
      case 3:
         apply_matrix_f(&turn, x, y, z, &x, &y, &z);
         break;
      }
      // A vertex pushed past the float range stays where it was: an infinite
      // coordinate would spoil the views, the camera fit and the saved file.
      if (isfinite(x) && isfinite(y) && isfinite(z)) {
         v->x = x;
         v->y = y;
         v->z = z;
      }
   }
}

/* MirrorVerts: copies of the selected vertices in order, the coordinate of
   axis (0 x, 1 y, 2 z) negated; a full model skips the rest. The selection
   empties. Returns the number of copies made. */
int MirrorVerts(int axis)
{
   int count = 0;
   for (int i = 0; i < numselected && i < MAXVERTS; i++) {
      Vertex v = mymodel.vert[selected[i]];
      float c[3] = {v.x, v.y, v.z};
      c[axis] = -c[axis];
      int k = AppendVertex(c[0], c[1], c[2], &v.r);
      if (k < 0)
         continue;
      // The copy keeps the file object and record pad of the vertex it copies.
      mymodel.vert[k].object = v.object;
      mymodel.vert[k].pad = v.pad;
      count++;
   }
   numselected = 0;
   return count;
}

/* MirrorModel: the whole model mirrored on axis: every vertex's coordinate
   negated, and every polygon reversed so that it faces out again. */
void MirrorModel(int axis)
{
   int n = VertsInUse();
   for (int i = 0; i < n; i++)
      (&mymodel.vert[i].x)[axis] = -(&mymodel.vert[i].x)[axis];
   ReverseAllPolys();
}

/* CenterModel: every vertex moved by the same amount, so that the middle of
   the box round the model's finite coordinates is the origin. */
void CenterModel(void)
{
   int n = VertsInUse();
   float lo[3], hi[3];
   int found[3] = {0, 0, 0};
   for (int i = 0; i < n; i++) {
      const float *c = &mymodel.vert[i].x;
      for (int k = 0; k < 3; k++) {
         if (!isfinite(c[k]))
            continue;
         if (!found[k] || c[k] < lo[k])
            lo[k] = c[k];
         if (!found[k] || c[k] > hi[k])
            hi[k] = c[k];
         found[k] = 1;
      }
   }
   float mid[3];
   for (int k = 0; k < 3; k++)
      // Halves first: the sum of two values near the float range would overflow.
      mid[k] = found[k] ? lo[k] / 2 + hi[k] / 2 : 0.0f;
   for (int i = 0; i < n; i++) {
      float *c = &mymodel.vert[i].x;
      for (int k = 0; k < 3; k++)
         c[k] -= mid[k];
   }
}

/* GenerateArc: the last arc's arc_nv + 1 vertices on a circle round the
   cursor in the view's plane (1 X-Z, 2 X-Y, 3 Z-Y; any other view X-Z), in
   the edit colour, both ends included. Returns EDIT_DONE, EDIT_NOSTEPS for
   an arc of no steps (nothing made), EDIT_FULL when the model filled up
   before its end (the vertices made stay). */
int GenerateArc(int view)
{
   if (arc_nv <= 0)
      return EDIT_NOSTEPS;
   float step = (arc_ea - arc_sa) / arc_nv, angle = arc_sa;
   const float *c = cursor;
   for (int i = 0; i <= arc_nv; i++) {
      float rc = arc_radius * cosf(angle), rs = arc_radius * sinf(angle);
      int k;
      switch (view) {
      case 2:  k = AppendVertex(c[0] + rc, c[1] + rs, c[2], editcol); break;
      case 3:  k = AppendVertex(c[0], c[1] + rs, c[2] + rc, editcol); break;
      default: k = AppendVertex(c[0] + rc, c[1], c[2] + rs, editcol); break;
      }
      if (k < 0)
         return EDIT_FULL;
      angle += step;
   }
   return EDIT_DONE;
}

/* ModelReach: how far the model reaches from the origin along any axis,
   for fitting the views to it. Only finite coordinates count (no reader
   lets another in). */
float ModelReach(void)
{
   float m = 0.0f;
   int n = VertsInUse();
   for (int i = 0; i < n; i++) {
      const float *c = &mymodel.vert[i].x;
      for (int k = 0; k < 3; k++)
         if (isfinite(c[k]) && fabsf(c[k]) > m)
            m = fabsf(c[k]);
   }
   return m;
}

void ScaleModel(float f)
{
   int n = VertsInUse();
   for (int i = 0; i < n; i++) {
      mymodel.vert[i].x *= f;
      mymodel.vert[i].y *= f;
      mymodel.vert[i].z *= f;
   }
}
