// The VRAM map: VRAM's words as colours, frame buffers, images and CLUTs outlined and named, problems in red.
#include <stdio.h>
#include "render.h"
#include "vrammap.h"
#include "../textures/textures.h"

// A VRAM rectangle to map pixels, at least one pixel each way so a CLUT row shows.
static void MapRect(VramRect a, int w, int h, int *x0, int *y0, int *x1, int *y1)
{
   *x0 = a.x * w / VRAMW;
   *y0 = a.y * h / VRAMH;
   *x1 = (a.x + a.w) * w / VRAMW - 1;
   *y1 = (a.y + a.h) * h / VRAMH - 1;
   // Division truncates, so a thin item can end before it starts. On the 384 x 192 map a one-row
   // CLUT at VRAM row 480 gets y0 = 180 and y1 = 180 - 1 = 179; y1 is raised to 180.
   if (*x1 < *x0)
      *x1 = *x0;
   if (*y1 < *y0)
      *y1 = *y0;
}

static void Outline(BITMAP *bmp, int x, int y, int w, int h, VramRect a, int colour, int thick)
{
   int x0, y0, x1, y1;
   MapRect(a, w, h, &x0, &y0, &x1, &y1);
   // Each further rectangle is one pixel larger all round, so thickness grows outward and leaves
   // the item's inside visible.
   for (int k = 0; k < thick; k++)
      rect(bmp, x + x0 - k, y + y0 - k, x + x1 + k, y + y1 + k, colour);
}

// Paints in layers, each over the last: dimmed pixels, page grid, items with names, then problems.
// w and h set the scale, x and y only shift the result. Returns the count from VramProblems.
int DrawVramMap(BITMAP *bmp, int x, int y, int w, int h)
{
   const unsigned short *vram = Vram();
   // Colours are made for the target bitmap's own depth, which need not be the screen's.
   int depth = bitmap_color_depth(bmp);
   // Dimmed, so the outlines and names stand out over any picture.
   for (int j = 0; j < h; j++) {
      // Multiplying before dividing picks the nearest row above: at h = 192, j = 100 reads row
      // 51200 / 192 = 266. As j stays below h, the row stays inside VRAM.
      const unsigned short *row = vram + (j * VRAMH / h) * VRAMW;
      for (int i = 0; i < w; i++) {
         int rgb[3];
         Unpack555(row[i * VRAMW / w], rgb);
         putpixel(bmp, x + i, y + j, makecol_depth(depth, rgb[0] / 2, rgb[1] / 2, rgb[2] / 2));
      }
   }
   // The console pages' grid, faint: 64 words by 256 rows.
   int grid = makecol_depth(depth, 40, 40, 56);
   for (int p = 1; p < 16; p++)
      vline(bmp, x + p * 64 * w / VRAMW, y, y + h - 1, grid);
   hline(bmp, x, y + h / 2, x + w - 1, grid);

   VramItem items[MAXVRAMITEMS];
   int n = VramItems(items);
   // Indexed directly by t.kind, so a new kind needs its own row here.
   static const int colours[3][3] = {{64, 224, 64}, {240, 224, 48}, {80, 144, 255}};   // by VRAM_IMAGE, _CLUT, _FRAME
   for (int pass = 0; pass < 2; pass++)
      for (int i = 0; i < n; i++) {
         const VramItem &t = items[i];
         // Frame buffers first, so the pages' outlines lie over them.
         if ((t.kind == VRAM_FRAME) != (pass == 0))
            continue;
         const int *c = colours[t.kind];
         int colour = makecol_depth(depth, c[0], c[1], c[2]);
         Outline(bmp, x, y, w, h, t.area, colour, 1);
         char label[8];
         // Frame buffers are numbered from 1, pages and CLUTs from their plain index.
         snprintf(label, sizeof(label), t.kind == VRAM_FRAME ? "FB%d" : t.kind == VRAM_IMAGE ? "P%d" : "C%d",
                  t.kind == VRAM_FRAME ? t.index + 1 : t.index);
         int x0, y0, x1, y1;
         MapRect(t.area, w, h, &x0, &y0, &x1, &y1);
         // A CLUT is a row or a few: its name goes just below it.
         int ty = t.kind == VRAM_CLUT ? y1 + 2 : y0 + 2;
         // A name is 8 pixels high. A CLUT at y1 = 188 would put it at 190, past a 192-row map, so
         // it moves above the item.
         if (ty + 8 > h)
            ty = y0 - 9;
         textout_ex(bmp, font, label, x + x0 + 2, y + ty, colour, -1);
      }
   VramProblem p[MAXVRAMPROBLEMS];
   int count = VramProblems(p, MAXVRAMPROBLEMS), red = makecol_depth(depth, 255, 32, 32);
   for (int i = 0; i < count && i < MAXVRAMPROBLEMS; i++)
      Outline(bmp, x, y, w, h, p[i].where, red, 2);
   return count;
}

// Takes mx and my relative to the map's corner and uses MapRect as the drawing does, so hits match
// the outlines. On a miss it returns -1 and leaves *index alone.
int VramMapItemAt(int w, int h, int mx, int my, int *index)
{
   VramItem items[MAXVRAMITEMS];
   int n = VramItems(items), best = -1;
   long bestarea = 0;
   for (int i = 0; i < n; i++) {
      int x0, y0, x1, y1;
      MapRect(items[i].area, w, h, &x0, &y0, &x1, &y1);
      // A row of a CLUT is hard to hit: a pixel around it counts.
      if (mx < x0 - 1 || mx > x1 + 1 || my < y0 - 1 || my > y1 + 1)
         continue;
      long area = (long)items[i].area.w * items[i].area.h;
      // The smallest item wins, so a CLUT lying inside a larger area can still be picked; equal
      // areas keep the earlier one.
      if (best < 0 || area < bestarea) {
         best = i;
         bestarea = area;
      }
   }
   if (best < 0)
      return -1;
   *index = items[best].index;
   return items[best].kind;
}

void DrawVramWindow(BITMAP *bmp, int current)
{
   int depth = bitmap_color_depth(bmp);
   int blue = makecol_depth(depth, 80, 144, 255), green = makecol_depth(depth, 64, 224, 64);
   int grey = makecol_depth(depth, 96, 96, 96), red = makecol_depth(depth, 255, 64, 64);
   int white = makecol_depth(depth, 255, 255, 255);
   // One pixel outside the map on every side, so the map does not cover it.
   rect(bmp, VRAMMAPX - 1, VRAMMAPY - 1, VRAMMAPX + VRAMMAPW, VRAMMAPY + VRAMMAPH, grey);
   DrawVramMap(bmp, VRAMMAPX, VRAMMAPY, VRAMMAPW, VRAMMAPH);
   int y = VRAMMAPY + VRAMMAPH + 6;
   char line[96];
   int used = snprintf(line, sizeof(line), "Frame buffers:");
   for (int i = 0; i < NUMFRAMEBUFFERS; i++) {
      const VramRect &b = framebuffers[i];
      if (b.w > 0 && b.h > 0)
         used += snprintf(line + used, sizeof(line) - used, " (%d,%d) %dx%d", b.x, b.y, b.w, b.h);
   }
   textout_ex(bmp, font, line, VRAMMAPX, y, blue, -1);
   y += 14;
   // Rows run from y = 218 in steps of 10, at most twelve; even then three problem lines fit
   // before the key help at 370.
   for (int page = 0; page < NUMTEXPAGES && y < 330; page++) {
      if (!PageHoldsImage(page))
         continue;
      const TexturePage *t = &psxtex[page];
      int w, h;
      PageTexelSize(page, &w, &h);
      // A depth of 15 is shown as 16-bit, and such a page gets no CLUT text below.
      used = snprintf(line, sizeof(line), "P%-2d %d,%d %dx%d %d-bit pg%d", page, t->vramx, t->vramy, w, h,
                      PageBits(t->mode) == 15 ? 16 : PageBits(t->mode), PageNumberOf(t));
      if (PageBits(t->mode) != 15)
         snprintf(line + used, sizeof(line) - used, " CLUT %d,%d x%d", t->clutx, t->cluty, PageClutRows(page));
      textout_ex(bmp, font, line, VRAMMAPX, y, page == current ? white : green, -1);
      y += 10;
   }
   VramProblem p[MAXVRAMPROBLEMS];
   int n = VramProblems(p, MAXVRAMPROBLEMS);
   y += 4;
   for (int i = 0; i < n && i < MAXVRAMPROBLEMS && y < 366; i++) {
      VramProblemText(&p[i], line, sizeof(line));
      textout_ex(bmp, font, line, VRAMMAPX, y, red, -1);
      y += 10;
   }
   textout_ex(bmp, font, "M: back. Click an item to place it.", VRAMMAPX, 370, grey, -1);
}
