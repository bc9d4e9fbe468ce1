// The model record, the editing state around it, and the model-wide operations.
#include <math.h>
#include <stdio.h>
#include "model.h"
#include "../shell/shell.h"
#include "../shell/desk.h"
#include "../shell/ui.h"
#include "../render/render.h"

Model mymodel;
char modelfile[PATH_MAX] = "";
int selected[MAXVERTS];
int numselected = 0;
int polyselected = -1;
float cursor[3] = {0.0f, 0.0f, 0.0f};
float editcol[3] = {0.5f, 0.5f, 0.5f};

int grid = 0;
int snaptogrid = 0;
int snaptovert = 0;
int gridcol = 0x630C;

/* ResetModel: empties the model for a reader. Only the counts, the polygon
   colours and flags and every object number are cleared; readers rely on
   nothing else, and one that knows no objects or console properties leaves
   them so. */
void ResetModel(void)
{
   mymodel.numverts = 0;
   mymodel.numpolys = 0;
   for (int i = 0; i < MAXVERTS; i++)
      mymodel.vert[i].object = 0;
   for (int i = 0; i < MAXPOLYS; i++) {
      mymodel.norm[i].object = 0;
      Poly *p = &mymodel.poly[i];
      p->shade = 0;
      p->gouraud = 0;
      p->filling = 0;
      PlainPoly(p);
      for (int c = 0; c < 3; c++) {
         p->colour[c] = 0.0f;
         for (int k = 0; k < MAXPOLYVERTS; k++)
            p->vcolour[k][c] = 0.0f;
      }
   }
}

void PlainPoly(Poly *p)
{
   p->semitrans = p->unlit = p->twosided = 0;
   p->object = 0;
   p->texwords = 0;
   p->cba = p->tsb = 0;
}

/* NewModel: clears the model when the user agrees; the camera is reset whatever
   the answer, so "New" always gives a fresh perspective view. The empty model
   starts with nothing to save, as a freshly loaded one does; it has no file
   yet, and the pages an import filled for the old model are free again, in
   the same undo step. */
void NewModel(void)
{
   DrawButton(30, -1);
   int replace = 1;
   if (mymodel.numverts > 0) {
      replace = ui.alert("Do you want to trash the current model?", "(Might be wise to save it first!)", "", "&OK",
                         "&Cancel", 'o', 'c') == 1;
      if (replace) {
         mymodel.numverts = 0;
         mymodel.numpolys = 0;
         Status("Model space cleared for new model.");
      }
   }
   if (replace) {
      SetModelName(NULL);
      if (UndoCommitWith("New", FreeModelPages()))
         UndoSaved();
   }
   ResetCamera();
   perspzoom = 100.0f;
   mycamera.pos[2] = -100.0f;
   ui.rest(500);
   DrawButton(30, 0);
}

/* PolyNormal: the unit normal of a polygon's first three corners,
   (V1 - V0) x (V1 - V2). Corners on one line give a zero-length cross
   product, and corners outside the vertex array (a broken file) no
   direction either: the zero vector, rather than a division by zero. Worked
   in double, since corners near the float range would overflow the products
   to infinity and the normal to NaN, which a saved .3DO could not read back. */
void PolyNormal(const Poly *p, float n[3])
{
   n[0] = n[1] = n[2] = 0.0f;
   if ((unsigned)p->vidx[0] >= MAXVERTS || (unsigned)p->vidx[1] >= MAXVERTS || (unsigned)p->vidx[2] >= MAXVERTS)
      return;
   const Vertex &v0 = mymodel.vert[p->vidx[0]];
   const Vertex &v1 = mymodel.vert[p->vidx[1]];
   const Vertex &v2 = mymodel.vert[p->vidx[2]];
   double ax = (double)v1.x - v0.x, ay = (double)v1.y - v0.y, az = (double)v1.z - v0.z;
   double bx = (double)v1.x - v2.x, by = (double)v1.y - v2.y, bz = (double)v1.z - v2.z;
   double nx = ay * bz - az * by;
   double ny = az * bx - ax * bz;
   double nz = ax * by - ay * bx;
   double len = sqrt(nx * nx + ny * ny + nz * nz);
   if (len > 0.0 && isfinite(len)) {
      n[0] = (float)(nx / len);
      n[1] = (float)(ny / len);
      n[2] = (float)(nz / len);
   }
}

/* CalculateNormals: a fresh unit normal per polygon from its first three corners. */
void CalculateNormals(void)
{
   fprintf(stderr, "Calculating normals...\n");
   int n = mymodel.numpolys;
   for (int i = 0; i < n; i++) {
      Poly *p = &mymodel.poly[i];
      p->nidx[0] = i;
      mymodel.norm[i].object = p->object;
      PolyNormal(p, &mymodel.norm[i].x);
   }
   mymodel.numnorms = n;
   fprintf(stderr, "%d normals calculated.\n", n);
}
