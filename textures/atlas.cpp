// Small pictures packed together on shared pages, and their texels moved with them.
#include <math.h>
#include <algorithm>
#include <vector>
#include "fit.h"

// Packs rectangles onto square pages in rows, then maps picture coordinates to where each one
// landed. PackAtlas takes pieces tallest first and tries the pages in order: an open shelf, else a
// new shelf below the last, else a new page. AtlasTexel reads the position PackAtlas wrote, so
// packing comes first.
struct Shelf {
   int y, h;    // its top row and height
   int x;       // the first free texel along it
};

int PackAtlas(AtlasPiece *pieces, int n, int side)
{
   // All sizes are checked before anything is written, so -1 leaves every piece untouched and an
   // empty page can hold any piece that passes.
   for (int i = 0; i < n; i++)
      if (pieces[i].w < 1 || pieces[i].h < 1 || pieces[i].w > side || pieces[i].h > side)
         return -1;
   std::vector<int> order(n);
   for (int i = 0; i < n; i++)
      order[i] = i;
   // Indices are sorted, not pieces, so the caller's order stays.
   std::stable_sort(order.begin(), order.end(), [pieces](int a, int b) {
      return pieces[a].h != pieces[b].h ? pieces[a].h > pieces[b].h : pieces[a].w > pieces[b].w;
   });
   // Each page: its shelves, and the row below the last.
   std::vector<std::vector<Shelf>> shelves;
   std::vector<int> bottom;
   for (int i : order) {
      AtlasPiece *p = &pieces[i];
      int done = 0;
      for (size_t pg = 0; pg < shelves.size() && !done; pg++) {
         for (Shelf &s : shelves[pg])
            if (p->h <= s.h && s.x + p->w <= side) {
               p->page = (int)pg;
               p->x = s.x;
               p->y = s.y;
               s.x += p->w;
               done = 1;
               break;
            }
         if (!done && bottom[pg] + p->h <= side) {
            shelves[pg].push_back({bottom[pg], p->h, p->w});
            p->page = (int)pg;
            p->x = 0;
            p->y = bottom[pg];
            bottom[pg] += p->h;
            done = 1;
         }
      }
      if (!done) {
         shelves.push_back({{0, p->h, p->w}});
         bottom.push_back(p->h);
         p->page = (int)shelves.size() - 1;
         p->x = 0;
         p->y = 0;
      }
   }
   return (int)shelves.size();
}

void AtlasTexel(const AtlasPiece *p, const float in[2], float out[2])
{
   int size[2] = {p->w, p->h}, at[2] = {p->x, p->y};
   for (int i = 0; i < 2; i++) {
      double t = in[i] < 0.0f ? 0.0 : in[i] > 255.0f ? 1.0 : in[i] / 255.0;
      // Scaling by size - 1 keeps 255 on the piece's own last texel: 64 wide at x 128, 255 gives
      // 191 and 128 gives 160.
      out[i] = (float)(at[i] + floor(t * (size[i] - 1) + 0.5));
   }
}
