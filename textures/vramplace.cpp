// Images and CLUTs placed in the console's VRAM around the frame buffers and each other.
#include <algorithm>
#include <vector>
#include "fit.h"

#define PAGEWORDS 64    // a texture page's left edges lie this many words apart
#define PAGEROWS 256    // and its top rows this many
#define CLUTSTEP 16     // a CLUT's x is a multiple of this

// The first rectangle of taken that r overlaps, or -1.
static int Overlap(const VramRect &r, const std::vector<VramRect> &taken)
{
   for (size_t i = 0; i < taken.size(); i++) {
      const VramRect &t = taken[i];
      if (r.x < t.x + t.w && t.x < r.x + r.w && r.y < t.y + t.h && t.y < r.y + r.h)
         return (int)i;
   }
   return -1;
}

// Take: block b at (x, y) unless something taken is in the way; -1 when placed there, else what is in the way.
static int Take(VramBlock *b, int x, int y, std::vector<VramRect> *taken)
{
   VramRect r = {x, y, b->w, b->h};
   int o = Overlap(r, *taken);
   if (o < 0) {
      b->x = x;
      b->y = y;
      taken->push_back(r);
   }
   return o;
}

/* PlaceImage: the first place of image b page by page: the pages of the
   top half left to right, then those of the bottom half; in a page from
   its top row down and from its left, moving past what is in the way. The
   page an image starts in is the one that reaches it, as no other that
   could reaches less of it. */
static int PlaceImage(VramBlock *b, std::vector<VramRect> *taken)
{
   for (int py = 0; py < VRAMH; py += PAGEROWS)
      for (int px = 0; px < VRAMW; px += PAGEWORDS)
         for (int y = py; y + b->h <= py + PAGEROWS; y++)
            for (int x = px; x < px + PAGEWORDS && (x - px + b->w) * b->texels <= FITSIDE && x + b->w <= VRAMW;) {
               int o = Take(b, x, y, taken);
               if (o < 0)
                  return 1;
               x = (*taken)[o].x + (*taken)[o].w;
            }
   return 0;
}

// PlaceClut: the first place of CLUT b from the bottom row up, left to right on a row.
static int PlaceClut(VramBlock *b, std::vector<VramRect> *taken)
{
   for (int y = VRAMH - b->h; y >= 0; y--)
      for (int x = 0; x + b->w <= VRAMW;) {
         int o = Take(b, x, y, taken);
         if (o < 0)
            return 1;
         int past = (*taken)[o].x + (*taken)[o].w;
         x = (past + CLUTSTEP - 1) / CLUTSTEP * CLUTSTEP;
      }
   return 0;
}

int PlaceInVram(VramBlock *blocks, int n, const VramRect *keep, int nkeep)
{
   std::vector<VramRect> taken(keep, keep + nkeep);
   std::vector<int> order(n);
   for (int i = 0; i < n; i++)
      order[i] = i;
   // Images before CLUTs, the largest first, so the small fill the gaps.
   std::stable_sort(order.begin(), order.end(), [blocks](int a, int b) {
      const VramBlock &p = blocks[a], &q = blocks[b];
      if ((p.clut != 0) != (q.clut != 0))
         return p.clut == 0;
      return (long)p.w * p.h > (long)q.w * q.h;
   });
   int missed = 0;
   for (int i : order) {
      VramBlock *b = &blocks[i];
      b->x = b->y = -1;
      int ok = b->w >= 1 && b->h >= 1 && b->w <= VRAMW && b->h <= VRAMH &&
               (b->clut || b->texels == 1 || b->texels == 2 || b->texels == 4);
      if (!ok || !(b->clut ? PlaceClut(b, &taken) : PlaceImage(b, &taken)))
         missed++;
   }
   return missed;
}
