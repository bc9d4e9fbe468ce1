// A textured polygon as the console addresses it: its page and CLUT words, its texels on the console page, the slot its words name, and the panel's steps.
#include <string.h>
#include "textures.h"
#include "../model/model.h"

// The slot of a polygon, held to the slots whatever number a file gave it.
static int Slot(const Poly *p)
{
   return p->texture & (NUMTEXPAGES - 1);
}

int PolyClutRow(const Poly *p)
{
   int rows = PageClutRows(Slot(p));
   return p->clutrow >= 0 && p->clutrow < rows ? p->clutrow : 0;
}

int PolyTSB(const Poly *p)
{
   return p->texwords ? p->tsb : PageTSB(&psxtex[Slot(p)]);
}

int PolyCBA(const Poly *p)
{
   if (p->texwords)
      return p->cba;
   const TexturePage *t = &psxtex[Slot(p)];
   return ClutWord(t->clutx, t->cluty + PolyClutRow(p));
}

void PolyUVOffset(const Poly *p, int *du, int *dv)
{
   *du = *dv = 0;
   if (!p->texwords)
      PageOffset(&psxtex[Slot(p)], du, dv);
}

// Every corner's texels moved by (du, dv): between the image's and the console page's.
static void MoveTexels(Poly *p, int du, int dv)
{
   int n = CornersOf(p);
   for (int k = 0; k < n; k++) {
      p->texvert[k][0] += (float)du;
      p->texvert[k][1] += (float)dv;
   }
}

// The CLUT row of slot whose word is cba, or -1.
static int RowOfWord(int slot, int cba)
{
   const TexturePage *t = &psxtex[slot];
   if (PageBits(t->mode) == 15)
      return PageCBA(t) == cba ? 0 : -1;
   int rows = PageClutRows(slot);
   for (int r = 0; r < rows; r++)
      if (ClutWord(t->clutx, t->cluty + r) == cba)
         return r;
   return -1;
}

// Whether every corner of p, moved by (-du, -dv), lies on the w x h texels of an image.
static int OnImage(const Poly *p, int du, int dv, int w, int h)
{
   int n = CornersOf(p);
   for (int k = 0; k < n; k++) {
      float u = p->texvert[k][0] - du, v = p->texvert[k][1] - dv;
      if (!(u >= 0.0f && v >= 0.0f && u <= (float)w && v <= (float)h))
         return 0;
   }
   return 1;
}

/* BindPolyWords: only words a slot gives exactly are bound to it: the
   page word's every bit (its page, rate and depth; the bits a slot never
   sets clear) and a CLUT row's word; so a save writes the very words read. */
int BindPolyWords(Poly *p)
{
   if (!p->texwords)
      return 0;
   for (int slot = 0; slot < NUMTEXPAGES; slot++) {
      if (!PageHoldsImage(slot) || PageTSB(&psxtex[slot]) != p->tsb)
         continue;
      int row = RowOfWord(slot, p->cba), w, h, du, dv;
      if (row < 0 || !PageTexelSize(slot, &w, &h))
         continue;
      PageOffset(&psxtex[slot], &du, &dv);
      if (!OnImage(p, du, dv, w, h))
         continue;
      p->texture = (short)slot;
      p->clutrow = (short)row;
      p->texwords = 0;
      MoveTexels(p, -du, -dv);
      return 1;
   }
   return 0;
}

int BindAllWords(void)
{
   int n = PolysInUse(), bound = 0;
   for (int i = 0; i < n; i++)
      bound += BindPolyWords(&mymodel.poly[i]);
   return bound;
}

// The polygon keeping its words from now on, its texels those of the console page.
static void KeepWords(Poly *p)
{
   if (p->texwords)
      return;
   int du, dv;
   PolyUVOffset(p, &du, &dv);
   p->tsb = (unsigned short)PolyTSB(p);
   p->cba = (unsigned short)PolyCBA(p);
   p->texwords = 1;
   MoveTexels(p, du, dv);
}

int KeepWordsOn(int page)
{
   int n = PolysInUse(), kept = 0;
   for (int i = 0; i < n; i++) {
      Poly *p = &mymodel.poly[i];
      if (p->filling == 2 && !p->texwords && (page < 0 || Slot(p) == page) && PageHoldsImage(Slot(p))) {
         KeepWords(p);
         kept++;
      }
   }
   return kept;
}

/* The slots that hold an image in the order of their console pages (and
   slots within one); returns how many. */
static int ImageOrder(int *order)
{
   int n = 0;
   for (int number = 0; number < 32; number++)
      for (int slot = 0; slot < NUMTEXPAGES; slot++)
         if (PageHoldsImage(slot) && PageNumberOf(&psxtex[slot]) == number)
            order[n++] = slot;
   return n;
}

int StepPolyPage(Poly *p)
{
   int order[NUMTEXPAGES], n = ImageOrder(order), next = -1;
   if (n == 0) {
      // Nothing to step onto: the next slot, or the next console page its words name.
      if (p->texwords)
         p->tsb = (unsigned short)((p->tsb & ~31) | ((p->tsb + 1) & 31));
      else
         p->texture = (short)((Slot(p) + 1) & (NUMTEXPAGES - 1));
      p->clutrow = 0;
      return 1;
   }
   if (p->texwords) {
      // The first image in a console page after the one its words name.
      int number = p->tsb & 31;
      for (int i = 0; i < n && next < 0; i++)
         if (PageNumberOf(&psxtex[order[i]]) > number)
            next = order[i];
      if (next < 0)
         next = order[0];
   } else {
      int at = -1;
      for (int i = 0; i < n; i++)
         if (order[i] == Slot(p))
            at = i;
      next = order[(at + 1) % n];
      if (next == Slot(p))
         return 0;
   }
   p->texture = (short)next;
   p->texwords = 0;
   p->clutrow = 0;
   return 1;
}

int StepPolyMode(Poly *p)
{
   KeepWords(p);
   int colour = (p->tsb >> 7) & 3;
   colour = colour >= 2 ? 0 : colour + 1;
   p->tsb = (unsigned short)((p->tsb & ~(3 << 7)) | colour << 7);
   BindPolyWords(p);
   return 1;
}

int StepPolyClut(Poly *p)
{
   if (p->texwords) {
      int y = ((p->cba >> 6) + 1) & 511;
      p->cba = (unsigned short)((p->cba & 63) | y << 6);
      BindPolyWords(p);
      return 1;
   }
   int rows = PageClutRows(Slot(p));
   if (PageBits(psxtex[Slot(p)].mode) == 15 || rows < 2)
      return 0;
   p->clutrow = (short)((PolyClutRow(p) + 1) % rows);
   return 1;
}
