// The model record, the editing state around it, and the model-wide operations.
#include <math.h>
#include <stdio.h>
#include "model.h"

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

/* ResetModel: empties the model for a reader. The counts, the polygon
   colours and flags, every object number and record pad and the file's
   object table are cleared, and every polygon slot's corners are as a new
   polygon's (DefaultCorners): what a reader does not set is then the same
   whatever was loaded before, and a writer can leave it out. The vertices,
   normals and the polygons' vertex lists keep what they held. */
void ResetModel(void)
{
   mymodel.numverts = 0;
   mymodel.numpolys = 0;
   mymodel.numobjects = 0;
   mymodel.layout = 0;
   for (int i = 0; i < MAXVERTS; i++) {
      mymodel.vert[i].object = 0;
      mymodel.vert[i].pad = 0;
   }
   for (int i = 0; i < MAXNORMS; i++) {
      mymodel.norm[i].object = 0;
      mymodel.norm[i].pad = 0;
   }
   for (int i = 0; i < MAXPOLYS; i++) {
      Poly *p = &mymodel.poly[i];
      p->shade = 0;
      p->gouraud = 0;
      p->filling = 0;
      PlainPoly(p);
      DefaultCorners(p);
      p->colour[0] = p->colour[1] = p->colour[2] = 0.0f;
   }
}

void PlainPoly(Poly *p)
{
   p->semitrans = p->unlit = p->twosided = 0;
   p->object = 0;
   p->texwords = 0;
   p->cba = p->tsb = 0;
   p->clutrow = 0;
   p->modeunlit = 0;
}

float CornerGrey(int k)
{
   return 0.1f * k + 0.3f;
}

void DefaultCorners(Poly *p)
{
   p->texture = 0;
   for (int k = 0; k < MAXPOLYVERTS; k++) {
      p->vcolour[k][0] = p->vcolour[k][1] = p->vcolour[k][2] = CornerGrey(k);
      p->texvert[k][0] = p->texvert[k][1] = 0.0f;
      p->nidx[k] = -1;
   }
}

void ClearModel(void)
{
   mymodel.numverts = 0;
   mymodel.numpolys = 0;
   // A new model has no file, so no file's objects to write back.
   mymodel.numobjects = 0;
   mymodel.layout = 0;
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

/* CalculateNormals: a fresh unit normal per polygon from its first three
   corners. The corners' own normals, which named the old ones, name none
   now: a writer gives a gouraud corner the mean of its polygons' normals. */
void CalculateNormals(void)
{
   fprintf(stderr, "Calculating normals...\n");
   int n = mymodel.numpolys;
   for (int i = 0; i < n; i++) {
      Poly *p = &mymodel.poly[i];
      p->nidx[0] = i;
      for (int k = 1; k < MAXPOLYVERTS; k++)
         p->nidx[k] = -1;
      mymodel.norm[i].object = p->object;
      PolyNormal(p, &mymodel.norm[i].x);
   }
   mymodel.numnorms = n;
   fprintf(stderr, "%d normals calculated.\n", n);
}
