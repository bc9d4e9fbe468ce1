// The editing commands: each reads the pointer or runs its dialog, makes its edit through the model library, and says and draws what the edit did.
#include <limits.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include "shell.h"
#include "desk.h"
#include "ui.h"
#include "../model/model.h"
#include "../render/render.h"
#include "../textures/textures.h"

#define DEGPERRAD 57.29578f   // degrees in a radian

// The page image of the texture view: texel (u, v) is drawn at screen (u + 402, v + 2).
#define TEXPAGEX 402
#define TEXPAGEY 2

static int cursorwindow = 1;   // the edit window that last set the cursor, 1 or 2

// The view of edit window 1 or 2; anything else is taken as window 1.
static int ViewOf(int window)
{
   return edwin[window == 2 ? 2 : 1].view;
}

/* SetCursor: the cursor from the pointer in edit window 1 or 2, in that
   window's plane, at 10 x zoom pixels a unit; the origin one pixel right of
   and below where the views draw it. */
void SetCursor(int window)
{
   float s = 10.0f * edwin[window == 2 ? 2 : 1].zoom;
   int ox = (window == 2) ? 603 : 203, oy = 203;
   PlaceCursor(ViewOf(window), (mouse_x - ox) / s, (oy - mouse_y) / s);
   cursorwindow = window == 2 ? 2 : 1;
}

void AddVertCmd(void)
{
   Status(AddVert() == EDIT_DONE ? "New vertex added." : "No more vertices allowed. Sorry.");
}

int SelectVertCmd(void)
{
   int i;
   switch (SelectVert(ViewOf(cursorwindow), &i)) {
   case EDIT_NONE:
      Status("No vertex at the cursor to select!");
      break;
   case EDIT_AGAIN:
      Status("Vertex already selected!");
      break;
   case EDIT_DONE:
      snprintf(mystring, sizeof mystring, "Vert %d selected. Total of %d.", i, numselected);
      Status(mystring);
      break;
   }
   return i;
}

void MoveVertCmd(int window)
{
   if (MoveVert(ViewOf(window)) != EDIT_DONE)
      Status("Please select a vertex to move first!");
}

int ReadDialogFloat(const char *text, float *f)
{
   float t;
   if (sscanf(text, "%f", &t) != 1 || !isfinite(t))
      return 0;
   *f = t;
   return 1;
}

int ReadDialogInt(const char *text, int *v)
{
   char *end;
   long n = strtol(text, &end, 10);
   if (end == text)
      return 0;
   *v = n > INT_MAX ? INT_MAX : n < INT_MIN ? INT_MIN : (int)n;
   return 1;
}

/* EditVertCmd: the first selected vertex's position and colour through the
   vertex dialog; only that vertex stays selected, also when it is cancelled. */
void EditVertCmd(void)
{
   if (numselected == 0) {
      Status("Please select a vertex to edit first!");
      return;
   }
   numselected = 1;
   // Only this vertex shows as selected while the dialog is up.
   DrawView(1);
   DrawView(2);
   Status("Edit vertex parameters.");
   const Vertex *v = &mymodel.vert[selected[0]];
   float xyz[3] = {v->x, v->y, v->z}, rgb[3] = {v->r, v->g, v->b};
   char *fields[6] = {string1, string2, string3, string4, string5, string6};
   for (int i = 0; i < 6; i++)
      SetField(fields[i], NUMBERTEXT, i < 3 ? "%3.3f" : "%1.3f", i < 3 ? xyz[i] : rgb[i - 3]);
   // The keys go to the X field: the first element after the labels.
   if (ui.popup_dialog(dlg_vtx_edit, VTX_X) != VTX_OK)
      return;
   // A field that is no number, or one too large for a float ("1e39"),
   // leaves its value: an infinite vertex would spoil the model and its files.
   for (int i = 0; i < 6; i++)
      ReadDialogFloat(fields[i], i < 3 ? &xyz[i] : &rgb[i - 3]);
   EditVertex(xyz, rgb);
}

void DeleteVertCmd(void)
{
   switch (DeleteVert()) {
   case EDIT_NOSEL: Status("Please select vertex to delete first!"); break;
   case EDIT_INUSE: Status("Cannot delete vertex belonging to a polygon. Delete polygon first!"); break;
   default: Status("Vertex deleted."); break;
   }
}

void AddPolyCmd(void)
{
   switch (AddPoly(currtex)) {
   case EDIT_FEW:
      Status("You need to select at least 3 vertices to create a polygon!");
      break;
   case EDIT_MANY:
      Status("You can select at most 6 vertices for a polygon!");
      break;
   case EDIT_GONE:
      snprintf(mystring, sizeof mystring, "Vertex %d no longer exists. Please select again!",
               selected[SelectionGone(numselected)]);
      Status(mystring);
      break;
   case EDIT_FULL:
      Status("No more polygons allowed. Sorry.");
      break;
   default:
      Status("New polygon added. Set new poly properties.");
      DrawPolyProps();
      break;
   }
}

void DeletePolyCmd(void)
{
   int d = polyselected;
   switch (DeletePoly()) {
   case EDIT_DONE:
      snprintf(mystring, sizeof mystring, "Polygon %d deleted.", d);
      Status(mystring);
      break;
   case EDIT_LAST:
      Status("Last polygon deleted.");
      break;
   }
   // The panel would otherwise go on showing the polygon that is gone.
   DrawPolyProps();
}

void ReversePolyCmd(void)
{
   Status(ReversePoly() == EDIT_DONE ? "Poly has been reversed!" : "Please select a poly to reverse!");
}

void ReverseAllCmd(void)
{
   ReverseAllPolys();
   Status("All polys have been reversed!");
}

// Returns 0, having said so, when no polygon is selected.
int StepPolyPropCmd(int which)
{
   if (StepPolyProp(which) != EDIT_DONE) {
      Status("Please select a polygon first!");
      return 0;
   }
   DrawPolyProps();
   return 1;
}

void TogglePolyFlagCmd(int which)
{
   if (TogglePolyFlag(which) != EDIT_DONE) {
      Status("Please select a polygon first!");
      return;
   }
   DrawPolyProps();
}

void ToAllFlagCmd(int which)
{
   if (SelectedPoly() == NULL)
      return;
   ToAllFlag(which);
   DrawPolyProps();
}

/* PickPolyCmd: the polygon whose centre in the perspective window is
   nearest to the pointer within 10 pixels is selected, and its page becomes
   the current one. Returns 0 when nothing was picked, which changes nothing. */
int PickPolyCmd(void)
{
   int i = PolyNear((float)(mouse_x - 600), (float)(mouse_y - 400));
   if (i < 0)
      return 0;
   SelectPoly(i);
   snprintf(mystring, sizeof mystring, "Polygon %d selected (%d vertices).", i, numselected);
   Status(mystring);
   DrawPolyProps();
   // The page the perspective view textures it with, whatever number a file gave.
   currtex = mymodel.poly[i].texture & (NUMTEXPAGES - 1);
   return 1;
}

/* StepTexWordsCmd: a click on the textured polygon's console lines of the
   panel, by the row y: its page, its depth or its CLUT row stepped on, one
   undo step; the texture view goes to its page. Returns 1 when it changed. */
int StepTexWordsCmd(int y)
{
   Poly *p = SelectedPoly();
   if (p == NULL || p->filling != 2)
      return 0;
   static const char *what[3] = {"Texture page", "Texture depth", "CLUT row"};
   int line = y < 530 ? 0 : y < 546 ? 1 : 2;
   int changed = line == 0 ? StepPolyPage(p) : line == 1 ? StepPolyMode(p) : StepPolyClut(p);
   if (!changed)
      return 0;
   currtex = p->texture & (NUMTEXPAGES - 1);
   UndoCommit(what[line]);
   DrawPolyProps();
   const int tsb = PolyTSB(p);
   snprintf(mystring, sizeof mystring, "Polygon %d: page %d, %s, CLUT word %d.", polyselected, tsb & 31,
            ((tsb >> 7) & 3) == 0 ? "4-bit" : ((tsb >> 7) & 3) == 1 ? "8-bit" : "16-bit", PolyCBA(p));
   Status(mystring);
   return 1;
}

// The texel under the pointer on the page image.
static int TexelU(void) { return mouse_x - TEXPAGEX; }
static int TexelV(void) { return mouse_y - TEXPAGEY; }

// The corner's number written under the page; the redraw writes it again.
static void NoteTexVert(int k)
{
   scare_mouse();
   textprintf_ex(screen, font, 408, 264, 0xFFFF, -1, "Texvert: %d  ", k);
   unscare_mouse();
   texvertnote = k;
}

/* GrabTexVertCmd: a left press on the page image grabs the selected
   polygon's texture corner nearest to the pointer, which goes to the texel
   under it; its number (0 when none was grabbed) is written under the page.
   Returns the slot grabbed, or -1. */
int GrabTexVertCmd(void)
{
   int k = GrabTexCorner(TexelU(), TexelV());
   if (k >= 0)
      MoveTexCorner(k, TexelU(), TexelV());
   NoteTexVert(k < 0 ? 0 : k);
   return k;
}

/* DragTexVertCmd: the corner grabbed at the press goes to the texel under
   the pointer, or to the nearest edge of the page when the pointer is past it. */
void DragTexVertCmd(int k)
{
   if (MoveTexCorner(k, TexelU(), TexelV()) == EDIT_DONE)
      NoteTexVert(k);
}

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
static const char *xformdone[4] = {"", "Model scaled.", "Model translated.", "Model rotated."};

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
   const char *shown = (kind == 1) ? "1.000" : "0.000";
   snprintf(string1, sizeof string1, "%s", shown);
   snprintf(string2, sizeof string2, "%s", shown);
   snprintf(string3, sizeof string3, "%s", shown);
   dlg_gp[GP_HEADING].dp = (void *)xformheading[kind];
   if (ui.popup_dialog(dlg_gp, GP_X) != GP_OK)
      return 0;
   XformFields(kind);
   return 1;
}

/* XformFields: the transform of kind by the general dialog's X, Y and Z
   fields. A field that is no number is neutral, so a user can leave empty
   the axes that should not change. */
void XformFields(int kind)
{
   if (kind < 1 || kind > 3)
      return;
   float neutral = (kind == 1) ? 1.0f : 0.0f;
   float f[3] = {neutral, neutral, neutral};
   ReadDialogFloat(string1, &f[0]);
   ReadDialogFloat(string2, &f[1]);
   ReadDialogFloat(string3, &f[2]);
   XformModel(kind, f);
   Status(xformdone[kind]);
}

/* MirrorFlow: copies of the selected vertices with one coordinate negated,
   the axis chosen in the mirror dialog. Returns non-zero when an axis was chosen. */
int MirrorFlow(void)
{
   if (numselected == 0) {
      Status("Please select the verts you want to mirror first!");
      return 0;
   }
   // The pointer over the dialog's axis buttons.
   position_mouse(220, 440);
   int r = ui.popup_dialog(dlg_xyz, XYZ_CANCEL);
   fprintf(stderr, "Mirror dialog: %d\n", r);
   if (r < XYZ_X || r > XYZ_Z)
      return 0;
   snprintf(mystring, sizeof mystring, "%d vertices mirrored.", MirrorVerts(r - XYZ_X));
   Status(mystring);
   return 1;
}

/* GenerateArcCmd: arc_nv + 1 vertices on a circle round the cursor, in the
   plane of edit window 1, from the arc dialog's radius, angles and steps;
   the vertex selection empties, whatever the dialog's answer. */
void GenerateArcCmd(void)
{
   Status("Create an arc of vertices. Use degrees.");
   SetField(arcstr1, ARCTEXT, "%3.3f", arc_radius);
   SetField(arcstr2, ARCTEXT, "%3.3f", arc_sa * DEGPERRAD);
   SetField(arcstr3, ARCTEXT, "%3.3f", arc_ea * DEGPERRAD);
   snprintf(arcstr4, sizeof arcstr4, "%d", arc_nv);
   int ok = ui.popup_dialog(dlg_arc_gen, ARC_RADIUS) == ARC_OK;
   if (!ok) {
      Status("Arc generation cancelled.");
   } else {
      // The angles are read in degrees: a field that does not parse keeps the
      // last angle, not the last angle in radians read as degrees.
      float radius = arc_radius, sa = arc_sa * DEGPERRAD, ea = arc_ea * DEGPERRAD;
      int nv = arc_nv;
      ReadDialogFloat(arcstr1, &radius);
      ReadDialogFloat(arcstr2, &sa);
      ReadDialogFloat(arcstr3, &ea);
      ReadDialogInt(arcstr4, &nv);
      snprintf(mystring, sizeof mystring, "%f %f %f %d", radius, sa, ea, nv);
      Status(mystring);
      arc_radius = radius;
      arc_sa = sa / DEGPERRAD;
      arc_ea = ea / DEGPERRAD;
      arc_nv = nv;
      switch (GenerateArc(edwin[1].view)) {
      case EDIT_NOSTEPS: Status("Number of vertices in arc must be > 0 !"); break;
      case EDIT_FULL: Status("Too may verts !!!"); break;
      }
   }
   numselected = 0;
}

/* NewModelCmd: clears the model when the user agrees; the camera is reset
   whatever the answer, so "New" always gives a fresh perspective view. The
   empty model starts with nothing to save, as a freshly loaded one does; it
   has no file yet, and the pages an import filled for the old model are
   free again, in the same undo step. */
void NewModelCmd(void)
{
   int replace = 1;
   if (mymodel.numverts > 0) {
      replace = ui.alert("Do you want to trash the current model?", "(Might be wise to save it first!)", "", "&OK",
                         "&Cancel", 'o', 'c') == 1;
      if (replace) {
         ClearModel();
         Status("Model space cleared for new model.");
      }
   }
   if (replace) {
      // Nothing of the old model stays picked: the panel, the frames in the
      // windows and the polygon commands would go on naming what is gone.
      polyselected = -1;
      numselected = 0;
      DrawPolyProps();
      SetModelName(NULL);
      if (UndoCommitWith("New", FreeModelPages()))
         UndoSaved();
   }
   ResetCamera();
   perspzoom = 100.0f;
   mycamera.pos[2] = -100.0f;
}
