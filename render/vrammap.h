// The VRAM map: the whole of VRAM drawn small with its frame buffers, every page's image and CLUT, and what overlaps.
#ifndef VYK_VRAMMAP_H
#define VYK_VRAMMAP_H

#include <allegro.h>

/* DrawVramMap: VRAM's 1024 x 512 words as the pages fill it, scaled into
   the w x h rectangle of bmp at (x, y): each word shown as the colour its
   bits make, the frame buffers outlined in blue ("FB1", "FB2"), each image
   in green ("P3", the page), each CLUT in yellow ("C3") and every problem
   (VramProblems) over them in red. Returns how many problems there are. */
int DrawVramMap(BITMAP *bmp, int x, int y, int w, int h);

/* VramMapItemAt: what the map drawn at w x h shows at (mx, my) of it: the
   VramItem kind (VRAM_IMAGE, VRAM_CLUT, VRAM_FRAME) and its index, the
   smallest one there; -1 for none. */
int VramMapItemAt(int w, int h, int mx, int my, int *index);

/* DrawVramWindow: the map in window 2's picture bmp (at VRAMMAPX,
   VRAMMAPY), the frame buffers under it, a line for every page that holds
   an image (current in white) and the problems in red. */
void DrawVramWindow(BITMAP *bmp, int current);

#endif
