// The model's invariant: what every draw, edit and save may take for granted, whatever a reader was given.
#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include "model.h"

static char modelfault[160];   // the last fault found, for ModelFault's caller to print

static const char *Fault(const char *format, ...)
{
   va_list args;
   va_start(args, format);
   vsnprintf(modelfault, sizeof(modelfault), format, args);
   va_end(args);
   return modelfault;
}

static int Finite(const float *v, int count)
{
   for (int i = 0; i < count; i++)
      if (!isfinite(v[i]))
         return 0;
   return 1;
}

/* ModelFault: NULL when mymodel holds. The counts lie within the slots;
   each polygon in use has 1 to MAXPOLYVERTS corners naming vertices below
   numverts (with fewer than three, its slots up to the third still name a
   vertex slot: a normal is made from the first three); its normal indices
   name a slot or are -1; its texture page is 0..15 and its CLUT row 0..511;
   and every number in use
   is finite. Otherwise a line saying what is wrong (kept until the next
   call). */
const char *ModelFault(void)
{
   const Model *m = &mymodel;
   if (m->numverts < 0 || m->numverts > MAXVERTS)
      return Fault("numverts %d outside 0..%d", m->numverts, MAXVERTS);
   if (m->numnorms < 0 || m->numnorms > MAXNORMS)
      return Fault("numnorms %d outside 0..%d", m->numnorms, MAXNORMS);
   if (m->numpolys < 0 || m->numpolys > MAXPOLYS)
      return Fault("numpolys %d outside 0..%d", m->numpolys, MAXPOLYS);
   for (int i = 0; i < m->numverts; i++)
      if (!Finite(&m->vert[i].x, 3) || !Finite(&m->vert[i].r, 3))
         return Fault("vertex %d is not finite", i);
   for (int i = 0; i < m->numnorms; i++)
      if (!Finite(&m->norm[i].x, 3))
         return Fault("normal %d is not finite", i);
   for (int i = 0; i < m->numpolys; i++) {
      const Poly *p = &m->poly[i];
      int n = p->numverts;
      if (n < 1 || n > MAXPOLYVERTS)
         return Fault("polygon %d has %d corners", i, n);
      for (int k = 0; k < n; k++)
         if (p->vidx[k] < 0 || p->vidx[k] >= m->numverts)
            return Fault("polygon %d corner %d names vertex %d of %d", i, k, p->vidx[k], m->numverts);
      // The slots a normal is computed from, when there are fewer corners than three.
      for (int k = n; k < 3; k++)
         if (p->vidx[k] < 0 || p->vidx[k] >= MAXVERTS)
            return Fault("polygon %d unused slot %d names vertex %d", i, k, p->vidx[k]);
      for (int k = 0; k < n; k++)
         if (p->nidx[k] < -1 || p->nidx[k] >= MAXNORMS)
            return Fault("polygon %d corner %d names normal %d", i, k, p->nidx[k]);
      if (p->texture < 0 || p->texture > 15)
         return Fault("polygon %d has texture page %d", i, p->texture);
      if (p->clutrow < 0 || p->clutrow > 511)
         return Fault("polygon %d has CLUT row %d", i, p->clutrow);
      if (!Finite(p->colour, 3) || !Finite(&p->vcolour[0][0], 3 * n) || !Finite(&p->texvert[0][0], 2 * n))
         return Fault("polygon %d has a colour or texture vertex that is not finite", i);
   }
   return NULL;
}
