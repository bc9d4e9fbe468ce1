// Transforms and generators: scale, translate, rotate, mirror, arcs, and how far the model reaches.
#include <math.h>
#include <stdio.h>
#include "model.h"
#include "../shell/shell.h"
#include "../shell/ui.h"
#include "../render/render.h"

#define DEGPERRAD  57.29578f   // degrees in a radian

float arc_radius = 0.0f;   // radius of the last arc, model units
float arc_sa = 0.0f;       // start angle of the last arc, radians
float arc_ea = 0.0f;       // end angle of the last arc, radians
int arc_nv = 0;            // steps of the last arc; it has arc_nv + 1 vertices

// Per kind 1 scale, 2 translate, 3 rotate; index 0 unused.
static const char *xformrefusal[4] = {
   "", "Please select the verts you want to scale first!",
   "Please select the verts you want to translate first!",
   "Please select the verts you want to rotate first!"};
static const char *xformprompt[4] = {
   "", "Enter X, Y and Z factors to scale selected verts by.",
   "Enter X, Y and Z values to translate selected verts by.",
   "Enter values to rotate model about the X, Y and Z axes."};
static const char *xformheading[4] = {"", "Scale Model", "Translate Model", "Rotate Model"};

/* XformFlow: the general dialog for a transform of the selected vertices.
   Returns non-zero when it closed with "OK" and the transform was made. */
int XformFlow(int kind)
{
   if (kind < 1 || kind > 3)
      return 0;
   if (numselected == 0) {
      Status(xformrefusal[kind]);
      return 0;
   }
   Status(xformprompt[kind]);
   // The fields open on the values that change nothing, so a user who types
   // only X does not scale Y and Z by whatever the vertex dialog left there.
   const char *neutral = (kind == 1) ? "1.000" : "0.000";
   snprintf(string1, sizeof string1, "%s", neutral);
   snprintf(string2, sizeof string2, "%s", neutral);
   snprintf(string3, sizeof string3, "%s", neutral);
   dlg_gp[1].dp = (void *)xformheading[kind];
   if (ui.popup_dialog(dlg_gp, 5) != 8)
      return 0;
   XformModel(kind);
   return 1;
}

/* ReadFloat: a dialog field as a finite number into *f; returns 0 and leaves
   *f when the text is no number or too large for a float ("1e39", "inf"). */
static int ReadFloat(const char *buf, float *f)
{
   float t;
   if (sscanf(buf, "%f", &t) != 1 || !isfinite(t))
      return 0;
   *f = t;
   return 1;
}

// A transform field; one that is no number gives neutral, so a user can
// leave empty the axes that should not change.
static float FieldOr(const char *buf, float neutral)
{
   float f = neutral;
   ReadFloat(buf, &f);
   return f;
}

/* XformModel: scales (1), translates (2) or rotates (3) every selected
   vertex by the dialog's X, Y, Z fields, about the model origin. A vertex
   listed twice is transformed twice; the selection stays. */
void XformModel(int kind)
{
   float neutral = (kind == 1) ? 1.0f : 0.0f;
   float fx = FieldOr(string1, neutral);
   float fy = FieldOr(string2, neutral);
   float fz = FieldOr(string3, neutral);
   if (kind == 3)
      // Degrees to the library's 256 units a turn.
      get_rotation_matrix_f(&mfxform, fx * 64.0f / 90.0f, fy * 64.0f / 90.0f, fz * 64.0f / 90.0f);
   for (int i = 0; i < numselected && i < MAXVERTS; i++) {
      Vertex *v = &mymodel.vert[selected[i]];
      float x = v->x, y = v->y, z = v->z;
      switch (kind) {
      case 1:
         x *= fx;
         y *= fy;
         z *= fz;
         break;
      case 2:
         x += fx;
         y += fy;
         z += fz;
         break;
      case 3:
         apply_matrix_f(&mfxform, x, y, z, &x, &y, &z);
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
   switch (kind) {
   case 1: Status("Model scaled."); break;
   case 2: Status("Model translated."); break;
   case 3: Status("Model rotated."); break;
   }
}

/* MirrorFlow: copies of the selected vertices with one coordinate negated,
   the axis chosen in the mirror dialog. Returns non-zero when an axis was chosen. */
int MirrorFlow(void)
{
   if (numselected == 0) {
      Status("Please select the verts you want to mirror first!");
      return 0;
   }
   DrawButton(46, -1);
   // The pointer over the dialog's axis buttons.
   position_mouse(220, 440);
   int r = ui.popup_dialog(dlg_xyz, 5);
   fprintf(stderr, "Mirror dialog: %d\n", r);
   if (r < 2 || r > 4) {
      DrawButton(46, 0);
      return 0;
   }
   int count = 0;
   for (int i = 0; i < numselected && i < MAXVERTS; i++) {
      if (mymodel.numverts >= MAXVERTS)
         continue;   // a full model skips the rest without a word
      Vertex v = mymodel.vert[selected[i]];
      switch (r) {
      case 2: v.x = -v.x; break;
      case 3: v.y = -v.y; break;
      case 4: v.z = -v.z; break;
      }
      mymodel.vert[mymodel.numverts++] = v;
      count++;
   }
   snprintf(mystring, sizeof mystring, "%d vertices mirrored.", count);
   Status(mystring);
   numselected = 0;
   DrawButton(46, 0);
   return 1;
}

/* GenerateArc: arc_nv + 1 vertices on a circle round the cursor, in the
   plane of edit window 1, from the arc dialog's radius, angles and steps. */
void GenerateArc(void)
{
   Status("Create an arc of vertices. Use degrees.");
   SetField(arcstr1, ARCTEXT, "%3.3f", arc_radius);
   SetField(arcstr2, ARCTEXT, "%3.3f", arc_sa * DEGPERRAD);
   SetField(arcstr3, ARCTEXT, "%3.3f", arc_ea * DEGPERRAD);
   snprintf(arcstr4, sizeof arcstr4, "%d", arc_nv);
   // Focus on the radius field (element 6): element 5 is a label.
   if (ui.popup_dialog(dlg_arc_gen, 6) != 10) {
      Status("Arc generation cancelled.");
      return;
   }
   // The angles are read in degrees: a field that does not parse keeps the
   // last angle, not the last angle in radians read as degrees.
   float radius = arc_radius, sa = arc_sa * DEGPERRAD, ea = arc_ea * DEGPERRAD;
   int nv = arc_nv;
   ReadFloat(arcstr1, &radius);
   ReadFloat(arcstr2, &sa);
   ReadFloat(arcstr3, &ea);
   sscanf(arcstr4, "%d", &nv);
   snprintf(mystring, sizeof mystring, "%f %f %f %d", radius, sa, ea, nv);
   Status(mystring);
   arc_radius = radius;
   arc_sa = sa / DEGPERRAD;
   arc_ea = ea / DEGPERRAD;
   arc_nv = nv;
   if (arc_nv <= 0) {
      Status("Number of vertices in arc must be > 0 !");
      return;
   }

   float step = (arc_ea - arc_sa) / arc_nv, angle = arc_sa;
   const float *c = cursor;
   // Both ends are included; a full model ends the arc where it stands.
   for (int i = 0; i <= arc_nv; i++) {
      if (mymodel.numverts >= MAXVERTS) {
         Status("Too may verts !!!");
         break;
      }
      Vertex *v = &mymodel.vert[mymodel.numverts];
      float rc = arc_radius * cosf(angle), rs = arc_radius * sinf(angle);
      switch (edwin[1].view) {
      case 2:  v->x = c[0] + rc; v->y = c[1] + rs; v->z = c[2]; break;
      case 3:  v->x = c[0]; v->y = c[1] + rs; v->z = c[2] + rc; break;
      default: v->x = c[0] + rc; v->y = c[1]; v->z = c[2] + rs; break;
      }
      v->r = editcol[0];
      v->g = editcol[1];
      v->b = editcol[2];
      v->object = 0;
      v->pad = 0;
      mymodel.numverts++;
      angle += step;
   }
}

/* ModelReach: how far the model reaches from the origin along any axis,
   for fitting the views to it. Only finite coordinates count (no reader
   lets another in). */
float ModelReach(void)
{
   float m = 0.0f;
   for (int i = 0; i < mymodel.numverts && i < MAXVERTS; i++) {
      const float *c = &mymodel.vert[i].x;
      for (int k = 0; k < 3; k++)
         if (isfinite(c[k]) && fabsf(c[k]) > m)
            m = fabsf(c[k]);
   }
   return m;
}

void ScaleModel(float f)
{
   for (int i = 0; i < mymodel.numverts && i < MAXVERTS; i++) {
      mymodel.vert[i].x *= f;
      mymodel.vert[i].y *= f;
      mymodel.vert[i].z *= f;
   }
}
